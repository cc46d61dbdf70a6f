/*
 * Looks a built-in scenario up by name in the TFormWZ module's built-in translation data, loaded
 * afresh on each call; an empty text counts as no such scenario.
 */
#include "tools/scenario/ScenarioSource.h"

#include "data/BuiltInData.h"
#include "support/LanguageModule.h"

namespace velnari::scenario_tool {

std::optional<std::string> BuiltinScenario(const std::string& name) {
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(BuiltInTranslationData("TFormWZ"));
  std::string text = module.GetText(name);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace velnari::scenario_tool
