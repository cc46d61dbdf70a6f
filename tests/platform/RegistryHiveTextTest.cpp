#include "platform/RegistryHiveText.h"

#include <gtest/gtest.h>

namespace velnari {
namespace {

// Every byte value, in a value, a value name and a key name.
std::string AllBytes() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

TEST(RegistryHiveText, AnyTreeRoundTripsThroughItsText) {
  THiveKey root;
  root.SetValue("", TRegValue::String("root default"));
  THiveKey& product = root.SubKey("Software").SubKey("Ombrevale").SubKey("Velnari - Assistant");
  product.SetValue("Version", TRegValue::String("1.0.0.1"));
  product.SetValue("", TRegValue::String("default \"quoted\" \\ back"));
  product.SetValue("Path", TRegValue::ExpandString("%HOME%\\bin"));
  product.SetValue("rebooteffectuer", TRegValue::Dword(0xFFFFFFFFu));
  product.SetValue("EnableAutodial", TRegValue::Binary({1, 0, 0, 0}));
  product.SetValue("Empty binary", TRegValue::Binary({}));
  product.SetValue("IPAddress", TRegValue::MultiString({"192.168.1.2", "", "a,\"b\""}));
  product.SetValue("Empty list", TRegValue::MultiString({}));
  product.SetValue(AllBytes(), TRegValue::String(AllBytes()));
  product.SetValue("utf8 \xC3\xA9t\xC3\xA9", TRegValue::String("\xE2\x82\xAC \xF0\x9F\x98\x80"));
  root.SubKey("Software").SubKey("Empty key");
  // A key name may hold anything but a backslash.
  std::string keyName = AllBytes();
  keyName.erase(keyName.find('\\'), 1);
  root.SubKey(keyName).SetValue("x", TRegValue::Dword(7));
  root.SubKey("]odd[ %25 ;").SetValue("y", TRegValue::Dword(8));

  const std::string text = FormatHiveText(root, "Velnari registry hive HKEY_CURRENT_USER");
  THiveKey parsed;
  THiveParseError error;
  ASSERT_TRUE(ParseHiveText(text, parsed, error)) << error.Line << ": " << error.Reason;
  EXPECT_EQ(parsed, root);
  EXPECT_EQ(FormatHiveText(parsed, "Velnari registry hive HKEY_CURRENT_USER"), text);
  // Readable: plain lines, UTF-8 left as it is, only what must be escaped escaped.
  EXPECT_NE(text.find("[Software\\Ombrevale\\Velnari - Assistant]\n"), std::string::npos);
  EXPECT_NE(text.find("\"rebooteffectuer\"=dword:ffffffff\n"), std::string::npos);
  EXPECT_NE(text.find("\"EnableAutodial\"=hex:01,00,00,00\n"), std::string::npos);
  EXPECT_NE(text.find("\"utf8 \xC3\xA9t\xC3\xA9\"=sz:\"\xE2\x82\xAC \xF0\x9F\x98\x80\"\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"Path\"=expand:\"%HOME%\\\\bin\"\n"), std::string::npos);
  EXPECT_EQ(text.find('\0'), std::string::npos);
}

TEST(RegistryHiveText, HandEditsAreReadLeniently) {
  const std::string text =
      "; a comment\r\n"
      "\r\n"
      "  [Software\\\\Ombrevale\\]  \r\n"
      "\t\"A\" = sz: \"1\"  \r\n"
      "\"b\"=hex: 0a , FF\n"
      "\"C\"=dword:2A\n"
      "[software\\OMBREVALE]\n"
      "\"a\"=sz:\"replaced\"\n"
      "\"d\"=multi: \"x\" , \"y\"\n";
  THiveKey root;
  THiveParseError error;
  ASSERT_TRUE(ParseHiveText(text, root, error)) << error.Line << ": " << error.Reason;
  ASSERT_EQ(root.SubKeys.size(), 1u);
  const THiveKey* key = root.FindSubKey("SOFTWARE")->FindSubKey("ombrevale");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Name, "Ombrevale");
  ASSERT_EQ(key->Values.size(), 4u);
  EXPECT_EQ(key->Values[0].first, "A");
  EXPECT_EQ(key->Values[0].second, TRegValue::String("replaced"));
  EXPECT_EQ(*key->FindValue("B"), TRegValue::Binary({0x0A, 0xFF}));
  EXPECT_EQ(*key->FindValue("c"), TRegValue::Dword(42));
  EXPECT_EQ(*key->FindValue("D"), TRegValue::MultiString({"x", "y"}));
}

// A header line for the key `depth` levels down: "[k\k\...]".
std::string DeepHeader(std::size_t depth) {
  std::string header = "[k";
  for (std::size_t i = 1; i < depth; ++i) header += "\\k";
  return header + "]\n";
}

TEST(RegistryHiveText, DeepKeysStopAtTheRegistryLimitAndTheirPathIsWrittenOnce) {
  THiveKey root;
  THiveKey* key = &root;
  for (std::size_t i = 0; i < MaxKeyDepth; ++i) key = &key->SubKey("k");
  key->SetValue("v", TRegValue::Dword(1));
  const std::string text = FormatHiveText(root, "deep");
  // One header for the whole chain: the keys above the value are made by it.
  const std::string expected =
      std::string("; deep\n").append(DeepHeader(MaxKeyDepth)).append("\"v\"=dword:00000001\n");
  EXPECT_EQ(text, expected);
  THiveKey parsed;
  THiveParseError error;
  ASSERT_TRUE(ParseHiveText(text, parsed, error)) << error.Reason;
  EXPECT_EQ(parsed, root);

  // One level more is not a hive: a tree without a bound would overflow the stack.
  const std::string tooDeep = std::string("[]\n\n").append(DeepHeader(MaxKeyDepth + 1));
  EXPECT_FALSE(ParseHiveText(tooDeep, parsed, error));
  EXPECT_EQ(error.Line, 3u);
  EXPECT_NE(error.Reason.find("deeper than 512"), std::string::npos) << error.Reason;
}

TEST(RegistryHiveText, MalformedTextNamesTheLine) {
  struct TCase {
    const char* Text;
    std::size_t Line;
  };
  const TCase cases[] = {
      {"\"a\"=sz:\"x\"\n", 1},                       // value before any header
      {"[]\n\n[Software\n", 3},                     // header not closed
      {"[]\n\"a\"=sz:\"x\n", 2},                    // quote not closed
      {"[]\n\"a\"=sz:\"\\q\"\n", 2},                // unknown escape
      {"[]\n\"a\"=sz:\"\\x4\"\n", 2},               // short \x escape
      {"[]\n\"a\"=float:1\n", 2},                   // unknown type
      {"[]\n\"a\"=dword:123456789\n", 2},           // nine digits
      {"[]\n\"a\"=dword:\n", 2},                    // no digits
      {"[]\n\"a\"=hex:1,2\n", 2},                   // one digit a byte
      {"[]\n\"a\"=hex:01,\n", 2},                   // trailing comma
      {"[]\n\"a\"=multi:\"x\",\n", 2},              // trailing comma
      {"[]\n\"a\"=sz:\"x\" junk\n", 2},             // text after the value
      {"[]\n\"a\"sz:\"x\"\n", 2},                   // no "="
      {"[]\na=sz:\"x\"\n", 2},                      // name not quoted
      {"[]\n\"a\"=sz\n", 2},                        // no type separator
      {"[Soft%5Cware]\n", 1},                       // backslash inside a key name
      {"[Soft%2]\n", 1},                            // short % escape
      {"[]\n\"a\"=sz:\"x\"\n\"b\"=dword:xyz\n", 3},
  };
  for (const TCase& c : cases) {
    THiveKey root;
    THiveParseError error;
    EXPECT_FALSE(ParseHiveText(c.Text, root, error)) << c.Text;
    EXPECT_EQ(error.Line, c.Line) << c.Text;
    EXPECT_FALSE(error.Reason.empty()) << c.Text;
  }
}

}  // namespace
}  // namespace velnari
