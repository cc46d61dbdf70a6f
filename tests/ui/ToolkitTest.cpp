/*
 * Exercises the Qt toolkit pieces on real widgets: the HTML-subset label and its blink phases, the
 * picture catalogue, the skin style sheet, and a window model mirrored by its Qt view. Each test
 * drives a model or widget directly and checks the result through widget properties or by grabbing
 * pixels. Between steps, the UiTestKit waits let Qt timers and repaints run. Screenshots saved
 * along the way are kept as artifacts. TDemoWindow is used only by the WindowView tests, to check
 * that model changes reach the widgets and that user input reaches the model's handlers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/WindowModel.h"
#include "tests/common/TestKit.h"
#include "tests/ui/UiTestKit.h"
#include "ui/HtmlLabel.h"
#include "ui/Pictures.h"
#include "ui/Skin.h"
#include "ui/WindowHost.h"
#include "ui/WindowView.h"

namespace velnari {
namespace {

using test::DistinctColours;
using test::SaveArtifact;
using test::Spin;
using test::WaitFor;

TEST(HtmlLabel, TheSubsetRendersAndBlinkToggles) {
  THtmlLabelWidget label;
  label.resize(360, 120);
  // White fails both colour thresholds below, so any pixel that matches them comes from the text.
  label.setStyleSheet(QStringLiteral("background: white"));
  label.SetHtml(QStringLiteral(
      "<P align=\"center\"><FONT size=\"4\" color=\"#FF0000\"><B>Erreur</B></FONT></P>"
      "Texte<BR>ligne&nbsp;2 <BLINK><FONT color=\"#008000\">clignote</FONT></BLINK> fin"));
  label.show();
  // Blinking() must already be true here, or the off-phase capture later would prove nothing.
  ASSERT_TRUE(label.Blinking());
  const QImage on = SaveArtifact(label, QStringLiteral("html_blink_on"));
  EXPECT_GT(DistinctColours(on), 4);
  // Bold red centred title: some red pixel exists, and none green is missing while shown.
  bool red = false;
  bool green = false;
  // Every pixel is scanned, and the thresholds are loose so antialiased edges still count. For
  // example, #FF0000 gives (255,0,0) and passes the red test, and #008000 gives green 128 > 100,
  // which passes the green test.
  for (int y = 0; y < on.height(); ++y) {
    for (int x = 0; x < on.width(); ++x) {
      const QColor c = on.pixelColor(x, y);
      red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
      green = green || (c.green() > 100 && c.red() < 60 && c.blue() < 60);
    }
  }
  EXPECT_TRUE(red);
  EXPECT_TRUE(green);

  // Three intervals leave room for the timer to tick even when the wait starts just after a
  // toggle.
  ASSERT_TRUE(WaitFor([&] { return !label.BlinkOn(); }, 3 * THtmlLabelWidget::BlinkInterval));
  const QImage off = SaveArtifact(label, QStringLiteral("html_blink_off"));
  EXPECT_NE(on, off);
  // Only green is checked in the off phase: the red title is outside the BLINK run, so it stays
  // visible either way.
  bool greenOff = false;
  for (int y = 0; y < off.height(); ++y) {
    for (int x = 0; x < off.width(); ++x) {
      const QColor c = off.pixelColor(x, y);
      greenOff = greenOff || (c.green() > 100 && c.red() < 60 && c.blue() < 60);
    }
  }
  EXPECT_FALSE(greenOff) << "the blinking run must be hidden in its off phase";
  // Seeing the on phase again shows that the timer keeps toggling instead of stopping after one
  // change.
  ASSERT_TRUE(WaitFor([&] { return label.BlinkOn(); }, 3 * THtmlLabelWidget::BlinkInterval));

  // The flag follows every SetHtml call: markup without BLINK turns it off.
  label.SetHtml(QStringLiteral("plain <b>text</b>"));
  EXPECT_FALSE(label.Blinking());
}

TEST(HtmlLabel, BlinkRunsAreHiddenWithoutMovingTheText) {
  const QString html = QStringLiteral("a <blink>b <font color=\"#f00\">c</font></BLINK> d");
  // Tags match in any letter case. In the on phase the BLINK tags are removed and their content is
  // left unchanged. In the off phase the run is wrapped in a fully transparent span so it keeps
  // its place, and the inner font loses its colour so it cannot override the transparency.
  EXPECT_EQ(HtmlSubsetToRichText(html, true), QStringLiteral("a b <font color=\"#f00\">c</font> d"));
  EXPECT_EQ(HtmlSubsetToRichText(html, false),
            QStringLiteral("a <span style=\"color:rgba(0,0,0,0)\">b <font>c</font></span> d"));
  // An unclosed BLINK runs to the end; a stray closing tag is dropped.
  EXPECT_EQ(HtmlSubsetToRichText(QStringLiteral("x</blink><blink>y"), false),
            QStringLiteral("x<span style=\"color:rgba(0,0,0,0)\">y</span>"));
  EXPECT_FALSE(HasBlink(QStringLiteral("<b>no</b>")));
}

// GIF names must be found both as listed and lower-cased, and bitmap names upper-cased, so every
// lookup here ignores letter case.
TEST(Pictures, EveryNamedPictureIsThereByAnyLetterCase) {
  const TPictures& pictures = TPictures::Instance();
  const char* gifs[] = {
      "STATUT_PWELCOME", "STATUT_PADAPTER_WAIT", "STATUT_PADAPTER_ERROR", "STATUT_PADAPTER_WARNING",
      "STATUT_PADAPTER_OK", "STATUT_PGOREBOOT", "STATUT_PREBOOT_CHECKDEVICE", "STATUT_PREBOOT_DEVICEOK",
      "STATUT_PREBOOT_DEVICEERROR", "STATUT_PCOLLECTINFO_INIT", "STATUT_PCOLLECTINFO_INFOERROR",
      "STATUT_PCOLLECTINFO_INFOOK", "STATUT_PRECAP", "STATUT_PFINERREUR", "STATUT_PFINSUCCEED",
      "STATUT_PCONFIG_CONFIGCOMPLETE", "STATUT_PCONFIG_CONFIGERROR", "Error", "Img_Help",
      "PConfig_Operation1", "PConfig_Operation2", "PConfig_Operation3", "PConfig_Operation4",
      "PConfig_Operation1_Progress", "PConfig_Operation2_Progress", "PConfig_Operation3_Progress",
      "PConfig_Operation4_Progress", "PConfig_OperationComplete", "PConfig_OperationError",
      "PConfig_OperationNonFait", "PAdapter_RadioBox_Error", "PAdapter_RadioBox_OK",
      "PAdapter_RadioBox_Reconfig", "PAdapter_SelAdapter", "PAdapter_SelAdapter_NoAdapter",
      "PAdapter_CheckInterface", "PAdapter_CheckInterface_Ok", "PAdapter_CheckInterface_Reconfig",
      "PAdapter_CheckInterface_error", "PAdapter_CheckRouteur", "PAdapter_CheckRouteur_Ok",
      "PAdapter_CheckRouteur_Reconfig", "PAdapter_CheckRouteur_error", "FormInfoAdapter",
      "PRecap_imgtxt",
  };
  for (const char* name : gifs) {
    EXPECT_TRUE(pictures.HasGif(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(pictures.GifFrame(QString::fromLatin1(name).toLower()).isNull()) << name;
  }
  const char* bitmaps[] = {"BandoV", "BandoH", "BandoVMini", "BCheckReseau", "BNext", "BPrev",
                           "BCancel", "BHelp", "BQuit", "BOK", "Splash", "AnimWait", "AnimWait_Check",
                           "PCollectInfoADSL_info", "PCollectInfoADSL_Connexion", "PCollectInfoVOIP_info",
                           "PCollectInfoVOIP_telephonie", "saisiMail", "saisiMailLogin", "saisiMailPass",
                           "saisiMailGen"};
  for (const char* name : bitmaps) {
    EXPECT_FALSE(pictures.Bitmap(QString::fromLatin1(name).toUpper()).isNull()) << name;
  }
  // Unknown names give false, a null pixmap and a null movie.
  EXPECT_FALSE(pictures.HasGif(QStringLiteral("NoSuchPicture")));
  EXPECT_TRUE(pictures.Bitmap(QStringLiteral("NoSuchBitmap")).isNull());
  EXPECT_EQ(pictures.Movie(QStringLiteral("NoSuchPicture")), nullptr);
  // Glyphs are keyed: their corner is transparent, their middle is not.
  const QImage glyph = pictures.Bitmap(QStringLiteral("BNext"), true).toImage();
  EXPECT_EQ(qAlpha(glyph.pixel(0, glyph.height() - 1)), 0);
  EXPECT_EQ(qAlpha(glyph.pixel(6, 8)), 255);
}

TEST(Pictures, AnimatedGifsAdvance) {
  auto movie = TPictures::Instance().Movie(QStringLiteral("statut_PAdapter_Wait"));
  ASSERT_NE(movie, nullptr);
  EXPECT_GT(movie->frameCount(), 1);
  // Attaching the movie to a label lets it draw its frames; WaitFor then runs the event loop so
  // the movie's timer can advance.
  QLabel label;
  label.setMovie(movie.get());
  movie->start();
  const int first = movie->currentFrameNumber();
  const QImage before = movie->currentImage();
  ASSERT_TRUE(WaitFor([&] { return movie->currentFrameNumber() != first; }, 2000));
  EXPECT_NE(movie->currentImage(), before);
  // A still picture still comes back as a movie, but with at most one frame.
  auto still = TPictures::Instance().Movie(QStringLiteral("statut_PWelcome"));
  ASSERT_NE(still, nullptr);
  EXPECT_LE(still->frameCount(), 1);
}

// The colour at the middle of a push button styled by the application's style sheet.
QColor ButtonFace(const QString& name) {
  // The object name lets id selectors in the sheet match the button, and ensurePolished applies
  // the application's style sheet before the grab. Pixel (6,13) is at mid-height of the 80x26
  // button, past a 1-pixel border and clear of the centred caption.
  QPushButton button(QStringLiteral("OK"));
  button.setObjectName(name);
  button.resize(80, 26);
  button.ensurePolished();
  const QImage image = button.grab().toImage();
  return image.pixelColor(6, 13);
}

TEST(Skin, ASknFileChangesTheLookAndTheSystemStyleNeedsNone) {
  auto& application = *qApp;
  // ApplySkin returns the sheet it applied; an empty path selects the built-in skin.
  const QString builtIn = ApplySkin(application, true, QString());
  EXPECT_FALSE(builtIn.isEmpty());
  const QColor skinned = ButtonFace(QStringLiteral("BNext"));

  test::TTempDir dir;
  const std::string skn = dir.File("QRV_Velnari.skn");
  test::WriteFile(skn, "QPushButton { background: #C81E1E; border: 1px solid #000000; }\n");
  const QString replaced = ApplySkin(application, true, QString::fromStdString(skn));
  EXPECT_TRUE(replaced.contains(QStringLiteral("#C81E1E")));
  const QColor red = ButtonFace(QStringLiteral("BNext"));
  // The sheet's #C81E1E is (200,30,30), and the face must match it exactly.
  EXPECT_EQ(red, QColor(0xC8, 0x1E, 0x1E));
  EXPECT_NE(red, skinned);

  // A missing file falls back on the built-in skin; the engine off means no style sheet.
  EXPECT_EQ(ApplySkin(application, true, QStringLiteral("/nonexistent/x.skn")), builtIn);
  // With the engine off, the result is empty even when the file exists.
  EXPECT_TRUE(ApplySkin(application, false, QString::fromStdString(skn)).isEmpty());
  // The built-in skin is restored because the style sheet lives on the application shared by every
  // later test.
  ApplySkin(application, true, QString());
}

class TDemoWindow : public TWindowModel {
 public:
  explicit TDemoWindow(IWindowHost* host) : TWindowModel("TDemoWindow", host) {
    SetCaption("Demo");
    SetClientSize(300, 120);
    // Key preview lets OnKeyDown see keys typed in the edit, which is how Return in the field
    // clicks Ok.
    SetKeyPreview(true);
    Edit.SetBounds({10, 10, 100, 21});
    Edit.SetMaxLength(2);
    Ok.SetBounds({10, 40, 75, 25});
    Ok.SetCaption("OK");
    Html.SetBounds({120, 10, 170, 60});
    Picture.SetBounds({10, 76, 32, 32});
    Ok.OnClick = [this] { ++Clicks; };
    // A key is swallowed by setting it to 0; only digits and backspace pass.
    Edit.OnKeyPress = [](char& key) {
      if (key != VK_BACK && (key < '0' || key > '9')) key = 0;
    };
    OnKeyDown = [this](int& key) {
      if (key == VK_RETURN) {
        // Zeroing Return consumes it before Click runs OnClick.
        key = 0;
        Ok.Click();
      }
    };
  }
  // These names are the object names that the tests look up with WidgetNamed.
  TEdit Edit{*this, "Edit1"};
  TButton Ok{*this, "BOk"};
  THTMLabel Html{*this, "Html1"};
  TPicture Picture{*this, "Picture1"};
  int Clicks = 0;
};

TEST(WindowView, MirrorsTheModelAndForwardsTheUser) {
  TQtWindowHost host;
  TDemoWindow window(&host);
  window.Show();
  TWindowView* view = host.FindView(window);
  ASSERT_NE(view, nullptr);
  // Showing may complete only after events run, so the test waits for it.
  ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }, 2000));
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Demo"));

  auto* button = qobject_cast<QPushButton*>(view->WidgetNamed(QStringLiteral("BOk")));
  auto* edit = qobject_cast<QLineEdit*>(view->WidgetNamed(QStringLiteral("Edit1")));
  ASSERT_TRUE(button && edit);
  EXPECT_EQ(button->accessibleName(), QStringLiteral("OK"));

  // Model to view.
  window.Ok.SetCaption("Valider");
  // Model setters reach the widget at once; no wait is needed between them.
  EXPECT_EQ(button->text(), QStringLiteral("Valider"));
  window.Ok.Hide();
  EXPECT_TRUE(button->isHidden());
  window.Ok.Show();
  window.Html.SetHTMLText({"<b>Bonjour</b>"});
  EXPECT_TRUE(static_cast<THtmlLabelWidget*>(view->WidgetNamed(QStringLiteral("Html1")))
                  ->text().contains(QStringLiteral("Bonjour")));

  // View to model: typing goes through the key handler (letters swallowed) and the max length.
  edit->setFocus();
  // '1' is kept, 'a' is dropped by OnKeyPress, '2' is kept, and '3' is refused by the maximum
  // length of 2, leaving "12" in both the model and the widget.
  QTest::keyClicks(edit, QStringLiteral("1a23"));
  EXPECT_EQ(window.Edit.Text(), "12");
  EXPECT_EQ(edit->text(), QStringLiteral("12"));
  // Return reaches the window's OnKeyDown, which clicks Ok; the mouse click is a second route to
  // the same handler.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(window.Clicks, 1);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(window.Clicks, 2);

  // Pictures: a still one shows at once, an animated one plays, a missing one shows nothing.
  auto* picture = qobject_cast<QLabel*>(view->WidgetNamed(QStringLiteral("Picture1")));
  window.Picture.SetPicture("STATUT_PWELCOME");
  EXPECT_FALSE(picture->pixmap().isNull());
  window.Picture.SetPicture("statut_PAdapter_Wait");
  window.Picture.SetAnimate(true);
  ASSERT_NE(picture->movie(), nullptr);
  EXPECT_EQ(picture->movie()->state(), QMovie::Running);
  // A missing name clears both the pixmap and the movie.
  window.Picture.SetAnimate(false);
  window.Picture.SetPicture("missing");
  EXPECT_TRUE(picture->pixmap().isNull());
  EXPECT_EQ(picture->movie(), nullptr);

  // The close box asks the model, which may refuse.
  window.OnCloseQuery = [](bool& canClose) { canClose = false; };
  // Refusing in OnCloseQuery leaves both the model and the view visible; once the handler is
  // cleared, closing hides both.
  view->close();
  EXPECT_TRUE(window.Visible());
  EXPECT_TRUE(view->isVisible());
  window.OnCloseQuery = nullptr;
  view->close();
  EXPECT_FALSE(window.Visible());
  EXPECT_FALSE(view->isVisible());
}

TEST(WindowView, AModalWindowReturnsWhenItsModelCloses) {
  TQtWindowHost host;
  TDemoWindow window(&host);
  window.Ok.OnClick = [&] {
    window.SetModalResult(mrOk);
    window.Close();
  };
  // ShowModal blocks in its own loop, so the click is scheduled beforehand to run inside it. The
  // null check covers a view that is not yet there.
  QTimer::singleShot(50, [&] {
    if (TWindowView* view = host.FindView(window)) {
      QTest::mouseClick(qobject_cast<QPushButton*>(view->WidgetNamed(QStringLiteral("BOk"))), Qt::LeftButton);
    }
  });
  EXPECT_EQ(window.ShowModal(), mrOk);
  EXPECT_FALSE(window.Visible());
}

}  // namespace
}  // namespace velnari
