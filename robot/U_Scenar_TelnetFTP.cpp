#include "robot/U_Scenar_TelnetFTP.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "platform/SystemInfo.h"
#include "robot/ScenarText.h"
#include "robot/saisi.h"
#include "robot/TagInterpreter.h"
#include "support/LanguageModule.h"
#include "support/MemIni_Talise.h"

namespace velnari {

namespace {

constexpr std::string_view General = "General";
constexpr std::string_view CmdNotFound = "errorcmdnotfound";
constexpr int BlocKeyCount = 151;  // bloc0 .. bloc150
// How much longer than the step's timer the FTP client itself waits for a silent server.
constexpr TLoopDuration FtpTimeoutMargin{10000};

// A local file of an FTP step: `relative` (separated by "/" or "\\") inside `folder`. A scenario
// must not read or write files elsewhere on the computer, so an absolute name, a drive, or a ".."
// anywhere in the name is refused (std::nullopt).
std::optional<std::string> FileInFolder(const std::string& folder, std::string_view relative) {
  if (relative.empty() || relative.front() == '/' || relative.front() == '\\') return std::nullopt;
  if (relative.size() >= 2 && relative[1] == ':') return std::nullopt;
  if (relative.find('\0') != std::string_view::npos) return std::nullopt;
  std::string path = folder;
  bool named = false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      path.append("/").append(part);
      named = true;
    }
    start = end + 1;
  }
  if (!named) return std::nullopt;
  return path;
}

// The pieces of a scenario text shown in an HTML label, made harmless.
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

// A dictionary value may hold line ends (a saved router answer, a pasted password): typed into
// the router they would end the command early and run the rest as a command of its own. Scenario
// lines cannot hold them, so every CR, LF and NUL of a command comes from a value and goes.
std::string WithoutLineBreaks(std::string_view cmd) {
  std::string out;
  out.reserve(cmd.size());
  for (char c : cmd) {
    if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
  }
  return out;
}

// Raises a flag for as long as the scope lasts, then gives it its former value back.
class TFlagRaised {
 public:
  explicit TFlagRaised(bool& flag) : m_Flag(flag), m_Was(flag) { m_Flag = true; }
  ~TFlagRaised() { m_Flag = m_Was; }
  TFlagRaised(const TFlagRaised&) = delete;
  TFlagRaised& operator=(const TFlagRaised&) = delete;

 private:
  bool& m_Flag;
  bool m_Was;
};

// Counts a call on the stack for as long as it is there.
class TNesting {
 public:
  explicit TNesting(int& depth) : m_Depth(depth) { ++m_Depth; }
  ~TNesting() { --m_Depth; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  int& m_Depth;
};

}  // namespace

// Marks an extern handler or an FTP operation running for as long as it is on the stack,
// whichever way it leaves: its own flag, and the sending flag that keeps answers arriving
// meanwhile in their buffer.
class TTelnetScenar::TCallOnStack {
 public:
  TCallOnStack(TTelnetScenar& robot, bool& busy) : m_Robot(robot), m_Busy(busy) { m_Busy = m_Robot.m_Sending = true; }
  ~TCallOnStack() { m_Busy = m_Robot.m_Sending = false; }
  TCallOnStack(const TCallOnStack&) = delete;
  TCallOnStack& operator=(const TCallOnStack&) = delete;

 private:
  TTelnetScenar& m_Robot;
  bool& m_Busy;
};

std::string StatutName(int statut) {
  switch (statut) {
    case statut_Created: return "statut_Created";
    case statut_Connectingtelnet: return "statut_Connectingtelnet";
    case statut_waitingfirstprompt: return "statut_waitingfirstprompt";
    case statut_progess: return "statut_progess";
    case statut_waitingprompt: return "statut_waitingprompt";
    case statut_NormalTerminaison: return "statut_NormalTerminaison";
    case statut_wrongaction: return "statut_wrongaction";
    case statut_anormalTerminaison: return "statut_anormalTerminaison";
    case statut_Interupted: return "statut_Interupted";
    case statut_TestingConnection: return "statut_TestingConnection";
    case statut_TestingConnection_ConnectOk: return "statut_TestingConnection_ConnectOk";
    case statut_TestingConnection_CannotConnect: return "statut_TestingConnection_CannotConnect";
    default: return std::to_string(statut);
  }
}

std::string ScenarioFilePath(const std::string& executablePath) { return SiblingFilePath(executablePath, ".ini"); }

std::optional<std::string> LoadScenarioFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return Cp1252ToUtf8(bytes.str());
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

TTelnetScenar::TTelnetScenar(TEventLoop& loop, TTnCnxFactory factory)
    : m_Loop(loop), m_Factory(std::move(factory)), m_Ftp(std::make_unique<TFtpClient>(loop)), m_Timer(loop) {
  if (!m_Factory) {
    m_Factory = [](TEventLoop& l) { return std::make_unique<TTnCnx>(l); };
  }
  TelnetConnection();
  BindFtp();
  m_Timer.SetInterval(TLoopDuration(1000));
  m_Timer.OnTimer = [this] { TimerTick(); };
  m_Timer.SetEnabled(true);
}

TTelnetScenar::~TTelnetScenar() {
  Stop();
  m_Ftp->Close();
  if (m_Cnx) m_Cnx->Close();
}

void TTelnetScenar::SetCodeSiteSpeak(bool speak) {
  m_Say.SetSpeak(speak);
  m_Dico.SetSpeak(speak);
}

TTnCnx& TTelnetScenar::TelnetConnection() {
  if (!m_Cnx) {
    m_Cnx = m_Factory(m_Loop);
    BindConnection(*m_Cnx);
  }
  return *m_Cnx;
}

void TTelnetScenar::FreeTelnetConnection() {
  if (!m_Cnx) return;
  UnbindConnection();
  m_Cnx->Close();
  m_Cnx.reset();
}

