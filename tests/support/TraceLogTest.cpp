/*
 * Tests the trace log. TScopedMemoryTrace puts a memory sink behind the global Trace() while it
 * lives and exposes that sink's records; other tests build their own TTraceLog over file sinks.
 * The tests check that nothing is recorded or formatted while tracing is off, and the kind and
 * text each send operation produces. They also check that entry and exit are paired through
 * TTraceMethod, that a failing sink switches tracing off for the rest of the run, and where and
 * how the file sinks write.
 */
#include "support/TraceLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "tests/common/TestKit.h"

namespace velnari {
namespace {

TEST(TraceLog, OffSendsNothingAndBuildsNoText) {
  TScopedMemoryTrace trace(false);
  // A part that would be formatted must never be looked at while the trace is off: SendMsg joins
  // its parts only after testing Enabled().
  Trace().SendMsg("Major = ", 5);
  Trace().SendBoolean("flag", true);
  Trace().EnterMethod("X - Y");
  EXPECT_TRUE(trace.Sink().Records().empty());
  // Nothing was sent while tracing was off, so no run id was made either.
  EXPECT_TRUE(trace.Log().RunId().empty());
}

// Numbers are joined in decimal. SendBoolean puts " = " before the value, except after a label
// ending in ':' or '=', where one blank is enough. SendString quotes its value. A null pointer
// gets its own wording. A trailing CRLF is stripped from the message. That makes fourteen records
// in all, one per call.
TEST(TraceLog, KindsAndTextsOfEveryOperation) {
  TScopedMemoryTrace trace;
  TTraceLog& log = Trace();
  log.SendMsg("Active Skin = ", "No");
  log.SendMsg(TTraceKind::Checkpoint, "Timer ExpirationCount = ", 3, " statut = ", 2);
  log.SendWarning("Dectection TEST MODE");
  log.SendError("CANNOT Rebooting....");
  log.SendNote("Current User = Admin");
  log.AddSeparator();
  log.SendBoolean("Form OnTop", false);
  log.SendBoolean("Done:", true);
  log.SendBoolean("Ready=", true);
  log.SendInteger("result", -4);
  log.SendString("Script du Scenar Telent", "abc");
  log.SendPointer("Robot", nullptr);
  int object = 0;
  log.SendPointer("Robot", &object);
  log.SendMsg("with break\r\n");

  const auto& r = trace.Sink().Records();
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(r[0].Kind, TTraceKind::Information);
  EXPECT_EQ(r[0].Text, "Active Skin = No");
  EXPECT_EQ(r[1].Kind, TTraceKind::Checkpoint);
  EXPECT_EQ(r[1].Text, "Timer ExpirationCount = 3 statut = 2");
  EXPECT_EQ(r[2].Kind, TTraceKind::Warning);
  EXPECT_EQ(r[3].Kind, TTraceKind::Error);
  EXPECT_EQ(r[4].Kind, TTraceKind::Note);
  EXPECT_EQ(r[5].Kind, TTraceKind::Separator);
  EXPECT_EQ(r[6].Text, "Form OnTop = False");
  EXPECT_EQ(r[7].Text, "Done: True");
  EXPECT_EQ(r[8].Text, "Ready= True");
  EXPECT_EQ(r[9].Text, "result = -4");
  EXPECT_EQ(r[10].Text, "Script du Scenar Telent = 'abc'");
  EXPECT_EQ(r[11].Text, "Robot is *NOT* Assigned.");
  EXPECT_EQ(r[12].Text.rfind("Robot = $", 0), 0u);
  EXPECT_EQ(r[13].Text, "with break");
  // Every record of the run carries the same braced GUID.
  EXPECT_EQ(trace.Log().RunId().size(), 38u);
  EXPECT_EQ(trace.Log().RunId().front(), '{');
  for (const auto& record : r) EXPECT_EQ(record.RunId, trace.Log().RunId());
}

// TTraceMethod records entry when built and exit when destroyed, so both the early return and the
// thrown exception leave a matching exit.
int LeaveEarly(bool early) {
  TTraceMethod method("Unit - Routine");
  if (early) return 1;
  throw std::runtime_error("late");
}

TEST(TraceLog, EntryAndExitPairOnEveryPath) {
  TScopedMemoryTrace trace;
  EXPECT_EQ(LeaveEarly(true), 1);
  try {
    LeaveEarly(false);
  } catch (const std::runtime_error&) {
    // Called inside the handler, it records the caught exception's message as an Error.
    Trace().SendException();
  }
  EXPECT_EQ(trace.Sink().Texts(TTraceKind::EnterMethod),
            (std::vector<std::string>{"Unit - Routine", "Unit - Routine"}));
  EXPECT_EQ(trace.Sink().Texts(TTraceKind::ExitMethod),
            (std::vector<std::string>{"Unit - Routine", "Unit - Routine"}));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Error, "late"));
}

