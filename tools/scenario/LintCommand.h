// velnari-scenario lint: reports the faults of scenarios before they are played.
#pragma once

namespace velnari::scenario_tool {

// argv[0] is "lint". Returns the exit status: 0 when no scenario has an error (warnings alone
// are fine), 1 when one has, 2 for a wrong command line or a file that cannot be read.
int LintCommand(int argc, char** argv);

}  // namespace velnari::scenario_tool
