// Scenario steps of type "ftp": played by the robot against a real FTP server (pyftpdlib) on
// loopback, and against a peer of our own that falls silent or hangs up, on the virtual clock.
// The Telnet side is the test double; the FTP host is the Telnet host, 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "tests/common/LoopWatchdog.h"
#include "tests/common/TestKit.h"
#include "tests/robot/PyFtpServer.h"
#include "tests/robot/RobotDoubles.h"
#include "tests/robot/ScriptedFtpServer.h"

namespace velnari {
namespace {

using test::Lines;
using test::ReadFile;
using test::WriteFile;

// Where every step's outcome leads: a refusal of the server (530, 550), "Error", the timer, or
// the success action 110, which types "exit" and ends the run.
const std::string Routes =
    "prompt2=530\nprompt2_action=101\nprompt3=550\nprompt3_action=101\nprompt4=Error\nprompt4_action=102\n"
    "prompt5=Timer Expired\nprompt5_action=103\n";
// Actions 101 to 103 end the run in error, each with its own infocmd. Action 110 types "exit" and
// ends normally.
const std::string Ends =
    "[Action_101]\ntype=error\ninfocmd=refused\n[Action_102]\ntype=error\ninfocmd=error\n"
    "[Action_103]\ntype=error\ninfocmd=timer\n[Action_110]\ncmd=exit\nNormalTerminaison=True\n";
// Log-in step: the login and password are taken from the dictionary entries "ftpuser" and
// "ftppass", which the fixtures insert. A 230 reply leads to action 2, and anything else follows
// Routes.
const std::string Connection =
    "[Action_1]\ntype=ftp\ncmd=FTPConnection\nftpLogin=@!ftpuser!@\nftpPassword=@!ftppass!@\nprompt1=230\n"
    "prompt1_action=2\n" + Routes;

// The [General] section: the router's "login:" starts action `first`. For example, General(1, 30)
// starts at the log-in step with a TimerMax of 30.
std::string General(int first, int timerMax) {
  return "[General]\nTimerMax=" + std::to_string(timerMax) + "\nprompt1=login:\nprompt1_action=" +
         std::to_string(first) + "\n";
}

class FtpSteps : public testing::Test {
 protected:
  // Skips without the Python server. A port of 0 means it failed to start.
  void SetUp() override {
    if (const std::string why = test::TPyFtpServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    Server = std::make_unique<test::TPyFtpServer>();
    ASSERT_NE(Server->Port(), 0) << Server->Log();
    NewRobot();
  }

  // A robot for the next run, on the same server and program folder.
  void NewRobot() {
    // A fresh rig on the same loop. The FTP port points at the test server, while the host comes
    // from the Telnet host given in Play.
    Rig = std::make_unique<test::TRobotRig>(*Loop);
    // Local file names in steps resolve beside this program path, which is why tests write their
    // files into Exe.
    Robot().SetExecutablePath(Exe.File("QRV_Velnari"));
    Robot().FtpClient().SetPort(std::to_string(Server->Port()));
    Robot().Dico_InsertOrModif("ftpuser", Server->Options().User);
    Robot().Dico_InsertOrModif("ftppass", Server->Options().Password);
    // Counts progress reports across the whole run.
    Robot().OnFtpProgress = [this](TTelnetScenar&) { ++Progress; };
  }

  TTelnetScenar& Robot() { return *Rig->Robot; }
  // Plays the scenario from the router's first "login:"; with `toTheEnd`, until the run ends.
  void Play(const std::string& scenario, bool toTheEnd = true) {
    // Delivering "login: " matches the [General] prompt and starts the first action.
    Rig->Start(scenario, "127.0.0.1");
    Rig->Cnx->Deliver("login: ");
    if (!toTheEnd) return;
    // Any status from NormalTerminaison upward counts as the run having ended.
    ASSERT_TRUE(test::RunLoopUntil(*Loop, [this] { return Robot().statut() >= statut_NormalTerminaison; }));
  }

  TScopedMemoryTrace Silent{false};
  test::TLoopWatchdog Watchdog{std::chrono::seconds(60), "FTP step test"};
  std::unique_ptr<TEventLoop> Loop = MakePollEventLoop();
  std::unique_ptr<test::TRobotRig> Rig;
  std::unique_ptr<test::TPyFtpServer> Server;
  test::TTempDir Exe;
  int Progress = 0;
};

// A 100000-byte file of (i*7)%256 values, large enough to cross transfer chunks.
TEST_F(FtpSteps, LogsInSendsFetchesUnderAnotherNameAndQuits) {
  std::string content;
  for (int i = 0; i < 100000; ++i) content.push_back(static_cast<char>(i * 7 % 256));
  WriteFile(Exe.File("config.bin"), content);
  // FTPget with ftplocalPath=back/ writes into this subfolder, so it must exist first.
  std::filesystem::create_directory(Exe.File("back"));
  Play(General(1, 30) + Connection +
       "[Action_2]\ntype=ftp\ncmd=FTPput\nftpLocalFileName=config.bin\nftpHostFileName=stored.bin\n"
       "prompt1=226 Transfer complete\nprompt1_action=3\n" + Routes +
       "[Action_3]\ntype=ftp\ncmd=FTPget\nftplocalPath=back/\nftpLocalFileName=copy.bin\nftpHostFileName=stored.bin\n"
       "prompt1=226 Transfer complete\nprompt1_action=4\n" + Routes +
       "[Action_4]\ntype=ftp\ncmd=FTPQuit\nprompt1=Ok\nprompt1_action=110\n" + Routes + Ends);
  EXPECT_EQ(Robot().statut(), statut_NormalTerminaison) << Robot().infocmd() << "\n" << Robot().AllScript();
  EXPECT_EQ(ReadFile(Server->File("stored.bin")), content);
  EXPECT_EQ(ReadFile(Exe.File("back/copy.bin")), content);
  EXPECT_GE(Progress, 2);
  EXPECT_FALSE(Robot().FtpClient().Connected());
  // Only the last step went to the router.
  EXPECT_EQ(Lines(Rig->Cnx->Sent), (std::vector<std::string>{"exit"}));
  // The script must show the FTP session opening, then the put, then the closing, in that order.
  const std::string& script = Robot().AllScript();
  const auto open = script.find("=======    Session ftp Open        ======");
  const auto put = script.find("Cmd FTP : FTPput");
  const auto close = script.find("=======    Session ftp Close         ======");
  EXPECT_NE(open, std::string::npos);
  EXPECT_NE(close, std::string::npos);
  EXPECT_LT(open, put);
  EXPECT_LT(put, close);
}

// [General] sets ascii. Action 3 switches to binary, and action 4, which names no mode, keeps
// binary.
TEST_F(FtpSteps, TheTransferTypeIsTheStepsOrElseTheCurrentOne) {
  WriteFile(Exe.File("lines.txt"), "x\r\ny");
  const std::string put = "type=ftp\ncmd=FTPput\nftpLocalFileName=lines.txt\nprompt1=226 Transfer complete\n";
  Play("[General]\nftpmode=ascii\nTimerMax=30\nprompt1=login:\nprompt1_action=1\n" + Connection +
       "[Action_2]\n" + put + "ftpHostFileName=ascii.txt\nprompt1_action=3\n" + Routes +
       "[Action_3]\n" + put + "ftpHostFileName=binary.txt\nftpmode=Binary\nprompt1_action=4\n" + Routes +
       "[Action_4]\n" + put + "ftpHostFileName=still.txt\nprompt1_action=110\n" + Routes + Ends);
  ASSERT_EQ(Robot().statut(), statut_NormalTerminaison) << Robot().AllScript();
  // This server stores what came in ascii type with its own line ends.
  EXPECT_EQ(ReadFile(Server->File("ascii.txt")), "x\ny");
  EXPECT_EQ(ReadFile(Server->File("binary.txt")), "x\r\ny");
  EXPECT_EQ(ReadFile(Server->File("still.txt")), "x\r\ny");
}

// Each case must end abnormally at the given route. Session false starts the run at action 2, so
// that step runs with no log-in first; in "wrong password" and "no password" it is the log-in
// itself.
TEST_F(FtpSteps, EachFailureTakesItsRoute) {
  WriteFile(Exe.File("config.bin"), "cfg");
  struct TCase {
    const char* Name;
    bool Session;  // the step runs after a successful log-in
    const char* Step;
    int Action;
  } cases[] = {
      {"wrong password", false, "cmd=FTPConnection\nftpLogin=@!ftpuser!@\nftpPassword=wrong\n", 101},
      {"no password", false, "cmd=FTPConnection\nftpLogin=@!ftpuser!@\n", 102},
      {"no local name", true, "cmd=FTPput\nftpHostFileName=x.bin\n", 102},
      {"unknown command", true, "cmd=FTPdelete\nftpLocalFileName=config.bin\n", 102},
      {"no session", false, "cmd=FTPput\nftpLocalFileName=config.bin\n", 103},
      {"absent remote file", true, "cmd=FTPget\nftpLocalFileName=absent.bin\n", 101},
      {"absent local file", true, "cmd=FTPput\nftpLocalFileName=absent.bin\n", 102},
      {"absolute local name", true, "cmd=FTPput\nftpLocalFileName=/etc/hostname\n", 102},
      {"local name leaving the folder", true,
       "cmd=FTPget\nftplocalPath=sub/../../\nftpLocalFileName=escaped.bin\nftpHostFileName=served.bin\n", 102},
      {"drive letter", true, "cmd=FTPput\nftpLocalFileName=C:\\config.bin\n", 102},
  };
  WriteFile(Server->File("served.bin"), "served");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new robot per case, so no session or state carries over from the previous case.
    NewRobot();
    Play(General(c.Session ? 1 : 2, 30) + Connection + "[Action_2]\ntype=ftp\n" + c.Step +
         "prompt1=226 Transfer complete\nprompt1_action=110\n" + Routes + Ends);
    EXPECT_EQ(Robot().statut(), statut_anormalTerminaison) << Robot().AllScript();
    EXPECT_EQ(Robot().indiceAction(), c.Action) << Robot().AllScript();
  }
  // Nothing was written beside the program's folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Exe.Path()).parent_path() / "escaped.bin"));
}

// Played without waiting for the end: action 2 is a Telnet step that waits for "$", which never
// comes.
TEST_F(FtpSteps, TheEndOfTheTelnetSessionClosesTheFtpSession) {
  Play(General(1, 30) + Connection + "[Action_2]\ncmd=show\nprompt1=$\nprompt1_action=110\n" + Routes + Ends,
       /*toTheEnd=*/false);
  // Action 2 waits for the router.
  ASSERT_EQ(Robot().indiceAction(), 2);
  ASSERT_TRUE(Robot().FtpClient().Connected());
  // Dropping the Telnet connection disconnects the FTP client at once. The script's closing line
  // may come later, so the loop runs until it shows.
  Rig->Cnx->Drop();
  EXPECT_FALSE(Robot().FtpClient().Connected());
  ASSERT_TRUE(test::RunLoopUntil(*Loop, [this] {
    return Robot().AllScript().find("Session ftp Close") != std::string::npos;
  }));
}

// ------------------------------------------------------------------------------------------------
// A server that falls silent or hangs up, on the virtual clock

class FtpStepsOnPeer : public testing::Test {
 protected:
  // The scripted peer runs inside the test, so there is no skip. Without LogInThenSilence it sends
  // nothing at all.
  FtpStepsOnPeer() {
    Robot().SetExecutablePath(Exe.File("QRV_Velnari"));
    Robot().FtpClient().SetPort(std::to_string(Peer.Port()));
    Robot().Dico_InsertOrModif("ftpuser", "u");
    Robot().Dico_InsertOrModif("ftppass", "p");
  }

