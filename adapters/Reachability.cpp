#include "adapters/Reachability.h"

#include <utility>

#include "adapters/Icmp.h"
#include "adapters/Ping.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

// The longest a probe waits for the connection's answer. The connection gives up by itself
// sooner (its connect timeout); this only guards against one that would not.
constexpr TLoopDuration ProbeWaitLimit{30000};
// The longest the test scenario may run. It ends by its own timer (TimerMax) much sooner.
constexpr TLoopDuration ScenarioWaitLimit{600000};
// How long a closed probe connection is given to report its closing.
constexpr TLoopDuration CloseDrainLimit{2000};

bool Interrupted(int statut) { return statut == statut_Interupted || statut < 0 || statut > 12; }

void FramedReport(const std::string& host, const std::string& port, int result) {
  const std::string frame(58, '=');
  Trace().SendMsg(frame);
  Trace().SendMsg("= Telnet : Test connection with :", host, ":", port);
  switch (result) {
    case -1: Trace().SendMsg("= test error ! CANNOT PING                               ="); break;
    case 0: Trace().SendMsg("= test = false ! No Telnet Server in this ip             ="); break;
    default: Trace().SendMsg("= test Ok ! Connection Telnet Can be Iniate with this ip ="); break;
  }
  Trace().SendMsg(frame);
}

// Takes the engine's four notification handlers away while the test runs (the test's run is
// nobody's business but the test's) and puts them back when it ends, whatever the path.
class TSavedHandlers {
 public:
  explicit TSavedHandlers(TTelnetScenar& engine)
      : m_Engine(engine),
        m_OnChangeProgess(std::exchange(engine.OnChangeProgess, nullptr)),
        m_OnNormalExit(std::exchange(engine.OnNormalExit, nullptr)),
        m_OnAnormalExit(std::exchange(engine.OnAnormalExit, nullptr)),
        m_OnExit(std::exchange(engine.OnExit, nullptr)) {}
  ~TSavedHandlers() {
    m_Engine.OnChangeProgess = m_OnChangeProgess;
    m_Engine.OnNormalExit = m_OnNormalExit;
    m_Engine.OnAnormalExit = m_OnAnormalExit;
    m_Engine.OnExit = m_OnExit;
  }
  TSavedHandlers(const TSavedHandlers&) = delete;
  TSavedHandlers& operator=(const TSavedHandlers&) = delete;

 private:
  TTelnetScenar& m_Engine;
  TScenarNotify m_OnChangeProgess;
  TScenarNotify m_OnNormalExit;
  TScenarNotify m_OnAnormalExit;
  TScenarNotify m_OnExit;
};

}  // namespace

std::string TelnetHostOf(const TReachability& reach, const std::string& gateway) {
  return reach.TelnetTarget.empty() ? gateway : reach.TelnetTarget;
}

bool EchoCheck(const TReachability& reach, const std::string& host) {
  TTraceMethod method("TTelnetScenar - EchoCheck");
  if (reach.SkipPing || !reach.Loop || !reach.Icmp || IsNoAddress(host)) return false;
  try {
    TPing ping(*reach.Icmp, *reach.Loop);
    ping.SetAddress(host);
    return ping.Ping() == 1;
  } catch (const EICMPException& error) {
    Trace().SendException(error);
    return false;
  }
}

int Telnetpossible(TTelnetScenar& engine, const TReachability& reach, const std::string& host, bool keepOpen) {
  TTraceMethod method("TTelnetScenar - Telnetpossible");
  if (Interrupted(engine.statut())) {
    Trace().SendError("statut Interupted or NOT CREATED but function appel TelnetIsEnabled !!!");
    engine.SetStatut(statut_Interupted);
    return -1;
  }
  TTnCnx& cnx = engine.TelnetConnection();
  const int remembered = engine.statut();
  int result = -1;
  if (cnx.IsConnected()) {
    result = 1;
  } else if (IsNoAddress(host)) {
    Trace().SendWarning("Tentative de conection sur une adresse ip vide !");
    result = -1;
  } else {
    engine.SetStatut(statut_TestingConnection);
    cnx.SetHost(TelnetHostOf(reach, host));
    cnx.SetPort(reach.Port);
    if (reach.SkipPing || EchoCheck(reach, host)) {
      Trace().SendMsg("TTelnetScenar - waiting conection response....");
      cnx.Connect();
      ProcessEventsUntil(*reach.Loop, [&] { return engine.statut() != statut_TestingConnection; }, ProbeWaitLimit);
      if (Interrupted(engine.statut())) {
        Trace().SendError("statut Interupted during Application.ProcessMessages !!!");
        engine.SetStatut(statut_Interupted);
        return 0;
      }
      // The connection object is the engine's; it may have been replaced meanwhile.
      TTnCnx& now = engine.TelnetConnection();
      result = now.IsConnected() ? 1 : 0;
      if (result == 1) Trace().SendMsg("result ok => Fermeture de la connection");
      if (result == 0 || !keepOpen) {
        now.Close();
        // The closing is reported on a later turn; it is taken here, while the engine is still
        // in its test states, so that it cannot reach a run started right after the probe.
        ProcessEventsUntil(*reach.Loop, [&] { return engine.statut() != statut_TestingConnection_ConnectOk && engine.statut() != statut_TestingConnection; }, CloseDrainLimit);
        if (Interrupted(engine.statut())) {
          engine.SetStatut(statut_Interupted);
          return 0;
        }
      }
    } else {
      Trace().SendMsg("result false : Cannot Ping !");
      result = -1;
    }
  }
  FramedReport(host, reach.Port, result);
  engine.SetStatut(remembered);
  return result;
}

int TestConnection(TTelnetScenar& engine, const TReachability& reach, const std::string& host,
                   const std::string& scenario) {
  TTraceMethod method("TTelnetScenar - TestConnection");
  TSavedHandlers saved(engine);
  int result = Telnetpossible(engine, reach, host, false);
  if (result != 1) return result;
  engine.SetServingTelnetTest(true);
  engine.InitScenar(TelnetHostOf(reach, host), scenario);
  ProcessEventsUntil(*reach.Loop, [&] { return engine.statut() >= statut_NormalTerminaison; }, ScenarioWaitLimit);
  engine.SetServingTelnetTest(false);
  // A cancel during the run leaves the engine interrupted for whoever comes next.
  if (Interrupted(engine.statut())) return -1;
  result = engine.statut() == statut_NormalTerminaison ? 1 : 2;
  Trace().SendMsg("TestConnection statut = ", StatutName(engine.statut()), " => ", result);
  engine.SetStatut(statut_Created);
  engine.ClearAnswers();
  engine.FreeTelnetConnection();
  return result;
}

}  // namespace velnari
