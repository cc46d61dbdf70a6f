// The FTP client: its reply parser on its own, then whole operations against a real FTP server
// (pyftpdlib) on loopback and against a peer of our own that goes silent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "robot/FtpClient.h"
#include "robot/FtpReply.h"
#include "tests/common/LoopWatchdog.h"
#include "tests/common/TestKit.h"
#include "tests/robot/PyFtpServer.h"
#include "tests/robot/ScriptedFtpServer.h"

namespace velnari {
namespace {

using test::ReadFile;
using test::WriteFile;

// ------------------------------------------------------------------------------------------------
// Replies

std::vector<std::string> Parse(const std::string& stream, bool byteByByte, std::string* fault = nullptr) {
  // Parses a whole stream with a fresh parser and records each reply as "code|text", so a case's
  // expectations are plain strings that compare the same whether the bytes came at once or split.
  TFtpReplyParser parser;
  std::vector<std::string> replies;
  parser.OnReply = [&replies](const TFtpReply& reply) {
    replies.push_back(std::to_string(reply.Code) + "|" + reply.Text);
  };
  if (byteByByte) {
    // One byte per Receive call, so the parser must carry a partial line, and a partial multi-line
    // reply, from one call to the next.
    for (char c : stream) parser.Receive(std::string_view(&c, 1));
  } else {
    parser.Receive(stream);
  }
  // The fault is read only after every byte was fed, so it reflects the state the whole stream
  // left behind.
  if (fault) *fault = parser.Fault();
  return replies;
}

// Each case is run whole and byte by byte. Text keeps the full reply, code included, with inner
// line ends but without the final one.
TEST(FtpReply, SplitsRepliesOfOneAndSeveralLinesHoweverTheBytesCome) {
  struct TCase {
    const char* Stream;
    std::vector<std::string> Replies;
  } cases[] = {
      {"220 Ready\r\n331 Password?\r\n", {"220|220 Ready", "331|331 Password?"}},
      {"226\r\n", {"226|226"}},
      // Bare LF ends a line too; a stray empty line between replies is nothing.
      {"200 Ok\n\r\n230 In\n", {"200|200 Ok", "230|230 In"}},
      // Inner lines may look like replies of another code, or this code with a hyphen.
      {"230-Welcome\r\n 226 not the end\r\n230-still\r\n230 Logged in.\r\n",
       {"230|230-Welcome\r\n 226 not the end\r\n230-still\r\n230 Logged in."}},
      // An unfinished reply is not reported.
      {"150 Opening\r\n226 Transfer", {"150|150 Opening"}},
  };
  // The stream is printed on failure so the failing case can be identified.
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.Stream, false), c.Replies) << c.Stream;
    EXPECT_EQ(Parse(c.Stream, true), c.Replies) << c.Stream;
  }
}

// A line that does not start like a reply ends the parse: "220 Hi" is reported, but "230 Never",
// which comes after the bad line, is not.
TEST(FtpReply, ABrokenStreamIsAFault) {
  std::string fault;
  EXPECT_EQ(Parse("220 Hi\r\nHTTP/1.1 400 Bad\r\n230 Never\r\n", false, &fault), (std::vector<std::string>{"220|220 Hi"}));
  EXPECT_NE(fault.find("not an FTP reply"), std::string::npos);
  // A reply that never ends is bounded.
  Parse("220-" + std::string(TFtpReplyParser::MaxReplyBytes, 'x'), false, &fault);
  // First, a multi-line reply opened by "220-" runs MaxReplyBytes further with no line end; the
  // fault text must mention 64 KiB.
  EXPECT_NE(fault.find("64 KiB"), std::string::npos);
  // Here the excess comes after a finished inner line, fed one byte at a time, so the reply as a
  // whole, not only an unended line, passes the bound.
  Parse("220-a\r\n" + std::string(TFtpReplyParser::MaxReplyBytes, 'x') + "\r\n", true, &fault);
  EXPECT_NE(fault.find("64 KiB"), std::string::npos);
}

