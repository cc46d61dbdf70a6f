// velnari-scenario: the scenario tool (run, lint). Each sub-command lives in its own file.
#include <iostream>
#include <string_view>

#include "tools/scenario/LintCommand.h"
#include "tools/scenario/RunCommand.h"

namespace {

// Shared by both sub-commands. It is printed to stdout for --help or -h, and to stderr, with
// status 2, for a missing or unknown sub-command.
constexpr std::string_view Usage =
    "usage: velnari-scenario run --host HOST[:PORT] [--file PATH | --builtin NAME] [--set KEY=VALUE]...\n"
    "                            [--reboot-wait SECONDS] [--ftp-port PORT] [--trace]\n"
    "  --file PATH          a scenario file (Windows-1252 ini text)\n"
    "  --builtin NAME       a scenario of the built-in language data: Inicontent (default) or\n"
    "                       Ini_TestConnection\n"
    "  --set KEY=VALUE      a dictionary entry (adsllogin, adslPWD, Domain_Name, Telnetlogin,\n"
    "                       Telnetpass, ...); repeat for each\n"
    "  --reboot-wait SECONDS  how long the extern step \"Reboot\" takes before answering Ok (0)\n"    "  --ftp-port PORT      the FTP port of the host for steps of type ftp (21)\n"
    "  --trace              switch the trace log on (VELNARI_TRACE chooses where it goes)\n"
    "Prints each change of bloc, progress and information as one line, then the transcript and\n"
    "the final state. Exits 0 on a normal end, 1 on any other end, 2 on a wrong command line.\n"
    "\n"
    "usage: velnari-scenario lint [FILE]...\n"
    "Reads each scenario file (Windows-1252 ini text), or the built-in scenarios when no file is\n"
    "given, as the robot reads it and prints every finding as one line, with its section and key:\n"
    "  error    missing-action      a prompt or default leads to an action that does not exist\n"
    "  error    prompt-after-gap    a prompt after a gap in the numbering, never read\n"
    "  error    not-an-integer      a value read as an integer (or \"++\") that is not one\n"
    "  warning  unreachable-action  an action no path reaches, a section never read\n"
    "  warning  short-prompt        a prompt of one or two characters, or an empty one\n"
    "  warning  disabled-key        a key with a leading \"_\", never read\n"
    "Exits 0 when no scenario has an error (warnings alone are fine), 1 when one has, 2 on a wrong\n"
    "command line or a file that cannot be read.\n";

}  // namespace

// The exit status is the sub-command's own: 0, 1 or 2, as each header states.
int main(int argc, char** argv) {
  // With no arguments the command is empty and falls through to the usage text on stderr.
  const std::string_view command = argc > 1 ? argv[1] : "";
  // Help is recognised only as the first argument. "run --help" reaches RunCommand, which reports
  // it as a wrong command line.
  if (command == "--help" || command == "-h") {
    std::cout << Usage;
    return 0;
  }
  // The argument list is shifted by one, so each sub-command sees its own name as argv[0] and its
  // options from argv[1] on.
  if (command == "run") return velnari::scenario_tool::RunCommand(argc - 1, argv + 1);
  // lint with no further arguments checks the built-in scenarios.
  if (command == "lint") return velnari::scenario_tool::LintCommand(argc - 1, argv + 1);
  std::cerr << Usage;
  return 2;
}
