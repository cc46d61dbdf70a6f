
// ----------------------------------------------------------------------------------------------
// The windowed program

TQRV_Velnari::TQRV_Velnari(TPlatform& platform, IWindowHost* host, std::vector<std::string> params)
    : m_Platform(platform), m_Host(host), m_Params(std::move(params)) {}

TQRV_Velnari::~TQRV_Velnari() {
  // The support window is linked to the wizard's dispatcher: it goes first.
  m_Support.reset();
  m_Wizard.reset();
}

bool TQRV_Velnari::Initialize() {
  // Unit initialisation: nothing is traced before the language data says whether to.
  Trace().SetEnabled(false);
  GetOS(m_Platform.OSVersion);
  if (!UnsupportedOS(AppData())) return true;
  m_Support = std::make_unique<TFormSupport>(m_Host, nullptr);
  m_Support->Terminate_App_Bad_OS(m_Platform.Executable.Path);
  m_Terminated = true;
  return false;
}

void TQRV_Velnari::CreateWindows() {
  m_Wizard = std::make_unique<TFormWZ>(m_Platform, m_Host);
  WireServices(*m_Wizard);
  if (OnWizardMade) OnWizardMade(*m_Wizard);
  m_Wizard->FormCreate(m_Params);
  // Another wizard already runs: it came to the front, this one ends without a window.
  if (m_Terminated) return;
  m_Support = std::make_unique<TFormSupport>(m_Host, &m_Wizard->Dispatcher());
  // The detail window was made by the wizard's creation and is not made twice.
  m_Wizard->AdoptStartupWindows(std::make_unique<TFormWait>(m_Host, &m_Wizard->Dispatcher()),
                                std::make_unique<TSplashScreen>(m_Host));
  if (OnSkinChosen) OnSkinChosen(m_Wizard->Skin());
  m_Wizard->Show();
  // The first activation: the window becomes the active one when it is first shown.
  m_Wizard->Activate();
}

void TQRV_Velnari::WireServices(TFormWZ& wizard) {
  wizard.Terminate = [this] { Terminate(); };
  if (m_Channel) {
    m_MainInstance = std::make_unique<TMainInstance>(*m_Channel);
    m_MainInstance->SetCommandLine(m_Params);
    m_MainInstance->Terminate = [this] { Terminate(); };
    m_MainInstance->OnSecondStart = [&wizard](const std::string&) { wizard.BringToFront(); };
    wizard.CheckSingleInstance = [this](const std::string& title) {
      m_MainInstance->SetApplicationTitle(title);
      m_MainInstance->Check(title);
    };
    wizard.IsFirstInstance = [this] { return m_MainInstance->IsFirstInstance(); };
  }
  if (m_Platform.Registry) {
    wizard.CreateDesktopShortcut = [this] {
      TFastShellLink link(*m_Platform.Registry);
      CreateVadrelDesktopShortcut(link, AppData().ProductName, m_Platform.Executable.Path);
    };
  }
}

int TQRV_Velnari::Run() {
  if (m_Terminated) return 0;
  m_Platform.Loop->Run();
  return 0;
}

void TQRV_Velnari::Terminate() {
  m_Terminated = true;
  if (m_Platform.Loop) m_Platform.Loop->Quit();
}
