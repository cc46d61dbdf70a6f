// The program entry: the start-up before any window, then the wizard and its windows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/frm_support.h"
#include "app/main.h"
#include "platform/Platform.h"
#include "support/MainInstance.h"
#include "support/WindowModel.h"

namespace velnari {

// The text an HTML label would show, for a terminal (a refusal is also written there): tags
// dropped, BR and paragraph ends as line breaks, white space folded as a browser folds it, the
// usual entities decoded.
std::string HtmlToPlainText(std::string_view html);

// The windowed program: the start-up of the wizard and its windows, over a window host (the Qt
// view, or a test's scripted host). The windows are models; the host shows them.
class TQRV_Velnari {
 public:
  // `platform` (with its loop) and `host` outlive the program; `params` is the command line, the
  // program path first. The platform's single-instance channel, when it has one, guards the
  // wizard; without one every start is the first instance.
  TQRV_Velnari(TPlatform& platform, IWindowHost* host, std::vector<std::string> params);
  ~TQRV_Velnari();
  TQRV_Velnari(const TQRV_Velnari&) = delete;
  TQRV_Velnari& operator=(const TQRV_Velnari&) = delete;

  // The steps before any window: the trace switched off and the Windows version read. On a
  // refused system (95, 95 OSR2, NT4) the support window shows why, modally, and the result is
  // false: the program then ends without the wizard.
  bool Initialize();
  // The refusal's title and text as plain lines, for a terminal; empty when nothing was refused.
  std::string RefusalText() const;
  // Creates the windows in their order (wizard, support, wait, detail, splash), shows the wizard
  // and runs its first activation.
  void CreateWindows();
  // Runs the loop until the wizard ends; returns the exit code.
  int Run();
  // Ends the loop (the wizard's Cancel, Quit and close box come here).
  void Terminate();
  bool Terminated() const { return m_Terminated; }

  TFormWZ* Wizard() const { return m_Wizard.get(); }
  TFormSupport* Support() const { return m_Support.get(); }

  // Called once the wizard chose between its skin and the system theme, before it is shown.
  std::function<void(const TSkinChoice& skin)> OnSkinChosen;
  // Wires the services a later part of the program provides (single instance, shortcut, resume
  // after a reboot, robot) into the wizard before its creation steps run.
  std::function<void(TFormWZ& wizard)> OnWizardMade;

 private:
  TPlatform& m_Platform;
  IWindowHost* m_Host;
  std::vector<std::string> m_Params;
  std::unique_ptr<TMainInstance> m_MainInstance;
  std::unique_ptr<TFormWZ> m_Wizard;
  std::unique_ptr<TFormSupport> m_Support;
  bool m_Terminated = false;
  bool m_Refused = false;

  void WireServices(TFormWZ& wizard);
  void EndWithTheWizardWindow(TFormWZ& wizard);
};

}  // namespace velnari
