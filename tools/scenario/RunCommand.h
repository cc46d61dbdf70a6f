// velnari-scenario run: plays a scenario against a router, printing its progress and transcript.
#pragma once

namespace velnari::scenario_tool {

// argv[0] is "run". Returns the exit status: 0 for a normal end, 1 for any other end, 2 for a
// wrong command line.
int RunCommand(int argc, char** argv);

}  // namespace velnari::scenario_tool
