// The scenario robot: plays a scenario (an ini text of a [General] section and "Action_" sections)
// against the router over Telnet. It waits for the answers the current step awaits, chooses the
// next step from the first awaited prompt found in the answer, types the next command, and ends
// normally, on an error step, on an undefined step, or when the scenario itself is faulty.
//
// One run per object: the owner creates a robot, fills its dictionary, starts it with InitScenar
// and destroys it after OnExit (on a later turn of the loop, never inside one of its events).
// Everything runs on the event loop's thread, driven by socket notifications and a one-second
// timer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "robot/FtpClient.h"
#include "robot/ScenarDictionary.h"
#include "robot/ScenarTrace.h"
#include "robot/TnCnx.h"

namespace velnari {

class IWindowHost;
class TFensaisi;
class TMemIni_Talise;

// The robot's states; StatutName gives the texts the trace prints.
enum TScenarStatut : int {
  statut_Created = 0,
  statut_Connectingtelnet = 1,
  statut_waitingfirstprompt = 2,
  statut_progess = 3,
  statut_waitingprompt = 4,
  statut_NormalTerminaison = 5,
  statut_wrongaction = 6,
  statut_anormalTerminaison = 7,
  statut_Interupted = 9,
  statut_TestingConnection = 10,
  statut_TestingConnection_ConnectOk = 11,
  statut_TestingConnection_CannotConnect = 12,
};

// "statut_Created" and so on; the number itself for a value without a name.
std::string StatutName(int statut);

// The pseudo-answers a scenario catches with ordinary prompts: no answer in time (or no session
// to send on), and a step that could not be carried out.
inline constexpr std::string_view TimerExpiredAnswer = "Timer Expired";
inline constexpr std::string_view ErrorAnswer = "Error";

class TTelnetScenar;
using TScenarNotify = std::function<void(TTelnetScenar& sender)>;
// Carries out an "extern" command: returns the answer, or the empty text when the answer will come
// later through ReponseExterne.
using TOnProcessAction =
    std::function<std::string(TTelnetScenar& sender, const std::string& actionname, const std::string& lastretour)>;
using TTnCnxFactory = std::function<std::unique_ptr<TTnCnx>(TEventLoop& loop)>;

class TTelnetScenar {
 public:
  // The most of one answer kept while it is awaited. A router that floods output cannot exhaust
  // memory: older bytes are let go, always keeping enough of the end for any awaited prompt.
  static constexpr std::size_t MaxAnswerBytes = 64 * 1024;
  // The most of the transcript kept; its beginning is let go first.
  static constexpr std::size_t MaxScriptBytes = 1024 * 1024;
  // How many steps answered at once may follow each other inside one event.
  static constexpr int MaxChainedSteps = 32;
  // How many steps answered at once may follow each other without anything from outside (the
  // router, the timer, a later extern answer) before the scenario is taken for a circle.
  static constexpr int MaxSelfAnsweredSteps = 1000;

  // `factory` makes the Telnet connection (tests give a double); by default a real one.
  explicit TTelnetScenar(TEventLoop& loop, TTnCnxFactory factory = {});
  ~TTelnetScenar();
  TTelnetScenar(const TTelnetScenar&) = delete;
  TTelnetScenar& operator=(const TTelnetScenar&) = delete;

  // Properties.
  const std::vector<std::string>& ListkeyWord() const { return m_Dico.Keys(); }
  std::uint32_t MAX_Timer() const { return m_MaxTimer; }
  void SetMAX_Timer(std::uint32_t ticks) { m_MaxTimer = ticks; }
  bool CodeSiteSpeak() const { return m_Say.Speak(); }
  void SetCodeSiteSpeak(bool speak);
  const std::string& ErrorMsg() const { return m_ErrorMsg; }
  int inprogress() const { return m_InProgress; }
  int indiceAction() const { return m_IndiceAction; }
  int progressMax() const { return m_ProgressMax; }
  const std::string& infocmd() const { return m_InfoCmd; }
  int blocinprogress() const { return m_BlocInProgress; }
  int statut() const { return m_Statut; }
  const std::string& AllScript() const { return m_AllScript; }