TEST(TraceLog, FailedSinkKeepsTheTraceOffForTheRun) {
  TScopedMemoryTrace trace;
  // The sink fails as soon as the first record is written, so "first" is lost as well.
  trace.Sink().SetFailOpen(true);
  Trace().SendMsg("first");
  EXPECT_FALSE(Trace().Enabled());
  EXPECT_TRUE(Trace().SinkFailed());
  // SinkFailed stays set, so re-enabling has no effect and every later send is dropped.
  Trace().SetEnabled(true);  // as a second activation would
  EXPECT_FALSE(Trace().Enabled());
  Trace().SendMsg("second");
  EXPECT_TRUE(trace.Sink().Records().empty());
}

// The sink creates the missing "t" folder and the file with owner-only permissions. Each record
// ends in "\n". UTF-8 text is written unchanged, while CR and LF inside a message are written as
// the escapes "\r\n", keeping one line per record.
TEST(TraceLog, FileSinkIsPrivateAndOneLinePerRecord) {
  test::TTempDir dir;
  test::TScopedEnv state("XDG_STATE_HOME", dir.Path().c_str());
  test::TScopedEnv choice("VELNARI_TRACE", nullptr);
  const std::string path = dir.File("t/trace.log");
  TTraceLog log(MakeTraceFileSink(path));
  log.SetEnabled(true);
  log.SendWarning("Tracer Activ\xC3\xA9");
  log.SendMsg("two\r\nlines");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string content = test::ReadFile(path);
  EXPECT_NE(content.find("warning"), std::string::npos);
  EXPECT_NE(content.find("Tracer Activ\xC3\xA9\n"), std::string::npos);
  EXPECT_NE(content.find("two\\r\\nlines\n"), std::string::npos);
}

// The folder cannot be created below /proc, so the first send switches tracing off without any
// exception escaping.
TEST(TraceLog, UnwritableFileSinkSwitchesTheTraceOffSilently) {
  TTraceLog log(MakeTraceFileSink("/proc/velnari-no-such-folder/trace.log"));
  log.SetEnabled(true);
  log.SendMsg("lost");
  EXPECT_FALSE(log.Enabled());
}

// The default sink writes below $XDG_STATE_HOME/velnari. The file's name is not fixed, so every
// file in that folder is searched.
TEST(TraceLog, DefaultFileIsUnderTheStateFolder) {
  test::TTempDir dir;
  test::TScopedEnv state("XDG_STATE_HOME", dir.Path().c_str());
  test::TScopedEnv choice("VELNARI_TRACE", nullptr);
  TTraceLog log(MakeDefaultTraceSink());
  log.SetEnabled(true);
  log.SendNote("hello");
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("velnari"))) {
    found = found || test::ReadFile(entry.path()).find("hello") != std::string::npos;
  }
  EXPECT_TRUE(found);
}

// A relative XDG_STATE_HOME is ignored for $HOME/.local/state/velnari, and no relative folder
// appears in the working directory.
TEST(TraceLog, RelativeStateFolderIsIgnoredForTheHomeOne) {
  test::TTempDir dir;
  test::TScopedEnv home("HOME", dir.Path().c_str());
  test::TScopedEnv state("XDG_STATE_HOME", "relative-state");
  test::TScopedEnv choice("VELNARI_TRACE", nullptr);
  TTraceLog log(MakeDefaultTraceSink());
  log.SetEnabled(true);
  log.SendNote("hello");
  EXPECT_TRUE(log.Enabled());
  EXPECT_TRUE(std::filesystem::is_directory(dir.File(".local/state/velnari")));
  EXPECT_FALSE(std::filesystem::exists("relative-state"));
}

}  // namespace
}  // namespace velnari
