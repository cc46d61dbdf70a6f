/*
 * Tests creating and deleting desktop launcher files through TFastShellLink and the
 * CreateVadrelDesktopShortcut and DeleteVadrelDesktopShortcut helpers, run against a temporary
 * home and a file-backed registry. The fixture seeds the registry's shell folder values from the
 * XDG layout of that home. Every TFastShellLink then reads its folder from the registry, so a
 * value a test writes there overrides the seeded one. The tests check the written launcher text
 * and file mode, replacement when created again, joining of folder and name, subfolders and other
 * shell folders, refusal of unusable folder values, and escaping of launcher fields.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/RegistryStore.h"
#include "platform/ShellFolders.h"
#include "support/FastShellLink.h"
#include "support/TraceLog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

// The title becomes both the file name, with ".desktop" appended, and the Name= line, so the tests
// compare both against it.
const std::string Title = "Velnari - Assistant de configuration";
const std::string Exe = "/opt/velnari/QRV_Velnari";

// A temporary home with no XDG variables of the machine's own, and a registry in a temporary
// folder whose shell folders are seeded from that home, as the platform does at start.
class ShellLink : public ::testing::Test {
 protected:
  // Only the home itself is made here, and no Desktop folder exists yet, so the first test also
  // shows that creating the shortcut makes that folder.
  void SetUp() override {
    std::filesystem::create_directory(Home());
    Seed();
  }
  std::string Home() const { return m_Dir.File("home"); }
  // ASSERT_TRUE in a void helper returns only from Seed, not from the test that calls it; gtest
  // still records the failure. The XDG folders are read from the environment that the members
  // below have already set up.
  void Seed() { ASSERT_TRUE(SeedShellFolders(*m_Registry, ReadXdgShellFolders())); }
  // Writes the Desktop value straight into the current user's shell folders key, replacing what
  // Seed wrote; only links constructed after this call see the new value.
  void SetDesktopValue(const std::string& folder) {
    m_Registry->WriteValue(THive::CurrentUser, ShellFoldersKey, "Desktop",
                           TRegValue::String(folder));
  }
  std::string DesktopLink() const { return Home() + "/Desktop/" + Title + ".desktop"; }

  test::TTempDir m_Dir;
  // Members are built in declaration order before SetUp, so m_Dir exists when HOME is pointed into
  // it. Clearing both XDG variables (nullptr) makes the folders fall back to their defaults under
  // that HOME rather than the machine's own settings.
  test::TScopedEnv m_HomeVar{"HOME", m_Dir.File("home").c_str()};
  test::TScopedEnv m_Config{"XDG_CONFIG_HOME", nullptr};
  test::TScopedEnv m_Data{"XDG_DATA_HOME", nullptr};
  std::unique_ptr<TRegistryStore> m_Registry = MakeFileRegistryStore(m_Dir.File("registry"));
};

TEST_F(ShellLink, DesktopShortcutIsCreatedThenDeleted) {
  // Collects trace records for the whole test so that the enter, exit and "Destroy Shell Link !"
  // entries can be checked at the end.
  TScopedMemoryTrace trace;
  TFastShellLink link(*m_Registry);
  EXPECT_TRUE(CreateVadrelDesktopShortcut(link, Title, Exe));
  ASSERT_TRUE(std::filesystem::is_regular_file(DesktopLink())) << "the desktop folder is made";
  EXPECT_EQ(test::ReadFile(DesktopLink()),
            "[Desktop Entry]\nType=Application\nVersion=1.0\n"
            "Name=Velnari - Assistant de configuration\n"
            "Exec=\"/opt/velnari/QRV_Velnari\"\nTerminal=false\n");
  struct stat info;
  ASSERT_EQ(::stat(DesktopLink().c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits; 0755 is rwxr-xr-x.
  EXPECT_EQ(info.st_mode & 0777, 0755u) << "a desktop launcher runs only when executable";
  // Created again (a later first activation), it is replaced, not doubled.
  EXPECT_TRUE(CreateVadrelDesktopShortcut(link, Title, Exe));
  // Counting entries in the Desktop folder after a second create proves the file was overwritten:
  // exactly one launcher remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home() + "/Desktop"),
                          std::filesystem::directory_iterator()),
            1);

  EXPECT_TRUE(DeleteVadrelDesktopShortcut(*m_Registry, Title));
  EXPECT_FALSE(std::filesystem::exists(DesktopLink()));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::Information, "Destroy Shell Link !"));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::EnterMethod, "CreateVadrelDesktopShortcut"));
  EXPECT_TRUE(trace.Sink().Has(TTraceKind::ExitMethod, "DeleteVadrelDesktopShortcut"));

  // Clearing the sink leaves only the traces of the second delete, which finds no file and must
  // not log the destroy message.
  trace.Sink().Clear();
  EXPECT_FALSE(DeleteVadrelDesktopShortcut(*m_Registry, Title)) << "no link left to delete";
  EXPECT_FALSE(trace.Sink().Has(TTraceKind::Information, "Destroy Shell Link !"));
}

TEST_F(ShellLink, DesktopFolderComesFromTheUserDirs) {
  std::filesystem::create_directories(Home() + "/.config");
  // The user-dirs file names the desktop "$HOME/Bureau"; Seed runs again after it is written so
  // the registry takes the new folder, and the link lands in Home()/Bureau.
  test::WriteFile(Home() + "/.config/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  Seed();
  TFastShellLink link(*m_Registry);
  ASSERT_TRUE(CreateVadrelDesktopShortcut(link, Title, Exe));
  EXPECT_TRUE(std::filesystem::exists(Home() + "/Bureau/" + Title + ".desktop"));
  EXPECT_TRUE(DeleteVadrelDesktopShortcut(*m_Registry, Title));
}

TEST_F(ShellLink, FolderAndNameAreJoinedWithOneSeparator) {
  // However the folder value ends, the link made and the link deleted are the same file.
  for (const std::string ending : {"", "/", "//", "\\"}) {
    SCOPED_TRACE(ending);
    SetDesktopValue(Home() + "/Desktop" + ending);
    TFastShellLink link(*m_Registry);
    ASSERT_TRUE(CreateVadrelDesktopShortcut(link, Title, Exe));
    EXPECT_EQ(link.LinkPath(), DesktopLink());
    EXPECT_TRUE(std::filesystem::exists(DesktopLink()));
    EXPECT_TRUE(DeleteVadrelDesktopShortcut(*m_Registry, Title));
    EXPECT_FALSE(std::filesystem::exists(DesktopLink()));
  }
}

TEST_F(ShellLink, SubfolderAndOtherFolders) {
  TFastShellLink link(*m_Registry);
  // A lone backslash is stored as an empty subfolder, while "Velnari\\Outils" gains a trailing
  // backslash. In LinkPath those backslashes become '/' under the programs menu folder,
  // .local/share/applications.
  link.CreateIn().SetSubfolder("\\");
  EXPECT_EQ(link.CreateIn().Subfolder(), "");
  link.CreateIn().SetSubfolder("Velnari\\Outils");
  EXPECT_EQ(link.CreateIn().Subfolder(), "Velnari\\Outils\\");
  link.CreateIn().SetShellFolder(TShellFolder::sfProgramsMenu);
  link.SetLinkName("Assistant");
  link.SetLinkTarget(Exe);
  const std::string menu = Home() + "/.local/share/applications/Velnari/Outils";
  EXPECT_EQ(link.LinkPath(), menu + "/Assistant.desktop");
  // A missing folder is made only when asked.
  EXPECT_FALSE(link.CreateLink());
  EXPECT_FALSE(std::filesystem::exists(menu));
  link.CreateIn().SetCreatePath(true);
  EXPECT_TRUE(link.CreateLink());
  EXPECT_TRUE(std::filesystem::exists(menu + "/Assistant.desktop"));

  // With the subfolder cleared, the startup folder maps to .config/autostart and the documents
  // folder to the home itself.
  link.CreateIn().SetSubfolder("");
  link.CreateIn().SetShellFolder(TShellFolder::sfStartup);
  EXPECT_EQ(link.LinkPath(), Home() + "/.config/autostart/Assistant.desktop");
  link.CreateIn().SetShellFolder(TShellFolder::sfMyDocuments);
  EXPECT_EQ(link.LinkPath(), Home() + "/Assistant.desktop");
}

TEST_F(ShellLink, NoUsableDesktopFolderWritesNothing) {
  // An empty value, a relative one ("Desktop") and one with a drive letter ("C:Bureau") all give
  // an empty LinkPath, and both create and delete report failure.
  for (const std::string value : {"", "Desktop", "C:Bureau"}) {
    SCOPED_TRACE(value);
    SetDesktopValue(value);
    TFastShellLink link(*m_Registry);
    EXPECT_EQ(link.LinkPath(), "");
    EXPECT_FALSE(CreateVadrelDesktopShortcut(link, Title, Exe));
    EXPECT_FALSE(DeleteVadrelDesktopShortcut(*m_Registry, Title));
  }
  // Deleting the Desktop value removes only that value; creation still fails and the key itself is
  // left in place.
  m_Registry->DeleteValue(THive::CurrentUser, ShellFoldersKey, "Desktop");
  TFastShellLink link(*m_Registry);
  EXPECT_FALSE(CreateVadrelDesktopShortcut(link, Title, Exe));
  EXPECT_TRUE(m_Registry->KeyExists(THive::CurrentUser, ShellFoldersKey));
}

TEST_F(ShellLink, TitleWithASeparatorStaysInTheFolder) {
  TFastShellLink link(*m_Registry);
  // The '/' in the title is replaced by '_' so the file stays inside the desktop folder; delete,
  // given the same title, finds the same file.
  ASSERT_TRUE(CreateVadrelDesktopShortcut(link, "Velnari 1/2", Exe));
  EXPECT_TRUE(std::filesystem::exists(Home() + "/Desktop/Velnari 1_2.desktop"));
  EXPECT_TRUE(DeleteVadrelDesktopShortcut(*m_Registry, "Velnari 1/2"));
}

TEST_F(ShellLink, LauncherValuesAreEscaped) {
  TFastShellLink link(*m_Registry);
  link.SetLinkName("A\nB");
  link.SetLinkTarget("/opt/my \"wizard\"/100% $HOME\\x");
  link.SetParamString("-t 50%");
  link.SetWorkingDirectory("/opt/my wizard");
  link.SetIconFile("/opt/my wizard/icon.png");
  link.SetIconNb(3);
  link.SetRunAs(TRunAs::raMaximized);
  // Trace of the expected text: the newline in the name becomes the two characters \n. In Exec the
  // target is quoted; a quote becomes \\" and $ becomes \\$, a backslash becomes four backslashes,
  // and every % is doubled in both the target and the parameters. Path and Icon are written as
  // given, and the icon number and run mode add no line.
  EXPECT_EQ(link.DesktopEntry(),
            "[Desktop Entry]\nType=Application\nVersion=1.0\n"
            "Name=A\\nB\n"
            "Exec=\"/opt/my \\\\\"wizard\\\\\"/100%% \\\\$HOME\\\\\\\\x\" -t 50%%\n"
            "Path=/opt/my wizard\n"
            "Icon=/opt/my wizard/icon.png\n"
            "Terminal=false\n");
}

}  // namespace
}  // namespace velnari
