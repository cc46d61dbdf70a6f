/*
 * Mirrors a window model as a top-level Qt widget. The constructor makes one widget per control in
 * the model's order, wires the widgets' user signals back to the model, pushes every property
 * across, and only then observes the model. After that, model changes arrive through
 * ControlChanged and WindowChanged and are written into the widgets by Sync and SyncWindow. User
 * actions reach the model through the signal lambdas, the event filter (key presses and focus) and
 * the close, activation and mouse handlers. m_Syncing marks writes that come from the model, so
 * their echoes are not sent back. Once Detach has run, no path touches the model.
 */
#include "ui/WindowView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include "ui/HtmlLabel.h"
#include "ui/Pictures.h"

namespace velnari {

namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A bitmap strip played frame by frame: the strip is cut into equal columns.
class TStripLabel : public QLabel {
 public:
  // The timer is a member, so it stops with the label.
  explicit TStripLabel(QWidget* parent) : QLabel(parent) {
    QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { Step(); });
  }
  void SetStrip(const QPixmap& strip, int columns, int interval, bool active) {
    m_Frames.clear();
    if (!strip.isNull() && columns > 0) {
      // Integer division: a 100-pixel strip with 3 columns gives frames 33 wide at x 0, 33 and 66,
      // and the last pixel column is dropped.
      const int width = strip.width() / columns;
      for (int i = 0; i < columns; ++i) m_Frames.push_back(strip.copy(i * width, 0, width, strip.height()));
    }
    m_Frame = 0;
    m_Timer.setInterval(interval);
    // A strip with a single frame, or one that is not active, stays on its first frame without a
    // running timer.
    if (active && m_Frames.size() > 1) {
      m_Timer.start();
    } else {
      m_Timer.stop();
    }
    // Every new strip starts on frame 0.
    setPixmap(m_Frames.empty() ? QPixmap() : m_Frames.front());
  }
  int Frame() const { return m_Frame; }

 private:
  void Step() {
    if (m_Frames.empty()) return;
    // Wraps around: with 4 frames the order is 0, 1, 2, 3, 0.
    m_Frame = (m_Frame + 1) % static_cast<int>(m_Frames.size());
    setPixmap(m_Frames[static_cast<std::size_t>(m_Frame)]);
  }
  std::vector<QPixmap> m_Frames;
  int m_Frame = 0;
  QTimer m_Timer;
};

// The status bar: one label per panel, the last one taking what is left.
class TStatusBarWidget : public QFrame {
 public:
  TStatusBarWidget(QWidget* parent, int panels) : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    for (int i = 0; i < panels; ++i) {
      auto* label = new QLabel(this);
      label->setObjectName(QStringLiteral("Panel%1").arg(i));
      // Only the last label gets stretch 1, so it takes the width that is left.
      layout->addWidget(label, i + 1 == panels ? 1 : 0);
      m_Panels.push_back(label);
    }
  }
  void Sync(const TStatusBar& bar) {
    for (int i = 0; i < static_cast<int>(m_Panels.size()); ++i) {
      m_Panels[static_cast<std::size_t>(i)]->setText(Q(bar.PanelText(i)));
      // The last panel never gets a fixed width. A width of zero or less leaves a label's width as
      // it was.
      if (i + 1 < static_cast<int>(m_Panels.size()) && bar.PanelWidth(i) > 0) {
        m_Panels[static_cast<std::size_t>(i)]->setFixedWidth(bar.PanelWidth(i));
      }
    }
  }

 private:
  std::vector<QLabel*> m_Panels;
};

// What a screen reader announces for a control: its own accessible name (or caption), else, for
// an HTML text, the text itself, else the control's name.
QString SpokenName(const TControl& control) {
  if (!control.AccessibleName().empty()) return Q(control.AccessibleName());
  if (control.Kind() == TControlKind::HTMLabel) {
    QString text = Q(static_cast<const THTMLabel&>(control).Html());
    // Removes everything between angle brackets without touching entities. simplified() then joins
    // runs of whitespace, so "<b>Hi</b>\n  there" becomes "Hi there".
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text = text.simplified();
    if (!text.isEmpty()) return text;
  }
  return Q(control.Name());
}

QString ColourName(std::uint32_t rgb) {
  // Keeps the low 24 bits and pads them to six lowercase hex digits: 0xFF gives "#0000ff".
  return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

}  // namespace

