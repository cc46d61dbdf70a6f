// The scenario linter: one fixture per kind of finding, the shipped scenarios, and the readings of
// action numbers that must be the robot's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "robot/ScenarLint.h"
#include "robot/U_Scenar_TelnetFTP.h"

namespace velnari {
namespace {

// Three parent_path steps climb from tests/robot/ThisFile.cpp to the repository top, from which
// both the lint fixtures and the shipped scenarios are found. This relies on __FILE__ still naming
// an existing path when the tests run.
const std::filesystem::path Root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();

// A load failure is recorded as a non-fatal failure naming the file and yields empty text, so that
// case then fails on its finding count instead of the whole test stopping here.
std::string Fixture(const std::string& name) {
  auto text = LoadScenarioFile((Root / "tests" / "robot" / "lint" / name).string());
  EXPECT_TRUE(text.has_value()) << name;
  return text.value_or("");
}

// Formats every finding in the linter's own order, so whole outputs can be compared in one
// assertion and printed in failure messages.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (const TLintFinding& finding : LintScenario(text)) lines.push_back(FormatLintFinding(finding));
  return lines;
}

// Each fixture must yield exactly one finding with the listed kind, severity, section and key. An
// empty Key, as for unreachable_action.ini, marks a finding about the whole section rather than
// one key.
TEST(ScenarLint, EachFixtureShowsItsOneFault) {
  struct TCase {
    const char* File;
    TLintKind Kind;
    TLintSeverity Severity;
    const char* Section;
    const char* Key;
  } cases[] = {
      {"missing_action.ini", TLintKind::MissingAction, TLintSeverity::Error, "Action_1", "prompt2_action"},
      {"prompt_after_gap.ini", TLintKind::PromptAfterGap, TLintSeverity::Error, "Action_1", "prompt3"},
      {"not_an_integer.ini", TLintKind::NotAnInteger, TLintSeverity::Error, "Action_1", "defaultaction"},
      {"unreachable_action.ini", TLintKind::UnreachableAction, TLintSeverity::Warning, "Action_5", ""},
      {"short_prompt.ini", TLintKind::ShortPrompt, TLintSeverity::Warning, "Action_1", "prompt2"},
      {"disabled_key.ini", TLintKind::DisabledKey, TLintSeverity::Warning, "Action_1", "_defaultaction"},
  };
  for (const auto& c : cases) {
    const std::vector<TLintFinding> findings = LintScenario(Fixture(c.File));
    // ASSERT inside the loop stops the test at the first fixture with a wrong count, leaving later
    // fixtures unchecked. The message reloads and formats that fixture to list every finding it
    // produced.
    ASSERT_EQ(findings.size(), 1u) << c.File << ": " << testing::PrintToString(Lines(Fixture(c.File)));
    EXPECT_EQ(findings[0].Kind, c.Kind) << c.File;
    EXPECT_EQ(findings[0].Severity, c.Severity) << c.File;
    EXPECT_EQ(findings[0].Section, c.Section) << c.File;
    EXPECT_EQ(findings[0].Key, c.Key) << c.File;
  }
  // clean.ini is the control case: not even a warning may appear.
  EXPECT_TRUE(LintScenario(Fixture("clean.ini")).empty()) << testing::PrintToString(Lines(Fixture("clean.ini")));
}

// Warnings are allowed in the shipped files, since they keep keys such as the one-character prompt
// "r"; only errors fail the test.
TEST(ScenarLint, ShippedScenariosHaveNoError) {
  // Names are given without extension; ".ini" is appended below.
  for (const char* name : {"Inicontent", "Ini_TestConnection"}) {
    const auto text = LoadScenarioFile((Root / "data" / "scenarios" / (std::string(name) + ".ini")).string());
    ASSERT_TRUE(text.has_value()) << name;
    for (const TLintFinding& finding : LintScenario(*text)) {
      EXPECT_EQ(finding.Severity, TLintSeverity::Warning) << name << ": " << FormatLintFinding(finding);
    }
  }
}

// Small scenarios read as the robot reads them; every line expected, in order.
TEST(ScenarLint, ReadsActionsAsTheRobotDoes) {
  // A shared tail: most cases route their last prompt to 9, and this section makes that target
  // exist so it adds no finding of its own.
  const std::string end = "[Action_9]\ntype=error\n";
  struct TCase {
    const char* Why;
    std::string Text;
    std::vector<std::string> Expected;
  } cases[] = {
      {"\"++\" in General is action 1; in defaultaction the step left plus one",
       "[General]\nprompt1=login:\nprompt1_action=++\n[Action_1]\ncmd=a\nprompt1=Done.\nprompt1_action=9\n"
       "defaultaction=++\n" + end,
       {"error: [Action_1] defaultaction: leads to action 2, but there is no [Action_2] (missing-action)"}},
      {"negative numbers are ordinary actions; -1 is none",
       "[General]\nprompt1=login:\nprompt1_action=-5\ndefaultaction=-1\n[Action_-5]\ncmd=a\nprompt1=Done.\n"
       "prompt1_action=9\n" + end + "[Action_-1]\ncmd=x\n",
       {"warning: [Action_-1] (section): never entered: -1 means that no action was found, and the run ends there "
        "(unreachable-action)"}},
      {"action 0 is routed by General but entered as [Action_0]",
       "[General]\nprompt1=login:\nprompt1_action=0\n" + end,
       {"error: [General] prompt1_action: leads to action 0, but there is no [Action_0] (missing-action)",
        "warning: [Action_9] (section): no prompt, default or AlwaysPrompt on any path from the first answer leads "
        "to action 9 (unreachable-action)"}},
      {"an AlwaysPrompt \"++\" leads on from each section; one a section already awaits is not added",
       "[General]\nprompt1=login:\nprompt1_action=1\nAlwaysPrompt1=Command:\nAlwaysPrompt1_action=++\n"
       "[Action_1]\ncmd=a\nprompt1=Password:\nprompt1_action=3\n[Action_3]\ncmd=b\nprompt1=Command:\n"
       "prompt1_action=9\n" + end,
       {"error: [Action_1] AlwaysPrompt1_action: leads to action 2, but there is no [Action_2] (missing-action)"}},
      {"an AlwaysPrompt with a fixed action is checked once, at General",
       "[General]\nprompt1=login:\nprompt1_action=1\nAlwaysPrompt1=Timer Expired\nAlwaysPrompt1_action=103\n"
       "[Action_1]\ncmd=a\nprompt1=Done.\nprompt1_action=9\n" + end,
       {"error: [General] AlwaysPrompt1_action: leads to action 103, but there is no [Action_103] (missing-action)"}},
      {"a section without cmd is carried out as \"errorcmdnotfound\"; steps that end the run lead nowhere",
       "[General]\nprompt1=login:\nprompt1_action=1\n[Action_1]\ntype=extern\nprompt1=Ok.\nprompt1_action=2\n"
       "[Action_2]\ncmd=exit\nNormalTerminaison=true\nprompt1=Done.\nprompt1_action=77\n",
       {"error: [General] prompt1_action: leads to action 1, whose [Action_1] has no cmd (the robot would carry out "
        "\"errorcmdnotfound\") (missing-action)"}},
      {"values read as integers, and the timer's own default",
       "[General]\nTimerMax=-4\nprogessmax=lots\nbloc=++\nDefaultActionWhenTimerExpired=8\nprompt1=login:\n"
       "prompt1_action=1\n[Action_1]\ncmd=a\ninprogress=+ +\nprompt1=Done.\nprompt1_action=9\n" + end,
       {"error: [General] progessmax: \"lots\" is not an integer: the run would end there (not-an-integer)",
        "error: [General] TimerMax: a number of seconds cannot be negative (not-an-integer)",
        "error: [General] DefaultActionWhenTimerExpired: leads to action 8, but there is no [Action_8] "
        "(missing-action)",
        "error: [Action_1] inprogress: \"+ +\" is not an integer nor \"++\": the run would end there "
        "(not-an-integer)"}},
      {"keys after a gap, a prompt's action without its prompt, sections never read",
       "[General]\nprompt1=login:\nprompt1_action=1\nprompt2_action=9\n[Action_1]\ncmd=a\nprompt1=Done.\n"
       "prompt1_action=9\nprompt01=x\n" + end + "[Action_07]\ncmd=a\n[Notes]\na=b\n",
       {"error: [General] prompt2_action: never read: there is no prompt2 (prompt-after-gap)",
        "error: [Action_1] prompt01: never read: prompts are numbered 1, 2, 3... without leading zeros "
        "(prompt-after-gap)",
        "warning: [Action_07] (section): never entered: the robot names its steps [Action_N] with N written without "
        "leading zeros, sign or blanks (unreachable-action)",
        "warning: [Notes] (section): never read: the robot reads [General] and [Action_N] sections only "
        "(unreachable-action)"}},
      {"no General at all: nothing is reached, which that one error says",
       "[Action_1]\ncmd=a\n",
       {"error: [General] (section): no [General] section: the router's first answer leads nowhere (missing-action)"}},
      {"the largest action number has no next one",
       "[General]\nprompt1=login:\nprompt1_action=2147483647\n[Action_2147483647]\ncmd=a\nprompt1=Done.\n"
       "prompt1_action=++\n",
       {"error: [Action_2147483647] prompt1_action: leads past the largest action number (missing-action)"}},
  };
  // Whole vectors are compared, so order counts and any extra or missing finding fails the case.
  // Traced for the first case: "++" in General's prompt1_action means action 1, which exists. In
  // [Action_1], defaultaction "++" means 1 + 1 = 2, and with no [Action_2] that is the single
  // error. In the last case, 2147483647 is the largest 32-bit int, so "++" has no next number to
  // lead to.
  for (const auto& c : cases) EXPECT_EQ(Lines(c.Text), c.Expected) << c.Why;
}

// Two blanks count as an empty prompt, and "r" and "é" count as one character each. Only "r"
// mentions "Timer Expired", because that text contains an "r" and no "é". "abc" is three
// characters long and produces no line.
TEST(ScenarLint, ShortAndEmptyPromptsSayWhatTheyMatch) {
  const auto lines = Lines("[General]\nprompt1=login:\nprompt1_action=1\n[Action_1]\ncmd=a\nprompt1=  \n"
                           "prompt1_action=9\nprompt2=r\nprompt2_action=9\nprompt3=é\nprompt3_action=9\n"
                           "prompt4=abc\nprompt4_action=9\n[Action_9]\ntype=error\n");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "warning: [Action_1] prompt1: empty prompt: it matches no answer (short-prompt)",
                       "warning: [Action_1] prompt2: \"r\" is one character long: it matches any answer that holds "
                       "it anywhere, in either letter case, \"Timer Expired\" included (short-prompt)",
                       "warning: [Action_1] prompt3: \"é\" is one character long: it matches any answer that holds "
                       "it anywhere, in either letter case (short-prompt)"}));
}

}  // namespace
}  // namespace velnari