void TTelnetScenar::BindConnection(TTnCnx& cnx) {
  cnx.OnSessionConnected = [this](TTnCnx& sender, int error) { SessionConnected(sender, error); };
  cnx.OnSessionClosed = [this](TTnCnx& sender, int error) { SessionClosed(sender, error); };
  cnx.OnDataAvailable = [this](TTnCnx& sender, const char* buffer, int length) {
    DataAvailable(sender, buffer, length);
  };
}

void TTelnetScenar::UnbindConnection() {
  if (!m_Cnx) return;
  m_Cnx->OnSessionConnected = nullptr;
  m_Cnx->OnSessionClosed = nullptr;
  m_Cnx->OnDataAvailable = nullptr;
}

void TTelnetScenar::ClearAnswers() {
  SetTelnetBuffer({});
  m_FtpBuffer.clear();
  m_ExternBuffer.clear();
  m_LastAnswer.clear();
  m_AllScript.clear();
}

void TTelnetScenar::Stop() {
  const auto scope = m_Say.Scope("TTelnetScenar - Stop");
  m_Say.Msg("TTelnetScenar - Stop Evenement...");
  m_Prompts.clear();
  m_Say.Msg("AllScript = ", m_AllScript);
  UnbindConnection();
  UnbindFtp();
  m_Timer.OnTimer = nullptr;
  m_Timer.SetEnabled(false);
  // A transfer or an input dialog waiting below us ends now rather than hold the stopped run.
  if (m_FtpBusy) m_Ftp->Close();
  if (m_InputDialog) m_InputDialog->Close();
  // An extern handler that is still running is below us on the stack (there is one thread), so
  // waiting here for it to return would never end. The run is marked interrupted instead, and
  // the handler's answer is ignored when it comes.
  if (m_ExternBusy) m_Say.Warning("Stop pendant une action externe : sa reponse sera ignoree");
  if (m_Statut < statut_NormalTerminaison || m_Statut >= 8) m_Statut = statut_Interupted;
  // Notifications already on their way are let through, to nobody, for at most 100 ms. Nothing
  // needs them to have arrived (a socket drops its events when it goes), so an idle loop is not
  // waited on.
  const TLoopTime until = m_Loop.Now() + TLoopDuration(100);
  while (m_Loop.Now() < until && m_Loop.ProcessEvents(TLoopDuration(0))) {
  }
}

// ---------------------------------------------------------------------------------------------
// Starting a run

void TTelnetScenar::InitScenar(const std::string& host, const std::string& scenarioText) {
  const auto scope = m_Say.Scope("TTelnetScenar - InitScenar");
  if (m_Statut != statut_Created) {
    m_Say.Warning("La conection a déjà été initialisé. Detruiser le composant et recréer le si vous voulez "
                  "recomencer le scenario !");
    return;
  }
  m_Statut = statut_Connectingtelnet;
  m_AnswerType = TChannel::Telnet;
  m_IndiceAction = 0;
  m_ProgressMax = 100;
  m_InProgress = 0;
  m_BlocInProgress = 0;
  m_ErrorMsg.clear();
  SetTelnetBuffer({});
  m_FtpBuffer.clear();
  m_ExternBuffer.clear();
  m_LastAnswer.clear();
  m_LastCommandType = TChannel::Telnet;
  m_Host = host;
  m_Prompts.clear();
  m_ExitRaised = false;
  m_Fault.reset();

  m_Say.Msg("Txt du ini  : ", scenarioText);
  LoadScenario(scenarioText);
  UpdateInfo(std::string(General));
  if (m_Fault) {
    EndOnScenarioFault();
    return;
  }
  Notify(OnChangeProgess);
  m_Say.Msg(m_FtpBinary ? "Ftp est mis en mode binary" : "Ftp est mis en mode ascii");
  m_Say.Msg("Max timer ", m_MaxTimer, " s");
  m_Say.Msg("Defaut maxprogession : ", m_ProgressMax);
  m_Say.Msg("Bloc en cours : ", m_BlocInProgress);
  Notify(OnChangeProgess);

  TTnCnx& cnx = TelnetConnection();
  cnx.SetHost(m_Host);
  cnx.Connect();
}

void TTelnetScenar::InitScenarFromFile(const std::string& host) {
  if (m_ExecutablePath.empty()) m_ExecutablePath = ReadExecutableInfo().Path;
  InitScenarFromFile(host, ScenarioFilePath(m_ExecutablePath));
}

void TTelnetScenar::InitScenarFromFile(const std::string& host, const std::string& path) {
  const auto scope = m_Say.Scope("TTelnetScenar - InitScenarFromFile");
  m_Say.Msg("Ini Load by inifilename :", path);
  std::optional<std::string> text = LoadScenarioFile(path);
  if (!text) {
    // Played as an empty scenario: the first answer finds no action and the run ends as
    // undefined, which the owner reports as a badly made scenario.
    m_Say.Error("Fichier ini illisible : ", path);
    text.emplace();
  }
  InitScenar(host, *text);
}

void TTelnetScenar::LoadScenario(const std::string& text) { m_Ini = std::make_unique<TMemIni_Talise>(text); }

// ---------------------------------------------------------------------------------------------
// Connection events

void TTelnetScenar::SessionConnected(TTnCnx& /*sender*/, int error) {
  const auto scope = m_Say.Scope("TTelnetScenar - SessionConnected");
  m_Say.Msg("Error = ", error);
  if (m_Statut < statut_TestingConnection) AppendScriptFrame("= Telnet : Open connection with : " + m_Host);
  Notify(OnChangeProgess);
  if (m_Statut == statut_TestingConnection) {
    m_Statut = statut_TestingConnection_ConnectOk;
  } else if (m_Statut == statut_Connectingtelnet) {
    m_Statut = statut_waitingfirstprompt;
  }
}