// Return, Enter, Escape and Backspace are mapped; every other Qt key code is passed on unchanged.
int VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Backspace:
      return VK_BACK;
    default:
      return qtKey;
  }
}

TWindowView::TWindowView(TWindowModel& model) : QWidget(nullptr), m_Model(model) {
  setObjectName(Q(model.ClassName()));
  // Closing never deletes the widget; the host owns it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Style sheets paint the window background only when asked to.
  setAttribute(Qt::WA_StyledBackground, true);
  // The filter is installed on the window and on every control widget, so it sees their key and
  // focus events.
  installEventFilter(this);
  for (TControl* control : model.Controls()) {
    // A parent control must come before its children in Controls(). When no widget exists for the
    // parent, the window itself becomes the parent.
    QWidget* parent = control->Parent() ? WidgetOf(*control->Parent()) : this;
    QWidget* widget = Create(*control, parent ? parent : this);
    widget->setObjectName(Q(control->Name()));
    widget->installEventFilter(this);
    m_Widgets[control] = widget;
    Connect(*control, widget);
  }
  // The first state is pushed before observing begins, so this pass comes from the constructor and
  // not from notifications.
  SyncAll();
  model.AddObserver(this);
}

TWindowView::~TWindowView() { Detach(); }

void TWindowView::Detach() {
  // Idempotent, as both the destructor and the host call it.
  if (m_Detached) return;
  m_Detached = true;
  m_Model.RemoveObserver(this);
  // Clearing the map stops and frees every movie the view owns.
  m_Movies.clear();
}

QWidget* TWindowView::WidgetOf(const TControl& control) const {
  const auto found = m_Widgets.find(&control);
  return found == m_Widgets.end() ? nullptr : found->second.data();
}

QWidget* TWindowView::WidgetNamed(const QString& name) const {
  // findChild searches all descendants and returns the first widget whose object name matches.
  // Names are the control names set in the constructor.
  return findChild<QWidget*>(name);
}

QWidget* TWindowView::Create(TControl& control, QWidget* parent) {
  switch (control.Kind()) {
    case TControlKind::Panel: {
      auto* frame = new QFrame(parent);
      frame->setAttribute(Qt::WA_StyledBackground, true);
      return frame;
    }
    case TControlKind::GroupBox:
      return new QGroupBox(parent);
    case TControlKind::Label: {
      auto* label = new QLabel(parent);
      // Plain text, so a caption containing '<' is shown literally.
      label->setTextFormat(Qt::PlainText);
      const TAlignment alignment = control.Alignment();
      // Right and Center map to their Qt flags and anything else to left. Text always hangs from
      // the top.
      label->setAlignment((alignment == TAlignment::Right    ? Qt::AlignRight
                           : alignment == TAlignment::Center ? Qt::AlignHCenter
                                                             : Qt::AlignLeft) |
                          Qt::AlignTop);
      label->setWordWrap(static_cast<TLabel&>(control).WordWrap());
      return label;
    }
    case TControlKind::HTMLabel:
      return new THtmlLabelWidget(parent);
    case TControlKind::Button: {
      auto* button = new QPushButton(parent);
      // RightToLeft puts the glyph after the caption.
      if (static_cast<TButton&>(control).GlyphOnRight()) button->setLayoutDirection(Qt::RightToLeft);
      return button;
    }
    case TControlKind::Edit:
      return new QLineEdit(parent);
    case TControlKind::ComboBox:
      return new QComboBox(parent);
    case TControlKind::Picture:
    case TControlKind::Image: {
      auto* label = new QLabel(parent);
      label->setAlignment(Qt::AlignCenter);
      return label;
    }
    case TControlKind::AnimatedBitmap:
      return new TStripLabel(parent);
    case TControlKind::PageControl:
      return new QStackedWidget(parent);
    case TControlKind::TabSheet: {
      auto* page = new QWidget(parent);
      page->setAttribute(Qt::WA_StyledBackground, true);
      // A sheet becomes a page only under a QStackedWidget, and page indices follow the order in
      // which the sheets are created.
      if (auto* stack = qobject_cast<QStackedWidget*>(parent)) stack->addWidget(page);
      return page;
    }
    case TControlKind::ProgressBar:
      return new QProgressBar(parent);
    case TControlKind::StatusBar:
      return new TStatusBarWidget(parent, static_cast<TStatusBar&>(control).PanelCount());
  }
  // Kinds not listed get a plain QWidget, so Create never returns null.
  return new QWidget(parent);
}

