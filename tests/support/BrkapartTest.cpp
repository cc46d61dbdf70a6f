/*
 * Tests TBrkApart, which splits BaseString at each occurrence of a separator into StringList and
 * joins the list back with JoinTogether. BreakApart replaces whatever list was there before. Empty
 * pieces are dropped unless AllowEmptyString is set, and matching ignores ASCII case unless
 * CaseSensitive is set.
 */
#include "support/Brkapart.h"

#include <gtest/gtest.h>

namespace velnari {
namespace {

struct TSplitCase {
  const char* Base;
  const char* Separator;
  bool CaseSensitive;
  bool AllowEmpty;
  std::vector<std::string> Pieces;
};

// "a::::c" holds two separators with nothing between them, giving one empty piece when empties are
// kept. The list preset to "stale" shows that BreakApart starts from an empty list.
TEST(BrkApart, BreakApartSplitsAsConfigured) {
  const TSplitCase cases[] = {
      {R"(a\\b\)", R"(\)", false, false, {"a", "b"}},
      {R"(a\\b\)", R"(\)", false, true, {"a", "", "b", ""}},
      {R"(\SOFTWARE\Key)", R"(\)", false, false, {"SOFTWARE", "Key"}},
      {"oneXtwoxthree", "x", false, false, {"one", "two", "three"}},
      {"oneXtwoxthree", "x", true, false, {"oneXtwo", "three"}},
      {"a::b::::c", "::", true, false, {"a", "b", "c"}},
      {"a::b::::c", "::", true, true, {"a", "b", "", "c"}},
      {"", ",", false, false, {}},
      {"", ",", false, true, {""}},
      {"no separator", ",", false, false, {"no separator"}},
      // An empty separator would match everywhere; it never matches instead.
      {"abc", "", false, false, {"abc"}},
      // Non-ASCII bytes are neither lowered nor shifted.
      {"\xC3\xA9X\xC3\x89", "x", false, false, {"\xC3\xA9", "\xC3\x89"}},
  };
  for (const TSplitCase& c : cases) {
    TBrkApart brk;
    brk.SetBaseString(c.Base);
    brk.SetBreakString(c.Separator);
    brk.SetCaseSensitive(c.CaseSensitive);
    brk.SetAllowEmptyString(c.AllowEmpty);
    brk.StringList() = {"stale"};
    brk.BreakApart();
    EXPECT_EQ(brk.StringList(), c.Pieces) << c.Base << " at " << c.Separator;
  }
}

// Joining skips empty pieces unless AllowEmptyString is set. With it set, the joined text splits
// back into the same four pieces, and an empty list joins to an empty string.
TEST(BrkApart, JoinTogetherIsTheInverse) {
  TBrkApart brk;
  brk.SetBreakString("\\");
  brk.StringList() = {"SOFTWARE", "", "Ombrevale", ""};
  brk.JoinTogether();
  EXPECT_EQ(brk.BaseString(), "SOFTWARE\\Ombrevale");

  brk.SetAllowEmptyString(true);
  brk.JoinTogether();
  EXPECT_EQ(brk.BaseString(), "SOFTWARE\\\\Ombrevale\\");
  brk.BreakApart();
  EXPECT_EQ(brk.StringList(), (std::vector<std::string>{"SOFTWARE", "", "Ombrevale", ""}));

  brk.StringList().clear();
  brk.JoinTogether();
  EXPECT_EQ(brk.BaseString(), "");
}

}  // namespace
}  // namespace velnari
