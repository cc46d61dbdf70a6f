// Where the tool's scenarios come from: a file, or the wizard's built-in language data.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velnari::scenario_tool {

// The scenarios the wizard carries: the router configuration and the log-in test.
inline const std::vector<std::string> BuiltinScenarioNames = {"Inicontent", "Ini_TestConnection"};

// A scenario of the built-in language data as UTF-8 text; std::nullopt when there is none of
// that name.
std::optional<std::string> BuiltinScenario(const std::string& name);

}  // namespace velnari::scenario_tool