  // Events.
  TScenarNotify OnChangeProgess;
  TScenarNotify OnNormalExit;
  TScenarNotify OnAnormalExit;
  TScenarNotify OnExit;
  TOnProcessAction ExternalAction;
  TScenarNotify OnFtpProgress;

  // Starts the run on a scenario text against the router at `host`.
  void InitScenar(const std::string& host, const std::string& scenarioText);
  // The same with the scenario file next to the executable (ScenarioFilePath).
  void InitScenarFromFile(const std::string& host);
  // The same with a Windows-1252 scenario file at `path`.
  void InitScenarFromFile(const std::string& host, const std::string& path);

  int Dico_InsertOrModif(const std::string& key, const std::string& value);
  std::string ReadDico(const std::string& key);
  // Resolves the input tags, then the dictionary tags of a text.
  std::string interpret_commande(const std::string& text);
  // The value of an input tag: asked in the input dialog (TFensaisi), shown modally through the
  // window host with the explanation of the current action's "txt_" + name. Without a window
  // host the dialog closes at once and the value is empty.
  std::string AskInput(const std::string& name);

  // The answer of an extern command that returned none at once.
  void ReponseExterne(const std::string& text);
  // Detaches every event and marks the run interrupted (an ended run keeps its end state).
  void Stop();

  // The toolkit side of the owner's windows, which shows the input dialog; not owned.
  IWindowHost* WindowHost() const { return m_WindowHost; }
  void SetWindowHost(IWindowHost* host) { m_WindowHost = host; }
  // The executable whose sibling ".ini" file InitScenarFromFile(host) plays; this program's own
  // by default.
  void SetExecutablePath(std::string path) { m_ExecutablePath = std::move(path); }

  // For the Telnet reachability test, which drives the robot's states and connection itself.
  void SetStatut(int statut) { m_Statut = statut; }
  // While set, a next action whose section has no command ends the run instead of going on.
  bool ServingTelnetTest() const { return m_ServingTelnetTest; }
  void SetServingTelnetTest(bool serving) { m_ServingTelnetTest = serving; }
  // The FTP client of "ftp" steps; its host is the Telnet host, its port 21 unless set here.
  TFtpClient& FtpClient() { return *m_Ftp; }
  // The connection, created (and bound to the robot) when there is none.
  TTnCnx& TelnetConnection();
  bool HasTelnetConnection() const { return m_Cnx != nullptr; }
  void FreeTelnetConnection();
  // Forgets every answer received and the transcript.
  void ClearAnswers();

  // The prompts the current step awaits, in order (tests, the transcript).
  const std::vector<std::string>& PromptList() const { return m_Prompts; }

 private:
  enum class TChannel { Telnet, Ftp, Extern, Error };
  class TCallOnStack;

  // Connection events.
  void SessionConnected(TTnCnx& sender, int error);
  void SessionClosed(TTnCnx& sender, int error);
  void DataAvailable(TTnCnx& sender, const char* buffer, int length);
  void EvaluateTelnetBuffer();
  void TimerTick();

  // The run.
  void PromptDetected();
  void AnswerAtOnce();
  void ManageLastReponse(const std::string& section);
  void DoNextCommande();
  std::string UpdateInfo(const std::string& section);
  void LoadBlocCaptions(const std::string& section);
  void UpdatePromptList(const std::string& section);
  int Find(std::string_view answer, bool quiet = false) const;
  std::size_t LongestPrompt() const;

  // The executors.
  void ExecuteCommandeTelnet(const std::string& cmd);
  void ExecuteCommandeExterne(const std::string& cmd);
  void ExecuteCommandeFtp(const std::string& cmd);
  void FtpConnection();
  void FtpQuit();
  void FtpTransfer(const std::string& cmd);
  // Marks the step waiting for the server; false when the run ended meanwhile.
  bool BeginFtpWait();
  void FtpFailed(const char* what);
  void EvaluateFtpBuffer();
  // The folder local files of FTP steps live in: the executable's.
  std::string ExecutableFolder();

  // FTP client events.
  void BindFtp();
  void UnbindFtp();
  void FtpCommand(const std::string& command);
  void FtpResponse(TFtpClient& sender);
  void FtpSessionConnected(int error);
  void FtpSessionClosed(int error);