// Receive is called again from inside OnReply; the already buffered "200 Later" must still be
// reported before the new "226 Done", so codes are 150, 200, 226.
TEST(FtpReply, BytesReceivedWhileAReplyIsHandledComeAfterIt) {
  TFtpReplyParser parser;
  std::vector<int> codes;
  parser.OnReply = [&](const TFtpReply& reply) {
    codes.push_back(reply.Code);
    // A handler that waits on the loop receives the next bytes meanwhile.
    if (reply.Code == 150) parser.Receive("226 Done\r\n");
  };
  parser.Receive("150 Go\r\n200 Later\r\n");
  EXPECT_EQ(codes, (std::vector<int>{150, 200, 226}));
}

// For 227 the port is the last two numbers as high*256+low: (…,19,137) gives 19*256+137 = 5001,
// and "=127,0,0,1,4,1" gives 4*256+1 = 1025 without parentheses. A number above 255, a port of 0,
// too few numbers and the flawed 229 forms give none, and so does any other reply code.
TEST(FtpReply, PassivePortFromBothReplyForms) {
  struct TCase {
    int Code;
    const char* Text;
    // -1 stands for "no port expected", matched against an empty optional below.
    int Port;  // -1: none
  } cases[] = {
      {227, "227 Entering Passive Mode (192,168,1,1,19,137).", 19 * 256 + 137},
      {227, "227 =127,0,0,1,4,1", 1025},
      {227, "227 Entering Passive Mode (1,2,3,4,256,1)", -1},
      {227, "227 Entering Passive Mode (1,2,3,4,0,0)", -1},
      {227, "227 Entering Passive Mode (1,2,3,4)", -1},
      {229, "229 Entering Extended Passive Mode (|||6446|)", 6446},
      {229, "229 Extended (!!!70000!)", -1},
      {229, "229 Extended (|||12|", -1},
      {200, "200 (1,2,3,4,5,6)", -1},
  };
  for (const auto& c : cases) {
    // An empty optional maps to -1 so that both outcomes compare in one EXPECT_EQ.
    const auto port = PassivePort(TFtpReply{c.Code, c.Text});
    EXPECT_EQ(port ? int(*port) : -1, c.Port) << c.Text;
  }
}

// ------------------------------------------------------------------------------------------------
// Against a real server