void TWindowView::Connect(TControl& control, QWidget* widget) {
  switch (control.Kind()) {
    case TControlKind::Button: {
      auto& button = static_cast<TButton&>(control);
      // The control is captured by reference and must outlive the widget. After Detach, clicks are
      // ignored.
      QObject::connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, [this, &button] {
        if (!m_Detached) button.Click();
      });
      break;
    }
    case TControlKind::Edit: {
      auto& edit = static_cast<TEdit&>(control);
      auto* line = static_cast<QLineEdit*>(widget);
      // textEdited fires only for user edits, never for setText from Sync.
      QObject::connect(line, &QLineEdit::textEdited, this, [this, &edit, line](const QString& text) {
        if (m_Detached) return;
        // The caret is read before the model's handler can change the text.
        const int cursor = line->cursorPosition();
        edit.UserSetText(text.toStdString());
        // The handler may have changed the text (digits only, auto-advance): the view shows what
        // the model holds, with the caret where the user left it when the text is unchanged.
        if (line->text() == Q(edit.Text())) edit.SetSelStart(cursor);
      });
      // setText and setCursorPosition inside Sync also emit this signal; m_Syncing keeps those
      // echoes from reaching the model.
      QObject::connect(line, &QLineEdit::cursorPositionChanged, this, [this, &edit](int, int position) {
        if (!m_Detached && !m_Syncing) edit.SetSelStart(position);
      });
      break;
    }
    case TControlKind::ComboBox: {
      auto& combo = static_cast<TComboBox&>(control);
      // activated fires only on a user's choice.
      QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this, [this, &combo](int index) {
        if (!m_Detached) combo.UserSelect(index);
      });
      break;
    }
    default:
      break;
  }
}

void TWindowView::SyncAll() {
  m_Syncing = true;
  // Visible is left out, so the window appears only through an explicit Visible change.
  for (TWindowChange change : {TWindowChange::Caption, TWindowChange::Size, TWindowChange::StayOnTop}) {
    SyncWindow(change);
  }
  for (TControl* control : m_Model.Controls()) {
    for (TControlChange change :
         {TControlChange::Bounds, TControlChange::Caption, TControlChange::Hint, TControlChange::Font,
          TControlChange::Lines, TControlChange::Items, TControlChange::ItemIndex, TControlChange::Text,
          TControlChange::Picture, TControlChange::Glyph, TControlChange::PageIndex,
          TControlChange::Progress, TControlChange::Panels, TControlChange::Enabled,
          TControlChange::Visible}) {
      Sync(*control, change);
    }
  }
  m_Syncing = false;
  // Focus is applied last, after every widget exists and is synced, and with m_Syncing cleared.
  SyncWindow(TWindowChange::Focus);
}

void TWindowView::ControlChanged(TControl& control, TControlChange change) {
  if (m_Detached) return;
  // The previous flag is restored, not cleared, so a change that arrives during SyncAll leaves
  // SyncAll's flag set.
  const bool syncing = m_Syncing;
  m_Syncing = true;
  Sync(control, change);
  m_Syncing = syncing;
}

void TWindowView::WindowChanged(TWindowModel&, TWindowChange change) {
  if (!m_Detached) SyncWindow(change);
}

