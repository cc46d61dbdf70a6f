
// The windowed program: the start-up of the wizard and its windows, over a window host (the Qt
// view, or a test's scripted host). The windows are models; the host shows them.
class TQRV_Velnari {
 public:
  // `platform` (with its loop) and `host` outlive the program; `params` is the command line, the
  // program path first.
  TQRV_Velnari(TPlatform& platform, IWindowHost* host, std::vector<std::string> params);
  ~TQRV_Velnari();
  TQRV_Velnari(const TQRV_Velnari&) = delete;
  TQRV_Velnari& operator=(const TQRV_Velnari&) = delete;

  // The steps before any window: the trace switched off and the Windows version read. On a
  // refused system (95, 95 OSR2, NT4) the support window shows why, modally, and the result is
  // false: the program then ends without the wizard.
  bool Initialize();
  // Creates the windows in their order (wizard, support, wait, detail, splash), shows the wizard
  // and runs its first activation.
  void CreateWindows();
  // Runs the loop until the wizard ends; returns the exit code.
  int Run();
  // Ends the loop (the wizard's Cancel, Quit and close box come here).
  void Terminate();
  bool Terminated() const { return m_Terminated; }

  // The channel of the single-instance guard; without one every start is the first instance.
  void SetInstanceChannel(std::unique_ptr<TSingleInstance> channel) { m_Channel = std::move(channel); }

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
  void WireServices(TFormWZ& wizard);

  std::unique_ptr<TSingleInstance> m_Channel;
  std::unique_ptr<TMainInstance> m_MainInstance;
  std::unique_ptr<TFormWZ> m_Wizard;
  std::unique_ptr<TFormSupport> m_Support;
  bool m_Terminated = false;
};
