// Finds the faults of a scenario before it is played: where a step leads that does not exist,
// what the robot never reads, values it cannot read, steps nothing leads to, and prompts that
// match almost any answer. The scenario is read exactly as the robot reads it (the same ini
// loading, prompt lists that end at the first missing number, AlwaysPrompts added where the
// robot adds them, "++" as the step left plus one, action 0 routed by [General]).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velnari {

enum class TLintSeverity { Warning, Error };

enum class TLintKind {
  // A prompt, a default or the timer's default leads to an action whose section does not exist
  // (or has no command to carry out).
  MissingAction,
  // A prompt numbered after a gap, or a prompt's action without its prompt: never read.
  PromptAfterGap,
  // A value read as an integer (or "++") that is not one.
  NotAnInteger,
  // An action no path from the first answer reaches, or a section the robot never reads.
  UnreachableAction,
  // A prompt of one or two characters (it matches almost any answer) or an empty one (it
  // matches none).
  ShortPrompt,
  // A key with a leading "_": the robot never reads it.
  DisabledKey,
};

struct TLintFinding {
  TLintSeverity Severity = TLintSeverity::Warning;
  TLintKind Kind = TLintKind::MissingAction;
  std::string Section;
  // Empty when the finding is about the whole section.
  std::string Key;
  std::string Message;
};

// "missing-action", "prompt-after-gap", "not-an-integer", "unreachable-action", "short-prompt",
// "disabled-key".
std::string_view LintKindName(TLintKind kind);

// The findings of a scenario text (UTF-8), in the order of the sections in the text.
std::vector<TLintFinding> LintScenario(std::string_view text);

// One line: "error: [Action_3] prompt2_action: leads to action 9, ... (missing-action)".
std::string FormatLintFinding(const TLintFinding& finding);

}  // namespace velnari