void TTelnetScenar::SessionClosed(TTnCnx& /*sender*/, int error) {
  const auto scope = m_Say.Scope("TTelnetScenar - SessionClosed");
  m_Say.Msg("Error = ", error);
  if (m_Ftp->Connected()) {
    m_Say.Msg("FTP Connection was not closed ! => closing");
    m_Ftp->Close();
  }
  if (m_Statut < statut_TestingConnection) AppendScriptFrame("= Telnet : Close connection with : " + m_Host);
  Notify(OnChangeProgess);
  if (m_Statut == statut_TestingConnection || m_Statut == statut_TestingConnection_ConnectOk) {
    m_Statut = statut_TestingConnection_CannotConnect;
  }
  if (m_Statut == statut_Connectingtelnet || m_Statut == statut_waitingfirstprompt) {
    m_Say.Msg("Conection Telnet Interompu avant le debut de la progession");
    m_SelfAnswered = 0;
    SetTelnetBuffer(TimerExpiredAnswer);
    m_LastAnswer = TimerExpiredAnswer;
    PromptDetected();
  }
}

void TTelnetScenar::DataAvailable(TTnCnx& /*sender*/, const char* buffer, int length) {
  const auto scope = m_Say.Scope("TTelnetScenar - DataAvailable");
  m_SelfAnswered = 0;
  // The block is taken whole: a NUL inside it (Telnet's CR NUL) must not hide the rest, which
  // may hold the prompt.
  std::string data;
  data.reserve(static_cast<std::size_t>(std::max(length, 0)));
  for (int i = 0; i < length; ++i) {
    if (buffer[i] != '\0') data.push_back(buffer[i]);
  }
  const std::size_t dropped = AppendAnswer(m_TelnetBuffer, data);
  m_TelnetClean -= std::min(m_TelnetClean, dropped);
  m_Say.Msg("Telnet, Response Detected : '", data, "' ");
  m_Say.Msg("Telnet, Responses : '", m_TelnetBuffer, "' ");
  EvaluateTelnetBuffer();
}

void TTelnetScenar::EvaluateTelnetBuffer() {
  bool complete = false;
  if (m_LastCommandType == TChannel::Telnet && !m_Sending) {
    // A prompt not found in the clean part can only end in the bytes after it.
    const std::size_t longest = LongestPrompt();
    std::size_t from = m_TelnetClean >= longest && longest > 0 ? m_TelnetClean - longest + 1 : 0;
    complete = Find(std::string_view(m_TelnetBuffer).substr(std::min(from, m_TelnetBuffer.size()))) != -1;
    if (!complete) {
      m_TelnetClean = m_TelnetBuffer.size();
      m_Say.Msg("prompt NOT detected");
    }
    m_AnswerType = TChannel::Telnet;
  } else {
    m_Say.Msg("INEXPECTED Telnet Reponse : last commande was not telnet one !.... Or .... Telnet response "
              "receive too fast");
  }
  if (!complete) return;
  if (m_Statut < statut_NormalTerminaison) m_Statut = statut_progess;
  AnswerAtOnce();
}

void TTelnetScenar::TimerTick() {
  if (m_Statut != statut_Connectingtelnet && m_Statut != statut_waitingfirstprompt &&
      m_Statut != statut_waitingprompt) {
    return;
  }
  const auto scope = m_Say.Scope("TTelnetScenar - TimerTick");
  ++m_ExpirationCount;
  m_Say.Msg("Timer ExpirationCount = ", m_ExpirationCount, " statut = ", StatutName(m_Statut));
  if (m_ExpirationCount != m_MaxTimer) return;
  m_SelfAnswered = 0;
  if (m_FtpBusy) {
    // The FTP operation waiting below us ends first; its step then takes this answer.
    m_Say.Msg("Timer expire pendant l'operation ftp => interruption");
    m_FtpBuffer = TimerExpiredAnswer;
    m_FtpTimedOut = true;
    m_Ftp->Close();
    return;
  }
  if (m_LastCommandType == TChannel::Telnet) {
    SetTelnetBuffer(TimerExpiredAnswer);
  } else {
    BufferOf(m_LastCommandType == TChannel::Ftp ? TChannel::Ftp : TChannel::Extern) = TimerExpiredAnswer;
  }
  PromptDetected();
}

// ---------------------------------------------------------------------------------------------
// Answers and steps

// An answer that is there as soon as its step is carried out (an extern handler's result, a send
// on a closed connection) is evaluated at once, inside the step. A scenario whose steps answer
// themselves in a circle would nest without end and overflow the stack: past a few steps in a row
// the next one waits for the next turn of the loop, where the program stays responsive. And since
// no scenario has a reason to go on that long without waiting for anything, such a circle ends
// the run as a faulty scenario.
void TTelnetScenar::AnswerAtOnce() {
  if (++m_SelfAnswered > MaxSelfAnsweredSteps) {
    if (!m_Fault) {
      m_Fault = "Scénario incorrect : les actions s'enchaînent sans fin sans attendre le terminal (action " +
                std::to_string(m_IndiceAction) + ").";
    }
    EndOnScenarioFault();
    return;
  }
  if (m_Depth < MaxChainedSteps) {
    PromptDetected();
    return;
  }
  m_Say.Msg("Etapes enchainees sans attente : la suivante au prochain tour de boucle");
  m_Loop.Post([self = std::weak_ptr<TTelnetScenar*>(m_Self)] {
    if (auto alive = self.lock()) (*alive)->PromptDetected();
  });
}

void TTelnetScenar::PromptDetected() {
  const auto scope = m_Say.Scope("TTelnetScenar - PromptDetected");
  const TNesting nesting(m_Depth);
  if (m_Statut >= statut_NormalTerminaison && !SameText(m_LastAnswer, TimerExpiredAnswer)) {
    m_Say.Msg("Reponse apres la fin du scenario ignoree, statut = ", StatutName(m_Statut));
    return;
  }
  m_ExpirationCount = 0;
  if (m_Statut <= statut_waitingprompt) m_Statut = statut_progess;
  // Past its end a run takes no answer at all: going on would raise its end events again.
  if (m_Statut >= statut_NormalTerminaison) {
    m_Say.Msg("Telnet : error statut = ", StatutName(m_Statut), " but prompt detected ! =>exit");
    return;
  }
  ManageLastReponse(SectionOf(m_IndiceAction));
  if (m_Fault) {
    EndOnScenarioFault();
    return;
  }
  m_Say.Msg("Telnet : Next action in section ", m_IndiceAction);
  if (m_IndiceAction == -1) {
    EndWithoutAction("Anormal quit... Undefined Action");
    return;
  }
  DoNextCommande();
  if (m_ExitRaised) return;
  if (SameText(Read(ActionSection(m_IndiceAction), "NormalTerminaison", "False"), "True")) EndNormally();
}

