#include "robot/TelnetProtocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TestKit.h"

namespace velnari {
namespace {

const std::filesystem::path GoldenDir = std::filesystem::path(__FILE__).parent_path() / "golden" / "telnet";

std::string Escaped(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

// Records everything a protocol object reports, one line per event, in the golden files' form.
// Consecutive data chunks are merged so that the record does not depend on how the stream was cut.
struct TRecorder {
  explicit TRecorder(TTelnetProtocol& protocol) {
    protocol.OnData = [this](std::string_view data) {
      ChunkSizes.push_back(data.size());
      if (!Lines.empty() && Lines.back().rfind("data ", 0) == 0) {
        PendingData += data;
        Lines.back() = "data " + Escaped(PendingData);
      } else {
        PendingData = data;
        Lines.push_back("data " + Escaped(PendingData));
      }
    };
    protocol.OnReply = [this](std::string_view reply) { Lines.push_back("reply " + Hex(reply)); };
    protocol.OnEndOfRecord = [this] { Lines.push_back("event OnEndOfRecord"); };
    protocol.OnSendLoc = [this] { Lines.push_back("event OnSendLoc"); };
    protocol.OnTermType = [this] { Lines.push_back("event OnTermType"); };
    protocol.OnLocalEcho = [this] { Lines.push_back("event OnLocalEcho"); };
    protocol.OnDebugOutput = [this](std::string_view note) { Lines.push_back("debug " + Escaped(note)); };
  }
  std::vector<std::string> Lines;
  std::vector<std::size_t> ChunkSizes;
  std::string PendingData;
};

std::string StateLine(const TTelnetProtocol& p) {
  return "state LocalEcho=" + std::to_string(p.LocalEcho()) + " Binary=" + std::to_string(p.Binary()) +
         " SuppressGoAhead=" + std::to_string(p.SuppressGoAhead()) +
         " TerminalType=" + std::to_string(p.TerminalTypeAgreed()) +
         " EndOfRecord=" + std::to_string(p.EndOfRecordAgreed());
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Every line that is not data, in order: the replies and notices must not depend on block limits.
std::vector<std::string> WithoutData(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    if (line.rfind("data ", 0) != 0) out.push_back(line);
  }
  return out;
}

class TelnetGolden : public testing::TestWithParam<std::string> {};

TEST_P(TelnetGolden, MatchesExpectedEventsAndReplies) {
  const std::string input = test::ReadFile((GoldenDir / (GetParam() + ".bin")).string());
  const std::string expected = test::ReadFile((GoldenDir / (GetParam() + ".expected")).string());
  ASSERT_FALSE(input.empty());

  TTelnetProtocol whole;
  TRecorder wholeRecord(whole);
  whole.Receive(input);
  wholeRecord.Lines.push_back(StateLine(whole));
  EXPECT_EQ(Joined(wholeRecord.Lines), expected);

  // The same stream one byte at a time: the parser keeps its place between blocks, so the same
  // replies and notices come out in the same order and the data is the same.
  TTelnetProtocol bytewise;
  TRecorder byteRecord(bytewise);
  std::string data;
  bytewise.OnData = [&data](std::string_view chunk) { data += chunk; };
  for (char c : input) bytewise.Receive(std::string_view(&c, 1));
  byteRecord.Lines.push_back(StateLine(bytewise));
  EXPECT_EQ(WithoutData(byteRecord.Lines), WithoutData(wholeRecord.Lines));
  EXPECT_EQ(data, wholeRecord.PendingData);
}

INSTANTIATE_TEST_SUITE_P(Streams, TelnetGolden,
                         testing::Values("opening", "escapes", "options", "subnegotiations"));

TEST(TelnetProtocol, LongBurstArrivesInChunksOfAtMost2048Bytes) {
  TTelnetProtocol protocol;
  TRecorder record(protocol);
  std::string burst(5000, 'x');
  burst[4999] = '$';
  protocol.Receive(burst);
  EXPECT_EQ(record.ChunkSizes, (std::vector<std::size_t>{2048, 2048, 904}));
  EXPECT_EQ(record.PendingData, burst);
}

TEST(TelnetProtocol, TextsOfLocationAndTerminalTypeAreConfigurable) {
  TTelnetProtocol protocol;
  protocol.SetLocation("Lyon");
  protocol.SetTermType("ANSI");
  TRecorder record(protocol);
  protocol.Receive("\xFF\xFD\x17\xFF\xFA\x18\x01\xFF\xF0");
  EXPECT_EQ(record.Lines, (std::vector<std::string>{"reply FF FB 17", "event OnSendLoc",
                                                    "reply FF FA 17 4C 79 6F 6E FF F0", "event OnTermType",
                                                    "reply FF FA 18 00 41 4E 53 49 FF F0"}));
}

TEST(TelnetProtocol, EndlessSubnegotiationHoldsNoMoreThanItsLimit) {
  TTelnetProtocol protocol;
  TRecorder record(protocol);
  protocol.Receive("\xFF\xFA\x18\x01");
  // A megabyte without SE: thrown away as it comes, and the request at its head is still honoured
  // when SE finally arrives.
  const std::string junk(1 << 20, 'j');
  protocol.Receive(junk);
  protocol.Receive("\xF0ok");
  EXPECT_EQ(record.Lines, (std::vector<std::string>{"event OnTermType",
                                                    "reply FF FA 18 00 56 54 31 30 30 FF F0", "data \"ok\""}));
}

TEST(TelnetProtocol, ResetForgetsAgreedOptionsAndAHalfParsedCommand) {
  TTelnetProtocol protocol;
  TRecorder record(protocol);
  protocol.Receive("\xFF\xFB\x01\xFF\xFB\x03\xFF");  // echo, go-ahead, and a dangling IAC
  EXPECT_TRUE(protocol.SuppressGoAhead());
  protocol.Reset();
  EXPECT_FALSE(protocol.SuppressGoAhead());
  record.Lines.clear();
  protocol.Receive("\xFFlogin");  // after a reset the IAC is new, not the end of the old one
  EXPECT_EQ(record.Lines, (std::vector<std::string>{"debug \"Unknown 108\"", "data \"ogin\""}));
}

}  // namespace
}  // namespace velnari
