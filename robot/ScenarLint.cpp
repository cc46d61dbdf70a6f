/*
 * Lints a scenario ini in passes over one TScenarLinter. ReadSections records each section, its
 * number and its prompt list, and ReadAlwaysPrompts collects the AlwaysPrompts of [General].
 * CheckSection then checks the keys, integers, prompt texts and targets of every readable section,
 * and CheckReachability walks from [General] along the same edges. Each finding carries the index
 * of its section and is stable-sorted on it at the end. m_Reported keeps a finding that several
 * sections or passes would raise from being added twice.
 */
#include "robot/ScenarLint.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include "robot/ScenarText.h"
#include "support/MemIni_Talise.h"

namespace velnari {

namespace {

constexpr std::string_view General = "General";
constexpr std::string_view ActionPrefix = "Action_";
// As a target, -1 means no action: Target drops it, and no [Action_-1] section is ever entered.
constexpr int NoAction = -1;

std::string ActionName(long long number) { return std::string(ActionPrefix) + std::to_string(number); }

// Letter case is ignored through SameText; a text shorter than the prefix never matches.
bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// The number of a name written as the robot writes numbers ("7", "-3"; not "07", "+7", "7 ").
std::optional<int> CanonicalNumber(std::string_view text) {
  // The text is parsed with from_chars and then printed back, and only text equal to
  // std::to_string of its value is accepted: "07" parses to 7 but fails the comparison, and an
  // out-of-range value fails in from_chars.
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || std::to_string(number) != text) return std::nullopt;
  return number;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter such as
// "é" counts once.
std::size_t CodePoints(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A key "prompt<N>", "prompt<N>_action" or "prompt<N>_SaveAs" (or the same with another stem).
struct TNumberedKey {
  std::string_view Number;
  std::string_view Suffix;
};
std::optional<TNumberedKey> SplitNumberedKey(std::string_view key, std::string_view stem) {
  if (!StartsWithText(key, stem)) return std::nullopt;
  std::string_view rest = key.substr(stem.size());
  std::string_view suffix;
  // A suffix is taken only when something stands before it: for "prompt_action", rest is
  // "_action", which is not longer than the candidate, so it keeps no suffix and fails the digit
  // test.
  for (std::string_view candidate : {std::string_view("_action"), std::string_view("_SaveAs")}) {
    if (rest.size() > candidate.size() && SameText(rest.substr(rest.size() - candidate.size()), candidate)) {
      suffix = rest.substr(rest.size() - candidate.size());
      rest.remove_suffix(candidate.size());
      break;
    }
  }
  // Only digits and '-' pass here; whether they form a canonical number ("-3", not "0-3") is left
  // to CanonicalNumber.
  if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; })) {
    return std::nullopt;
  }
  return TNumberedKey{rest, suffix};
}

class TScenarLinter {
 public:
  explicit TScenarLinter(std::string_view text) : m_Ini(text) {}

  // The order is required: CheckSection and CheckReachability use m_Sections, m_ByNumber and
  // m_Always, which the two Read passes fill.
  std::vector<TLintFinding> Run() {
    ReadSections();
    ReadAlwaysPrompts();
    for (std::size_t i = 0; i < m_Sections.size(); ++i) CheckSection(i);
    CheckReachability();
    // A stable sort on section order keeps the findings of one section in the order the passes
    // added them.
    std::stable_sort(m_Findings.begin(), m_Findings.end(),
                     [](const TIndexed& a, const TIndexed& b) { return a.Order < b.Order; });
    std::vector<TLintFinding> findings;
    for (auto& indexed : m_Findings) findings.push_back(std::move(indexed.Finding));
    return findings;
  }

 private:
  struct TSection {
    std::string Name;
    // The order of the section in the text.
    std::size_t Order = 0;
    bool Read = false;  // [General] or an action section the robot can name
    int Number = 0;     // 0 for [General]
    bool Terminal = false;
    std::vector<std::string> Prompts;
  };
  struct TAlways {
    std::string Key;
    std::string Text;
  };
  struct TIndexed {
    std::size_t Order;
    TLintFinding Finding;
  };

  // ---- Sections