void TWindowView::Sync(TControl& control, TControlChange change) {
  QWidget* widget = WidgetOf(control);
  if (!widget) return;
  switch (change) {
    case TControlChange::Visible:
      // The stacked widget decides which tab sheet is visible.
      if (control.Kind() != TControlKind::TabSheet) widget->setVisible(control.Visible());
      break;
    case TControlChange::Enabled:
      widget->setEnabled(control.Enabled());
      break;
    case TControlChange::Caption:
      // Only buttons, group boxes and plain labels show a caption. Every kind gets its accessible
      // name refreshed.
      if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(Q(control.Caption()));
      } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(Q(control.Caption()));
      } else if (control.Kind() == TControlKind::Label) {
        static_cast<QLabel*>(widget)->setText(Q(control.Caption()));
      }
      widget->setAccessibleName(SpokenName(control));
      break;
    case TControlChange::Hint:
      widget->setToolTip(Q(control.Hint()));
      widget->setAccessibleDescription(Q(control.Hint()));
      widget->setAccessibleName(SpokenName(control));
      break;
    case TControlChange::Font:
      SyncFont(control, widget);
      break;
    case TControlChange::Bounds:
      // The stacked widget sizes its pages itself.
      if (control.Kind() != TControlKind::TabSheet) {
        const TBounds& b = control.Bounds();
        widget->setGeometry(b.Left, b.Top, b.Width, b.Height);
      }
      break;
    case TControlChange::Lines:
      if (control.Kind() == TControlKind::HTMLabel) {
        auto& label = static_cast<THTMLabel&>(control);
        static_cast<THtmlLabelWidget*>(widget)->SetHtml(Q(label.Html()));
        widget->setAccessibleName(SpokenName(control));
      }
      break;
    case TControlChange::Text:
    case TControlChange::Selection:
      if (control.Kind() == TControlKind::Edit) {
        auto& edit = static_cast<TEdit&>(control);
        auto* line = static_cast<QLineEdit*>(widget);
        const bool syncing = m_Syncing;
        m_Syncing = true;
        // The text is replaced only when it differs, which keeps the caret. When it is replaced,
        // the caret moves to the model's SelStart.
        if (line->text() != Q(edit.Text())) {
          line->setText(Q(edit.Text()));
          line->setCursorPosition(edit.SelStart());
        } else if (change == TControlChange::Selection) {
          line->setCursorPosition(edit.SelStart());
        }
        m_Syncing = syncing;
        // Echo mode and length limit are reapplied on every text or selection change. A MaxLength
        // of zero or less leaves the previous limit.
        line->setEchoMode(edit.Password() ? QLineEdit::Password : QLineEdit::Normal);
        if (edit.MaxLength() > 0) line->setMaxLength(edit.MaxLength());
      }
      break;
    case TControlChange::Picture:
      SyncPicture(control, widget);
      break;
    case TControlChange::Glyph:
      if (control.Kind() == TControlKind::Button) {
        // The glyph is loaded with the bottom-left colour keyed out. A missing name gives a null
        // pixmap, which clears the icon.
        const QPixmap glyph = TPictures::Instance().Bitmap(Q(static_cast<TButton&>(control).Glyph()), true);
        auto* button = static_cast<QPushButton*>(widget);
        button->setIcon(glyph.isNull() ? QIcon() : QIcon(glyph));
        button->setIconSize(glyph.isNull() ? QSize() : glyph.size());
      }
      break;
    case TControlChange::Items:
    case TControlChange::ItemIndex:
      if (control.Kind() == TControlKind::ComboBox) {
        auto& combo = static_cast<TComboBox&>(control);
        auto* box = static_cast<QComboBox*>(widget);
        // While the list is rebuilt and the index set, the combo emits no signals.
        const QSignalBlocker blocker(box);
        if (change == TControlChange::Items) {
          box->clear();
          for (const std::string& item : combo.Items()) box->addItem(Q(item));
        }
        box->setCurrentIndex(combo.ItemIndex());
      }
      break;
    case TControlChange::PageIndex:
      if (control.Kind() == TControlKind::PageControl) {
        static_cast<QStackedWidget*>(widget)->setCurrentIndex(static_cast<TPageControl&>(control).ActivePageIndex());
      }
      break;
    case TControlChange::Progress:
      if (control.Kind() == TControlKind::ProgressBar) {
        auto& bar = static_cast<TProgressBar&>(control);
        auto* progress = static_cast<QProgressBar*>(widget);
        // The maximum is set before the value, so the value is judged against the new range.
        progress->setMaximum(bar.Max());
        progress->setValue(bar.Position());
      }
      break;
    case TControlChange::Panels:
      if (control.Kind() == TControlKind::StatusBar) {
        static_cast<TStatusBarWidget*>(widget)->Sync(static_cast<TStatusBar&>(control));
      }
      break;
  }
}

void TWindowView::SyncFont(TControl& control, QWidget* widget) {
  // The skin chooses the face (the language data names Windows faces); the model decides weight,
  // size and colour.
  const TFont& font = control.Font();
  // A default TFont is the baseline: only properties that differ from it go into the sheet, so a
  // size of 12 adds "font-size: 12pt;".
  const TFont standard;
  QString sheet;
  if (font.Bold) sheet += QStringLiteral("font-weight: bold;");
  if (font.Size != standard.Size && font.Size > 0) sheet += QStringLiteral("font-size: %1pt;").arg(font.Size);
  if (font.Color != standard.Color) sheet += QStringLiteral("color: %1;").arg(ColourName(font.Color));
  if (control.Kind() == TControlKind::Edit || control.Kind() == TControlKind::ComboBox ||
      control.Kind() == TControlKind::GroupBox) {
    // A bare declaration would reach the children too; a selector keeps it to this widget.
    if (!sheet.isEmpty()) sheet = QStringLiteral("#%1 { %2 }").arg(Q(control.Name()), sheet);
  }
  // An empty sheet removes any earlier one.
  widget->setStyleSheet(sheet);
}