void TTelnetScenar::ManageLastReponse(const std::string& section) {
  if (m_Statut >= statut_NormalTerminaison) return;
  const auto scope = m_Say.Scope("TTelnetScenar - ManageLastReponse");
  Notify(OnChangeProgess);
  const std::string type = Read(section, "type", "Telnet");
  if (SameText(type, "FTP")) {
    m_AnswerType = TChannel::Ftp;
  } else if (SameText(type, "Extern")) {
    m_AnswerType = TChannel::Extern;
  } else {
    m_AnswerType = TChannel::Telnet;
  }
  std::string& buffer = BufferOf(m_AnswerType);
  m_LastAnswer = std::move(buffer);
  buffer.clear();
  m_TelnetClean = 0;

  const int k = Find(m_LastAnswer) + 1;
  const std::string prompt = "prompt" + std::to_string(k);
  if (Has(section, prompt + "_SaveAs")) Dico_InsertOrModif(Read(section, prompt + "_SaveAs", ""), m_LastAnswer);

  const int leaving = m_IndiceAction;
  m_IndiceAction = ReadAction(section, prompt + "_action", leaving);
  if (m_IndiceAction == -1 && SameText(m_LastAnswer, TimerExpiredAnswer)) {
    m_Say.Msg("No action found for Timer Expired => search for default action when Timer Expired");
    m_IndiceAction = m_DefaultActionWhenTimerExpired;
  }
  if (m_IndiceAction == -1) {
    m_Say.Msg("No action found => search for default action");
    m_IndiceAction = ReadAction(section, "defaultaction", leaving);
  }
  if (m_Fault) return;

  const std::string next = ActionSection(m_IndiceAction);
  if (m_IndiceAction != -1 && Read(next, "cmd", std::string(CmdNotFound)) == CmdNotFound &&
      !SameText(Read(next, "type", "Telnet"), "Error")) {
    m_Say.Warning("Numero d'action ", m_IndiceAction, " incorecte");
    if (m_ServingTelnetTest) {
      m_Statut = statut_anormalTerminaison;
      RaiseExitEvents(OnAnormalExit);
    }
  }
  AppendScript(m_LastAnswer);
  Notify(OnChangeProgess);
}

void TTelnetScenar::DoNextCommande() {
  if (m_Statut >= statut_NormalTerminaison) return;
  const auto scope = m_Say.Scope("TTelnetScenar - DoNextCommande");
  const std::string cmd = UpdateInfo(ActionSection(m_IndiceAction));
  if (m_Fault) {
    EndOnScenarioFault();
    return;
  }
  // An input dialog may have run the loop, and the run may have been stopped meanwhile.
  if (m_Statut >= statut_wrongaction) return;
  m_Say.Msg("Action Info : ", m_InfoCmd);
  const std::string type = Read(ActionSection(m_IndiceAction), "type", "Telnet");
  void (TTelnetScenar::*executor)(const std::string&) = nullptr;
  if (SameText(type, "ftp")) {
    AppendScript("\r\nCmd FTP : " + cmd + "\r\n");
    if (m_InfoCmd.empty()) m_InfoCmd = "FTP : " + cmd;
    executor = &TTelnetScenar::ExecuteCommandeFtp;
  } else if (SameText(type, "error")) {
    EndOnErrorStep();
  } else if (SameText(type, "extern")) {
    AppendScript("\r\nCmd Extern : " + cmd + "\r\n");
    if (m_InfoCmd.empty()) m_InfoCmd = "Extern : " + cmd;
    executor = &TTelnetScenar::ExecuteCommandeExterne;
  } else {
    AppendScript("\r\nCmd Telnet : " + cmd + "\r\n");
    if (m_InfoCmd.empty()) m_InfoCmd = "Telnet : " + cmd;
    executor = &TTelnetScenar::ExecuteCommandeTelnet;
  }
  Notify(OnChangeProgess);
  if (executor) (this->*executor)(cmd);
}

std::string TTelnetScenar::UpdateInfo(const std::string& section) {
  const auto scope = m_Say.Scope("TTelnetScenar - UpdateInfo");
  m_Say.Msg("Section : ", section);
  LoadBlocCaptions(section);
  m_InfoCmd = interpret_commande(Read(section, "infocmd", ""));
  m_ProgressMax = ReadInteger(section, "progessmax", m_ProgressMax);
  m_BlocInProgress = ReadCounter(section, "bloc", m_BlocInProgress);
  m_InProgress = ReadCounter(section, "inprogress", m_InProgress);
  // A faulty scenario types nothing more and asks the user nothing more.
  if (m_Fault) return std::string(CmdNotFound);

  std::string cmd = interpret_commande(Read(section, "cmd", std::string(CmdNotFound)));
  if (Has(section, "cmd_SaveAs")) Dico_InsertOrModif(Read(section, "cmd_SaveAs", ""), cmd);
  m_ErrorMsg = interpret_commande(Read(section, "ErrorMsg", m_ErrorMsg));

  if (section == General) {
    m_FtpBinary = SameText(Read(section, "ftpmode", "binary"), "binary");
    const int timerMax = ReadInteger(section, "TimerMax", 60);
    if (timerMax < 0) {
      NoteScenarioFault(section, "TimerMax");
    } else {
      m_MaxTimer = static_cast<std::uint32_t>(timerMax);
    }
    m_DefaultActionWhenTimerExpired = ReadInteger(section, "DefaultActionWhenTimerExpired", -1);
  } else if (SameText(Read(section, "NormalTerminaison", m_Statut == statut_NormalTerminaison ? "True" : "Felse"),
                      "True")) {
    m_Statut = statut_NormalTerminaison;
  }
  UpdatePromptList(section);
  Notify(OnChangeProgess);
  return cmd;
}

