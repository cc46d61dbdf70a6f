// A window's own language module: the built-in translation data of the window's class, applied
// to the window model by control name, and linked to the main window's dispatcher so that a
// replacement file and the active language reach it like every other module.
#pragma once

#include <string>

#include "support/LanguageModule.h"
#include "support/WindowModel.h"

namespace velnari {

class TWindowLanguage {
 public:
  // Loads the built-in data of `window`'s class, then its entries of the replacement file the
  // dispatcher loaded (if any), and applies them. With a dispatcher, the module is linked to it
  // until this object goes away, and takes the dispatcher's active language.
  TWindowLanguage(TWindowModel& window, TLanguageDispatcher* dispatcher);
  ~TWindowLanguage();
  TWindowLanguage(const TWindowLanguage&) = delete;
  TWindowLanguage& operator=(const TWindowLanguage&) = delete;

  TLanguageModule& Module() { return m_Module; }
  const TLanguageModule& Module() const { return m_Module; }
  // A stStrings text of this window's own module.
  std::string GetText(std::string_view key) const { return m_Module.GetText(key); }

 private:
  void LoadReplacementFile(const std::string& path);

  TLanguageModule m_Module;
  TLanguageDispatcher* m_Dispatcher;
};

}  // namespace velnari
