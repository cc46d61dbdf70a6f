/*
 * Lints scenario files named on the command line, or the built-in scenarios when none are named,
 * and prints every finding followed by a count for each scenario. All files are loaded before any
 * is linted, so an unreadable file or a bad option ends the command with status 2 before any
 * finding is printed.
 */
#include "tools/scenario/LintCommand.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "robot/ScenarLint.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "tools/scenario/ScenarioSource.h"

namespace velnari::scenario_tool {

namespace {

struct TScenario {
  std::string Name;
  std::string Text;
};

// Prints one scenario's findings and its count; returns the number of errors.
int Report(const TScenario& scenario) {
  int errors = 0;
  int warnings = 0;
  for (const TLintFinding& finding : LintScenario(scenario.Text)) {
    (finding.Severity == TLintSeverity::Error ? errors : warnings) += 1;
    std::cout << scenario.Name << ": " << FormatLintFinding(finding) << '\n';
  }
  // Prints for example "a.ini: 1 error, 2 warnings", using the singular form for a count of one.
  std::cout << scenario.Name << ": " << errors << (errors == 1 ? " error, " : " errors, ") << warnings
            << (warnings == 1 ? " warning" : " warnings") << '\n';
  return errors;
}

}  // namespace

int LintCommand(int argc, char** argv) {
  std::vector<TScenario> scenarios;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    // A lone "-" is not taken as an option and is passed on as a path.
    if (path.size() > 1 && path.front() == '-') {
      std::cerr << "velnari-scenario lint: unknown option " << path << "\n(see velnari-scenario --help)\n";
      return 2;
    }
    std::optional<std::string> text = LoadScenarioFile(path);
    if (!text) {
      std::cerr << "velnari-scenario lint: cannot read " << path << '\n';
      return 2;
    }
    scenarios.push_back({path, std::move(*text)});
  }
  if (scenarios.empty()) {
    for (const std::string& name : BuiltinScenarioNames) {
      std::optional<std::string> text = BuiltinScenario(name);
      if (!text) {
        std::cerr << "velnari-scenario lint: no built-in scenario named " << name << '\n';
        return 2;
      }
      scenarios.push_back({name + " (built-in)", std::move(*text)});
    }
  }
  int errors = 0;
  for (const TScenario& scenario : scenarios) errors += Report(scenario);
  // Errors from all scenarios are added up, and warnings never change the status.
  return errors > 0 ? 1 : 0;
}

}  // namespace velnari::scenario_tool
