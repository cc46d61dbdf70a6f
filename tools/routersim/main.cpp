// routersim: plays the Velnari ADSL terminal over Telnet for tests, benchmarks and the demo.
//
// Prints "routersim listening on ADDRESS:PORT" once listening (port 0 takes a free one), then
// every line it receives, prefixed by the session number, unless --record sends them to a file.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/EventLoop.h"
#include "platform/TcpSocket.h"
#include "platform/sim/RouterSim.h"

namespace {

// Printed to stdout for --help and to stderr after a bad option, where the exit status is 2.
constexpr std::string_view Usage =
    "usage: routersim [options]\n"
    "  --listen ADDRESS:PORT   where to listen (default 127.0.0.1:2323; port 0 takes a free one)\n"
    "  --login NAME            the account accepted (default: the terminal's own)\n"
    "  --password TEXT\n"
    "  --refuse-login          refuse every log-in\n"
    "  --silent-from N         say nothing from received line N on (0: not even \"login:\")\n"
    "  --drop-at N             hang up on receiving line N (0: right after accepting)\n"
    "  --usage WORD            answer commands beginning with WORD with a USAGE text\n"
    "  --single-bytes          send every byte of output separately\n"
    "  --flood-at N            answer line N with --flood-bytes bytes of output first\n"
    "  --flood-bytes COUNT\n"
    "  --delay MS              wait before each answer\n"
    "  --record FILE           append every received line to FILE instead of printing it\n"
    "  --sessions N            exit once N sessions have ended\n"
    "Lines are counted from 1 in each session, the log-in and the password included.\n";

// Parses the whole of `text` as a non-negative decimal count. Empty text, trailing characters
// ("12x") or a minus sign ("-3") give std::nullopt, which Parse reports as an incomplete option.
std::optional<long long> Number(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Options that are not given keep these defaults. Sessions 0 means run until killed, and an empty
// Record means received lines are printed.
struct TArgs {
  velnari::TRouterSimOptions Options = velnari::TRouterSimOptions::Defaults();
  std::string Address = "127.0.0.1";
  std::uint16_t Port = 2323;
  std::string Record;
  long long Sessions = 0;
};

// Fills `args` from the command line; false (after saying why) on a bad one.
bool Parse(int argc, char** argv, TArgs& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    // The value and count helpers move i past the option's argument, so each branch below calls
    // them only after flag() has matched, through the && short-circuit.
    auto flag = [&](std::string_view n) { return name == n; };
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    auto count = [&]() -> std::optional<long long> {
      auto v = value();
      return v ? Number(*v) : std::nullopt;
    };
    std::optional<long long> n;
    std::optional<std::string> text;
    if (flag("--refuse-login")) {
      args.Options.RefuseLogin = true;
    } else if (flag("--single-bytes")) {
      args.Options.SingleBytes = true;
    } else if (flag("--listen")) {
      text = value();
      // The text is split at the last colon, so "::1:2323" gives address "::1" and port 2323. A
      // missing value or a port above 65535 is refused.
      const std::size_t colon = text ? text->rfind(':') : std::string::npos;
      const auto port = colon == std::string::npos ? std::nullopt : Number(std::string_view(*text).substr(colon + 1));
      if (!port || *port > 65535) {
        std::cerr << "routersim: --listen takes ADDRESS:PORT\n";
        return false;
      }
      args.Address = text->substr(0, colon);
      args.Port = static_cast<std::uint16_t>(*port);
    } else if (flag("--login") && (text = value())) {
      args.Options.Login = *text;
    } else if (flag("--password") && (text = value())) {
      args.Options.Password = *text;
    } else if (flag("--usage") && (text = value())) {
      args.Options.UsageWord = *text;
    } else if (flag("--record") && (text = value())) {
      args.Record = *text;
    } else if (flag("--silent-from") && (n = count())) {
      args.Options.SilentFrom = static_cast<int>(*n);
    } else if (flag("--drop-at") && (n = count())) {
      args.Options.DropAt = static_cast<int>(*n);
    } else if (flag("--flood-at") && (n = count())) {
      args.Options.FloodAt = static_cast<int>(*n);
    } else if (flag("--flood-bytes") && (n = count())) {
      args.Options.FloodBytes = static_cast<std::size_t>(*n);
    } else if (flag("--delay") && (n = count())) {
      // The count is used directly as the loop duration, the milliseconds named in the usage text.
      args.Options.Delay = velnari::TLoopDuration(*n);
    } else if (flag("--sessions") && (n = count())) {
      args.Sessions = *n;
    } else {
      std::cerr << "routersim: unknown or incomplete option " << name << "\n" << Usage;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << Usage;
    return 0;
  }
  TArgs args;
  if (!Parse(argc, argv, args)) return 2;
  // Ignored so that writing to a client that has hung up fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  auto loop = velnari::MakePollEventLoop();
  velnari::TRouterSim sim(*loop, args.Options);
  std::ofstream record;
  // Opened in append mode before listening, so a bad path stops the run with status 1 before any
  // client can connect.
  if (!args.Record.empty()) {
    record.open(args.Record, std::ios::app);
    if (!record) {
      std::cerr << "routersim: cannot open " << args.Record << ": " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  // current holds the number of the session started last and is used as the prefix of printed
  // lines; ended counts finished sessions towards --sessions.
  int current = 0;
  long long ended = 0;
  sim.OnSession = [&](int session, bool started) {
    if (started) {
      current = session;
      return;
    }
    // With --sessions 2 the loop quits when the second session ends; with 0 it never quits here.
    if (args.Sessions > 0 && ++ended >= args.Sessions) loop->Quit();
  };
  sim.OnLine = [&](const std::string& line) {
    if (record.is_open()) {
      // Flushed after each line so that a reader of the file sees every line as it arrives.
      record << line << '\n' << std::flush;
    } else {
      std::cout << current << "< " << line << '\n' << std::flush;
    }
  };
  const int error = sim.Listen(args.Address, args.Port);
  if (error != 0) {
    std::cerr << "routersim: cannot listen on " << args.Address << ":" << args.Port << ": "
              << velnari::TcpErrorText(error) << "\n";
    return 1;
  }
  // Port() is printed rather than args.Port so that with port 0 the free port actually chosen is
  // shown. endl flushes the line that a waiting test reads.
  std::cout << "routersim listening on " << args.Address << ":" << sim.Port() << std::endl;
  loop->Run();
  return 0;
}