  void ReadSections() {
    for (const std::string& name : m_Ini.ReadSections()) {
      TSection& section = m_Sections.emplace_back();
      section.Name = name;
      // Order is also the section's index in m_Sections, which Add and m_ByNumber use.
      section.Order = m_Sections.size() - 1;
      if (SameText(name, General)) {
        section.Read = true;
        m_General = section.Order;
      } else if (StartsWithText(name, ActionPrefix)) {
        // "Action_07" and "Action_+7" fail CanonicalNumber; "Action_-1" parses but is NoAction.
        // Both are warned as never entered.
        const std::optional<int> number = CanonicalNumber(std::string_view(name).substr(ActionPrefix.size()));
        if (number && *number != NoAction) {
          section.Read = true;
          section.Number = *number;
          // A later section with the same number replaces the earlier one in the map.
          m_ByNumber[*number] = section.Order;
        } else {
          Add(section.Order, TLintSeverity::Warning, TLintKind::UnreachableAction, "",
              number ? "never entered: -1 means that no action was found, and the run ends there"
                     : "never entered: the robot names its steps [Action_N] with N written without leading zeros, "
                       "sign or blanks");
        }
      } else {
        Add(section.Order, TLintSeverity::Warning, TLintKind::UnreachableAction, "",
            "never read: the robot reads [General] and [Action_N] sections only");
      }
      if (!section.Read) continue;
      // Only action sections can be terminal, by a type of "error" or a NormalTerminaison of
      // "True". Their prompts and targets are not checked, and reachability stops at them.
      section.Terminal = section.Number != 0 && (SameText(Value(section, "type", "Telnet"), "error") ||
                                                 SameText(Value(section, "NormalTerminaison", "False"), "True"));
      // The list ends at the first missing number: with prompt1, prompt2 and prompt4, Prompts
      // holds two entries, and CheckNumberedKey reports prompt4.
      for (int n = 1; Has(section, "prompt" + std::to_string(n)); ++n) {
        section.Prompts.push_back(Value(section, "prompt" + std::to_string(n), ""));
      }
    }
    if (!m_General) {
      // Pushed directly with order 0 because Add would read m_Sections[0], and there may be no
      // section at all.
      m_Findings.push_back({0, {TLintSeverity::Error, TLintKind::MissingAction, std::string(General), "",
                                "no [General] section: the router's first answer leads nowhere"}});
    }
  }

  void ReadAlwaysPrompts() {
    if (!m_General) return;
    const TSection& general = m_Sections[*m_General];
    // As with prompts, the AlwaysPrompt list ends at the first missing number.
    for (int k = 1; Has(general, "AlwaysPrompt" + std::to_string(k)); ++k) {
      const std::string key = "AlwaysPrompt" + std::to_string(k);
      m_Always.push_back({key, Value(general, key, "")});
    }
  }

  // ---- One section

  void CheckSection(std::size_t index) {
    const TSection& section = m_Sections[index];
    if (!section.Read) return;
    CheckKeys(index);
    CheckIntegers(index);
    // Keys and integers of a terminal section are still checked, but the robot never looks for its
    // prompts or targets.
    if (section.Terminal) return;
    for (std::size_t n = 0; n < section.Prompts.size(); ++n) {
      CheckPromptText(index, "prompt" + std::to_string(n + 1), section.Prompts[n]);
    }
    if (section.Number == 0) {
      // AlwaysPrompt texts are checked only at [General], so each short one is reported once.
      for (const TAlways& always : m_Always) CheckPromptText(index, always.Key, always.Text);
    }
    for (const auto& [key, target] : Edges(section)) CheckTarget(index, key, target);
  }

  // Keys that are never read: disabled ones, and prompts after a gap.
  void CheckKeys(std::size_t index) {
    const TSection& section = m_Sections[index];
    for (const std::string& key : m_Ini.ReadSection(section.Name)) {
      if (!key.empty() && key.front() == '_') {
        Add(index, TLintSeverity::Warning, TLintKind::DisabledKey, key,
            "never read: a leading \"_\" disables the key (the robot reads \"" + key.substr(1) + "\")");
        continue;
      }
      CheckNumberedKey(index, key, "prompt", section.Prompts.size());
      // AlwaysPrompt keys are counted only in [General], where they are read.
      if (section.Number == 0) CheckNumberedKey(index, key, "AlwaysPrompt", m_Always.size());
    }
  }