void TWindowView::SyncPicture(TControl& control, QWidget* widget) {
  const TPictures& pictures = TPictures::Instance();
  switch (control.Kind()) {
    case TControlKind::Picture: {
      auto& picture = static_cast<TPicture&>(control);
      auto* label = static_cast<QLabel*>(widget);
      // Each change starts from an empty label with no movie.
      m_Movies.erase(&control);
      label->setMovie(nullptr);
      label->clear();
      if (picture.Picture().empty()) break;
      // The movie is kept in m_Movies so it outlives this call while the label plays it. A name
      // with no valid movie leaves the label empty.
      if (picture.Animate()) {
        if (auto movie = pictures.Movie(Q(picture.Picture()))) {
          label->setMovie(movie.get());
          movie->start();
          m_Movies[&control] = std::move(movie);
        }
      } else {
        label->setPixmap(pictures.GifFrame(Q(picture.Picture())));
      }
      break;
    }
    case TControlKind::Image: {
      auto& image = static_cast<TImage&>(control);
      auto* label = static_cast<QLabel*>(widget);
      // With Stretch the pixmap is scaled to the label's size; otherwise it is centred.
      label->setScaledContents(image.Stretch());
      label->setPixmap(pictures.Bitmap(Q(image.Bitmap())));
      break;
    }
    case TControlKind::AnimatedBitmap: {
      auto& strip = static_cast<TAnimatedBitmap&>(control);
      static_cast<TStripLabel*>(widget)->SetStrip(pictures.Bitmap(Q(strip.Bitmap()), true), strip.Columns(),
                                                  strip.Interval(), strip.Active());
      break;
    }
    default:
      break;
  }
}

void TWindowView::ApplyWindowFlags() {
  // Sizeable keeps the default window frame with all its buttons.
  Qt::WindowFlags flags = Qt::Window;
  switch (m_Model.BorderStyle()) {
    case TBorderStyle::None:
      // A window with no border replaces the flags outright; StayOnTop can still be added below.
      flags = Qt::SplashScreen | Qt::FramelessWindowHint;
      break;
    case TBorderStyle::Single:
    case TBorderStyle::Dialog:
      // A fixed frame with only the system menu and the close box.
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
      break;
    case TBorderStyle::Sizeable:
      break;
  }
  if (m_Model.StayOnTop()) flags |= Qt::WindowStaysOnTopHint;
  // setWindowFlags hides a visible widget, so it is shown again.
  const bool visible = isVisible();
  setWindowFlags(flags);
  if (visible) show();
}

void TWindowView::SyncWindow(TWindowChange change) {
  switch (change) {
    case TWindowChange::Caption:
      setWindowTitle(Q(m_Model.Caption()));
      setAccessibleName(Q(m_Model.Caption()));
      break;
    case TWindowChange::Size:
      // Only a sizeable window can be resized by the user; the others are fixed to the client
      // size.
      if (m_Model.BorderStyle() == TBorderStyle::Sizeable) {
        resize(m_Model.ClientWidth(), m_Model.ClientHeight());
      } else {
        setFixedSize(m_Model.ClientWidth(), m_Model.ClientHeight());
      }
      break;
    case TWindowChange::StayOnTop:
      ApplyWindowFlags();
      break;
    case TWindowChange::Visible:
      if (m_Model.Visible()) {
        // Centring happens only when the window goes from hidden to shown. With the area's centre
        // at (960, 520), a 400x300 window moves to (760, 370).
        if (m_Model.Centered() && !isVisible()) {
          if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(m_Model.ClientWidth() / 2, m_Model.ClientHeight() / 2));
          }
        }
        show();
      } else {
        hide();
      }
      break;
    case TWindowChange::BringToFront:
      raise();
      activateWindow();
      break;
    case TWindowChange::Repaint:
      repaint();
      break;
    case TWindowChange::Focus:
      if (const TControl* focused = m_Model.FocusedControl()) {
        // Focus is set only when the widget lacks it, which avoids a needless FocusIn.
        if (QWidget* widget = WidgetOf(*focused); widget && !widget->hasFocus()) widget->setFocus();
      }
      break;
    // The window font has no effect on the view.
    case TWindowChange::Font:
      break;
  }
}

