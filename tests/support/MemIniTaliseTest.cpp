/*
 * Tests TMemIni_Talise, an INI reader and writer that works on text held in memory. Most tests
 * parse the shared sample kText and query it through section and value lookups, checking what each
 * lookup returns when something is missing. The integer tests build a one-line file per table row
 * and compare the strict reader with the lenient one. The write test edits kText in place and
 * reads it back through the same queries.
 */
#include "support/MemIni_Talise.h"

#include <gtest/gtest.h>

namespace velnari {
namespace {

using TNames = std::vector<std::string>;

// Mixed line ends, blanks everywhere, comments, a line before any section, a line without "=",
// a value holding "=" and quotes, a section that comes back later.
constexpr std::string_view kText =
    "orphan=dropped\r\n"
    "  [ General ]  \r\n"
    "\t infocmd  =  Ouverture de la liaison  \n"
    "; prompt1=commented\r"
    "prompt1='Ok'\r\n"
    "cmd=a=b = c\n"
    "   just some words  \n"
    "\n"
    "[Action_2]\n"
    "cmd=home\n"
    "Cmd=second\n"
    "[general]\n"
    "TimerMax=90\n";

// Lookups ignore letter case, and names and values are trimmed. Only the first '=' splits a line,
// and quotes stay in the value. The orphan line and the ';' line are dropped. The repeated
// "[general]" header adds its lines to "General", which keeps the spelling first seen.
TEST(MemIniTalise, ParsesAsTheScenarioFilesNeed) {
  const TMemIni_Talise ini(kText);
  EXPECT_EQ(ini.ReadSections(), (TNames{"General", "Action_2"}));
  EXPECT_EQ(ini.ReadString("GENERAL", "INFOCMD", "-"), "Ouverture de la liaison");
  EXPECT_EQ(ini.ReadString("general", "prompt1", "-"), "'Ok'");
  EXPECT_EQ(ini.ReadString("General", "cmd", "-"), "a=b = c");
  EXPECT_EQ(ini.ReadString("General", "TimerMax", "-"), "90");  // from the repeated section
  // "cmd" and "Cmd" are the same name in different case; the first line of that name is the one
  // read.
  EXPECT_EQ(ini.ReadString("action_2", "CMD", "-"), "home");    // the first line of a name wins
  // "just some words" is missing here because it has no '='. ReadSectionValues below still lists
  // it, trimmed, and rebuilds each other line as name=value without the blanks.
  EXPECT_EQ(ini.ReadSection("General"), (TNames{"infocmd", "prompt1", "cmd", "TimerMax"}));
  EXPECT_EQ(ini.ReadSectionValues("General"),
            (TNames{"infocmd=Ouverture de la liaison", "prompt1='Ok'", "cmd=a=b = c",
                    "just some words", "TimerMax=90"}));
}

TEST(MemIniTalise, MissingThingsGiveTheDefault) {
  const TMemIni_Talise ini(kText);
  EXPECT_EQ(ini.ReadString("General", "orphan", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("General", "just some words", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Action_9", "cmd", "errorcmdnotfound"), "errorcmdnotfound");
  EXPECT_FALSE(ini.SectionExists("Action_9"));
  EXPECT_TRUE(ini.SectionExists("ACTION_2"));
  EXPECT_TRUE(ini.ValueExists("general", "Prompt1"));
  EXPECT_FALSE(ini.ValueExists("General", "prompt2"));
  EXPECT_FALSE(ini.ValueExists("Action_9", "cmd"));
  EXPECT_TRUE(ini.ReadSection("Action_9").empty());

  // Empty text gives no sections at all.
  const TMemIni_Talise empty("");
  EXPECT_TRUE(empty.ReadSections().empty());
  // "[" alone or "]" alone is no section header.
  const TMemIni_Talise odd("[\n]\n[]\nx=1\n");
  // "[]" is a header with an empty name, so "x" belongs to the section named "".
  EXPECT_EQ(odd.ReadSections(), (TNames{""}));
  EXPECT_EQ(odd.ReadString("", "x", "-"), "1");
}

// The strict reader accepts only a whole decimal integer with at most one leading sign that fits
// an int. Anything else gives nullopt, for example a hex prefix, an inner blank or "99999999999",
// which overflows. For a missing key or section, it returns the default instead. So nullopt always
// means "present but bad", and the lenient reader turns that into the default.
TEST(MemIniTalise, IntegersTellABadValueFromAMissingOne) {
  struct TCase {
    const char* Value;
    std::optional<int> Strict;
  };
  const TCase cases[] = {
      {"12", 12},           {"-3", -3},          {"+7", 7},
      {"0", 0},             {"2147483647", 2147483647},
      {"abc", std::nullopt}, {"", std::nullopt},  {"1x", std::nullopt},
      {"++", std::nullopt}, {"+-1", std::nullopt}, {"-", std::nullopt},
      {"1 2", std::nullopt}, {"99999999999", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const TCase& c : cases) {
    // The file spells "S" and "key", while the reads use "s" and "KEY", so these checks also rely
    // on case-blind lookup.
    const TMemIni_Talise ini(std::string("[S]\nkey=") + c.Value + "\n");
    EXPECT_EQ(ini.ReadIntegerStrict("s", "KEY", 42), c.Strict) << c.Value;
    EXPECT_EQ(ini.ReadInteger("s", "KEY", 42), c.Strict.value_or(42)) << c.Value;
  }
  const TMemIni_Talise ini("[S]\nkey=1\n");
  EXPECT_EQ(ini.ReadIntegerStrict("S", "other", -1), -1);
  EXPECT_EQ(ini.ReadIntegerStrict("T", "key", 60), 60);
}

// Only the first "cmd" line is replaced, as reads take the first line of a name. Its value reads
// back trimmed, and "Cmd" stays. New names are appended to the end of their section. "prompt1" is
// new for Action_2 even though General has one. An unknown section is appended after all the
// others.
TEST(MemIniTalise, WriteStringReplacesOrAppends) {
  TMemIni_Talise ini(kText);
  ini.WriteString("ACTION_2", "CMD", " replaced ");
  ini.WriteString("Action_2", "prompt1", "$");
  ini.WriteString("Action_2", "prompt1_action", "++");
  ini.WriteString("Action_7", "cmd", "new");
  EXPECT_EQ(ini.ReadSection("Action_2"), (TNames{"cmd", "Cmd", "prompt1", "prompt1_action"}));
  EXPECT_EQ(ini.ReadString("Action_2", "cmd", "-"), "replaced");
  EXPECT_EQ(ini.ReadString("Action_2", "prompt1_action", "-"), "++");
  EXPECT_EQ(ini.ReadSections(), (TNames{"General", "Action_2", "Action_7"}));
  EXPECT_EQ(ini.ReadString("action_7", "cmd", "-"), "new");
  // The other sections are untouched.
  EXPECT_EQ(ini.ReadSection("General"), (TNames{"infocmd", "prompt1", "cmd", "TimerMax"}));
}

}  // namespace
}  // namespace velnari