  void CheckNumberedKey(std::size_t index, const std::string& key, std::string_view stem, std::size_t count) {
    const std::optional<TNumberedKey> numbered = SplitNumberedKey(key, stem);
    if (!numbered) return;
    const std::optional<int> number = CanonicalNumber(numbered->Number);
    // The robot itself reads the action of prompt numbers 0 and -1 (nothing matched, no prompts).
    if (number && stem == "prompt" && (*number == 0 || *number == -1) && !numbered->Suffix.empty()) return;
    // A number from 1 to count is a listed prompt or its action, so there is nothing to report.
    if (number && *number >= 1 && static_cast<std::size_t>(*number) <= count) return;
    const std::string prompt = std::string(stem) + std::string(numbered->Number);
    std::string message;
    // Covers non-canonical numbers such as "prompt07", and 0 or -1 without a suffix.
    if (!number || *number < 1) {
      message = "never read: " + std::string(stem) + "s are numbered 1, 2, 3... without leading zeros";
    } else if (numbered->Suffix.empty()) {
      message = "never read: it follows a gap, the list ends at the missing " + std::string(stem) +
                std::to_string(count + 1);
    } else if (Has(m_Sections[index], prompt)) {
      return;  // reported with its prompt
    } else {
      // For example, "prompt5_action" with no prompt5 key; the prompt name keeps the number as
      // written.
      message = "never read: there is no " + prompt;
    }
    Add(index, TLintSeverity::Error, TLintKind::PromptAfterGap, key, message);
  }

  void CheckIntegers(std::size_t index) {
    const TSection& section = m_Sections[index];
    CheckInteger(index, "progessmax", false);
    // Counter keys also accept "++", which CheckInteger skips without a value.
    CheckInteger(index, "bloc", true);
    CheckInteger(index, "inprogress", true);
    if (section.Number == 0) {
      // TimerMax and the timer's default are read only from [General].
      if (const std::optional<int> timer = CheckInteger(index, "TimerMax", false); timer && *timer < 0) {
        Add(index, TLintSeverity::Error, TLintKind::NotAnInteger, "TimerMax", "a number of seconds cannot be negative");
      }
      CheckInteger(index, "DefaultActionWhenTimerExpired", false);
    }
  }

  // The value of an integer key, checked; std::nullopt when absent, "++" or faulty.
  std::optional<int> CheckInteger(std::size_t index, const std::string& key, bool counter) {
    const TSection& section = m_Sections[index];
    if (!Has(section, key)) return std::nullopt;
    const std::string value = Value(section, key, "");
    if (counter && SameText(value, "++")) return std::nullopt;
    const std::optional<int> number = m_Ini.ReadIntegerStrict(section.Name, key, 0);
    if (!number) {
      Add(index, TLintSeverity::Error, TLintKind::NotAnInteger, key,
          "\"" + value + "\" is not an integer" + (counter ? " nor \"++\"" : "") + ": the run would end there");
    }
    return number;
  }

  void CheckPromptText(std::size_t index, const std::string& key, const std::string& prompt) {
    // Length is counted in code points after trimming, so a prompt longer than two characters is
    // never reported here.
    const std::string_view trimmed = TrimBlanks(prompt);
    const std::size_t length = CodePoints(trimmed);
    if (length > 2) return;
    std::string message;
    if (length == 0) {
      message = "empty prompt: it matches no answer";
    } else {
      message = "\"" + std::string(trimmed) + "\" is " + (length == 1 ? "one character" : "two characters") +
                " long: it matches any answer that holds it anywhere, in either letter case";
      // A short prompt found inside "Timer Expired" also matches that text, such as "ex", since
      // case is ignored.
      if (ContainsText(TimerExpiredText, trimmed)) message += ", \"Timer Expired\" included";
    }
    Add(index, TLintSeverity::Warning, TLintKind::ShortPrompt, key, message);
  }

  // ---- Where a section leads