// A section that names a bloc caption (re)loads General's caption of that number into the
// dictionary, where the owner reads it.
void TTelnetScenar::LoadBlocCaptions(const std::string& section) {
  if (!m_Ini) return;
  // The section's own names, looked through once: "bloc0" to "bloc150", in the order of their
  // numbers.
  std::vector<bool> named(BlocKeyCount, false);
  for (const std::string& name : m_Ini->ReadSection(section)) {
    if (name.size() < 5 || name.size() > 7 || !SameText(std::string_view(name).substr(0, 4), "bloc")) continue;
    int number = 0;
    const auto [end, error] = std::from_chars(name.data() + 4, name.data() + name.size(), number);
    const bool canonical = name.size() == 5 || name[4] != '0';  // "bloc07" is another key
    if (error == std::errc() && end == name.data() + name.size() && canonical && number >= 0 &&
        number < BlocKeyCount) {
      named[static_cast<std::size_t>(number)] = true;
    }
  }
  for (int i = 0; i < BlocKeyCount; ++i) {
    if (!named[static_cast<std::size_t>(i)]) continue;
    const std::string key = "bloc" + std::to_string(i);
    Dico_InsertOrModif(key, interpret_commande(Read(std::string(General), key, "@@@Erreur@@@")));
  }
}

void TTelnetScenar::UpdatePromptList(const std::string& section) {
  const auto scope = m_Say.Scope("TTelnetScenar - UpdatePromptList");
  m_Prompts.clear();
  m_TelnetClean = 0;
  for (int n = 1; Has(section, "prompt" + std::to_string(n)); ++n) {
    m_Prompts.push_back(Read(section, "prompt" + std::to_string(n), "@@@error@@@"));
  }
  const std::string general(General);
  for (int k = 1; Has(general, "AlwaysPrompt" + std::to_string(k)); ++k) {
    const std::string always = "AlwaysPrompt" + std::to_string(k);
    const std::string value = Read(general, always, "");
    // An entry already in the list covers itself, even an empty one, which no prompt occurs in:
    // a section entered again must not grow by it each time.
    const bool listed = Find(value, /*quiet=*/true) >= 0 ||
                        std::any_of(m_Prompts.begin(), m_Prompts.end(), [&value](const std::string& prompt) {
                          return SameText(TrimBlanks(prompt), TrimBlanks(value));
                        });
    if (listed) {
      m_Say.Msg("In section ", section, ", prompt ", value, " not added because already here ");
      continue;
    }
    m_Prompts.push_back(value);
    const std::string n = std::to_string(m_Prompts.size());
    const std::string action = Read(general, always + "_action", "-1");
    m_Ini->WriteString(section, "prompt" + n, value);
    m_Ini->WriteString(section, "prompt" + n + "_action", action);
    m_Say.Msg("In section ", section, ", Added prompt", n, " ", value, " Action : ", action);
  }
}

std::size_t TTelnetScenar::LongestPrompt() const {
  std::size_t longest = 0;
  for (const auto& prompt : m_Prompts) longest = std::max(longest, TrimBlanks(prompt).size());
  return longest;
}

int TTelnetScenar::Find(std::string_view answer, bool quiet) const {
  if (m_Prompts.empty()) return -2;
  const int found = FindPrompt(m_Prompts, answer);
  if (found != -1 && !quiet) m_Say.Msg("prompt detected : '", m_Prompts[static_cast<std::size_t>(found)], "'");
  return found;
}

// ---------------------------------------------------------------------------------------------
// Executors

void TTelnetScenar::ExecuteCommandeTelnet(const std::string& cmd) {
  const auto scope = m_Say.Scope("TTelnetScenar - ExecuteCommandeTelnet");
  m_Statut = statut_waitingprompt;
  m_LastCommandType = TChannel::Telnet;
  SetTelnetBuffer({});
  if (m_Cnx && m_Cnx->IsConnected()) {
    const std::string line = WithoutLineBreaks(cmd);
    if (line.size() != cmd.size()) m_Say.Warning("Fins de ligne retirees de la commande");
    m_Sending = true;
    m_Cnx->Send(line + "\r");
    m_Sending = false;
    if (m_TelnetBuffer.empty() || m_Statut > statut_waitingprompt) {
      m_Statut = statut_waitingprompt;
      m_Say.Msg("pas de réponse telnet => statut = waiting prompt...");
    } else {
      m_Say.Msg("_reponsetelnet receive too fast  : ", m_TelnetBuffer);
      m_Say.Msg("=> Next step : Simulation reception telnet");
      EvaluateTelnetBuffer();
    }
    return;
  }
  SetTelnetBuffer(TimerExpiredAnswer);
  m_Say.Msg("Can't execute ", cmd, " beacause conection have been closed");
  AnswerAtOnce();
}

void TTelnetScenar::ExecuteCommandeExterne(const std::string& cmd) {
  const auto scope = m_Say.Scope("TTelnetScenar - ExecuteCommandeExterne");
  m_LastCommandType = TChannel::Extern;
  m_ExternBuffer.clear();
  if (ExternalAction) {
    std::string result;
    {
      TCallOnStack call(*this, m_ExternBusy);
      const TOnProcessAction handler = ExternalAction;
      result = handler(*this, cmd, m_LastAnswer);
    }
    // An answer given through ReponseExterne while the handler ran stays, unless the handler
    // returns one itself.
    if (!result.empty()) m_ExternBuffer = std::move(result);
  } else {
    m_Say.Warning("La fonction externe n' a pas été définit !");
    m_ExternBuffer = "Error";
  }
  m_Say.Msg("result commande externe = ", m_ExternBuffer);
  if (m_ExternBuffer.empty()) {
    if (m_Statut < statut_NormalTerminaison) m_Statut = statut_waitingprompt;
    return;
  }
  m_AnswerType = TChannel::Extern;
  AnswerAtOnce();
}

