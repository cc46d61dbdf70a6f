/*
 * Tests single-instance detection over local sockets in a per-user folder: the first process to
 * claim a title owns a socket, and a later one hands its command-line words to it and ends. The
 * test program itself serves as the other process. At static initialisation, if both child
 * variables are set, it runs RunAsWizard and exits before any test starts, so StartWizard only has
 * to start the program again with those variables. Parent and children share the channel folder
 * inside the fixture's temporary directory. SocketOf computes the socket path for a title without
 * claiming it, which lets tests wait for a child's socket file to appear.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/SingleInstance.h"
#include "platform/linux/LocalSocketInstance.h"
#include "support/MainInstance.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/LoopWatchdog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

constexpr const char* ChildFolderVariable = "VELNARI_INSTANCE_CHILD";
constexpr const char* ChildTitleVariable = "VELNARI_INSTANCE_TITLE";
constexpr auto Watchdog = std::chrono::seconds(10);

std::vector<std::string> OwnCommandLine() {
  // /proc/self/cmdline holds the arguments separated by NUL bytes. Splitting on '\0' gives argv
  // back, program path first.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> words;
  std::string word;
  while (std::getline(in, word, '\0')) words.push_back(word);
  return words;
}

// This test program started again as a wizard would start: it runs the single-instance check on
// the channel folder and title it is given, says "first" or "second", and, when first, waits for
// a hand-over and prints its words. Exit codes: 0 first and heard, 3 second, 4 first and nothing
// heard.
int RunAsWizard(const std::string& folder, const std::string& title) {
  auto loop = MakePollEventLoop(TClockMode::Real);
  auto channel = MakeLocalSocketInstance(*loop, folder);
  TMainInstance guard(*channel);
  guard.SetCommandLine(OwnCommandLine());
  bool heard = false;
  std::string words;
  // The handler is set before Check, so a hand-over arriving once this process owns the title is
  // not missed.
  guard.OnSecondStart = [&](const std::string& handed) {
    heard = true;
    words = handed;
  };
  if (!guard.Check(title)) {
    std::printf("second\n");
    return 3;
  }
  std::printf("first\n");
  // The flush makes "first" reach the parent even if this process is killed while it waits.
  std::fflush(stdout);
  // This waits up to the watchdog for a hand-over; if none comes, the exit code is 4.
  ProcessEventsUntil(*loop, [&] { return heard; }, Watchdog);
  std::printf("words=[%s]\n", words.c_str());
  return heard ? 0 : 4;
}

// Runs before the tests when the program was started as a wizard by one of them.
const bool StartedAsWizard = [] {
  const char* folder = std::getenv(ChildFolderVariable);
  const char* title = std::getenv(ChildTitleVariable);
  // std::exit here runs before main, so a child never reaches the test runner. The parent, which
  // lacks the variables, gets false and goes on.
  if (folder != nullptr && title != nullptr) std::exit(RunAsWizard(folder, title));
  return false;
}();

std::unique_ptr<test::TChildProcess> StartWizard(const std::string& folder,
                                                 const std::string& title,
                                                 std::vector<std::string> words = {}) {
  // Putting the program path first makes the child's own command line begin with it, followed by
  // the extra words.
  words.insert(words.begin(), test::SelfPath());
  return std::make_unique<test::TChildProcess>(
      std::move(words), std::vector<std::string>{std::string(ChildFolderVariable) + "=" + folder,
                                                 std::string(ChildTitleVariable) + "=" + title});
}

bool WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + Watchdog;
  while (!std::filesystem::exists(path)) {
    // The file is polled every 10 ms until the watchdog deadline.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class SingleInstance : public ::testing::Test {
 protected:
  std::string Folder() const { return m_Dir.File("instances"); }
  std::string SocketOf(const std::string& title) {
    // This channel object is built only to compute a path and is destroyed at once; it claims
    // nothing.
    return TLocalSocketInstance(*m_Loop, Folder()).SocketPath(title);
  }

  test::TTempDir m_Dir;
  std::unique_ptr<TEventLoop> m_Loop = MakePollEventLoop(TClockMode::Real);
};

TEST_F(SingleInstance, SecondStartHandsItsWordsToTheFirstAndEnds) {
  auto channel = MakeLocalSocketInstance(*m_Loop, Folder());
  TMainInstance guard(*channel);
  std::vector<std::string> heard;
  guard.OnSecondStart = [&](const std::string& words) { heard.push_back(words); };
  ASSERT_TRUE(guard.Check("Velnari - Assistant de configuration"));

  // The title differs only in letter case yet reaches the same owner. Of the child's words, the
  // expected hand-over keeps only -t and bonjour, each followed by a space; the program path and
  // the two path-like words are not passed on.
  auto second = StartWizard(Folder(), "VELNARI - assistant de configuration",
                            {"C:\\Program", "Files\\Velnari\\Setup.exe", "-t", "bonjour"});
  ASSERT_TRUE(test::RunLoopUntil(*m_Loop, [&] { return !heard.empty(); }, Watchdog, "hand-over"));
  const auto result = second->Wait(Watchdog);
  EXPECT_EQ(result.ExitCode, 3) << result.Err;
  EXPECT_EQ(result.Out, "second\n");
  EXPECT_EQ(heard, std::vector<std::string>{"-t bonjour "});
  EXPECT_TRUE(guard.IsFirstInstance());
}

TEST_F(SingleInstance, TwoWizardProcesses) {
  const std::string title = "Velnari - Assistant de configuration";
  auto first = StartWizard(Folder(), title);
  // Waiting for the first child's socket ensures the second child finds an owner instead of racing
  // to become first itself.
  ASSERT_TRUE(WaitForFile(SocketOf(title)));
  const auto second = StartWizard(Folder(), title)->Wait(Watchdog);
  EXPECT_EQ(second.ExitCode, 3);
  EXPECT_EQ(second.Out, "second\n");
  // The first child exits 0 once the hand-over has reached it.
  const auto result = first->Wait(Watchdog);
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  // With no words at all the first instance is told all the same, so that it comes to the front.
  EXPECT_EQ(result.Out, "first\nwords=[]\n");
}

TEST_F(SingleInstance, SocketOfADeadFirstInstanceDoesNotBlock) {
  const std::string title = "Velnari";
  {
    auto first = StartWizard(Folder(), title);
    ASSERT_TRUE(WaitForFile(SocketOf(title)));
  }  // killed: its socket file stays behind
  ASSERT_TRUE(std::filesystem::exists(SocketOf(title)));
  auto channel = MakeLocalSocketInstance(*m_Loop, Folder());
  // A leftover socket with no process behind it does not stop a new claim from being First.
  EXPECT_EQ(channel->Claim(title), TInstanceClaim::First);
  // And it really listens: a later start reaches it.
  std::string heard = "none";
  channel->OnHandOver = [&](const std::string&, const std::string& words) { heard = words; };
  // The single word -t arrives as "-t ", with its trailing space.
  const auto second = StartWizard(Folder(), title, {"-t"})->Wait(Watchdog);
  EXPECT_EQ(second.ExitCode, 3);
  ASSERT_TRUE(test::RunLoopUntil(*m_Loop, [&] { return heard != "none"; }, Watchdog, "hand-over"));
  EXPECT_EQ(heard, "-t ");
}

TEST_F(SingleInstance, ChannelIsPrivateToTheUser) {
  std::filesystem::create_directory(Folder());
  ::chmod(Folder().c_str(), 0755);
  auto channel = MakeLocalSocketInstance(*m_Loop, Folder());
  ASSERT_EQ(channel->Claim("Velnari"), TInstanceClaim::First);
  struct stat info;
  ASSERT_EQ(::stat(Folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(SocketOf("Velnari").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  channel.reset();
  EXPECT_FALSE(std::filesystem::exists(SocketOf("Velnari"))) << "the owner removes its socket";
}

TEST_F(SingleInstance, FolderThatIsNotOursIsRefused) {
  // A link planted where the folder should be.
  std::filesystem::create_directory(m_Dir.File("elsewhere"));
  std::filesystem::create_directory_symlink(m_Dir.File("elsewhere"), Folder());
  EXPECT_EQ(MakeLocalSocketInstance(*m_Loop, Folder())->Claim("Velnari"), TInstanceClaim::Failed);
  if (::geteuid() == 0) {
    // A folder of another user (only root can make one here).
    const std::string foreign = m_Dir.File("foreign");
    std::filesystem::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    // A folder owned by another user is refused just like the link.
    EXPECT_EQ(MakeLocalSocketInstance(*m_Loop, foreign)->Claim("Velnari"), TInstanceClaim::Failed);
  }
}

TEST_F(SingleInstance, TitlesAreComparedWithoutLetterCase) {
  auto first = MakeLocalSocketInstance(*m_Loop, Folder());
  auto other = MakeLocalSocketInstance(*m_Loop, Folder());
  ASSERT_EQ(first->Claim("Velnari"), TInstanceClaim::First);
  // The owner's repeat claim, in any letter case, stays First.
  EXPECT_EQ(first->Claim("VELNARI"), TInstanceClaim::First) << "this process already owns it";
  EXPECT_TRUE(first->Owns("velnari"));
  EXPECT_EQ(other->Claim("vElNaRi"), TInstanceClaim::Other);
  // A different title is an independent claim, even on a channel that lost another one.
  EXPECT_EQ(other->Claim("Another title"), TInstanceClaim::First);
  first.reset();
  EXPECT_EQ(other->Claim("Velnari"), TInstanceClaim::First) << "released with its owner";
}

TEST_F(SingleInstance, HandOverWithoutOwnerFails) {
  std::filesystem::create_directory(Folder());
  // With no socket for the title, HandOver returns false.
  EXPECT_FALSE(MakeLocalSocketInstance(*m_Loop, Folder())->HandOver("Nobody", "words"));
}

TEST(SingleInstanceFolder, UnderTheRuntimeFolder) {
  {
    test::TScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4242");
    // With XDG_RUNTIME_DIR set, the folder is velnari under it; without it, the folder is
    // /tmp/velnari- followed by the effective user id.
    EXPECT_EQ(DefaultInstanceFolder(), "/run/user/4242/velnari");
  }
  test::TScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(DefaultInstanceFolder(), "/tmp/velnari-" + std::to_string(::geteuid()));
}

}  // namespace
}  // namespace velnari