  // Every action an answer in this section can lead to, with the key that says so. An
  // AlwaysPrompt leading to a fixed action is reported once, at [General].
  std::vector<std::pair<std::string, long long>> Edges(const TSection& section) {
    std::vector<std::pair<std::string, long long>> edges;
    auto add = [&](const std::string& key, const std::string& value) {
      // The lambda keeps only values that Target turns into an action, so faulty values and -1 add
      // no edge.
      if (const std::optional<long long> target = Target(value, section.Number)) edges.emplace_back(key, *target);
    };
    const std::size_t own = section.Prompts.size();
    // Only the actions of listed prompts count; those after a gap are never read.
    for (std::size_t n = 1; n <= own; ++n) {
      const std::string key = "prompt" + std::to_string(n) + "_action";
      if (Has(section, key)) {
        CheckActionValue(section, key);
        add(key, Value(section, key, "-1"));
      }
    }
    // These three keys are read whatever the prompt list holds.
    for (const char* key : {"prompt0_action", "prompt-1_action", "defaultaction"}) {
      if (!Has(section, key)) continue;
      CheckActionValue(section, key);
      add(key, Value(section, key, "-1"));
    }
    for (const TAlways& always : AddedAlwaysPrompts(section)) {
      const std::string key = always.Key + "_action";
      const std::string value = m_General ? Value(m_Sections[*m_General], key, "-1") : "-1";
      if (section.Number == 0) CheckActionValue(m_Sections[*m_General], key);
      // "++" depends on the step left, so it stays an edge in every section; a fixed target is the
      // same everywhere and is kept only at [General].
      if (section.Number != 0 && !SameText(value, "++")) continue;  // checked once, at [General]
      add(key, value);
    }
    // In Edges, the timer's default is an edge of [General] only; CheckReachability adds it from
    // every section.
    if (section.Number == 0 && m_General && Has(section, "DefaultActionWhenTimerExpired")) {
      add("DefaultActionWhenTimerExpired", Value(section, "DefaultActionWhenTimerExpired", "-1"));
    }
    return edges;
  }

  // The AlwaysPrompts the robot adds to this section's prompt list: those in which no prompt of
  // the list built so far occurs.
  std::vector<TAlways> AddedAlwaysPrompts(const TSection& section) const {
    // The list is copied so that each added AlwaysPrompt joins it and can shadow later ones. With
    // prompts {"ok"}, an AlwaysPrompt "OK?" holds "ok" and is not added.
    std::vector<std::string> list = section.Prompts;
    std::vector<TAlways> added;
    for (const TAlways& always : m_Always) {
      if (FindPrompt(list, always.Text) != -1) continue;
      list.push_back(always.Text);
      added.push_back(always);
    }
    return added;
  }

  void CheckActionValue(const TSection& section, const std::string& key) {
    const std::string value = Value(section, key, "-1");
    // Edges runs for a section both in CheckSection and in CheckReachability, so m_Reported keeps
    // one finding per section and key.
    if (SameText(value, "++") || m_Ini.ReadIntegerStrict(section.Name, key, -1)) return;
    const std::string id = section.Name + "/" + key;
    if (!m_Reported.insert(id).second) return;
    Add(section.Order, TLintSeverity::Error, TLintKind::NotAnInteger, key,
        "\"" + value + "\" is neither an action number nor \"++\": the run would end there");
  }

  // The action a value leads to from `leaving`; std::nullopt for none or a faulty value.
  std::optional<long long> Target(const std::string& value, int leaving) const {
    long long target = 0;
    if (SameText(value, "++")) {
      // "++" from Action_N leads to N + 1, and from [General] (0) to 1. A long long holds INT_MAX
      // + 1 without overflow.
      target = static_cast<long long>(leaving) + 1;
    } else {
      int number = 0;
      // Unlike CanonicalNumber, this accepts any int from_chars reads in full, so "07" gives 7.
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
      target = number;
    }
    if (target == NoAction) return std::nullopt;
    return target;
  }

  void CheckTarget(std::size_t index, const std::string& key, long long target) {
    std::string why;
    // Only "++" on the largest int action can give this.
    if (target > INT_MAX) {
      why = "leads past the largest action number";
    } else if (!m_ByNumber.count(static_cast<int>(target))) {
      why = "leads to action " + std::to_string(target) + ", but there is no [" + ActionName(target) + "]";
    } else {
      const TSection& next = m_Sections[m_ByNumber.at(static_cast<int>(target))];
      // A target with a cmd, or of type "error", is fine.
      if (Has(next, "cmd") || SameText(Value(next, "type", "Telnet"), "error")) return;
      why = "leads to action " + std::to_string(target) + ", whose [" + next.Name +
            "] has no cmd (the robot would carry out \"errorcmdnotfound\")";
    }
    // A fixed AlwaysPrompt target is the same fault from every section: said once, at [General].
    const bool always = StartsWithText(key, "AlwaysPrompt") && !SameText(Value(m_Sections[*m_General], key, ""), "++");
    const std::size_t where = always ? *m_General : index;
    // The id includes the target, so different targets from one key are each reported once.
    if (!m_Reported.insert(m_Sections[where].Name + "/" + key + "/" + std::to_string(target)).second) return;
    Add(where, TLintSeverity::Error, TLintKind::MissingAction, key, why);
  }

