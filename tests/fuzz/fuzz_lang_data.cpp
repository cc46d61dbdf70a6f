// Translation data from any bytes: the reader must take it without harm, and what it then holds
// must write out and read back to the same entries and lookups.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/LanguageModule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  velnari::TLanguageModule module("TFormWZ");
  module.LoadTranslationData(bytes);
  const std::string written = module.WriteTranslationData();
  velnari::TLanguageModule again("TFormWZ");
  again.LoadTranslationData(written);
  if (again.WriteTranslationData() != written) __builtin_trap();
  for (const std::string& line : module.Entries(velnari::TLangSection::stStrings)) {
    const std::string key = velnari::TLanguageModule::Field(line, 0);
    // Every key must be found; the first entry of a key is the one found.
    if (again.GetText(key) != module.GetText(key)) __builtin_trap();
  }
  return 0;
}
