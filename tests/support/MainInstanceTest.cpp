/*
 * Tests TMainInstance, which decides at start-up whether this process runs on as the first
 * instance or hands its command line to a running one and ends. HandedOverWords is checked alone
 * as a pure function of an argument vector. The other tests build a TGuard that wires a
 * TFakeChannel into the instance and scripts the claim results the channel returns. They then
 * inspect the titles claimed, the hand-overs sent and how often Terminate ran. The last test calls
 * the channel's OnHandOver callback directly to check that the words reach OnSecondStart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/MainInstance.h"
#include "tests/common/FakeSingleInstance.h"

namespace velnari {
namespace {

TEST(MainInstance, HandedOverWords) {
  struct TCase {
    std::vector<std::string> Arguments;
    std::string Words;
  };
  // Every row follows one rule. The first argument is dropped, and each kept word is followed by
  // one blank. Every word up to and including the last one that contains ".exe", in any letter
  // case, is dropped too. So "setup.exe.txt" also counts, and {"a","b.ExE","c","d.exe","e"} keeps
  // only "e ".
  const TCase cases[] = {
      {{"/opt/velnari/QRV_Velnari"}, ""},
      {{}, ""},
      {{"/opt/velnari/QRV_Velnari", "-t", "hello"}, "-t hello "},
      // A path to a ".exe" split at its blanks: only the words after it remain.
      {{"/opt/velnari/QRV_Velnari", "C:\\Program", "Files\\Velnari\\Setup.exe", "-Test", "x"},
       "-Test x "},
      {{"/opt/velnari/QRV_Velnari", "a", "b.EXE"}, ""},
      {{"/opt/velnari/QRV_Velnari", "a", "b.ExE", "c", "d.exe", "e"}, "e "},
      // The executable's own path is never handed over, whatever it is called.
      {{"C:\\Velnari\\QRV_Velnari.exe", "-t"}, "-t "},
      {{"/usr/bin/velnari", "setup.exe.txt", "z"}, "z "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TMainInstance::HandedOverWords(c.Arguments), c.Words);
  }
}

using test::TFakeChannel;

// Instance is built from Channel, so Channel must be declared first to be constructed before it.
// Terminate is replaced by a counter, so the second-instance path can be observed from the test.
struct TGuard {
  TFakeChannel Channel;
  TMainInstance Instance{Channel};
  int Terminated = 0;
  TGuard() {
    // The single "-t" argument is what later shows up as the handed-over words "-t ".
    Instance.SetCommandLine({"/opt/velnari/QRV_Velnari", "-t"});
    Instance.SetApplicationTitle("QRV_Velnari");
    Instance.Terminate = [this] { ++Terminated; };
  }
};

// Check() with no argument claims the application title set in TGuard, and Check(title) claims the
// given one; Title() reports the last title claimed.
TEST(MainInstance, FirstInstanceRunsOn) {
  TGuard guard;
  guard.Channel.Claims = {TInstanceClaim::First};
  EXPECT_TRUE(guard.Instance.Check());
  EXPECT_TRUE(guard.Instance.Check("Velnari - Assistant de configuration"));
  EXPECT_EQ(guard.Channel.ClaimedTitles,
            (std::vector<std::string>{"QRV_Velnari", "Velnari - Assistant de configuration"}));
  EXPECT_TRUE(guard.Instance.IsFirstInstance());
  EXPECT_EQ(guard.Instance.Title(), "Velnari - Assistant de configuration");
  EXPECT_EQ(guard.Terminated, 0);
  EXPECT_TRUE(guard.Channel.HandOvers.empty());
}

// An Other claim makes Check return false, count two instances, send one hand-over of the title
// with the words, and call Terminate once.
TEST(MainInstance, SecondInstanceHandsOverAndEnds) {
  TGuard guard;
  guard.Channel.Claims = {TInstanceClaim::Other};
  EXPECT_FALSE(guard.Instance.Check("Velnari"));
  EXPECT_EQ(guard.Instance.InstanceCount(), 2);
  EXPECT_FALSE(guard.Instance.IsFirstInstance());
  EXPECT_EQ(guard.Terminated, 1);
  ASSERT_EQ(guard.Channel.HandOvers.size(), 1u);
  EXPECT_EQ(guard.Channel.HandOvers[0], std::make_pair(std::string("Velnari"), std::string("-t ")));
}

// The hand-over fails, so the instance claims again, gets First, and runs on without terminating.
TEST(MainInstance, VanishedOwnerIsReplaced) {
  TGuard guard;
  guard.Channel.Claims = {TInstanceClaim::Other, TInstanceClaim::First};
  guard.Channel.HandOverSucceeds = false;
  EXPECT_TRUE(guard.Instance.Check("Velnari"));
  EXPECT_TRUE(guard.Instance.IsFirstInstance());
  EXPECT_EQ(guard.Terminated, 0);
}

// A channel that fails to claim does not stop the program: Check still returns true and Terminate
// never runs.
TEST(MainInstance, UnusableChannelStillRuns) {
  TGuard guard;
  guard.Channel.Claims = {TInstanceClaim::Failed};
  EXPECT_TRUE(guard.Instance.Check("Velnari"));
  EXPECT_EQ(guard.Terminated, 0);
}

// A 300-character title is cut to 255 characters before it reaches the channel.
TEST(MainInstance, LongTitleIsCut) {
  TGuard guard;
  guard.Channel.Claims = {TInstanceClaim::First};
  guard.Instance.Check(std::string(300, 'v'));
  EXPECT_EQ(guard.Channel.ClaimedTitles.back(), std::string(255, 'v'));
}

// OnHandOver must already be set before any Check call. Each delivery, including an empty one,
// passes only its words to OnSecondStart, in the order received.
TEST(MainInstance, HandOverReachesOnSecondStart) {
  TGuard guard;
  std::vector<std::string> heard;
  guard.Instance.OnSecondStart = [&](const std::string& words) { heard.push_back(words); };
  ASSERT_TRUE(guard.Channel.OnHandOver);
  guard.Channel.OnHandOver("Velnari", "-t hello ");
  guard.Channel.OnHandOver("Velnari", "");
  EXPECT_EQ(heard, (std::vector<std::string>{"-t hello ", ""}));
}

}  // namespace
}  // namespace velnari
