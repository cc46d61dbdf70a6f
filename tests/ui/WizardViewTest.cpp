// The wizard's real widgets, offscreen: the welcome page, the small windows, the keyboard, and
// the program itself on a refused and an accepted system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include "app/Formsaisi.h"
#include "app/QRV_Velnari.h"
#include "app/frm_support.h"
#include "app/main.h"
#include "app/main_h.h"
#include "support/TraceLog.h"
#include "tests/common/TestKit.h"
#include "tests/ui/UiTestKit.h"
#include "ui/HtmlLabel.h"
#include "ui/QtEventLoop.h"
#include "ui/Skin.h"
#include "ui/WindowHost.h"

namespace velnari {
namespace {

using test::DistinctColours;
using test::SaveArtifact;
using test::WaitFor;

// Each test gets process-wide app data and a language module, plus a platform with the Qt event
// loop, a file-backed registry in the temp dir, an "xp" version and an executable path in that
// dir.
class WizardView : public ::testing::Test {
 protected:
  WizardView() {
    SetAppData(&m_Data);
    SetLangModule(&m_Lang);
    m_Platform.Loop = std::make_unique<TQtEventLoop>();
    m_Platform.Registry = MakeFileRegistryStore(m_Dir.Path());
    m_Platform.OSVersion = *WindowsVersionNamed("xp");
    m_Platform.Executable.Path = m_Dir.File("QRV_Velnari");
    // Every test starts from the built-in skin, because the style sheet sits on the shared
    // application.
    ApplySkin(*qApp, true, QString());
  }
  ~WizardView() override {
    SetLangModule(nullptr);
    SetAppData(nullptr);
  }
  // The wizard as the program starts it, in test mode so that the splash does not pause.
  TFormWZ& StartWizard() {
    m_Program = std::make_unique<TQRV_Velnari>(m_Platform, &m_Host, std::vector<std::string>{"QRV_Velnari", "-t"});
    // Initialize must succeed before CreateWindows; only then does Wizard() return the main
    // window.
    EXPECT_TRUE(m_Program->Initialize());
    m_Program->CreateWindows();
    return *m_Program->Wizard();
  }

  // Members are destroyed in reverse order, so m_Program goes before the host, platform and
  // directory declared above it.
  test::TTempDir m_Dir;
  TAppData m_Data;
  TLanguageModule m_Lang{"TFormWZ"};
  TScopedMemoryTrace m_Trace{false};
  TPlatform m_Platform;
  TQtWindowHost m_Host;
  std::unique_ptr<TQRV_Velnari> m_Program;
};

TEST_F(WizardView, TheMainWindowShowsTheWelcomePageWithItsStatus) {
  TFormWZ& wizard = StartWizard();
  TWindowView* view = m_Host.FindView(wizard);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }, 2000));
  EXPECT_EQ(view->size(), QSize(499, 426));
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Assistant de configuration"));

  auto* pages = qobject_cast<QStackedWidget*>(view->WidgetNamed(QStringLiteral("PageC")));
  ASSERT_NE(pages, nullptr);
  // PageC holds 14 pages, and the first one shown is the welcome page.
  EXPECT_EQ(pages->count(), 14);
  EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TS0_Welcome"));
  auto* status = static_cast<THtmlLabelWidget*>(view->WidgetNamed(QStringLiteral("Status_HTML_Text")));
  // The status shows the language module's text for its key unchanged.
  EXPECT_EQ(status->Html(), QString::fromStdString(LangModule().GetText("Status_PageWelcome_Text")));
  EXPECT_TRUE(status->isVisible());
  auto* picture = qobject_cast<QLabel*>(view->WidgetNamed(QStringLiteral("Status_Img")));
  EXPECT_FALSE(picture->pixmap().isNull());
  auto* band = qobject_cast<QLabel*>(view->WidgetNamed(QStringLiteral("PageWelcome_BandoV")));
  EXPECT_FALSE(band->pixmap().isNull());
  EXPECT_FALSE(view->WidgetNamed(QStringLiteral("BPrev"))->isVisible());
  EXPECT_EQ(qobject_cast<QPushButton*>(view->WidgetNamed(QStringLiteral("BNext")))->text(),
            QStringLiteral("Suivant"));

  const QImage shot = SaveArtifact(*view, QStringLiteral("wizard_welcome"));
  // More than 50 colours shows the grab holds a drawn window, not a blank one.
  EXPECT_GT(DistinctColours(shot), 50);

  // Every control can be named by a screen reader.
  for (TControl* control : wizard.Controls()) {
    EXPECT_FALSE(view->WidgetOf(*control)->accessibleName().isEmpty()) << control->Name();
  }
}

