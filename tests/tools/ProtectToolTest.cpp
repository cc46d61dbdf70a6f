/*
 * Runs velnari-protect as a child process and checks that its encode and decode subcommands agree
 * with each other and with DecodeProtectedValue under ProtectedSettingKey. A decoding failure must
 * forward the cipher's message with exit 1, and a bad command line must give exit 2 with the
 * usage.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TVBLOWFISH.h"
#include "tests/common/ChildProcess.h"

namespace velnari {
namespace {

test::TProcessResult Protect(std::vector<std::string> words) {
  words.insert(words.begin(), test::BuildDir() + "/tools/protect/velnari-protect");
  return test::RunProgram(std::move(words));
}

TEST(ProtectTool, EncodeThenDecodeGivesTheTextBack) {
  // Covers the empty text and non-ASCII UTF-8; even the empty text must encode to a non-empty
  // value.
  for (const std::string text : {"", "velnadm", "Velnari Telecom SA", "é et ü en UTF-8"}) {
    SCOPED_TRACE(text);
    const auto encoded = Protect({"encode", text});
    ASSERT_EQ(encoded.ExitCode, 0) << encoded.Err;
    ASSERT_FALSE(encoded.Out.empty());
    // Drops the LF the tool appends, which must be the last byte, to get the value as it would be
    // stored.
    const std::string stored = encoded.Out.substr(0, encoded.Out.size() - 1);
    EXPECT_EQ(encoded.Out.back(), '\n');
    // The program's own decoding reads the tool's value back.
    EXPECT_EQ(DecodeProtectedValue(stored, ProtectedSettingKey), text);
    const auto decoded = Protect({"decode", stored});
    ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err;
    EXPECT_EQ(decoded.Out, text + "\n");
  }
}

TEST(ProtectTool, BadValueIsReportedWithTheCipherMessage) {
  // This eight-character value fails inside the cipher; its message is passed on after the program
  // name, and nothing goes to stdout.
  const auto result = Protect({"decode", "AAAAAAAA"});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(result.Err, "velnari-protect: Blowfish: Input not valid - too short\n");
}

TEST(ProtectTool, WrongUsageShowsTheUsage) {
  for (const auto& words : std::vector<std::vector<std::string>>{
           {}, {"encode"}, {"crypt", "x"}, {"decode", "a", "b"}}) {
    const auto result = Protect(words);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_NE(result.Err.find("usage: velnari-protect encode TEXT"), std::string::npos);
  }
  const auto help = Protect({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Out.find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace velnari