  TTelnetScenar& Robot() { return *Rig.Robot; }
  // The peer logs in anybody and then says nothing more.
  void LogInThenSilence() {
    Peer.Banner = "220 Hi";
    Peer.Answer = [](const std::string& line) -> std::string {
      if (line.rfind("USER", 0) == 0) return "331 Password?";
      if (line.rfind("PASS", 0) == 0) return "230 In";
      return "";
    };
  }
  // Began is taken before "login: " is delivered, so Elapsed covers the whole run from the first
  // step.
  void Start(const std::string& scenario) {
    Rig.Start(scenario, "127.0.0.1");
    Began = Loop->Now();
    Rig.Cnx->Deliver("login: ");
  }
  TLoopDuration Elapsed() const { return std::chrono::duration_cast<TLoopDuration>(Loop->Now() - Began); }

  TScopedMemoryTrace Silent{false};
  test::TLoopWatchdog Watchdog{std::chrono::seconds(20), "FTP step peer test"};
  std::unique_ptr<TEventLoop> Loop = MakePollEventLoop(TClockMode::Virtual);
  test::TScriptedFtpServer Peer{*Loop};
  test::TRobotRig Rig{*Loop};
  test::TTempDir Exe;
  TLoopTime Began{};
};

// Against a peer that never sends a banner, TimerMax=5 ends the step through the timer route, 103,
// within the window checked.
TEST_F(FtpStepsOnPeer, ASilentServerEndsTheStepByItsTimer) {
  Start(General(1, 5) + Connection + Ends);
  EXPECT_EQ(Robot().statut(), statut_anormalTerminaison);
  EXPECT_EQ(Robot().indiceAction(), 103);
  EXPECT_GE(Elapsed(), TLoopDuration(4000));
  EXPECT_LE(Elapsed(), TLoopDuration(5500));
  EXPECT_FALSE(Robot().FtpClient().Connected());
}

TEST_F(FtpStepsOnPeer, AServerSilentDuringATransferEndsTheStepByItsTimer) {
  LogInThenSilence();
  WriteFile(Exe.File("config.bin"), "cfg");
  Start(General(1, 5) + Connection + "[Action_2]\ntype=ftp\ncmd=FTPput\nftpLocalFileName=config.bin\n"
        "prompt1=226 Transfer complete\nprompt1_action=110\n" + Routes + Ends);
  EXPECT_EQ(Robot().statut(), statut_anormalTerminaison);
  EXPECT_EQ(Robot().indiceAction(), 103);
  EXPECT_LE(Elapsed(), TLoopDuration(5500));
  // The upload waits on the reply to TYPE I, so the step's timer ends it.
  EXPECT_EQ(Peer.Received.back(), "TYPE I");
}

// The log-in's replies match no prompt, so the step waits. The hang-up must route to 103 long
// before the 60 of TimerMax.
TEST_F(FtpStepsOnPeer, AServerHangingUpOnAWaitingStepIsTimerExpiredAtOnce) {
  LogInThenSilence();
  // The log-in's replies match no prompt of the step: it waits.
  Start(General(1, 60) +
        "[Action_1]\ntype=ftp\ncmd=FTPConnection\nftpLogin=u\nftpPassword=p\nprompt1=zzz\nprompt1_action=2\n" +
        Routes + Ends);
  ASSERT_EQ(Robot().statut(), statut_waitingprompt);
  Peer.HangUp();
  ASSERT_TRUE(test::RunLoopUntil(*Loop, [this] { return Robot().statut() >= statut_NormalTerminaison; }));
  EXPECT_EQ(Robot().indiceAction(), 103);
  EXPECT_LT(Elapsed(), TLoopDuration(10000));
}

// The step ends the run itself. Its log-in commands reach the peer first, the session stays
// connected, and each end event fires once.
TEST_F(FtpStepsOnPeer, AStepThatEndsTheRunCarriesItsOperationOutFirst) {
  LogInThenSilence();
  Start(General(1, 60) + "[Action_1]\ntype=ftp\ncmd=FTPConnection\nftpLogin=u\nftpPassword=p\n"
                         "NormalTerminaison=True\n" + Routes + Ends);
  // The log-in went to the server before the run ended normally, as "exit" is typed before a
  // Telnet step ends it; its answer is not awaited.
  EXPECT_EQ(Peer.Received, (std::vector<std::string>{"USER u", "PASS p"}));
  EXPECT_TRUE(Robot().FtpClient().Connected());
  EXPECT_EQ(Robot().statut(), statut_NormalTerminaison);
  EXPECT_EQ(Robot().indiceAction(), 1);
  EXPECT_EQ(Rig.Count("OnNormalExit"), 1);
  EXPECT_EQ(Rig.Count("OnExit"), 1);
}

// Stop from a timer at 1500 interrupts the waiting log-in step and leaves the FTP client idle.
TEST_F(FtpStepsOnPeer, StopEndsARunningOperation) {
  Loop->AddTimer(TLoopDuration(1500), false, [this] { Robot().Stop(); });
  Start(General(1, 60) + Connection + Ends);
  EXPECT_EQ(Robot().statut(), statut_Interupted);
  EXPECT_LT(Elapsed(), TLoopDuration(3000));
  EXPECT_FALSE(Robot().FtpClient().Busy());
}

}  // namespace
}  // namespace velnari
