// The support window: a banner, an HTML text and an OK button. At start-up it carries the
// refusal of an unsupported Windows version, with the texts of its own language module.
#pragma once

#include <string>

#include "app/WindowLanguage.h"
#include "support/WindowModel.h"

namespace velnari {

class TFormSupport : public TWindowModel {
 public:
  TFormSupport(IWindowHost* host, TLanguageDispatcher* dispatcher);

  TImage FormSupport_BandoVmini{*this, "FormSupport_BandoVmini"};
  THTMLabel TextHTML_Support{*this, "TextHTML_Support"};
  TButton BOk{*this, "BOk"};

  TLanguageModule& LangModule() { return m_Lang.Module(); }

  // Shows why this system is refused (Windows 95, 95 OSR2 or NT4), modally, with the texts of
  // this window's module (after the replacement file next to `exePath`, if any, was loaded into
  // it). The caller then ends the program.
  void Terminate_App_Bad_OS(const std::string& exePath);

 private:
  void FormCreate();
  void FormActivate();
  void BOkClick();

  TWindowLanguage m_Lang;
};

}  // namespace velnari