TEST_F(WizardView, AScreenReaderHearsTheStatusItself) {
  TFormWZ& wizard = StartWizard();
  TWindowView* view = m_Host.FindView(wizard);
  ASSERT_NE(view, nullptr);
  // What a reader announces for the status label is the status, as it changes.
  const auto spoken = [&](const char* key) {
    // Tags are stripped and whitespace collapsed, so "<B>Le code</B>  de" is spoken as "Le code
    // de".
    QString text = QString::fromStdString(LangModule().GetText(key));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.simplified();
  };
  QWidget* status = view->WidgetNamed(QStringLiteral("Status_HTML_Text"));
  EXPECT_EQ(status->accessibleName(), spoken("Status_PageWelcome_Text"));
  wizard.PageC.SetActivePageIndex(TS4);
  // After the page change and FillStatut, the accessible name must follow the new status text.
  wizard.FillStatut("1");
  EXPECT_EQ(status->accessibleName(), spoken("Statut_EditLoginEmpty"));
  EXPECT_FALSE(status->accessibleName().isEmpty());
  EXPECT_EQ(view->WidgetNamed(QStringLiteral("Status_HTML_Title"))->accessibleName(),
            QStringLiteral("État :"));
}

TEST_F(WizardView, EveryPageIsLaidOutWithItsControls) {
  TFormWZ& wizard = StartWizard();
  TWindowView* view = m_Host.FindView(wizard);
  ASSERT_NE(view, nullptr);
  auto* pages = qobject_cast<QStackedWidget*>(view->WidgetNamed(QStringLiteral("PageC")));
  ASSERT_NE(pages, nullptr);
  for (TTabSheet* page : wizard.PageC.Pages()) {
    SCOPED_TRACE(page->Name());
    wizard.PageC.SetActivePageIndex(page->PageIndex());
    // Events are processed so that the stacked widget follows the model's active page.
    QApplication::processEvents();
    EXPECT_EQ(pages->currentWidget(), view->WidgetOf(*page));
    // Each control of the page has its widget inside the page, within the window.
    int controls = 0;
    for (TControl* control : wizard.Controls()) {
      const TControl* parent = control->Parent();
      while (parent != nullptr && parent != page) parent = parent->Parent();
      if (parent != page) continue;
      ++controls;
      QWidget* widget = view->WidgetOf(*control);
      ASSERT_NE(widget, nullptr) << control->Name();
      EXPECT_TRUE(view->WidgetOf(*page)->isAncestorOf(widget)) << control->Name();
      // The widget's bottom-right corner, mapped into window coordinates, must fall inside the
      // window.
      EXPECT_TRUE(view->rect().contains(widget->mapTo(view, widget->rect().bottomRight())))
          << control->Name();
    }
    // Every page must own at least one control.
    EXPECT_GT(controls, 0);
    const QImage shot = SaveArtifact(*view, QStringLiteral("page_") + QString::fromStdString(page->Name()));
    EXPECT_GT(DistinctColours(shot), 20);
  }
}