// The FTP operation runs synchronously, the loop turning below it; server replies received
// meanwhile join the FTP buffer and are judged once the operation has returned.
void TTelnetScenar::ExecuteCommandeFtp(const std::string& cmd) {
  const auto scope = m_Say.Scope("TTelnetScenar - ExecuteCommandeFtp");
  m_LastCommandType = TChannel::Ftp;
  m_FtpBuffer.clear();
  m_FtpTimedOut = false;
  {
    TCallOnStack call(*this, m_FtpBusy);
    // Past the step's own timer, the client's bound is only a safety net.
    m_Ftp->SetTimeout(m_MaxTimer > 0 ? TLoopDuration(1000LL * m_MaxTimer + FtpTimeoutMargin.count())
                                     : TFtpClient::DefaultTimeout);
    if (SameText(cmd, "FTPConnection")) {
      FtpConnection();
    } else if (SameText(cmd, "FTPQuit")) {
      FtpQuit();
    } else if (m_Ftp->Connected()) {
      FtpTransfer(cmd);
    } else {
      m_Say.Msg("ftp client deconnected !");
      m_FtpBuffer = TimerExpiredAnswer;
    }
  }
  EvaluateFtpBuffer();
}

bool TTelnetScenar::BeginFtpWait() {
  // An input dialog for the step's keys may have run the loop, and the run may have been
  // stopped meanwhile.
  if (m_ExitRaised || m_Statut > statut_NormalTerminaison) return false;
  // A step that ends the run normally (its section set the state already) carries its operation
  // out, and the run ends once it returns, as a Telnet step ends once its command is typed: the
  // answer is not awaited. The client's own timeout bounds the operation.
  if (m_Statut == statut_NormalTerminaison) return true;
  // From here the step waits for the server as a Telnet step waits for the router: its timer
  // counts, and a silent server ends it like a silent router.
  m_Statut = statut_waitingprompt;
  return true;
}

void TTelnetScenar::FtpConnection() {
  const std::string section = ActionSection(m_IndiceAction);
  if (m_Ftp->Connected()) m_Ftp->Close();
  m_Ftp->SetHostName(m_Host);
  const std::string user = interpret_commande(Read(section, "ftpLogin", ""));
  const std::string password = interpret_commande(Read(section, "ftpPassword", ""));
  m_Ftp->SetUserName(user);
  m_Ftp->SetPassWord(password);
  if (user.empty() || password.empty()) {
    m_Say.Warning("Login ou Mot de passe non remplie");
    m_FtpBuffer = ErrorAnswer;
    return;
  }
  if (!BeginFtpWait()) return;
  m_Say.Msg("Tentative de conection ftp sur ", m_Host, " ", user, " ", password);
  if (m_Ftp->Connect()) {
    m_Say.Msg("Conection FTP établie !");
    return;
  }
  m_Say.Msg("Conection FTP NON établie !");
  FtpFailed("FtpException exception : ");
}

void TTelnetScenar::FtpQuit() {
  m_Say.Msg("Tentative deconection ftp ");
  if (m_Ftp->Connected()) {
    if (!BeginFtpWait()) return;
    m_Ftp->Quit();
  }
  if (m_Ftp->Connected()) {
    m_Say.Msg("Toujours connecter ! ");
    return;
  }
  m_Say.Msg("Deconection Ok");
  // The session is closed, which is what the step asked for, even when the timer cut the
  // goodbye short.
  m_FtpTimedOut = false;
  m_FtpBuffer = "Ok";
}

void TTelnetScenar::FtpTransfer(const std::string& cmd) {
  const std::string section = ActionSection(m_IndiceAction);
  const std::string localName = interpret_commande(Read(section, "ftpLocalFileName", ""));
  if (localName.empty()) {
    m_Say.Warning("Champs nécéssaire à la commande FTP Non complet (ftpLocalFileName/ftpHostFileName)");
    m_FtpBuffer = ErrorAnswer;
    return;
  }
  const std::string relative = interpret_commande(Read(section, "ftplocalPath", "")) + localName;
  const std::optional<std::string> localFile = FileInFolder(ExecutableFolder(), relative);
  if (!localFile) {
    m_Say.Error("Fichier local refusé, hors du dossier du programme : ", relative);
    m_FtpBuffer = ErrorAnswer;
    return;
  }
  std::string hostName = interpret_commande(Read(section, "ftpHostFileName", ""));
  if (hostName.empty()) hostName = localName;
  const std::string remoteFile = interpret_commande(Read(section, "ftpHostPath", "")) + hostName;
  m_FtpBinary = SameText(Read(section, "ftpmode", m_FtpBinary ? "binary" : "ascii"), "binary");
  m_Ftp->SetBinary(m_FtpBinary);
  m_Say.Msg(m_FtpBinary ? "Mode Binary Activé" : "Mode Ascii Activé");

  bool done = false;
  if (SameText(cmd, "FTPput")) {
    if (!BeginFtpWait()) return;
    m_Say.Msg("Commande ftp put");
    done = m_Ftp->Put(*localFile, remoteFile);
    m_Say.Msg("Commande ftp put fini");
  } else if (SameText(cmd, "FTPget")) {
    if (!BeginFtpWait()) return;
    m_Say.Msg("Commande ftp get");
    done = m_Ftp->Get(remoteFile, *localFile);
    m_Say.Msg("Commande ftp get fini");
  } else {
    m_Say.Warning("Commande ftp non reconnu");
    m_FtpBuffer = ErrorAnswer;
    return;
  }
  if (!done) FtpFailed("Exception au moment de la commande ftp : ");
}

// A refusal of the server is in the buffer already, in the server's words, for the step's
// prompts; any other failure answers "Error", unless the step's timer is what ended it.
void TTelnetScenar::FtpFailed(const char* what) {
  if (m_Ftp->Failure() == TFtpFailure::Refused || m_FtpTimedOut) return;
  m_Say.Error(what, m_Ftp->ErrorMessage());
  m_FtpBuffer = ErrorAnswer;
}