  // The ends of a run.
  void EndNormally();
  void EndOnErrorStep();
  void EndWithoutAction(const std::string& info);
  void EndOnScenarioFault();
  void RaiseExitEvents(const TScenarNotify& specific);

  // Reading the scenario.
  void LoadScenario(const std::string& text);
  std::string Read(const std::string& section, const std::string& key, const std::string& def) const;
  bool Has(const std::string& section, const std::string& key) const;
  int ReadInteger(const std::string& section, const std::string& key, int def);
  int ReadCounter(const std::string& section, const std::string& key, int current);
  int ReadAction(const std::string& section, const std::string& key, int leaving);
  void NoteScenarioFault(const std::string& section, const std::string& key);
  static std::string SectionOf(int action);
  static std::string ActionSection(int action);

  // Buffers and connection.
  std::string& BufferOf(TChannel channel);
  // Appends to an answer buffer, letting its oldest bytes go past MaxAnswerBytes; returns how
  // many bytes were let go.
  std::size_t AppendAnswer(std::string& buffer, std::string_view bytes);
  void SetTelnetBuffer(std::string_view text);
  void AppendScript(std::string_view text);
  void AppendScriptFrame(const std::string& line);
  void CloseTelnet();
  void BindConnection(TTnCnx& cnx);
  void UnbindConnection();
  void Notify(const TScenarNotify& event);

  TEventLoop& m_Loop;
  TTnCnxFactory m_Factory;
  std::unique_ptr<TTnCnx> m_Cnx;
  std::unique_ptr<TFtpClient> m_Ftp;
  std::unique_ptr<TMemIni_Talise> m_Ini;
  TLoopTimer m_Timer;
  TScenarSpeaker m_Say;
  TScenarDictionary m_Dico;
  IWindowHost* m_WindowHost = nullptr;
  // The input dialog while it is shown, so that Stop can close it.
  TFensaisi* m_InputDialog = nullptr;
  std::string m_ExecutablePath;

  std::uint32_t m_MaxTimer = 60;
  std::uint32_t m_ExpirationCount = 0;
  std::string m_ErrorMsg;
  int m_InProgress = 0;
  int m_IndiceAction = 0;
  int m_ProgressMax = 100;
  std::string m_InfoCmd;
  int m_BlocInProgress = 0;
  int m_Statut = statut_Created;
  std::string m_AllScript;
  std::string m_Host;

  std::vector<std::string> m_Prompts;
  std::string m_TelnetBuffer;
  // How many leading bytes of the Telnet buffer are known to hold no awaited prompt: a flood is
  // searched once, not again with every block that follows it.
  std::size_t m_TelnetClean = 0;
  std::string m_FtpBuffer;
  std::string m_ExternBuffer;
  std::string m_LastAnswer;
  TChannel m_AnswerType = TChannel::Telnet;
  TChannel m_LastCommandType = TChannel::Telnet;
  bool m_Sending = false;
  bool m_ExternBusy = false;
  // An FTP operation is running (its wait is on the stack), and the step's timer ran out during it.
  bool m_FtpBusy = false;
  bool m_FtpTimedOut = false;
  int m_DefaultActionWhenTimerExpired = -1;
  bool m_FtpBinary = true;
  bool m_ServingTelnetTest = false;
  // The end events are raised once per run, whatever path ends it.
  bool m_ExitRaised = false;
  // The first value of the scenario that should have been an integer and was not.
  std::optional<std::string> m_Fault;
  // PromptDetected calls on the stack.
  int m_Depth = 0;
  int m_SelfAnswered = 0;
  std::shared_ptr<TTelnetScenar*> m_Self = std::make_shared<TTelnetScenar*>(this);
};

// The scenario file that replaces the built-in configuration scenario: named like the executable,
// with ".ini" in place of ".exe".
std::string ScenarioFilePath(const std::string& executablePath);
// A Windows-1252 scenario file as UTF-8 text; std::nullopt when it cannot be read.
std::optional<std::string> LoadScenarioFile(const std::string& path);

}  // namespace velnari
