/*
 * Keeps the state of a window and its controls and reports each real change to the window's
 * observers. A control adds itself to its parent's children and to its window's control list when
 * constructed, and removes itself from both when destroyed. Most setters compare the new value
 * with the stored one, store it, and call Changed, which goes through TWindowModel::NotifyControl;
 * window-level setters go through NotifyWindow. ApplyLangEntry sends each language entry to the
 * window or to a named control, and keeps anything no control accepts in the other-strings map.
 * SplitCommaText and JoinCommaText read and write the quoted comma lists used by the multi-line
 * entries.
 */
#include "support/WindowModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velnari {

namespace {

// Component, property and class names compare without regard to letter case, as the form
// loader of the language data does.
bool SameName(std::string_view a, std::string_view b) {
  // The size check comes first, so the three-iterator std::equal never reads past the end of b.
  // Each byte is folded on its own, so letters outside ASCII compare only byte for byte in the
  // default C locale.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative char values, hence the cast to unsigned char.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips leading and trailing std::isspace characters; text that is all blanks gives an empty
// string.
std::string Trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// "Component.Property" split at the first dot; false when there is none.
bool SplitPath(std::string_view key, std::string_view& component, std::string_view& rest) {
  // Only the first dot splits, so "Label1.Font.Name" gives component "Label1" and rest
  // "Font.Name", which SetStringProperty matches as one name.
  const auto dot = key.find('.');
  if (dot == std::string_view::npos) return false;
  component = key.substr(0, dot);
  rest = key.substr(dot + 1);
  return true;
}

// Texts are UTF-8 and a field's limits count characters: the continuation bytes of a
// character (10xxxxxx) do not count.
int CharacterCount(std::string_view text) {
  // Counts every byte that is not a continuation byte, so a character of two or more bytes counts
  // once.
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The byte length of the first `characters` characters of `text`.
std::size_t PrefixBytes(std::string_view text, int characters) {
  // Walks the bytes and counts lead bytes, stopping at the lead byte of character number
  // `characters` (counting from 0). That position is the byte length of the prefix. For "abcd" and
  // 2 it stops at byte 2, and for text with fewer characters it returns the full size.
  std::size_t at = 0;
  for (int seen = 0; at < text.size(); ++at) {
    // The post-increment runs only for lead bytes because of the short-circuit &&, so continuation
    // bytes never advance `seen`.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == characters) break;
  }
  return at;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TWindowModel& window, std::string name, TControlKind kind, TControl* parent)
    : m_Window(window), m_Name(std::move(name)), m_Kind(kind), m_Parent(parent) {
  // The parent keeps only a raw pointer. The destructor takes it out again, so a child must not
  // outlive its list entry without being destroyed.
  if (m_Parent) m_Parent->m_Children.push_back(this);
  m_Window.RegisterControl(*this);
}

// Children are not destroyed with their parent. They are only orphaned, so their later destructors
// do not touch a freed parent.
TControl::~TControl() {
  if (m_Parent) std::erase(m_Parent->m_Children, this);
  for (TControl* child : m_Children) child->m_Parent = nullptr;
  // Unregistering also clears the window's focus if it pointed here, so FocusedControl never
  // dangles.
  m_Window.UnregisterControl(*this);
}

// Every control notification passes through the owning window, which holds the observer list.
void TControl::Changed(TControlChange change) { m_Window.NotifyControl(*this, change); }

void TControl::SetVisible(bool visible) {
  // Setting the value a control already has sends no notification. The other setters here follow
  // the same rule.
  if (m_Visible == visible) return;
  m_Visible = visible;
  Changed(TControlChange::Visible);
}

void TControl::SetEnabled(bool enabled) {
  if (m_Enabled == enabled) return;
  m_Enabled = enabled;
  Changed(TControlChange::Enabled);
}

void TControl::SetCaption(std::string caption) {
  if (m_Caption == caption) return;
  m_Caption = std::move(caption);
  Changed(TControlChange::Caption);
}

void TControl::SetHint(std::string hint) {
  if (m_Hint == hint) return;
  m_Hint = std::move(hint);
  Changed(TControlChange::Hint);
}

void TControl::SetFont(const TFont& font) {
  if (m_Font == font) return;
  m_Font = font;
  Changed(TControlChange::Font);
}

void TControl::SetFontName(std::string name) {
  // Goes through SetFont with a modified copy, so an unchanged name causes no Font notification.
  TFont font = m_Font;
  font.Name = std::move(name);
  SetFont(font);
}

void TControl::SetFontCharset(std::string charset) {
  TFont font = m_Font;
  font.Charset = std::move(charset);
  SetFont(font);
}

void TControl::SetBounds(TBounds bounds) {
  if (m_Bounds == bounds) return;
  m_Bounds = bounds;
  Changed(TControlChange::Bounds);
}

void TControl::SetTop(int top) {
  TBounds bounds = m_Bounds;
  bounds.Top = top;
  SetBounds(bounds);
}

// The focus is stored in the window, not the control; focusing the control that already has it
// does nothing.
void TControl::SetFocus() { m_Window.SetFocusedControl(this); }

bool TControl::Focused() const { return m_Window.FocusedControl() == this; }

bool TControl::SetStringProperty(std::string_view property, const std::string& value) {
  // Names compare case-insensitively, so "caption" and "CAPTION" both match. Unknown names return
  // false so the window can keep the value among its other strings.
  if (SameName(property, "Caption")) {
    SetCaption(value);
  } else if (SameName(property, "Hint")) {
    SetHint(value);
  } else if (SameName(property, "Font.Name")) {
    SetFontName(value);
  } else {
    return false;
  }
  return true;
}

// The base control has no list or collection properties; such entries fall back to the window's
// other strings.
bool TControl::SetLinesProperty(std::string_view, const std::vector<std::string>&) { return false; }

bool TControl::SetCollectionProperty(std::string_view, int, std::string_view, const std::string&) {
  return false;
}

// ----------------------------------------------------------------------------------------------
// The controls

std::string THTMLabel::Html() const {
  std::string html;
  for (std::size_t i = 0; i < m_Lines.size(); ++i) {
    // Joins with "\r\n" between lines and no trailing break; no lines gives an empty string.
    if (i) html += "\r\n";
    html += m_Lines[i];
  }
  return html;
}

void THTMLabel::Clear() {
  // Clearing an empty label sends nothing, whereas Add always notifies, even for an empty or
  // repeated line.
  if (m_Lines.empty()) return;
  m_Lines.clear();
  Changed(TControlChange::Lines);
}

void THTMLabel::Add(std::string line) {
  m_Lines.push_back(std::move(line));
  Changed(TControlChange::Lines);
}

void THTMLabel::SetHTMLText(std::vector<std::string> lines) {
  if (m_Lines == lines) return;
  m_Lines = std::move(lines);
  Changed(TControlChange::Lines);
}

bool THTMLabel::SetLinesProperty(std::string_view property, const std::vector<std::string>& lines) {
  // Both "HTMLText" and "Lines" name the same list.
  if (!SameName(property, "HTMLText") && !SameName(property, "Lines")) return false;
  SetHTMLText(lines);
  return true;
}

void TButton::SetGlyph(std::string bitmap) {
  if (m_Glyph == bitmap) return;
  m_Glyph = std::move(bitmap);
  Changed(TControlChange::Glyph);
}

void TButton::Click() {
  // A hidden or disabled button ignores the click, as does a button with no handler bound.
  if (!Visible() || !Enabled()) return;
  if (OnClick) OnClick();
}

void TEdit::SetText(std::string text) {
  // Truncation happens before the comparison. With MaxLength 3, "abcdef" becomes "abc", and if the
  // text already was "abc" nothing is notified and OnChange does not run.
  if (m_MaxLength > 0) text.resize(PrefixBytes(text, m_MaxLength));
  if (m_Text == text) return;
  m_Text = std::move(text);
  // The caret is pulled back to the end of a shortened text, keeping it within 0..CharacterCount.
  m_SelStart = std::min(m_SelStart, CharacterCount(m_Text));
  Changed(TControlChange::Text);
  // Observers see the new text before the change handler runs, and the handler runs only for a
  // real change.
  if (OnChange) OnChange();
}

void TEdit::SetSelStart(int position) {
  // A caret position below 0 or past the last character is clamped, so SetSelStart(-5) puts the
  // caret at 0.
  position = std::clamp(position, 0, CharacterCount(m_Text));
  if (m_SelStart == position) return;
  m_SelStart = position;
  Changed(TControlChange::Selection);
}

void TEdit::SetTextColor(std::uint32_t color) {
  TFont font = Font();
  font.Color = color;
  SetFont(font);
}

char TEdit::KeyPress(char key) {
  // The handler receives the key by reference and may replace it or set it to 0; the possibly
  // changed key is returned.
  if (OnKeyPress) OnKeyPress(key);
  return key;
}

bool TEdit::SetStringProperty(std::string_view property, const std::string& value) {
  if (SameName(property, "Text")) {
    SetText(value);
    return true;
  }
  // Only "Text" is handled here; Caption, Hint and Font.Name fall through to the base class.
  return TControl::SetStringProperty(property, value);
}

const std::any& TComboBox::Object(int index) const {
  // An out-of-range index returns a reference to one static empty std::any, which stays valid for
  // the caller.
  static const std::any none;
  if (index < 0 || index >= Count()) return none;
  return m_Objects[static_cast<std::size_t>(index)];
}

void TComboBox::AddItem(std::string text, std::any object) {
  m_Items.push_back(std::move(text));
  // m_Items and m_Objects are kept the same length, so an index valid for one is valid for the
  // other.
  m_Objects.push_back(std::move(object));
  Changed(TControlChange::Items);
}

void TComboBox::Clear() {
  // All three notifications are sent even when the combo was already empty.
  m_Items.clear();
  m_Objects.clear();
  m_ItemIndex = -1;
  m_Text.clear();
  Changed(TControlChange::Items);
  Changed(TControlChange::ItemIndex);
  Changed(TControlChange::Text);
}

void TComboBox::SetItems(std::vector<std::string> items) {
  // The objects are sized from `items` before it is moved from; reversing these two lines would
  // size them from an emptied vector. All attached objects are dropped.
  m_Objects.assign(items.size(), std::any());
  m_Items = std::move(items);
  // A selection still inside the new list is kept, but the text is left as it was.
  if (m_ItemIndex >= Count()) m_ItemIndex = -1;
  Changed(TControlChange::Items);
  Changed(TControlChange::ItemIndex);
}

void TComboBox::SetItemIndex(int index) {
  // Any invalid index, such as -2 or Count(), becomes -1. ItemIndex is notified even when the
  // index did not change.
  if (index < -1 || index >= Count()) index = -1;
  m_ItemIndex = index;
  Changed(TControlChange::ItemIndex);
  // Deselecting (-1) leaves the current text in place. SetText never runs OnChange.
  if (index >= 0) SetText(m_Items[static_cast<std::size_t>(index)]);
}

void TComboBox::SetText(std::string text) {
  if (m_Text == text) return;
  m_Text = std::move(text);
  Changed(TControlChange::Text);
}

void TComboBox::UserSelect(int index) {
  // OnChange runs even when the chosen index was already selected or was out of range.
  SetItemIndex(index);
  if (OnChange) OnChange();
}

bool TComboBox::SetLinesProperty(std::string_view property, const std::vector<std::string>& lines) {
  if (!SameName(property, "Items")) return false;
  SetItems(lines);
  return true;
}

bool TComboBox::SetStringProperty(std::string_view property, const std::string& value) {
  if (SameName(property, "Text")) {
    SetText(value);
    return true;
  }
  return TControl::SetStringProperty(property, value);
}

void TPicture::SetPicture(std::string resource) {
  if (m_Picture == resource) return;
  m_Picture = std::move(resource);
  Changed(TControlChange::Picture);
}

void TPicture::SetAnimate(bool animate) {
  if (m_Animate == animate) return;
  m_Animate = animate;
  // Picture name and animation switch share the Picture change kind, so observers must re-read
  // both.
  Changed(TControlChange::Picture);
}

void TImage::SetBitmap(std::string resource) {
  if (m_Bitmap == resource) return;
  m_Bitmap = std::move(resource);
  Changed(TControlChange::Picture);
}

void TAnimatedBitmap::SetBitmap(std::string resource) {
  if (m_Bitmap == resource) return;
  m_Bitmap = std::move(resource);
  Changed(TControlChange::Picture);
}

void TAnimatedBitmap::SetColumns(int columns) {
  // Zero or negative column counts become 1, so an observer can divide the strip width by
  // Columns().
  columns = std::max(columns, 1);
  if (m_Columns == columns) return;
  m_Columns = columns;
  Changed(TControlChange::Picture);
}

void TAnimatedBitmap::SetInterval(int interval) {
  // The frame interval is at least 1 millisecond.
  interval = std::max(interval, 1);
  if (m_Interval == interval) return;
  m_Interval = interval;
  Changed(TControlChange::Picture);
}

void TAnimatedBitmap::SetActive(bool active) {
  if (m_Active == active) return;
  m_Active = active;
  Changed(TControlChange::Picture);
}

void TPageControl::SetActivePageIndex(int index) {
  // Out-of-range and unchanged indexes are ignored silently. The index starts at 0 even before any
  // page exists, and ActivePage then returns nullptr.
  if (index < 0 || index >= PageCount() || index == m_ActivePageIndex) return;
  m_ActivePageIndex = index;
  Changed(TControlChange::PageIndex);
}

TTabSheet* TPageControl::ActivePage() const {
  if (m_ActivePageIndex < 0 || m_ActivePageIndex >= PageCount()) return nullptr;
  return m_Pages[static_cast<std::size_t>(m_ActivePageIndex)];
}

TTabSheet::TTabSheet(TWindowModel& window, std::string name, TPageControl& pageControl)
    : TControl(window, std::move(name), TControlKind::TabSheet, &pageControl),
      m_PageControl(pageControl),
      m_PageIndex(pageControl.PageCount()) {
  // The index is taken before the push, so sheets are numbered 0, 1, 2 in creation order. Because
  // the page control is also the parent, each sheet appears both in Pages() and in Children().
  pageControl.m_Pages.push_back(this);
}

void TProgressBar::SetPosition(int position) {
  // The position stays within 0..Max; with Max 100, SetPosition(150) gives 100.
  position = std::clamp(position, 0, m_Max);
  if (m_Position == position) return;
  m_Position = position;
  Changed(TControlChange::Progress);
}

void TProgressBar::SetMax(int max) {
  max = std::max(max, 0);
  if (m_Max == max) return;
  m_Max = max;
  // Lowering the maximum drags the position along. With Max 100 and position 80, SetMax(50) leaves
  // position 50 and sends one Progress notification.
  m_Position = std::min(m_Position, m_Max);
  Changed(TControlChange::Progress);
}

TStatusBar::TStatusBar(TWindowModel& window, std::string name, int panels, TControl* parent)
    : TControl(window, std::move(name), TControlKind::StatusBar, parent),
      m_Panels(static_cast<std::size_t>(std::max(panels, 0))) {}

std::string TStatusBar::PanelText(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  return m_Panels[static_cast<std::size_t>(index)].Text;
}

void TStatusBar::SetPanelText(int index, std::string text) {
  if (index < 0 || index >= PanelCount()) return;
  // Out-of-range indexes are ignored. A valid index notifies Panels even when the text is
  // unchanged.
  m_Panels[static_cast<std::size_t>(index)].Text = std::move(text);
  Changed(TControlChange::Panels);
}

int TStatusBar::PanelWidth(int index) const {
  if (index < 0 || index >= PanelCount()) return 0;
  return m_Panels[static_cast<std::size_t>(index)].Width;
}

void TStatusBar::SetPanelWidth(int index, int width) {
  if (index < 0 || index >= PanelCount()) return;
  m_Panels[static_cast<std::size_t>(index)].Width = width;
  Changed(TControlChange::Panels);
}

bool TStatusBar::SetCollectionProperty(std::string_view collection, int index,
                                       std::string_view property, const std::string& value) {
  // A wrong collection name or an out-of-range index returns false, so the window keeps the entry
  // among its other strings.
  if (!SameName(collection, "Panels") || index < 0 || index >= PanelCount()) return false;
  if (SameName(property, "Text")) {
    SetPanelText(index, value);
    return true;
  }
  if (SameName(property, "Width")) {
    int width = 0;
    // The width must be a whole decimal integer filling the value. "12px", " 12" or an empty value
    // is rejected, and so is a number that does not fit in int.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), width);
    if (error != std::errc() || end != value.data() + value.size()) return false;
    SetPanelWidth(index, width);
    return true;
  }
  return false;
}

// ----------------------------------------------------------------------------------------------
// TWindowModel

TWindowModel::TWindowModel(std::string className, IWindowHost* host)
    : m_ClassName(std::move(className)), m_Host(host) {}

TWindowModel::~TWindowModel() {
  // The host is told before the members go away, so its view can drop every reference to the
  // model.
  if (m_Host) m_Host->WindowDestroyed(*this);
}

void TWindowModel::AddObserver(IWindowObserver* observer) {
  // Null and already registered observers are ignored, so one observer is never told twice per
  // change.
  if (observer && std::find(m_Observers.begin(), m_Observers.end(), observer) == m_Observers.end()) {
    m_Observers.push_back(observer);
  }
}

void TWindowModel::RemoveObserver(IWindowObserver* observer) { std::erase(m_Observers, observer); }

TControl* TWindowModel::FindControl(std::string_view name) const {
  for (TControl* control : m_Controls) {
    // A linear search in creation order; with two controls whose names differ only in case, the
    // first one wins.
    if (SameName(control->Name(), name)) return control;
  }
  return nullptr;
}

void TWindowModel::SetCaption(std::string caption) {
  if (m_Caption == caption) return;
  m_Caption = std::move(caption);
  NotifyWindow(TWindowChange::Caption);
}

void TWindowModel::SetFont(const TFont& font) {
  if (m_Font == font) return;
  m_Font = font;
  NotifyWindow(TWindowChange::Font);
}

void TWindowModel::SetClientSize(int width, int height) {
  if (m_ClientWidth == width && m_ClientHeight == height) return;
  m_ClientWidth = width;
  m_ClientHeight = height;
  NotifyWindow(TWindowChange::Size);
}

void TWindowModel::SetSize(int width, int height) {
  // Subtracts the frame and clamps at 0. With a frame of 8 by 30, SetSize(400, 300) gives a client
  // area of 392 by 270.
  SetClientSize(std::max(width - m_FrameWidth, 0), std::max(height - m_FrameHeight, 0));
}

void TWindowModel::SetFrame(int frameWidth, int frameHeight) {
  // Changing the frame does not notify and does not touch the client size, so Width() and Height()
  // grow or shrink with it.
  m_FrameWidth = std::max(frameWidth, 0);
  m_FrameHeight = std::max(frameHeight, 0);
}

void TWindowModel::SetStayOnTop(bool onTop) {
  if (m_StayOnTop == onTop) return;
  m_StayOnTop = onTop;
  NotifyWindow(TWindowChange::StayOnTop);
}

void TWindowModel::Show() {
  if (!m_Visible) {
    m_Visible = true;
    NotifyWindow(TWindowChange::Visible);
  }
  // The host is asked to show the window on every call, even when the model was already visible.
  if (m_Host) m_Host->ShowWindow(*this);
}

void TWindowModel::Hide() {
  if (!m_Visible) return;
  m_Visible = false;
  NotifyWindow(TWindowChange::Visible);
}

int TWindowModel::ShowModal() {
  // The result is reset first, so a value left from an earlier run cannot leak into this one.
  // Visible is notified even if the window was already showing.
  m_ModalResult = mrNone;
  m_Modal = true;
  m_Visible = true;
  NotifyWindow(TWindowChange::Visible);
  // The host is expected to block until the window is hidden, normally through Close.
  if (m_Host) m_Host->ShowModal(*this);
  m_Modal = false;
  // A host that returned while the window is still up (a scripted test host, or none at all)
  // leaves it as a closed dialog would be.
  if (m_Visible) {
    m_Visible = false;
    NotifyWindow(TWindowChange::Visible);
  }
  // The result is whatever SetModalResult set or mrCancel from Close; otherwise it is mrNone.
  return m_ModalResult;
}

TCloseAction TWindowModel::Close() {
  // The close query runs first. Next, the close handler may change the default Hide action or
  // cancel with None. Only then is the window hidden, even for Free.
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose) return TCloseAction::None;
  TCloseAction action = TCloseAction::Hide;
  if (OnClose) OnClose(action);
  if (action == TCloseAction::None) return action;
  // Closing a modal window that has no result yet counts as a cancel.
  if (m_Modal && m_ModalResult == mrNone) m_ModalResult = mrCancel;
  Hide();
  return action;
}

void TWindowModel::Activate() {
  if (OnActivate) OnActivate();
}

void TWindowModel::BringToFront() { NotifyWindow(TWindowChange::BringToFront); }

void TWindowModel::Repaint() { NotifyWindow(TWindowChange::Repaint); }

int TWindowModel::KeyDown(int key) {
  // Without KeyPreview the handler is skipped and the key passes through unchanged.
  if (m_KeyPreview && OnKeyDown) OnKeyDown(key);
  return key;
}

void TWindowModel::SetFocusedControl(TControl* control) {
  if (m_Focused == control) return;
  m_Focused = control;
  NotifyWindow(TWindowChange::Focus);
}

std::string TWindowModel::OtherString(std::string_view key) const {
  // The map is ordered by exact-case key, so the case-insensitive lookup has to scan every entry.
  for (const auto& [name, value] : m_OtherStrings) {
    if (SameName(name, key)) return value;
  }
  return {};
}

void TWindowModel::ApplyLangEntry(TLangSection section, const std::string& key,
                                  const std::string& value) {
  // A key equal to the window's class name targets the window itself, and no control is looked up
  // for it. Window hints are therefore dropped.
  const bool isWindow = SameName(key, m_ClassName);
  TControl* control = isWindow ? nullptr : FindControl(key);
  switch (section) {
    case TLangSection::stCaptions:
      if (isWindow) SetCaption(value);
      if (control) control->SetCaption(value);
      return;
    case TLangSection::stHints:
      if (control) control->SetHint(value);
      return;
    case TLangSection::stFonts:
    case TLangSection::stCharSets: {
      const bool isFont = section == TLangSection::stFonts;
      if (isWindow) {
        TFont font = m_Font;
        (isFont ? font.Name : font.Charset) = value;
        SetFont(font);
      } else if (control) {
        if (isFont) {
          control->SetFontName(value);
        } else {
          control->SetFontCharset(value);
        }
      }
      return;
    }
    case TLangSection::stMultiLines: {
      std::string_view component, property;
      // Keys without a dot are dropped and are not stored.
      if (!SplitPath(key, component, property)) return;
      if (TControl* target = FindControl(component);
          target && target->SetLinesProperty(property, SplitCommaText(value))) {
        return;
      }
      // Stored under the full key, so OtherString finds it by the same key.
      m_OtherStrings[key] = value;
      return;
    }
    case TLangSection::stOtherStrings: {
      std::string_view component, property;
      if (!SplitPath(key, component, property)) return;
      if (TControl* target = FindControl(component);
          target && target->SetStringProperty(property, value)) {
        return;
      }
      m_OtherStrings[key] = value;
      return;
    }
    case TLangSection::stCollections: {
      // "StatusBar1.Panels[1].Text"
      std::string_view component, rest;
      if (!SplitPath(key, component, rest)) return;
      // For "StatusBar1.Panels[1].Text", `rest` is "Panels[1].Text", with open at 6 and close at
      // 8. The character at 9 is the dot, so the collection is "Panels", the number is "1" and the
      // property is "Text".
      const auto open = rest.find('[');
      const auto close = rest.find(']', open == std::string_view::npos ? 0 : open);
      if (open == std::string_view::npos || close == std::string_view::npos ||
          close + 1 >= rest.size() || rest[close + 1] != '.') {
        return;
      }
      int index = 0;
      const std::string_view number = rest.substr(open + 1, close - open - 1);
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
      // An index that is not a whole number, such as "[]" or "[x]", drops the entry without
      // storing it.
      if (error != std::errc() || end != number.data() + number.size()) return;
      TControl* target = FindControl(component);
      if (!target || !target->SetCollectionProperty(rest.substr(0, open), index,
                                                    rest.substr(close + 2), value)) {
        m_OtherStrings[key] = value;
      }
      return;
    }
    default:
      return;
  }
}

void TWindowModel::RegisterControl(TControl& control) { m_Controls.push_back(&control); }

void TWindowModel::UnregisterControl(TControl& control) {
  std::erase(m_Controls, &control);
  // Clearing the focus here sends no Focus notification.
  if (m_Focused == &control) m_Focused = nullptr;
}

void TWindowModel::NotifyControl(TControl& control, TControlChange change) {
  // A copy: an observer may remove itself while being told.
  const auto observers = m_Observers;
  // Each observer in the copy is told, including one removed earlier in this loop, so it must
  // still be alive.
  for (IWindowObserver* observer : observers) observer->ControlChanged(control, change);
}

void TWindowModel::NotifyWindow(TWindowChange change) {
  // Iterates over a copy for the same reason as in NotifyControl.
  const auto observers = m_Observers;
  for (IWindowObserver* observer : observers) observer->WindowChanged(*this, change);
}

// ----------------------------------------------------------------------------------------------

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Blank or whitespace-only text gives no items at all, not one empty item.
  if (Trimmed(text).empty()) return items;
  while (i <= n) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string item;
    // In a quoted item a doubled quote is one quote, and an unterminated quote runs to the end of
    // the text.
    if (i < n && text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      // Anything between the closing quote and the comma is not part of the item.
      while (i < n && text[i] != ',') ++i;
    } else {
      const std::size_t start = i;
      while (i < n && text[i] != ',') ++i;
      // Unquoted items are trimmed, and an empty field between two commas gives an empty item.
      item = Trimmed(text.substr(start, i - start));
    }
    items.push_back(std::move(item));
    if (i >= n) break;
    ++i;  // the comma
    // A trailing comma adds a final empty item. For "\"a \"\"b\"\"\", c," the result is the three
    // items a "b", c and an empty item.
    if (i == n) {
      items.emplace_back();
      break;
    }
  }
  return items;
}

// Quotes every item and doubles inner quotes, so SplitCommaText returns the same items. No items
// give "", and one empty item gives a pair of quotes.
std::string JoinCommaText(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) text += ',';
    text += '"';
    for (char c : items[i]) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

}  // namespace velnari