  // ---- Reachability

  void CheckReachability() {
    if (!m_General) return;
    // A breadth-first walk: reached holds action numbers (0 for [General]), and the queue holds
    // section indices.
    std::set<int> reached = {0};
    std::deque<std::size_t> queue = {*m_General};
    std::optional<long long> timerDefault;
    if (Has(m_Sections[*m_General], "DefaultActionWhenTimerExpired")) {
      // A "++" timer default is taken from [General] and gives 1.
      timerDefault = Target(Value(m_Sections[*m_General], "DefaultActionWhenTimerExpired", "-1"), 0);
    }
    while (!queue.empty()) {
      const TSection& section = m_Sections[queue.front()];
      queue.pop_front();
      if (section.Terminal) continue;
      std::vector<long long> targets;
      for (const auto& [key, target] : Edges(section)) targets.push_back(target);
      // Edges drops fixed AlwaysPrompt targets outside [General], so they are added here for every
      // section; duplicates are filtered by reached.
      for (const TAlways& always : AddedAlwaysPrompts(section)) {
        if (auto target = Target(Value(m_Sections[*m_General], always.Key + "_action", "-1"), section.Number)) {
          targets.push_back(*target);
        }
      }
      // "Timer Expired" may reach any step that waits.
      if (timerDefault) targets.push_back(*timerDefault);
      for (long long target : targets) {
        // Targets outside the int range are skipped before the cast.
        if (target > INT_MAX || target < INT_MIN) continue;
        const auto found = m_ByNumber.find(static_cast<int>(target));
        // insert fails for a number already reached, so each section is queued at most once.
        if (found == m_ByNumber.end() || !reached.insert(found->first).second) continue;
        queue.push_back(found->second);
      }
    }
    for (const auto& [number, index] : m_ByNumber) {
      if (reached.count(number)) continue;
      Add(index, TLintSeverity::Warning, TLintKind::UnreachableAction, "",
          "no prompt, default or AlwaysPrompt on any path from the first answer leads to action " +
              std::to_string(number));
    }
  }

  // ---- Helpers

  bool Has(const TSection& section, const std::string& key) const { return m_Ini.ValueExists(section.Name, key); }
  std::string Value(const TSection& section, const std::string& key, const std::string& def) const {
    return m_Ini.ReadString(section.Name, key, def);
  }
  void Add(std::size_t index, TLintSeverity severity, TLintKind kind, const std::string& key, std::string message) {
    m_Findings.push_back({index, {severity, kind, m_Sections[index].Name, key, std::move(message)}});
  }

  static constexpr std::string_view TimerExpiredText = "Timer Expired";

  TMemIni_Talise m_Ini;
  std::vector<TSection> m_Sections;
  std::optional<std::size_t> m_General;
  std::map<int, std::size_t> m_ByNumber;
  std::vector<TAlways> m_Always;
  std::vector<TIndexed> m_Findings;
  std::set<std::string> m_Reported;
};

}  // namespace

// The final return covers values outside the enumerators.
std::string_view LintKindName(TLintKind kind) {
  switch (kind) {
    case TLintKind::MissingAction: return "missing-action";
    case TLintKind::PromptAfterGap: return "prompt-after-gap";
    case TLintKind::NotAnInteger: return "not-an-integer";
    case TLintKind::UnreachableAction: return "unreachable-action";
    case TLintKind::ShortPrompt: return "short-prompt";
    case TLintKind::DisabledKey: return "disabled-key";
  }
  return "unknown";
}

std::vector<TLintFinding> LintScenario(std::string_view text) { return TScenarLinter(text).Run(); }

// An empty key marks a finding about the whole section, printed as "(section)".
std::string FormatLintFinding(const TLintFinding& finding) {
  std::string line = finding.Severity == TLintSeverity::Error ? "error: [" : "warning: [";
  line += finding.Section + "]";
  line += finding.Key.empty() ? std::string(" (section)") : " " + finding.Key;
  line += ": " + finding.Message + " (" + std::string(LintKindName(finding.Kind)) + ")";
  return line;
}

}  // namespace velnari