class FtpClientOnServer : public testing::Test {
 protected:
  // Skips when the Python server cannot run. A port of 0 means it did not start, and its log is
  // printed to show why.
  void SetUp() override {
    if (const std::string why = test::TPyFtpServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    Server = std::make_unique<test::TPyFtpServer>(ServerOptions());
    ASSERT_NE(Server->Port(), 0) << Server->Log();
    Client.SetHostName("127.0.0.1");
    Client.SetPort(std::to_string(Server->Port()));
    Client.SetUserName(Server->Options().User);
    Client.SetPassWord(Server->Options().Password);
    Client.SetTimeout(TLoopDuration(15000));
    // The callbacks record commands sent, session events as "open <error>" and "close", and each
    // progress byte count, so tests can check order and content after the fact.
    Client.OnCommand = [this](TFtpClient&, const std::string& command) { Commands.push_back(command); };
    Client.OnSessionConnected = [this](TFtpClient&, int error) { Sessions.push_back("open " + std::to_string(error)); };
    Client.OnSessionClosed = [this](TFtpClient&, int) { Sessions.push_back("close"); };
    Client.OnProgress = [this](TFtpClient& sender) { Progress.push_back(sender.ByteCount()); };
  }
  // Overridden by a derived fixture to start the server with other options before the client is
  // set up.
  virtual test::TPyFtpServer::TOptions ServerOptions() { return {}; }

  // Bounds the whole test so that a hung loop fails instead of stalling the run.
  test::TLoopWatchdog Watchdog{std::chrono::seconds(60), "FTP client test"};
  // Loop is declared before Client, so it is built first and destroyed last; the client holds a
  // reference to it.
  std::unique_ptr<TEventLoop> Loop = MakePollEventLoop();
  TFtpClient Client{*Loop};
  std::unique_ptr<test::TPyFtpServer> Server;
  test::TTempDir Local;
  std::vector<std::string> Commands;
  std::vector<std::string> Sessions;
  std::vector<std::uint64_t> Progress;
};

// Every byte value, line ends of both kinds, and more than one transfer chunk.
std::string AwkwardBytes() {
  // 300 rounds of 256 byte values plus four line-end bytes make 78000 bytes.
  std::string bytes;
  for (int round = 0; round < 300; ++round) {
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    bytes += "\r\n\n\r";
  }
  return bytes;
}

// A binary round trip of AwkwardBytes. Any line-end translation or truncation would change the
// bytes compared.
TEST_F(FtpClientOnServer, SendsAndFetchesAFileByteForByteInBinaryType) {
  const std::string content = AwkwardBytes();
  WriteFile(Local.File("up.bin"), content);
  ASSERT_TRUE(Client.Connect()) << Client.ErrorMessage();
  EXPECT_TRUE(Client.Connected());
  ASSERT_TRUE(Client.Put(Local.File("up.bin"), "stored.bin")) << Client.ErrorMessage();
  EXPECT_EQ(ReadFile(Server->File("stored.bin")), content);
  // ByteCount after Put is the number of bytes sent, and the last progress report equals it.
  EXPECT_EQ(Client.ByteCount(), content.size());
  ASSERT_FALSE(Progress.empty());
  EXPECT_EQ(Progress.back(), content.size());
  // Cleared so that the progress checked next belongs to the Get alone.
  Progress.clear();
  ASSERT_TRUE(Client.Get("stored.bin", Local.File("down.bin"))) << Client.ErrorMessage();
  EXPECT_EQ(ReadFile(Local.File("down.bin")), content);
  ASSERT_FALSE(Progress.empty());
  EXPECT_EQ(Progress.back(), content.size());
  // LastResponse holds the transfer's final reply, here a 226.
  EXPECT_NE(Client.LastResponse().find("226"), std::string::npos);
  EXPECT_TRUE(Client.Quit());
  EXPECT_FALSE(Client.Connected());
  // The session-closed callback may come after Quit returns, so the loop runs until both events
  // are recorded.
  test::RunLoopUntil(*Loop, [this] { return Sessions.size() == 2; });
  EXPECT_EQ(Sessions, (std::vector<std::string>{"open 0", "close"}));
  // The password never shows in the commands reported.
  EXPECT_EQ(Commands.front(), "USER robot");
  // The second command is the password, reported masked.
  EXPECT_EQ(Commands.at(1), "PASS ****");
  EXPECT_EQ(Commands.back(), "QUIT");
}

TEST_F(FtpClientOnServer, AsciiTypeTravelsWithCrLfAndIsStoredWithLf) {
  // The local file mixes LF and CR LF; both must reach the server as one line end each.
  WriteFile(Local.File("up.txt"), "one\ntwo\r\nthree\n");
  Client.SetBinary(false);
  ASSERT_TRUE(Client.Connect());
  ASSERT_TRUE(Client.Put(Local.File("up.txt"), "text.txt")) << Client.ErrorMessage();
  // This server keeps its own line ends (LF) for what came as CR LF.
  EXPECT_EQ(ReadFile(Server->File("text.txt")), "one\ntwo\nthree\n");
  // The client turns the wire's CR LF back into LF, so the local copy equals the server's file,
  // blank line included.
  WriteFile(Server->File("served.txt"), "a\nb\n\nc");
  ASSERT_TRUE(Client.Get("served.txt", Local.File("down.txt")));
  EXPECT_EQ(ReadFile(Local.File("down.txt")), "a\nb\n\nc");
}

TEST_F(FtpClientOnServer, RefusalsLeaveTheSessionAndTheLocalFilesAsTheyWere) {
  ASSERT_TRUE(Client.Connect());
  WriteFile(Local.File("keep.bin"), "precious");
  // A refused Get onto an existing file leaves it untouched; the directory count of 1 shows no
  // other file was left beside it.
  EXPECT_FALSE(Client.Get("missing.bin", Local.File("keep.bin")));
  EXPECT_EQ(Client.Failure(), TFtpFailure::Refused);
  EXPECT_EQ(Client.StatusCode(), 550);
  EXPECT_EQ(ReadFile(Local.File("keep.bin")), "precious");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Local.Path()), {}), 1);

  // A local file that does not exist is a Local failure, not a server refusal.
  EXPECT_FALSE(Client.Put(Local.File("absent.bin"), "x.bin"));
  EXPECT_EQ(Client.Failure(), TFtpFailure::Local);
  // A name with a line end would carry a second command: it is never sent.
  WriteFile(Server->File("victim.bin"), "v");
  EXPECT_FALSE(Client.Put(Local.File("keep.bin"), "a.bin\r\nDELE victim.bin"));
  EXPECT_EQ(Client.Failure(), TFtpFailure::Local);
  EXPECT_TRUE(std::filesystem::exists(Server->File("victim.bin")));

  // None of these failures closed the session: a normal Put still works on it afterwards.
  EXPECT_TRUE(Client.Connected());
  ASSERT_TRUE(Client.Put(Local.File("keep.bin"), "kept.bin")) << Client.ErrorMessage();
  EXPECT_EQ(ReadFile(Server->File("kept.bin")), "precious");
}

