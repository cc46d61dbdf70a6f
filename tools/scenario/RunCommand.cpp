/*
 * Plays one scenario against a host. Parse fills TRunArgs, and ScenarioText loads the file or
 * built-in text. A TTelnetScenar is then built on a poll event loop, given the ports and the --set
 * dictionary entries, and started with InitScenar. The loop runs until the robot's OnExit quits
 * it. Meanwhile TProgressPrinter prints each change reported through OnChangeProgess, and
 * ExternalAction answers the extern steps, Reboot only after a timer. Afterwards the transcript
 * and the final state are printed, and the state decides the exit status.
 */
#include "tools/scenario/RunCommand.h"

#include <charconv>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "robot/ScenarText.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "support/TraceLog.h"
#include "tools/scenario/ScenarioSource.h"

namespace velnari::scenario_tool {

namespace {

// RebootWait is in seconds. Port and FtpPort stay as text and are handed to the connections as
// given.
struct TRunArgs {
  std::string Host;
  std::string Port = "23";
  std::string FtpPort = "21";
  std::string File;
  std::string Builtin = "Inicontent";
  std::vector<std::pair<std::string, std::string>> Sets;
  long long RebootWait = 0;
  bool TraceOn = false;
};

// "host", "host:port", "[v6]" or "[v6]:port".
bool SplitHost(const std::string& text, TRunArgs& args) {
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return false;
    args.Host = text.substr(1, close - 1);
    // A bracketed host with nothing after "]" keeps the current port, which is "23" unless set
    // earlier.
    if (close + 1 == text.size()) return true;
    if (text[close + 1] != ':') return false;
    args.Port = text.substr(close + 2);
  } else if (const std::size_t colon = text.find(':');
             colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
    args.Host = text.substr(0, colon);
    args.Port = text.substr(colon + 1);
  } else {
    // A bare name, or text with two or more colons such as "fe80::1", is taken whole as the host
    // and keeps the current port.
    args.Host = text;
  }
  // Fails on an empty host or port, as in "host:" or "[::1]:".
  return !args.Host.empty() && !args.Port.empty();
}

std::optional<std::string> Fail(const std::string& why) { return "velnari-scenario run: " + why; }

// Fills `args`; the reason when the command line is wrong.
std::optional<std::string> Parse(int argc, char** argv, TRunArgs& args) {
  bool fileGiven = false;
  bool builtinGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--trace") {
      args.TraceOn = true;
      continue;
    }
    // Every option except --trace takes the next argument as its value, even one beginning with
    // "--".
    if (i + 1 >= argc) return Fail(name + " needs a value");
    const std::string value = argv[++i];
    if (name == "--host") {
      if (!SplitHost(value, args)) return Fail("--host takes HOST[:PORT]");
    } else if (name == "--ftp-port") {
      if (value.empty()) return Fail("--ftp-port takes a port");
      args.FtpPort = value;
    } else if (name == "--file") {
      args.File = value;
      fileGiven = true;
    } else if (name == "--builtin") {
      args.Builtin = value;
      builtinGiven = true;
    } else if (name == "--set") {
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos || equals == 0) return Fail("--set takes KEY=VALUE");
      args.Sets.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (name == "--reboot-wait") {
      // Parses straight into args.RebootWait; any trailing character or a negative number is
      // refused.
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), args.RebootWait);
      if (error != std::errc() || end != value.data() + value.size() || args.RebootWait < 0) {
        return Fail("--reboot-wait takes a number of seconds");
      }
    } else {
      return Fail("unknown option " + name);
    }
  }
  if (args.Host.empty()) return Fail("--host is required");
  if (fileGiven && builtinGiven) return Fail("--file and --builtin exclude each other");
  // Clearing Builtin makes ScenarioText load the file. Otherwise the default Inicontent, or the
  // name given to --builtin, is used.
  if (fileGiven) args.Builtin.clear();
  return std::nullopt;
}

