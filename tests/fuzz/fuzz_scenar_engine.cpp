// The scenario robot fed arbitrary router output in arbitrary blocks, with timer expiries and late
// extern answers between them: no crash, no hang, and its answer and transcript stay bounded.
//
// Input: an optional scenario ("[" ... up to a NUL byte; otherwise the shipped configuration
// scenario), then records of one control byte and a block: control 0 lets 10 seconds pass,
// 1 delivers "Ok" as a late extern answer, 2 drops the connection, anything else is the length of
// the block of router output that follows.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/EventLoop.h"
#include "robot/U_Scenar_TelnetFTP.h"

namespace {

using namespace velnari;

// A connection without a socket: it connects at once and hands over what the fuzzer says.
class TFuzzTnCnx : public TTnCnx {
 public:
  using TTnCnx::TTnCnx;
  void Connect() override {
    m_Connected = true;
    ConnectFinished(0);
  }
  bool IsConnected() const override { return m_Connected; }
  void Close() override {
    if (!m_Connected) return;
    m_Connected = false;
    PostSessionEnded(0);
  }
  int Send(std::string_view text) override { return m_Connected ? static_cast<int>(text.size()) : -1; }
  void Deliver(std::string_view bytes) { DataReceived(bytes); }
  void Drop() {
    if (!m_Connected) return;
    m_Connected = false;
    SessionEnded(0);
  }

 private:
  bool m_Connected = false;
};

const std::string& ShippedScenario() {
  static const std::string text = [] {
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" /
                      "scenarios" / "Inicontent.ini";
    return LoadScenarioFile(path.string()).value_or("");
  }();
  return text;
}

void Check(const TTelnetScenar& robot) {
  if (robot.AllScript().size() > TTelnetScenar::MaxScriptBytes) __builtin_trap();
  if (robot.statut() < 0 || robot.statut() > statut_TestingConnection_CannotConnect) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string scenario = ShippedScenario();
  if (!input.empty() && input.front() == '[') {
    const std::size_t end = input.find('\0');
    scenario.assign(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }

  auto loop = MakePollEventLoop(TClockMode::Virtual, TLoopDuration(0));
  TFuzzTnCnx* cnx = nullptr;
  TTelnetScenar robot(*loop, [&cnx](TEventLoop& l) {
    auto made = std::make_unique<TFuzzTnCnx>(l);
    cnx = made.get();
    return made;
  });
  robot.Dico_InsertOrModif("Telnetlogin", "velnadm");
  robot.ExternalAction = [](TTelnetScenar&, const std::string& action, const std::string&) {
    return action == "Reboot" ? std::string() : std::string("Ok");
  };
  // A scenario may hold FTP steps, which connect to the Telnet host: loopback, on a port where
  // nothing listens, so that they fail at once and reach nothing.
  robot.FtpClient().SetPort("1");
  robot.InitScenar("127.0.0.1", scenario);
  while (!input.empty()) {
    const auto control = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    if (control == 0) {
      ProcessEventsUntil(*loop, [] { return false; }, TLoopDuration(10000));
    } else if (control == 1) {
      robot.ReponseExterne("Ok");
    } else if (control == 2) {
      cnx->Drop();
    } else {
      const std::size_t length = std::min<std::size_t>(control, input.size());
      cnx->Deliver(input.substr(0, length));
      input.remove_prefix(length);
    }
    // Steps that answer themselves go on one per turn: a bounded number of turns each time.
    for (int turn = 0; turn < 8; ++turn) loop->ProcessEvents(TLoopDuration(0));
    Check(robot);
  }
  return 0;
}