void TTelnetScenar::EvaluateFtpBuffer() {
  if (m_Statut >= statut_NormalTerminaison) return;
  if (m_FtpTimedOut) {
    m_FtpTimedOut = false;
    PromptDetected();
    return;
  }
  if (m_FtpBuffer.empty()) {
    m_Statut = statut_waitingprompt;
    m_Say.Msg("pas de réponse ftp => statut = waiting prompt...");
    return;
  }
  m_Say.Msg("_reponseFTP receive too fast  : ", m_FtpBuffer);
  m_Say.Msg("=> Next step : Simulation reception ftp ");
  if (Find(m_FtpBuffer) == -1) {
    m_Statut = statut_waitingprompt;
    m_Say.Msg("Prompt Not Detected => statut = waiting prompt...");
    return;
  }
  m_Statut = statut_progess;
  m_AnswerType = TChannel::Ftp;
  AnswerAtOnce();
}

std::string TTelnetScenar::ExecutableFolder() {
  if (m_ExecutablePath.empty()) m_ExecutablePath = ReadExecutableInfo().Path;
  return std::filesystem::path(m_ExecutablePath).parent_path().string();
}

void TTelnetScenar::BindFtp() {
  m_Ftp->OnCommand = [this](TFtpClient&, const std::string& command) { FtpCommand(command); };
  m_Ftp->OnResponse = [this](TFtpClient& sender) { FtpResponse(sender); };
  m_Ftp->OnSessionConnected = [this](TFtpClient&, int error) { FtpSessionConnected(error); };
  m_Ftp->OnSessionClosed = [this](TFtpClient&, int error) { FtpSessionClosed(error); };
  m_Ftp->OnProgress = [this](TFtpClient&) { Notify(OnFtpProgress); };
}

void TTelnetScenar::UnbindFtp() {
  m_Ftp->OnCommand = nullptr;
  m_Ftp->OnResponse = nullptr;
  m_Ftp->OnSessionConnected = nullptr;
  m_Ftp->OnSessionClosed = nullptr;
}

void TTelnetScenar::FtpCommand(const std::string& command) {
  m_Say.Msg("TTelnetScenar - ftp commande detected : ", command);
}

void TTelnetScenar::FtpResponse(TFtpClient& sender) {
  const auto scope = m_Say.Scope("TTelnetScenar - FtpResponse");
  m_SelfAnswered = 0;
  AppendAnswer(m_FtpBuffer, sender.LastResponse() + "\r\n");
  if (m_LastCommandType != TChannel::Ftp) m_Say.Msg("Inexpected FTP Response. Last Commande was not FTP one");
  if (m_Sending) return;
  if (Find(m_FtpBuffer) == -1) {
    m_Say.Msg("prompt NOT detected");
    return;
  }
  if (m_LastCommandType != TChannel::Ftp) return;
  if (m_Statut < statut_NormalTerminaison) m_Statut = statut_progess;
  m_AnswerType = TChannel::Ftp;
  PromptDetected();
}

void TTelnetScenar::FtpSessionConnected(int error) {
  const auto scope = m_Say.Scope("TTelnetScenar - FtpSessionConnected");
  m_Say.Msg("Error = ", error);
  if (error == 0) AppendScript("\r\n=======    Session ftp Open        ======\r\n");
}

void TTelnetScenar::FtpSessionClosed(int error) {
  const auto scope = m_Say.Scope("TTelnetScenar - FtpSessionClosed");
  m_Say.Msg("Error = ", error);
  AppendScript("\r\n=======    Session ftp Close         ======\r\n");
  // During an operation, the operation's outcome is the step's answer.
  if (m_FtpBusy) return;
  if (m_Statut != statut_waitingprompt || m_LastCommandType != TChannel::Ftp) return;
  m_FtpBuffer = TimerExpiredAnswer;
  m_AnswerType = TChannel::Ftp;
  PromptDetected();
}

void TTelnetScenar::ReponseExterne(const std::string& text) {
  const auto scope = m_Say.Scope("TTelnetScenar - ReponseExterne");
  const bool waiting = m_Statut == statut_waitingprompt && m_LastCommandType == TChannel::Extern;
  const bool early = m_Statut == statut_progess && m_ExternBusy;
  if (!waiting && !early) {
    m_Say.Warning("INNEXPECTED External Reponse, last commande was not external one");
    return;
  }
  AppendAnswer(m_ExternBuffer, text);
  m_AnswerType = TChannel::Extern;
  m_SelfAnswered = 0;
  if (m_Sending) {
    m_Say.Msg("External reponse receive too fast");
    return;
  }
  m_Statut = statut_progess;
  PromptDetected();
}

// ---------------------------------------------------------------------------------------------
// Ends of a run

void TTelnetScenar::RaiseExitEvents(const TScenarNotify& specific) {
  if (m_ExitRaised) return;
  m_ExitRaised = true;
  Notify(specific);
  Notify(OnExit);
}

void TTelnetScenar::EndNormally() {
  m_Statut = statut_NormalTerminaison;
  m_InProgress = m_ProgressMax;
  Notify(OnChangeProgess);
  CloseTelnet();
  RaiseExitEvents(OnNormalExit);
}

void TTelnetScenar::EndOnErrorStep() {
  m_Statut = statut_anormalTerminaison;
  if (m_InfoCmd.empty()) m_InfoCmd = "Identified Error : " + m_ErrorMsg;
  RaiseExitEvents(OnAnormalExit);
  m_Say.Msg("TTelnetScenar - Submethode of execute commande : close because AnormalTerminaison");
  CloseTelnet();
  m_LastCommandType = TChannel::Error;
}

void TTelnetScenar::EndWithoutAction(const std::string& info) {
  m_Statut = statut_wrongaction;
  m_Say.Error("Wrong action ! => disconect");
  CloseTelnet();
  m_InfoCmd = info;
  Notify(OnChangeProgess);
  RaiseExitEvents(OnAnormalExit);
}

// A value that should be an integer and is not: the run cannot know where to go or what to
// show, so it stops as a badly made scenario, naming the value to mend.
void TTelnetScenar::EndOnScenarioFault() {
  m_Say.Error("Scenario incorrect : ", *m_Fault);
  EndWithoutAction(*m_Fault);
}

void TTelnetScenar::CloseTelnet() {
  if (m_Cnx && m_Cnx->IsConnected()) m_Cnx->Close();
}

// ---------------------------------------------------------------------------------------------
// Dictionary and tags