TEST_F(WizardView, EnterPressesNextAndEscapeCancel) {
  TFormWZ& wizard = StartWizard();
  int next = 0;
  int cancel = 0;
  wizard.BNext.OnClick = [&] { ++next; };
  wizard.BCancel.OnClick = [&] { ++cancel; };
  TWindowView* view = m_Host.FindView(wizard);
  ASSERT_NE(view, nullptr);
  // Return on the window and Enter in EditLogin each click Next, giving 2, and Escape clicks
  // Cancel once.
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClick(view->WidgetNamed(QStringLiteral("EditLogin")), Qt::Key_Enter);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(cancel, 1);
  // Not while Next is hidden.
  wizard.BNext.Hide();
  // With Next hidden, Return leaves the count at 2.
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(next, 2);
}

TEST_F(WizardView, TheWaitWindowShowsItsTextAndAnimation) {
  TFormWZ& wizard = StartWizard();
  // FormWait() is non-null only between AffichageFormwait and FinAffichageFormwait.
  wizard.AffichageFormwait("FormWait_checkreso");
  ASSERT_NE(wizard.FormWait(), nullptr);
  TWindowView* view = m_Host.FindView(*wizard.FormWait());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }, 2000));
  EXPECT_EQ(view->size(), QSize(269, 55));
  auto* text = qobject_cast<QLabel*>(view->WidgetNamed(QStringLiteral("LAnalyzing")));
  EXPECT_TRUE(text->text().startsWith(QStringLiteral("Analyse de votre réseau")));
  auto* strip = qobject_cast<QLabel*>(view->WidgetNamed(QStringLiteral("AnimWait")));
  const QImage first = strip->pixmap().toImage();
  // The animation shows up as a changed pixmap on the strip label.
  ASSERT_TRUE(WaitFor([&] { return strip->pixmap().toImage() != first; }, 1500));
  const QImage shot = SaveArtifact(*view, QStringLiteral("wait_window"));
  EXPECT_GT(DistinctColours(shot), 10);
  // The close box does nothing; the wizard closes it.
  view->close();
  EXPECT_TRUE(view->isVisible());
  const std::size_t views = m_Host.ViewCount();
  // Ending the wait destroys the window and its view, so the host holds one view fewer.
  wizard.FinAffichageFormwait();
  EXPECT_EQ(wizard.FormWait(), nullptr);
  EXPECT_EQ(m_Host.ViewCount(), views - 1);
}

TEST_F(WizardView, TheSupportWindowShowsTheRefusal) {
  m_Data.Mode95 = true;
  TFormSupport support(&m_Host, nullptr);
  QImage shot;
  // The host calls this hook with the modal's model and view, so the checks and the screenshot
  // happen while the window exists.
  m_Host.OnUnattendedModal = [&](TWindowModel&, TWindowView& view) {
    shot = SaveArtifact(view, QStringLiteral("support_window"));
    auto* text = static_cast<THtmlLabelWidget*>(view.WidgetNamed(QStringLiteral("TextHTML_Support")));
    EXPECT_TRUE(text->Html().contains(QStringLiteral("Windows 95")));
    EXPECT_FALSE(view.WidgetNamed(QStringLiteral("FormSupport_BandoVmini"))->isVisible());
    EXPECT_EQ(view.size(), QSize(403, 199));
  };
  // Mode95 on the app data makes this report the refusal for Windows 95.
  support.Terminate_App_Bad_OS(m_Platform.Executable.Path);
  EXPECT_EQ(support.Caption(), "Erreur : Système d'exploitation non supporté");
  EXPECT_GT(DistinctColours(shot), 10);
}