// A 530 at log-in is Refused. The session was opened with error 0 and then closed.
TEST_F(FtpClientOnServer, WrongPasswordIsRefusedAndClosesTheSession) {
  Client.SetPassWord("wrong");
  EXPECT_FALSE(Client.Connect());
  EXPECT_EQ(Client.Failure(), TFtpFailure::Refused);
  EXPECT_EQ(Client.StatusCode(), 530);
  EXPECT_FALSE(Client.Connected());
  EXPECT_EQ(Sessions, (std::vector<std::string>{"open 0", "close"}));
}

// Port 1 on loopback is expected to have no listener. Only the opening event fires, with a nonzero
// error, and no close follows.
TEST_F(FtpClientOnServer, NothingListeningIsATransportFailure) {
  Client.SetPort("1");
  EXPECT_FALSE(Client.Connect());
  EXPECT_EQ(Client.Failure(), TFtpFailure::Transport);
  EXPECT_EQ(Sessions.size(), 1u);
  EXPECT_NE(Sessions.front(), "open 0");
}

// A server that names another address in its passive replies.
class FtpClientOnMasqueradingServer : public FtpClientOnServer {
 protected:
  test::TPyFtpServer::TOptions ServerOptions() override {
    test::TPyFtpServer::TOptions options;
    // Loopback too, so that a client that followed it would fail here and reach nothing else.
    options.Masquerade = "127.0.0.2";
    return options;
  }
};

// The reply log proves the passive reply named 127.0.0.2. The file still arrives, so the data
// connection went to the control host.
TEST_F(FtpClientOnMasqueradingServer, DataGoesToTheControlHostWhateverThePassiveReplySays) {
  WriteFile(Server->File("f.bin"), "data");
  std::string replies;
  Client.OnResponse = [&replies](TFtpClient& sender) { replies += sender.LastResponse() + "\n"; };
  ASSERT_TRUE(Client.Connect());
  ASSERT_TRUE(Client.Get("f.bin", Local.File("f.bin"))) << Client.ErrorMessage();
  EXPECT_EQ(ReadFile(Local.File("f.bin")), "data");
  EXPECT_NE(replies.find("(127,0,0,2,"), std::string::npos) << replies;
}

// ------------------------------------------------------------------------------------------------
// A peer that goes silent, on the virtual clock

