// The robot's input dialog in the real widgets, offscreen: a scenario step asks for a value, the
// dialog shows the step's explanation, and what is typed reaches the command and the dictionary.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "robot/U_Scenar_TelnetFTP.h"
#include "robot/saisi.h"
#include "tests/ui/UiTestKit.h"
#include "ui/HtmlLabel.h"
#include "ui/QtEventLoop.h"
#include "ui/WindowHost.h"

namespace velnari {
namespace {

// Types `text` into the dialog once it is shown, then presses `key` in the field.
void AnswerDialog(TQtWindowHost& host, const QString& text, Qt::Key key, const QString& screenshot = {}) {
  QTimer::singleShot(50, [&host, text, key, screenshot] {
    TWindowView* view = nullptr;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
      auto* candidate = dynamic_cast<TWindowView*>(const_cast<QWidget*>(widget));
      if (candidate && candidate->isVisible() && candidate->Model().ClassName() == "TFensaisi") view = candidate;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(host.FindView(view->Model()), view);
    if (!screenshot.isEmpty()) test::SaveArtifact(*view, screenshot);
    auto* edit = qobject_cast<QLineEdit*>(view->WidgetNamed(QStringLiteral("Edit1")));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, key);
  });
}

TEST(RobotInputDialog, ShowsTheExplanationAboveTheNamedField) {
  TQtWindowHost host;
  TFensaisi dialog(&host);
  dialog.Prepare("Code", "<B>Le code</B> de votre terminal");
  QString html;
  QString label;
  QTimer::singleShot(40, [&] {
    TWindowView* view = host.FindView(dialog);
    ASSERT_NE(view, nullptr);
    html = static_cast<THtmlLabelWidget*>(view->WidgetNamed(QStringLiteral("HTMLabel")))->Html();
    auto* name = qobject_cast<QLabel*>(view->WidgetNamed(QStringLiteral("Label1")));
    label = name->text();
    // The name stands right against the field.
    EXPECT_TRUE(name->alignment() & Qt::AlignRight);
    EXPECT_TRUE(name->font().bold());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Code"));
  });
  AnswerDialog(host, QStringLiteral("12"), Qt::Key_Return, QStringLiteral("robot_input_dialog"));
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(dialog.Edit1.Text(), "12");
  EXPECT_TRUE(html.contains(QStringLiteral("Le code"))) << html.toStdString();
  EXPECT_EQ(label, QStringLiteral("Code"));
  const QImage shot(QStringLiteral(VELNARI_SCREENSHOT_DIR "/robot_input_dialog.png"));
  EXPECT_GT(test::DistinctColours(shot), 10);
}

TEST(RobotInputDialog, TheRobotTakesWhatWasTypedHoweverTheDialogClosed) {
  TQtEventLoop loop;
  TQtWindowHost host;
  TTelnetScenar robot(loop);
  robot.SetWindowHost(&host);
  AnswerDialog(host, QStringLiteral("4242"), Qt::Key_Return);
  EXPECT_EQ(robot.interpret_commande("code @_Code_@ !"), "code 4242 !");
  EXPECT_EQ(robot.ReadDico("Code"), "4242");
  AnswerDialog(host, QStringLiteral("abc"), Qt::Key_Escape);
  EXPECT_EQ(robot.interpret_commande("@_Other_@"), "abc");
  // Each dialog is gone with its view once answered.
  EXPECT_EQ(host.ViewCount(), 0u);
}

}  // namespace
}  // namespace velnari