// The scenario text, or the reason it cannot be had.
std::optional<std::string> ScenarioText(const TRunArgs& args, std::string& error) {
  if (!args.File.empty()) {
    auto text = LoadScenarioFile(args.File);
    if (!text) error = "cannot read " + args.File;
    return text;
  }
  auto text = BuiltinScenario(args.Builtin);
  if (!text) error = "no built-in scenario named " + args.Builtin;
  return text;
}

// Prints each change the user would see, one line each.
class TProgressPrinter {
 public:
  void Show(const TTelnetScenar& robot) {
    if (robot.blocinprogress() != m_Bloc) {
      m_Bloc = robot.blocinprogress();
      std::cout << "bloc " << m_Bloc << '\n';
    }
    if (robot.inprogress() != m_Position || robot.progressMax() != m_Max) {
      m_Position = robot.inprogress();
      m_Max = robot.progressMax();
      std::cout << "progress " << m_Position << '/' << m_Max << '\n';
    }
    if (robot.infocmd() != m_Info) {
      m_Info = robot.infocmd();
      std::cout << "info " << m_Info << '\n';
    }
    std::cout.flush();
  }

 private:
  // These start at -1 and empty so that the first Show prints the bloc and progress lines.
  int m_Bloc = -1;
  int m_Position = -1;
  int m_Max = -1;
  std::string m_Info;
};

}  // namespace

int RunCommand(int argc, char** argv) {
  TRunArgs args;
  if (auto error = Parse(argc, argv, args)) {
    std::cerr << *error << "\n(see velnari-scenario --help)\n";
    return 2;
  }
  std::string why;
  const std::optional<std::string> text = ScenarioText(args, why);
  if (!text) {
    std::cerr << "velnari-scenario run: " << why << '\n';
    return 2;
  }
  if (args.TraceOn) {
    Trace().SetSink(MakeDefaultTraceSink());
    Trace().SetEnabled(true);
  }
  std::signal(SIGPIPE, SIG_IGN);

  auto loop = MakePollEventLoop();
  TTelnetScenar robot(*loop);
  robot.TelnetConnection().SetPort(args.Port);
  robot.FtpClient().SetPort(args.FtpPort);
  // Set before InitScenar starts the scenario.
  for (const auto& [key, value] : args.Sets) robot.Dico_InsertOrModif(key, value);

  TProgressPrinter printer;
  robot.OnChangeProgess = [&printer](TTelnetScenar& sender) { printer.Show(sender); };
  robot.OnExit = [&loop](TTelnetScenar&) { loop->Quit(); };
  // Answers the scenario's extern steps. Reboot returns an empty string at once and answers "Ok"
  // later through ReponseExterne, after --reboot-wait seconds times 1000 in the loop's
  // milliseconds. TelnetIdent answers "Ok" at once, and any other action gets "Nada".
  robot.ExternalAction = [&loop, &args](TTelnetScenar& sender, const std::string& action, const std::string&) {
    std::cout << "extern " << action << '\n';
    if (SameText(action, "Reboot")) {
      // The terminal restarts: the answer comes once it is back.
      loop->AddTimer(TLoopDuration(args.RebootWait * 1000), false, [&sender] { sender.ReponseExterne("Ok"); });
      return std::string();
    }
    if (SameText(action, "TelnetIdent")) return std::string("Ok");
    return std::string("Nada");
  };

  robot.InitScenar(args.Host, *text);
  // The loop runs only if InitScenar left the robot short of a normal end. Only OnExit quits it,
  // so a robot that never exits keeps the command running.
  if (robot.statut() < statut_NormalTerminaison) loop->Run();

  std::cout << "----- transcript -----\n" << robot.AllScript() << "\n----------------------\n";
  std::cout << "final state " << robot.statut() << ' ' << StatutName(robot.statut()) << std::endl;
  // Only statut_NormalTerminaison gives 0; every other final state gives 1.
  return robot.statut() == statut_NormalTerminaison ? 0 : 1;
}

}  // namespace velnari::scenario_tool