bool TWindowView::eventFilter(QObject* watched, QEvent* event) {
  if (m_Detached) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    if (KeyPressed(watched, static_cast<QKeyEvent*>(event))) return true;
    return QWidget::eventFilter(watched, event);
  }
  // Any other event ends the passage of the last key press (see KeyPressed).
  m_LastKey = nullptr;
  // The focused widget is traced back to its control by a linear search. The window itself is not
  // in the map, so its focus does not change the model.
  if (event->type() == QEvent::FocusIn) {
    for (const auto& [control, widget] : m_Widgets) {
      if (widget == watched) {
        m_Model.SetFocusedControl(const_cast<TControl*>(control));
        break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool TWindowView::KeyPressed(QObject* watched, QKeyEvent* event) {
  // An unaccepted key event travels up from the focused widget to its parents, through this
  // filter at every step: only its first passage is handed to the model.
  if (event == m_LastKey && event->timestamp() == m_LastKeyTime) return false;
  // Pointer and timestamp together identify one key press across its passage.
  m_LastKey = event;
  m_LastKeyTime = event->timestamp();
  // A zero from KeyDown consumes the key: the event is filtered out and no edit sees it.
  if (m_Model.KeyDown(VirtualKeyOf(event->key())) == 0) return true;
  // Only a key aimed at an edit's own widget is given to that edit's KeyPress.
  for (const auto& [control, widget] : m_Widgets) {
    if (widget != watched || control->Kind() != TControlKind::Edit) continue;
    char key = 0;
    if (event->key() == Qt::Key_Backspace) {
      key = VK_BACK;
    } else if (event->matches(QKeySequence::Copy)) {
      // Copy, paste and cut become the control codes 3, 22 and 24, which the check below lets
      // through.
      key = 3;
    } else if (event->matches(QKeySequence::Paste)) {
      key = 22;
    } else if (event->matches(QKeySequence::Cut)) {
      key = 24;
    } else if (!event->text().isEmpty()) {
      const QChar c = event->text().front();
      // Characters outside ASCII reach the handlers as one byte that no rule lets through.
      key = c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\x7f';
    } else {
      return false;  // arrows and other keys that type nothing
    }
    // Other control characters do not reach the edit: Tab gives 9 and returns false. '\x7f'
    // passes.
    if (key < 32 && key != VK_BACK && key != 3 && key != 22 && key != 24) return false;
    // A zero from KeyPress swallows the key, so the line edit does not type it. Any other result
    // lets the line edit handle it.
    return const_cast<TEdit&>(static_cast<const TEdit&>(*control)).KeyPress(key) == 0;
  }
  // Keys in widgets other than edits go on as usual.
  return false;
}

void TWindowView::closeEvent(QCloseEvent* event) {
  if (m_Detached) {
    // After Detach the widget closes by itself, without the model.
    event->accept();
    return;
  }
  // The model decides; when it closes, its Visible change hides this widget.
  event->ignore();
  m_Model.RequestClose();
}

void TWindowView::changeEvent(QEvent* event) {
  // Only gaining activation tells the model; losing it does not.
  if (!m_Detached && event->type() == QEvent::ActivationChange && isActiveWindow()) m_Model.Activate();
  QWidget::changeEvent(event);
}

void TWindowView::mousePressEvent(QMouseEvent* event) {
  // A left press on the window's own area starts a drag. With the frame at (100, 100) and a click
  // at (130, 110), the offset is (30, 10).
  if (!m_Detached && m_Model.DragFromClient() && event->button() == Qt::LeftButton) {
    m_Dragging = true;
    m_DragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  QWidget::mousePressEvent(event);
}

void TWindowView::mouseMoveEvent(QMouseEvent* event) {
  // The drag follows the cursor while the left button is held. The first move without it ends the
  // drag.
  if (m_Dragging && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - m_DragOffset);
  } else {
    m_Dragging = false;
  }
  QWidget::mouseMoveEvent(event);
}

}  // namespace velnari