TEST_F(WizardView, TheInputDialogTakesEnterAndEscape) {
  TLanguageDispatcher dispatcher;
  auto dialog = std::make_unique<TForm_Saisi>(&m_Host, &dispatcher);
  QTimer::singleShot(50, [&] {
    TWindowView* view = m_Host.FindView(*dialog);
    ASSERT_NE(view, nullptr);
    SaveArtifact(*view, QStringLiteral("input_dialog"));
    auto* login = qobject_cast<QLineEdit*>(view->WidgetNamed(QStringLiteral("FS_edit_defaultvalue")));
    auto* password = qobject_cast<QLineEdit*>(view->WidgetNamed(QStringLiteral("FS_edit_defaultvalue2")));
    // The password field must echo as a password; Return closes the dialog with mrOk and both
    // texts reach the model.
    QTest::keyClicks(login, QStringLiteral("admin"));
    QTest::keyClicks(password, QStringLiteral("pw"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClick(password, Qt::Key_Return);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(dialog->FS_edit_defaultvalue.Text(), "admin");
  EXPECT_EQ(dialog->FS_edit_defaultvalue2.Text(), "pw");
  // The screenshot is read back from disk, showing that SaveArtifact wrote it.
  const QImage shot(QStringLiteral(VELNARI_SCREENSHOT_DIR "/input_dialog.png"));
  EXPECT_GT(DistinctColours(shot), 10);

  // A new dialog is used for the cancel path: after Escape, the typed login must not reach the
  // model.
  dialog = std::make_unique<TForm_Saisi>(&m_Host, &dispatcher);
  QTimer::singleShot(50, [&] {
    TWindowView* view = m_Host.FindView(*dialog);
    ASSERT_NE(view, nullptr);
    auto* login = qobject_cast<QLineEdit*>(view->WidgetNamed(QStringLiteral("FS_edit_defaultvalue")));
    QTest::keyClicks(login, QStringLiteral("admin"));
    QTest::keyClick(login, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(dialog->FS_edit_defaultvalue.Text(), "");
}

// Runs the built program offscreen and returns its exit code and output.
std::pair<int, QString> RunProgram(const QString& windowsVersion, const test::TTempDir& dir) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Without DISPLAY and WAYLAND_DISPLAY the child has no display server to reach. Its screenshots,
  // registry, state and home all point into the temp dir.
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("VELNARI_WINDOWS_VERSION"), windowsVersion);
  env.insert(QStringLiteral("VELNARI_SCREENSHOT_DIR"), QString::fromStdString(dir.File("shots")));
  env.insert(QStringLiteral("VELNARI_REGISTRY_DIR"), QString::fromStdString(dir.File("registry")));
  env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(dir.File("state")));
  env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.Path()));
  process.setProcessEnvironment(env);
  // Merging stderr into stdout puts every message in the returned output.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(VELNARI_PROGRAM), {QStringLiteral("-t")});
  // After 60 s the child is killed, and -1 with a message is returned; this differs from the codes
  // 0 and 1 the tests expect.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return {-1, QStringLiteral("did not end by itself")};
  }
  return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

TEST(Program, OnWindows95ItShowsTheRefusalAndEndsWithoutTheWizard) {
  test::TTempDir dir;
  const auto [code, output] = RunProgram(QStringLiteral("95"), dir);
  EXPECT_EQ(code, 1) << output.toStdString();
  const QString shot = QString::fromStdString(dir.File("shots/TFormSupport.png"));
  // The program prints the path of each screenshot it saves, so the output must name the support
  // window's picture.
  EXPECT_TRUE(output.contains(shot)) << output.toStdString();
  EXPECT_GT(DistinctColours(QImage(shot)), 10);
  // No welcome screenshot means the wizard never opened.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.File("shots/welcome.png"))));
  // The copy keeps the picture after the temp dir is gone.
  QFile::copy(shot, QStringLiteral(VELNARI_SCREENSHOT_DIR "/program_refusal_95.png"));
}

TEST(Program, OnXpItShowsTheWelcomePageAndEndsByItself) {
  test::TTempDir dir;
  const auto [code, output] = RunProgram(QStringLiteral("xp"), dir);
  // Exit code 0 means the program ended by itself after showing the welcome page.
  EXPECT_EQ(code, 0) << output.toStdString();
  const QString shot = QString::fromStdString(dir.File("shots/welcome.png"));
  EXPECT_TRUE(output.contains(shot)) << output.toStdString();
  EXPECT_GT(DistinctColours(QImage(shot)), 50);
  QFile::copy(shot, QStringLiteral(VELNARI_SCREENSHOT_DIR "/program_welcome.png"));
}

}  // namespace
}  // namespace velnari
