/*
 * Turns the language data's HTML subset into Qt rich text and handles BLINK itself.
 * THtmlLabelWidget keeps the source in m_Html and re-renders it on each SetHtml and on each timer
 * tick. Each tick flips m_BlinkOn every 500 ms, and the timer runs only while the text holds a
 * BLINK tag.
 */
#include "ui/HtmlLabel.h"

#include <QRegularExpression>

namespace velnari {

namespace {

// Case-insensitive, with spaces allowed; group 1 holds "/" only for a closing tag.
const QRegularExpression& BlinkTag() {
  static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*blink\\s*>"),
                                      QRegularExpression::CaseInsensitiveOption);
  return tag;
}

// Colour attributes of FONT tags, which would show a hidden run again.
const QRegularExpression& ColourAttribute() {
  static const QRegularExpression colour(
      QStringLiteral("\\scolou?r\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
      QRegularExpression::CaseInsensitiveOption);
  return colour;
}

}  // namespace

bool HasBlink(const QString& html) { return BlinkTag().match(html).hasMatch(); }

// Nested BLINK tags are counted so that only the outermost one gets a span, and a closing tag with
// none open is dropped. With blinking off, "a<blink>b</blink>c" gives "a<span
// style="color:rgba(0,0,0,0)">b</span>c"; with it on, "abc".
QString HtmlSubsetToRichText(const QString& html, bool blinkOn) {
  QString out;
  int depth = 0;
  qsizetype at = 0;
  auto it = BlinkTag().globalMatch(html);
  const auto append = [&](qsizetype from, qsizetype to) {
    QString run = html.mid(from, to - from);
    // Colour attributes inside a hidden run are removed so that an inner FONT cannot paint over
    // the transparent span.
    if (depth > 0 && !blinkOn) run.remove(ColourAttribute());
    out += run;
  };
  while (it.hasNext()) {
    const auto match = it.next();
    append(at, match.capturedStart());
    at = match.capturedEnd();
    const bool closing = !match.captured(1).isEmpty();
    if (!closing) {
      ++depth;
      if (!blinkOn && depth == 1) out += QStringLiteral("<span style=\"color:rgba(0,0,0,0)\">");
    } else if (depth > 0) {
      --depth;
      if (!blinkOn && depth == 0) out += QStringLiteral("</span>");
    }
  }
  append(at, html.size());
  // A BLINK left open runs to the end of the text.
  if (!blinkOn && depth > 0) out += QStringLiteral("</span>");
  return out;
}

THtmlLabelWidget::THtmlLabelWidget(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::NoTextInteraction);
  m_Timer.setInterval(BlinkInterval);
  QObject::connect(&m_Timer, &QTimer::timeout, this, [this] {
    m_BlinkOn = !m_BlinkOn;
    Render();
  });
}

void THtmlLabelWidget::SetHtml(const QString& html) {
  // Returning early keeps the blink phase and the timer running. An unchanged text is re-rendered
  // only when the label shows nothing.
  if (html == m_Html && !text().isEmpty()) return;
  m_Html = html;
  m_BlinkOn = true;
  if (HasBlink(html)) {
    m_Timer.start();
  } else {
    m_Timer.stop();
  }
  Render();
}

void THtmlLabelWidget::Render() { setText(HtmlSubsetToRichText(m_Html, m_BlinkOn)); }

}  // namespace velnari