class FtpClientOnSilentPeer : public testing::Test {
 protected:
  // A scripted peer on the virtual clock. With no Banner or Answer set, it accepts the connection
  // and sends nothing.
  FtpClientOnSilentPeer() {
    Client.SetHostName("127.0.0.1");
    Client.SetPort(std::to_string(Peer.Port()));
    Client.SetUserName("u");
    Client.SetPassWord("p");
    // The 30000 set here is the span the silent-peer tests measure against.
    Client.SetTimeout(TLoopDuration(30000));
  }

  test::TLoopWatchdog Watchdog{std::chrono::seconds(20), "FTP silent peer test"};
  std::unique_ptr<TEventLoop> Loop = MakePollEventLoop(TClockMode::Virtual);
  test::TScriptedFtpServer Peer{*Loop};
  TFtpClient Client{*Loop};
};

// On the virtual clock the failure must come no sooner than the timeout and less than 2000 later.
TEST_F(FtpClientOnSilentPeer, ASilentServerEndsTheOperationAfterTheTimeout) {
  const TLoopTime start = Loop->Now();
  EXPECT_FALSE(Client.Connect());
  EXPECT_EQ(Client.Failure(), TFtpFailure::Timeout);
  EXPECT_GE(Loop->Now() - start, TLoopDuration(30000));
  EXPECT_LT(Loop->Now() - start, TLoopDuration(32000));
  EXPECT_FALSE(Client.Connected());
}

TEST_F(FtpClientOnSilentPeer, ServerFallingSilentMidSessionEndsTheSession) {
  // The peer answers USER and PASS and then nothing. An empty Answer sends no reply.
  Peer.Banner = "220-Hello\r\n220 there";
  Peer.Answer = [](const std::string& line) -> std::string {
    if (line.rfind("USER", 0) == 0) return "331 Password?";
    if (line.rfind("PASS", 0) == 0) return "230 In";
    return "";  // then nothing more
  };
  ASSERT_TRUE(Client.Connect()) << Client.ErrorMessage();
  test::TTempDir local;
  // Get waits on the reply to TYPE I, the last command sent, and times out.
  EXPECT_FALSE(Client.Get("f", local.File("f")));
  EXPECT_EQ(Client.Failure(), TFtpFailure::Timeout);
  EXPECT_FALSE(Client.Connected());
  // The temporary ".velnari-part" file of the failed download is removed.
  EXPECT_FALSE(std::filesystem::exists(local.File("f.velnari-part")));
  EXPECT_EQ(Peer.Received, (std::vector<std::string>{"USER u", "PASS p", "TYPE I"}));
}

// A timer calls Close at 2000 while Connect waits on the silent peer. Connect must then fail as
// Aborted well before its 30000 timeout.
TEST_F(FtpClientOnSilentPeer, CloseEndsARunningOperationAtOnce) {
  const TLoopTime start = Loop->Now();
  Loop->AddTimer(TLoopDuration(2000), false, [this] { Client.Close(); });
  EXPECT_FALSE(Client.Connect());
  EXPECT_EQ(Client.Failure(), TFtpFailure::Aborted);
  EXPECT_LT(Loop->Now() - start, TLoopDuration(3000));
  EXPECT_FALSE(Client.Busy());
}

// The peer drops the connection on USER. The failure is Transport, and OnSessionClosed fires
// exactly once.
TEST_F(FtpClientOnSilentPeer, ServerHangingUpFailsTheOperationAndReportsTheEnd) {
  Peer.Banner = "220 Hi";
  Peer.Answer = [this](const std::string& line) -> std::string {
    if (line.rfind("USER", 0) == 0) Peer.HangUp();
    return "";
  };
  int closed = 0;
  Client.OnSessionClosed = [&closed](TFtpClient&, int) { ++closed; };
  EXPECT_FALSE(Client.Connect());
  EXPECT_EQ(Client.Failure(), TFtpFailure::Transport);
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace velnari
