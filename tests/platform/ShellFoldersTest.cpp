/*
 * Tests how ReadXdgShellFolders derives shell folders from HOME, XDG_CONFIG_HOME, XDG_DATA_HOME
 * and a user-dirs.dirs file, and how SeedShellFolders writes them into a file-backed registry
 * store. The fixture points HOME into a temporary folder and unsets both XDG base variables, so
 * each test starts from the defaults and sets only what it needs through scoped variables. The
 * expectations give Programs the same value as StartMenu, and Personal the value of
 * XDG_DOCUMENTS_DIR or else home itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/RegistryStore.h"
#include "platform/ShellFolders.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

class XdgFolders : public ::testing::Test {
 protected:
  std::string Home() const { return m_Dir.File("home"); }
  void WriteUserDirs(const std::string& folder, const std::string& text) {
    std::filesystem::create_directories(folder);
    test::WriteFile(folder + "/user-dirs.dirs", text);
  }

  test::TTempDir m_Dir;
  // Members are built in declaration order, so m_Dir exists before its path is read here.
  test::TScopedEnv m_HomeVar{"HOME", m_Dir.File("home").c_str()};
  // A null value unsets the variable for the fixture's life, so values from the environment
  // running the tests cannot leak into the results.
  test::TScopedEnv m_Config{"XDG_CONFIG_HOME", nullptr};
  test::TScopedEnv m_Data{"XDG_DATA_HOME", nullptr};
};

TEST_F(XdgFolders, DefaultsWithoutUserDirs) {
  const TShellFolders folders = ReadXdgShellFolders();
  EXPECT_EQ(folders.Desktop, Home() + "/Desktop");
  EXPECT_EQ(folders.Personal, Home());
  EXPECT_EQ(folders.StartMenu, Home() + "/.local/share/applications");
  EXPECT_EQ(folders.Programs, folders.StartMenu);
  EXPECT_EQ(folders.Startup, Home() + "/.config/autostart");
}

TEST_F(XdgFolders, UserDirsAndBaseFolders) {
  const std::string config = m_Dir.File("config");
  // These scoped variables override the fixture's unset ones for this test only.
  test::TScopedEnv configVar("XDG_CONFIG_HOME", config.c_str());
  test::TScopedEnv dataVar("XDG_DATA_HOME", m_Dir.File("data").c_str());
  // The documents line checks that an escaped quote inside a quoted value comes out as a plain
  // quote and that an absolute path is kept. The music entry feeds none of the checked folders.
  WriteUserDirs(config,
                "# comment line\n"
                "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                "XDG_DOCUMENTS_DIR=\"/srv/docs/Mes \\\"documents\\\"\"\n"
                "XDG_MUSIC_DIR=\"$HOME/Musique\"\n");
  const TShellFolders folders = ReadXdgShellFolders();
  EXPECT_EQ(folders.Desktop, Home() + "/Bureau");
  EXPECT_EQ(folders.Personal, "/srv/docs/Mes \"documents\"");
  // With XDG_DATA_HOME set, StartMenu moves under it instead of home.
  EXPECT_EQ(folders.StartMenu, m_Dir.File("data") + "/applications");
  EXPECT_EQ(folders.Startup, config + "/autostart");
}

TEST_F(XdgFolders, MalformedEntriesAndRelativeBasesAreIgnored) {
  // A relative XDG_CONFIG_HOME is ignored, so the file written under $HOME/.config is the one
  // read, and Startup keeps its default.
  test::TScopedEnv configVar("XDG_CONFIG_HOME", "relative/config");
  WriteUserDirs(Home() + "/.config",
                "XDG_DESKTOP_DIR=Desktop-without-quotes\n"
                "XDG_DOCUMENTS_DIR=\"relative/docs\"\n");
  const TShellFolders folders = ReadXdgShellFolders();
  // The unquoted desktop value and the relative documents path are both dropped, leaving the
  // defaults.
  EXPECT_EQ(folders.Desktop, Home() + "/Desktop");
  EXPECT_EQ(folders.Personal, Home());
  EXPECT_EQ(folders.Startup, Home() + "/.config/autostart");
}

TEST_F(XdgFolders, SeedingWritesTheShellFolderValues) {
  auto registry = MakeFileRegistryStore(m_Dir.File("registry"));
  TShellFolders folders = ReadXdgShellFolders();
  // An empty Personal stands for an unknown folder, which the last expectation requires to be left
  // unwritten.
  folders.Personal.clear();
  ASSERT_TRUE(SeedShellFolders(*registry, folders));
  const auto read = [&](const char* name) {
    return registry->ReadValue(THive::CurrentUser, ShellFoldersKey, name);
  };
  EXPECT_EQ(read("Desktop"), TRegValue::String(Home() + "/Desktop"));
  EXPECT_EQ(read("Start Menu"), TRegValue::String(Home() + "/.local/share/applications"));
  EXPECT_EQ(read("Programs"), TRegValue::String(Home() + "/.local/share/applications"));
  EXPECT_EQ(read("Startup"), TRegValue::String(Home() + "/.config/autostart"));
  EXPECT_FALSE(read("Personal").has_value()) << "an unknown folder is not written";
}

}  // namespace
}  // namespace velnari
