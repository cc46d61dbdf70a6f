/*
 * Tests Tencode, which runs the steps named by a three-character sequence over its input: an XOR
 * with the repeating key, a reversal, and a shift by MoveNumber that wraps. The output can be
 * written in decimal form, with "#" before each code. Setting TextInOut stores the input, and each
 * read runs the sequence on it again. The decimal helpers are checked in both directions, along
 * with the cut that decimal output applies to long plain input.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Encode.h"

namespace velnari {
namespace {

struct TSettings {
  std::string Key = "ABCDE";
  bool Turning = true;
  int MoveNumber = 10;
  bool DecimalOut = true;
  std::string Sequence = "046";
};

std::string Encode(const TSettings& s, const std::string& input) {
  Tencode encoder;
  encoder.SetKey(s.Key);
  encoder.SetTurning(s.Turning);
  encoder.SetMoveNumber(s.MoveNumber);
  encoder.SetDecimalOut(s.DecimalOut);
  encoder.SetSequence(s.Sequence);
  encoder.SetTextInOut(input);
  return encoder.TextInOut();
}

TEST(Tencode, Defaults) {
  Tencode encoder;
  EXPECT_EQ(encoder.Key(), "ABCDE");
  EXPECT_TRUE(encoder.Turning());
  EXPECT_EQ(encoder.MoveNumber(), 10);
  EXPECT_TRUE(encoder.DecimalOut());
  EXPECT_EQ(encoder.Sequence(), "046");
  EXPECT_EQ(encoder.TextInOut(), "");
  // XOR with "ABCDE" (09 27 2F 28 2A), reversed, every code plus 10, written in decimal.
  encoder.SetTextInOut("Hello");
  EXPECT_EQ(encoder.TextInOut(), "#52#50#57#49#19");
  EXPECT_EQ(encoder.TextInOut(), "#52#50#57#49#19") << "each read runs again from the input";
}

// The cases map digits to steps: 0, 1 and any non-digit mean XOR, 2 and 4 mean reversal when
// Turning is set, 3 and 6 mean shift, and 5, 7, 8 and 9 mean nothing. With "046", key "Kz" and
// shift 1, "abc" XORs to 2A 18 28, reverses to 28 18 2A, then shifts to 29 19 2B.
TEST(Tencode, Steps) {
  struct TCase {
    const char* Name;
    TSettings Settings;
    std::string Input;
    std::string Output;
  };
  const TCase cases[] = {
      {"the XOR step runs under the default sequence",
       {"A", false, 0, false, "046"}, "AB", std::string("\x00\x03", 2)},
      {"the telephony domain name: XOR, reversal, plus 3",
       {"1234567890123456", true, 3, false, "046"}, "0147258369",
       "\x0C\x12\x0E\x12\x06\x0A\x06\x0A\x06\x04"},
      {"the key repeats and its first characters cover a partial stretch",
       {"ab", false, 0, false, "1"}, "aaaaa", std::string("\x00\x03\x00\x03\x00", 5)},
      {"321 runs shift, reversal, XOR", {"Kz", true, 1, false, "321"}, "abc", "\x2f\x19\x29"},
      {"046 runs XOR, reversal, shift", {"Kz", true, 1, false, "046"}, "abc", "\x29\x19\x2b"},
      {"111 runs the XOR step three times, like once", {"Kz", true, 1, false, "111"}, "abc",
       "\x2a\x18\x28"},
      {"a character that is not a digit names the XOR step", {"Kz", true, 1, false, "x55"},
       "abc", "\x2a\x18\x28"},
      {"5, 7, 8 and 9 name nothing", {"Kz", true, 1, false, "5789"}, "abc", "abc"},
      {"a short sequence runs what it names", {"", true, 0, false, "2"}, "abc", "cba"},
      {"an empty key skips the XOR step", {"", false, 0, false, "000"}, "abc", "abc"},
      {"Turning false skips the reversal", {"", false, 0, false, "222"}, "abc", "abc"},
      {"the reversal runs as often as it is named", {"", true, 0, false, "224"}, "abc", "cba"},
      {"the shift wraps by 255 above", {"", false, 3, false, "3"}, "\xfb\xfc\xfd\xff",
       "\xfe\xff\x01\x03"},
      {"and by 255 below", {"", false, -3, false, "3"}, std::string("\x00\x02\x03", 3),
       std::string("\xfc\xfe\x00", 3)},
      {"an empty input gives an empty result", {}, "", ""},
  };
  // In the wrap cases a result above 255 loses 255 and one below 0 gains 255, so 0xFD + 3 gives
  // 0x01, not 0x00, and 0x00 - 3 gives 0xFC.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Encode(c.Settings, c.Input), c.Output);
  }
}

// SetMoveNumber clamps to the range -100 to 100. Values inside it, 0 and -7 among them, are kept
// as given.
TEST(Tencode, MoveNumberIsClamped) {
  Tencode encoder;
  for (const auto& [given, kept] : {std::pair{150, 100}, {100, 100}, {-100, -100}, {-101, -100},
                                    {0, 0}, {-7, -7}}) {
    encoder.SetMoveNumber(given);
    EXPECT_EQ(encoder.MoveNumber(), kept) << given;
  }
}

// Only the first three characters are kept.
TEST(Tencode, SequenceKeepsThreeCharacters) {
  Tencode encoder;
  encoder.SetSequence("32145");
  EXPECT_EQ(encoder.Sequence(), "321");
}

TEST(Tencode, DecimalOutputReadsBackAsDecimalInput) {
  // Reversal alone is its own inverse, so a decimal output fed back gives the text again, and in
  // plain form: decimal input is recognised and the output then is not written in decimal.
  const TSettings reverseOnly{"", true, 0, true, "2"};
  const std::string decimal = Encode(reverseOnly, "abc\xff");
  EXPECT_EQ(decimal, "#255#99#98#97");
  EXPECT_EQ(Encode(reverseOnly, decimal), "abc\xff");
  // With the defaults the output is decimal and is read back as decimal.
  const std::string out = Encode({}, "Velnari");
  ASSERT_EQ(out.front(), '#');
  // With an empty key, no reversal and no shift, the sequence changes nothing. The result is
  // therefore just the decimal text decoded, written plainly because the input was decimal.
  EXPECT_EQ(Encode({"", false, 0, true, "046"}, out), FromDecimalForm(out));
  // Without DecimalOut a text beginning with "#" is plain text.
  EXPECT_EQ(Encode({"", false, 0, false, "046"}, "#65"), "#65");
}

// FromDecimalForm reads each run of digits as one code, whatever separates the runs ("#", a space,
// "x" or ","), and keeps its value modulo 256, so "#321" becomes 321 - 256 = 65, "A".
// ToDecimalForm writes "#" before each byte's unsigned value.
TEST(DecimalForm, BothWays) {
  EXPECT_EQ(ToDecimalForm(std::string("\x00\x09\x0a\xff", 4)), "#0#9#10#255");
  struct TCase {
    const char* Text;
    std::string Bytes;
  };
  const TCase cases[] = {
      {"#65#66", "AB"},     {"#65#66#", "AB"},  {"65 66", "AB"},   {"#65#6", "A\x06"},
      {"##65x66,", "AB"},   {"#", ""},          {"#0", std::string(1, '\0')},
      {"#321", "A"},        // a code above 255 keeps its low byte
      {"#99999999999999999999", "\xff"},  // however long, 10^20 - 1 modulo 256
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FromDecimalForm(c.Text), c.Bytes);
  }
}

// With decimal output a plain input of 64 characters passes whole, while 65 characters drop to 63.
TEST(Tencode, LongPlainInputIsCutForDecimalOutput) {
  const std::string long65(65, 'x');
  const std::string long64(64, 'x');
  const TSettings plainDecimal{"", false, 0, true, "046"};
  EXPECT_EQ(FromDecimalForm(Encode(plainDecimal, long65)), std::string(63, 'x'));
  EXPECT_EQ(FromDecimalForm(Encode(plainDecimal, long64)), long64);
  // Without decimal output nothing is cut.
  EXPECT_EQ(Encode({"", false, 0, false, "046"}, long65), long65);
  // Decimal input is never cut: 70 characters of "#120" codes still give every character.
  std::string decimal;
  for (int i = 0; i < 20; ++i) decimal += "#120";
  EXPECT_EQ(Encode(plainDecimal, decimal), std::string(20, 'x'));
}

// The cut also applies to the stored input the moment DecimalOut is switched on, not only when a
// text is set: 100 characters become 63.
TEST(Tencode, SwitchingDecimalOutOnCutsTheStoredInput) {
  Tencode encoder;
  encoder.SetKey("");
  encoder.SetTurning(false);
  encoder.SetMoveNumber(0);
  encoder.SetDecimalOut(false);
  encoder.SetTextInOut(std::string(100, 'y'));
  EXPECT_EQ(encoder.TextInOut(), std::string(100, 'y'));
  encoder.SetDecimalOut(true);
  EXPECT_EQ(FromDecimalForm(encoder.TextInOut()), std::string(63, 'y'));
  // Switching back does not bring the cut part back.
  encoder.SetDecimalOut(false);
  EXPECT_EQ(encoder.TextInOut(), std::string(63, 'y'));
}

}  // namespace
}  // namespace velnari
