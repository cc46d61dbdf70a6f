// velnari-scenario: the scenario tool. Each sub-command lives in its own file.
#include <iostream>
#include <string_view>

#include "tools/scenario/RunCommand.h"

namespace {

constexpr std::string_view Usage =
    "usage: velnari-scenario run --host HOST[:PORT] [--file PATH | --builtin NAME] [--set KEY=VALUE]...\n"
    "                            [--reboot-wait SECONDS] [--trace]\n"
    "  --file PATH          a scenario file (Windows-1252 ini text)\n"
    "  --builtin NAME       a scenario of the built-in language data: Inicontent (default) or\n"
    "                       Ini_TestConnection\n"
    "  --set KEY=VALUE      a dictionary entry (adsllogin, adslPWD, Domain_Name, Telnetlogin,\n"
    "                       Telnetpass, ...); repeat for each\n"
    "  --reboot-wait SECONDS  how long the extern step \"Reboot\" takes before answering Ok (0)\n"
    "  --trace              switch the trace log on (VELNARI_TRACE chooses where it goes)\n"
    "Prints each change of bloc, progress and information as one line, then the transcript and\n"
    "the final state. Exits 0 on a normal end, 1 on any other end, 2 on a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::cout << Usage;
    return 0;
  }
  if (command == "run") return velnari::scenario_tool::RunCommand(argc - 1, argv + 1);
  std::cerr << Usage;
  return 2;
}
