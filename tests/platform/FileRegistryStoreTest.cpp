/*
 * Tests the file-backed registry store from MakeFileRegistryStore. Each hive is one text file
 * named after it, such as HKEY_CURRENT_USER.hive, with a hidden lock file beside it, in a folder
 * private to the user. Values are written through one store and read through a fresh store or a
 * second store on the same folder, so each check sees what reached the disk and not what one
 * object remembers. The tests cover case-insensitive names, deletion, the depth limit, malformed
 * and unreadable hive files, the default folder taken from the environment, and a writer killed in
 * the middle of a commit.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/RegistryHiveText.h"
#include "platform/RegistryStore.h"
#include "support/TraceLog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

using TNames = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr THive HKCU = THive::CurrentUser;
constexpr THive HKLM = THive::LocalMachine;

// Masking with 07777 keeps only the permission bits, including setuid, setgid and sticky, and
// drops the file-type bits. A failed stat counts as a test failure.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TNames FilesIn(const std::string& folder) {
  TNames names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The names are sorted so comparisons do not depend on directory order. The lock file's leading
  // dot sorts it before the hive file.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileRegistryStore, EveryValueTypeSurvivesAFreshStore) {
  test::TTempDir dir;
  // Neither folder level exists yet, so the store must create both; the mode checks below cover
  // each level.
  const std::string folder = dir.File("deep/registry");
  const std::string key = "SOFTWARE\\Ombrevale\\Velnari";
  // The explicit length 21 keeps the bytes after the embedded NUL, which construction from a C
  // string would cut off. The same bytes serve as both a name and a value.
  const std::string odd("nul\0, \xFF, \"q\", \\, \n \xC3\xA9", 21);
  const std::vector<std::pair<std::string, TRegValue>> values = {
      {"Version", TRegValue::String("1.0.0.1")},
      {"", TRegValue::String("default")},
      {"Expand", TRegValue::ExpandString("%HOME%\\x")},
      {"rebooteffectuer", TRegValue::Dword(1)},
      {"Max", TRegValue::Dword(0xFFFFFFFFu)},
      {"EnableAutodial", TRegValue::Binary({1, 0, 0, 0})},
      {"IPAddress", TRegValue::MultiString({"0.0.0.0", "10.0.0.2"})},
      {"EmptyList", TRegValue::MultiString({})},
      {odd, TRegValue::String(odd)},
  };
  {
    // The inner scope ends this store before the second one is made, so the reads below come from
    // the file.
    auto store = MakeFileRegistryStore(folder);
    for (const auto& [name, value] : values) ASSERT_TRUE(store->WriteValue(HKCU, key, name, value));
  }
  auto store = MakeFileRegistryStore(folder);
  for (const auto& [name, value] : values) {
    EXPECT_EQ(store->ReadValue(HKCU, key, name), value) << name;
  }
  // The counts match, so the empty default-value name and the odd name are each listed exactly
  // once.
  EXPECT_EQ(store->ValueNames(HKCU, key).size(), values.size());
  EXPECT_FALSE(store->ReadValue(HKLM, key, "Version").has_value());  // hives are separate
  EXPECT_FALSE(store->ReadValue(HKCU, key, "missing").has_value());
  EXPECT_FALSE(store->ReadValue(HKCU, "SOFTWARE\\Nothing", "Version").has_value());
  // Private to the user, the folders created on the way included.
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(dir.File("deep")), 0700u);
  EXPECT_EQ(ModeOf(folder + "/HKEY_CURRENT_USER.hive"), 0600u);
  // Only the lock and the hive remain, so writes leave no temporary files behind.
  EXPECT_EQ(FilesIn(folder), (TNames{".HKEY_CURRENT_USER.hive.lock", "HKEY_CURRENT_USER.hive"}));
}

TEST(FileRegistryStore, NamesIgnoreCaseButKeepTheirFirstSpelling) {
  test::TTempDir dir;
  auto store = MakeFileRegistryStore(dir.Path());
  ASSERT_TRUE(store->WriteValue(HKCU, "Software\\Ombrevale", "Carte Rezo", TRegValue::String("a")));
  // Despite the leading and trailing backslashes and the different case, this names the same key
  // and value as the write above, and replaces the string with a DWORD.
  ASSERT_TRUE(store->WriteValue(HKCU, "\\SOFTWARE\\ombrevale\\", "CARTE REZO", TRegValue::Dword(2)));
  ASSERT_TRUE(store->WriteValue(HKCU, "software\\Zeta", "z", TRegValue::Dword(3)));
  ASSERT_TRUE(store->CreateKey(HKCU, "SOFTWARE\\Alpha\\Beta"));
  ASSERT_TRUE(store->WriteValue(HKCU, "Software\\OMBREVALE", "second", TRegValue::Dword(4)));

  EXPECT_EQ(store->ReadValue(HKCU, "software\\OMBREVALE", "carte rezo"), TRegValue::Dword(2));
  // The value name keeps the spelling of its first write, and names are listed in insertion order,
  // not sorted.
  EXPECT_EQ(store->ValueNames(HKCU, "SOFTWARE\\OMBREVALE"), (TNames{"Carte Rezo", "second"}));
  // Subkeys come in the order they were first created, with Alpha last, not in alphabetical order.
  EXPECT_EQ(store->SubKeyNames(HKCU, "software"), (TNames{"Ombrevale", "Zeta", "Alpha"}));
  EXPECT_EQ(store->SubKeyNames(HKCU, ""), (TNames{"Software"}));
  EXPECT_TRUE(store->KeyExists(HKCU, "software\\alpha\\beta"));
  EXPECT_TRUE(store->KeyExists(HKCU, ""));
  EXPECT_FALSE(store->KeyExists(HKCU, "software\\gamma"));
  EXPECT_TRUE(store->SubKeyNames(HKCU, "software\\gamma").empty());
  // The empty key created above lives on disk too.
  EXPECT_TRUE(MakeFileRegistryStore(dir.Path())->KeyExists(HKCU, "Software\\Alpha\\Beta"));
}

TEST(FileRegistryStore, DeletesValuesAndWholeKeys) {
  test::TTempDir dir;
  auto store = MakeFileRegistryStore(dir.Path());
  const std::string product = "SOFTWARE\\Velnari";
  ASSERT_TRUE(store->WriteValue(HKCU, product, "carte rezo", TRegValue::String("eth0")));
  ASSERT_TRUE(store->WriteValue(HKCU, product, "rebooteffectuer", TRegValue::Dword(1)));
  ASSERT_TRUE(store->WriteValue(HKCU, product + "\\Sub\\Deeper", "x", TRegValue::Dword(1)));
  ASSERT_TRUE(store->WriteValue(HKCU, "SOFTWARE\\Other", "keep", TRegValue::Dword(1)));

  // Deletion ignores case; the second attempt returns false because the value is already gone.
  EXPECT_TRUE(store->DeleteValue(HKCU, product, "CARTE REZO"));
  EXPECT_FALSE(store->DeleteValue(HKCU, product, "carte rezo"));
  EXPECT_FALSE(store->DeleteValue(HKCU, "SOFTWARE\\Missing", "x"));
  EXPECT_EQ(store->ValueNames(HKCU, product), (TNames{"rebooteffectuer"}));

  // The whole subtree goes, as the Sub\Deeper check shows; deleting the key again returns false.
  EXPECT_TRUE(store->DeleteKey(HKCU, "software\\velnari"));
  EXPECT_FALSE(store->KeyExists(HKCU, product + "\\Sub\\Deeper"));
  EXPECT_FALSE(store->DeleteKey(HKCU, product));
  // The root cannot be deleted, whether it is written as empty or as a single backslash.
  EXPECT_FALSE(store->DeleteKey(HKCU, ""));
  EXPECT_FALSE(store->DeleteKey(HKCU, "\\"));
  auto fresh = MakeFileRegistryStore(dir.Path());
  EXPECT_FALSE(fresh->KeyExists(HKCU, product));
  EXPECT_EQ(fresh->ReadValue(HKCU, "SOFTWARE\\Other", "keep"), TRegValue::Dword(1));
}

TEST(FileRegistryStore, KeysDeeperThanTheRegistryAllowsAreRefused) {
  test::TTempDir dir;
  auto store = MakeFileRegistryStore(dir.Path());
  std::string path = "k";
  // Builds a path of exactly MaxKeyDepth parts, "k" followed by MaxKeyDepth−1 more; with a depth
  // of 3 it would be k\k\k.
  for (std::size_t i = 1; i < MaxKeyDepth; ++i) path += "\\k";
  EXPECT_TRUE(store->WriteValue(HKCU, path, "v", TRegValue::Dword(1)));
  // One part deeper is refused both by a value write and by CreateKey.
  EXPECT_FALSE(store->WriteValue(HKCU, path + "\\k", "v", TRegValue::Dword(2)));
  EXPECT_FALSE(store->CreateKey(HKCU, path + "\\k"));
  // What was refused left nothing behind, and the hive still reads back.
  auto fresh = MakeFileRegistryStore(dir.Path());
  EXPECT_EQ(fresh->ReadValue(HKCU, path, "v"), TRegValue::Dword(1));
  EXPECT_TRUE(fresh->SubKeyNames(HKCU, path).empty());
}

TEST(FileRegistryStore, SeesAndKeepsWhatAnotherProcessWrote) {
  test::TTempDir dir;
  // Two stores on one folder stand in for two processes. Each must reread the file and not trust
  // its own copy.
  auto wizard = MakeFileRegistryStore(dir.Path());
  auto helper = MakeFileRegistryStore(dir.Path());
  const std::string runOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  ASSERT_TRUE(wizard->WriteValue(HKCU, runOnce, "Velnari", TRegValue::String("/opt/velnari")));
  ASSERT_TRUE(wizard->WriteValue(HKCU, "SOFTWARE\\Velnari", "a", TRegValue::Dword(1)));
  // The helper reads the file the wizard wrote, then changes it.
  EXPECT_EQ(helper->ValueNames(HKCU, runOnce), (TNames{"Velnari"}));
  ASSERT_TRUE(helper->DeleteValue(HKCU, runOnce, "Velnari"));
  ASSERT_TRUE(helper->WriteValue(HKCU, "SOFTWARE\\Velnari", "b", TRegValue::Dword(2)));
  // The wizard sees the change, and its next write goes on top of it instead of undoing it.
  EXPECT_FALSE(wizard->ReadValue(HKCU, runOnce, "Velnari").has_value());
  // If the wizard wrote from a stale copy, "b" would be lost and the RunOnce value would return;
  // the list a, b, c shows the write went on top of the helper's.
  ASSERT_TRUE(wizard->WriteValue(HKCU, "SOFTWARE\\Velnari", "c", TRegValue::Dword(3)));
  EXPECT_EQ(helper->ValueNames(HKCU, "SOFTWARE\\Velnari"), (TNames{"a", "b", "c"}));
  EXPECT_TRUE(helper->ValueNames(HKCU, runOnce).empty());
  // A hive file removed by hand reads as empty.
  fs::remove(dir.File("HKEY_CURRENT_USER.hive"));
  // A missing hive file reads as empty, not as an error.
  EXPECT_FALSE(wizard->KeyExists(HKCU, "SOFTWARE"));
}

TEST(FileRegistryStore, MalformedHiveIsKeptAsideAndTheStoreGoesOn) {
  test::TTempDir dir;
  const std::string hive = dir.File("HKEY_LOCAL_MACHINE.hive");
  const std::string bad = "; hand edited\n[SOFTWARE]\n\"ok\"=dword:1\n\"broken\"=dword:zz\n";
  test::WriteFile(hive, bad);
  // Collects trace entries while it lives, so errors can be counted.
  TScopedMemoryTrace trace;
  auto store = MakeFileRegistryStore(dir.Path());

  // Even the valid "ok" line is gone, because a hive that fails to parse is dropped as a whole.
  EXPECT_FALSE(store->KeyExists(HKLM, "SOFTWARE"));
  const auto errors = trace.Sink().Texts(TTraceKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(hive), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("line 4"), std::string::npos) << errors[0];
  // The bad file is kept, byte for byte, under a new name; the hive starts empty and works.
  TNames files = FilesIn(dir.Path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], ".HKEY_LOCAL_MACHINE.hive.lock");
  files.erase(files.begin());
  // rfind at position 0 returning 0 is a prefix test: the kept copy is named after the hive plus
  // ".bad-" and a suffix.
  EXPECT_EQ(files[0].rfind("HKEY_LOCAL_MACHINE.hive.bad-", 0), 0u) << files[0];
  EXPECT_EQ(test::ReadFile(dir.File(files[0])), bad);
  ASSERT_TRUE(store->WriteValue(HKLM, "SOFTWARE", "new", TRegValue::Dword(5)));
  EXPECT_EQ(MakeFileRegistryStore(dir.Path())->ReadValue(HKLM, "SOFTWARE", "new"),
            TRegValue::Dword(5));
  // The new write creates a fresh hive file and leaves the kept copy untouched.
  EXPECT_EQ(test::ReadFile(dir.File(files[0])), bad);

  // A second bad file gets a name of its own rather than replacing the first.
  test::WriteFile(hive, "garbage");
  // The same store rereads the replaced file; the garbage makes the value vanish and is kept under
  // a second .bad- name.
  EXPECT_FALSE(store->ReadValue(HKLM, "SOFTWARE", "new").has_value());
  files = FilesIn(dir.Path());
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& f) { return f.find(".bad-") != std::string::npos; }),
            2);
}

TEST(FileRegistryStore, UnreadableHiveIsNeverOverwritten) {
  test::TTempDir dir;
  // Something that opens but cannot be read, even by root.
  const std::string hive = dir.File("HKEY_CURRENT_USER.hive");
  // A directory under the hive's name can be opened but not read as a file, so the store must
  // neither load it nor replace it.
  fs::create_directory(hive);
  test::WriteFile(hive + "/inside", "kept");
  TScopedMemoryTrace trace;
  auto store = MakeFileRegistryStore(dir.Path());
  EXPECT_FALSE(store->KeyExists(HKCU, "x"));
  EXPECT_FALSE(store->WriteValue(HKCU, "x", "y", TRegValue::Dword(1)));
  // At least two errors are expected: one from the read and one from the refused write.
  EXPECT_GE(trace.Sink().Texts(TTraceKind::Error).size(), 2u);
  EXPECT_EQ(test::ReadFile(hive + "/inside"), "kept");

  fs::remove_all(hive);
  // Here "[]" heads the root key. Once a real file replaces the folder, the same store recovers
  // without being made again.
  test::WriteFile(hive, "[]\n\"a\"=dword:1\n");
  EXPECT_EQ(store->ReadValue(HKCU, "", "a"), TRegValue::Dword(1));
  EXPECT_TRUE(store->WriteValue(HKCU, "x", "y", TRegValue::Dword(1)));
}

TEST(FileRegistryStore, DefaultFolderFollowsTheEnvironment) {
  struct TCase {
    const char* RegistryDir;
    const char* ConfigHome;
    const char* Home;
    std::string Expected;
  };
  // A non-empty VELNARI_REGISTRY_DIR is used as is, and an empty one counts as unset.
  // XDG_CONFIG_HOME is used only when absolute, with velnari/registry appended; otherwise the
  // folder is HOME/.config/velnari/registry.
  const TCase cases[] = {
      {"/srv/reg", "/cfg", "/home/u", "/srv/reg"},
      {"", "/cfg", "/home/u", "/cfg/velnari/registry"},
      {nullptr, "/cfg", "/home/u", "/cfg/velnari/registry"},
      {nullptr, "relative", "/home/u", "/home/u/.config/velnari/registry"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/velnari/registry"},
  };
  // Each TScopedEnv restores its variable when the iteration ends, so no case leaks into the next
  // one or into later tests.
  for (const TCase& c : cases) {
    test::TScopedEnv registry("VELNARI_REGISTRY_DIR", c.RegistryDir);
    test::TScopedEnv config("XDG_CONFIG_HOME", c.ConfigHome);
    test::TScopedEnv home("HOME", c.Home);
    EXPECT_EQ(DefaultRegistryFolder(), c.Expected);
  }
}

// Kills and reaps a child process when a test ends early, so that no writer outlives it.
class TChildGuard {
 public:
  explicit TChildGuard(pid_t pid) : m_Pid(pid) {}
  ~TChildGuard() {
    // After Kill sets m_Pid to −1, nothing is killed or reaped a second time.
    if (m_Pid > 0) {
      ::kill(m_Pid, SIGKILL);
      ::waitpid(m_Pid, nullptr, 0);
    }
  }
  // Kills the child now and returns its wait status.
  int Kill() {
    int status = 0;
    ::kill(m_Pid, SIGKILL);
    ::waitpid(m_Pid, &status, 0);
    m_Pid = -1;
    return status;
  }
  TChildGuard(const TChildGuard&) = delete;
  TChildGuard& operator=(const TChildGuard&) = delete;

 private:
  pid_t m_Pid;
};

// A writer killed at any moment leaves every write it reported as committed, and a readable
// hive: the rename either happened or it did not.
TEST(FileRegistryStore, WritesCommittedBeforeASigkillSurviveIt) {
  test::TTempDir dir;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The child writes forever and reports each index only after WriteValue returned true, so every
  // reported index is a committed write.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    auto store = MakeFileRegistryStore(dir.Path());
    for (std::uint32_t i = 0;; ++i) {
      // A large value makes each commit long enough for the kill to land inside one.
      if (!store->WriteValue(HKCU, "SOFTWARE\\Kill", test::Numbered("v", i),
                             TRegValue::String(std::string(4096, 'a' + i % 26)))) {
        ::_exit(2);
      }
      if (::write(report[1], &i, sizeof i) != sizeof i) ::_exit(3);
    }
  }
  TChildGuard guard(child);
  ::close(report[1]);
  std::uint32_t committed = 0;
  bool any = false;
  // Reads block until 40 reports have arrived, so the child is well into its writes when it is
  // killed.
  for (int n = 0; n < 40; ++n) {
    std::uint32_t index = 0;
    ASSERT_EQ(::read(report[0], &index, sizeof index), static_cast<ssize_t>(sizeof index));
    committed = index;
    any = true;
  }
  const int status = guard.Kill();
  // Reports already in the pipe were committed before the kill too.
  std::uint32_t index = 0;
  // The parent already closed its write end and the child's end closed when it died, so read
  // returns 0 once the pipe is drained, and the loop ends.
  while (::read(report[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
    committed = index;
  }
  ::close(report[0]);
  // The child must have died from the kill, not by exiting with 2 or 3 after a failed write or
  // report.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_TRUE(any);

  TScopedMemoryTrace trace;
  auto store = MakeFileRegistryStore(dir.Path());
  // Every index up to the last reported one must read back; 'a' + i % 26 cycles through the
  // letters, so index 27 gives 'b'.
  for (std::uint32_t i = 0; i <= committed; ++i) {
    EXPECT_EQ(store->ReadValue(HKCU, "SOFTWARE\\Kill", test::Numbered("v", i)),
              TRegValue::String(std::string(4096, 'a' + i % 26)))
        << i;
  }
  // No error means the hive parsed cleanly and was not set aside as malformed.
  EXPECT_TRUE(trace.Sink().Texts(TTraceKind::Error).empty());
  // The next write clears whatever temporary file the kill left behind.
  ASSERT_TRUE(store->WriteValue(HKCU, "SOFTWARE\\Kill", "after", TRegValue::Dword(1)));
  EXPECT_EQ(FilesIn(dir.Path()),
            (TNames{".HKEY_CURRENT_USER.hive.lock", "HKEY_CURRENT_USER.hive"}));
}

}  // namespace
}  // namespace velnari