int TTelnetScenar::Dico_InsertOrModif(const std::string& key, const std::string& value) {
  return m_Dico.InsertOrModif(key, value);
}

std::string TTelnetScenar::ReadDico(const std::string& key) {
  return m_Dico.Read(key);
}

std::string TTelnetScenar::interpret_commande(const std::string& text) {
  const auto scope = m_Say.Scope("TTelnetScenar - interpret_commande");
  std::string result = text;
  if (HasTags(result, InputTagOpen, InputTagClose)) {
    m_Say.Msg("Interpretation Balise InputParam =>");
    result = ReplaceTags(result, InputTagOpen, InputTagClose, [this](const std::string& name) {
      m_Say.Msg("Demande saisie : ", name);
      std::string value = AskInput(name);
      Dico_InsertOrModif(name, value);
      return value;
    });
    m_Say.Msg(" 1ere interpretation : ", result);
  }
  if (HasTags(result, DicoTagOpen, DicoTagClose)) {
    m_Say.Msg("Interpretation Balise Dico =>");
    result = ReplaceTags(result, DicoTagOpen, DicoTagClose, [this](const std::string& name) {
      m_Say.Msg("Demande Dico  : ", name);
      return ReadDico(name);
    });
    m_Say.Msg(" 2ere interpretation=result : ", result);
  }
  return result;
}

std::string TTelnetScenar::AskInput(const std::string& name) {
  const auto scope = m_Say.Scope("TTelnetScenar - AskInput");
  TFensaisi dialog(m_WindowHost);
  dialog.Prepare(name, Read(ActionSection(m_IndiceAction), "txt_" + name, ""));
  TFensaisi* const outer = std::exchange(m_InputDialog, &dialog);
  {
    // The step is half entered while the user types: whatever arrives meanwhile (the rest of the
    // previous answer) is kept, as during a send, instead of being judged against the previous
    // step's prompts and running the next step inside this one.
    const TFlagRaised sending(m_Sending);
    dialog.ShowModal();
  }
  m_InputDialog = outer;
  std::string value = dialog.Edit1.Text();
  m_Say.Msg("Recup saisie : ", value);
  return value;
}

// ---------------------------------------------------------------------------------------------
// Reading the scenario

std::string TTelnetScenar::SectionOf(int action) { return action == 0 ? std::string(General) : ActionSection(action); }

std::string TTelnetScenar::ActionSection(int action) { return "Action_" + std::to_string(action); }

std::string TTelnetScenar::Read(const std::string& section, const std::string& key, const std::string& def) const {
  return m_Ini ? m_Ini->ReadString(section, key, def) : def;
}

bool TTelnetScenar::Has(const std::string& section, const std::string& key) const {
  return m_Ini && m_Ini->ValueExists(section, key);
}

void TTelnetScenar::NoteScenarioFault(const std::string& section, const std::string& key) {
  if (m_Fault) return;
  m_Fault = "Scénario incorrect : la valeur de la clé " + HtmlEscaped(key) + " de la section [" +
            HtmlEscaped(section) + "] (" + HtmlEscaped(Read(section, key, "")) + ") n'est pas un nombre entier.";
}

int TTelnetScenar::ReadInteger(const std::string& section, const std::string& key, int def) {
  if (!m_Ini) return def;
  const std::optional<int> value = m_Ini->ReadIntegerStrict(section, key, def);
  if (value) return *value;
  NoteScenarioFault(section, key);
  return def;
}

int TTelnetScenar::ReadCounter(const std::string& section, const std::string& key, int current) {
  if (SameText(Read(section, key, ""), "++")) return current == std::numeric_limits<int>::max() ? current : current + 1;
  return ReadInteger(section, key, current);
}

int TTelnetScenar::ReadAction(const std::string& section, const std::string& key, int leaving) {
  if (!SameText(Read(section, key, "-1"), "++")) return ReadInteger(section, key, -1);
  // No action follows the largest number.
  if (leaving == std::numeric_limits<int>::max()) {
    NoteScenarioFault(section, key);
    return -1;
  }
  return leaving + 1;
}

// ---------------------------------------------------------------------------------------------
// Buffers

std::string& TTelnetScenar::BufferOf(TChannel channel) {
  switch (channel) {
    case TChannel::Ftp: return m_FtpBuffer;
    case TChannel::Extern: return m_ExternBuffer;
    case TChannel::Telnet:
    case TChannel::Error: break;
  }
  return m_TelnetBuffer;
}

std::size_t TTelnetScenar::AppendAnswer(std::string& buffer, std::string_view bytes) {
  buffer.append(bytes);
  if (buffer.size() <= MaxAnswerBytes) return 0;
  // Every awaited prompt was looked for before these bytes came, so a prompt still to be found
  // ends within the new bytes: keeping them and the longest prompt's length before them loses
  // nothing that could match.
  const std::size_t keep = std::max(MaxAnswerBytes / 2, bytes.size() + LongestPrompt());
  if (buffer.size() <= keep) return 0;
  const std::size_t dropped = buffer.size() - keep;
  m_Say.Warning("Reponse trop longue : ", dropped, " octets oublies");
  buffer.erase(0, dropped);
  return dropped;
}

void TTelnetScenar::SetTelnetBuffer(std::string_view text) {
  m_TelnetBuffer.assign(text);
  m_TelnetClean = 0;
}

void TTelnetScenar::AppendScript(std::string_view text) {
  m_AllScript.append(text);
  if (m_AllScript.size() > MaxScriptBytes) m_AllScript.erase(0, m_AllScript.size() - MaxScriptBytes / 2);
}

void TTelnetScenar::AppendScriptFrame(const std::string& line) {
  const std::string rule(line.size() + 2, '=');
  AppendScript("\r\n" + rule + "\r\n" + line + " =\r\n" + rule + "\r\n");
}

// A handler may replace or clear the very event it was called through: it runs from a copy.
void TTelnetScenar::Notify(const TScenarNotify& event) {
  if (!event) return;
  const TScenarNotify handler = event;
  handler(*this);
}

}  // namespace velnari
