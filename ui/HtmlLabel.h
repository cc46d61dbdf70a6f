// Labels that show the HTML subset of the language data: FONT with size and color, B, BR, P with
// align and the entity &nbsp; are Qt rich text already; BLINK is ours, a timer that hides and
// shows the blinking runs without moving the text around them.
#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

namespace velnari {

// The rich text Qt shows for `html` with the blinking runs shown (`blinkOn`) or hidden. Hidden
// runs keep their place: they are drawn in a transparent colour.
QString HtmlSubsetToRichText(const QString& html, bool blinkOn);
// True when `html` holds a BLINK run.
bool HasBlink(const QString& html);

class THtmlLabelWidget : public QLabel {
 public:
  explicit THtmlLabelWidget(QWidget* parent = nullptr);
  void SetHtml(const QString& html);
  const QString& Html() const { return m_Html; }
  bool BlinkOn() const { return m_BlinkOn; }
  bool Blinking() const { return m_Timer.isActive(); }
  // The blink period, half on and half off.
  static constexpr int BlinkInterval = 500;

 private:
  void Render();

  QString m_Html;
  bool m_BlinkOn = true;
  QTimer m_Timer;
};

}  // namespace velnari
