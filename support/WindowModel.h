// Toolkit-free models of the program's windows and their controls.
//
// The logic never touches a widget: each window is a TWindowModel holding its controls as typed
// members named like the form's components (BNext, Status_HTML_Text, ComboDevice, ...). Every
// change of a control or of the window is reported to the window's observers, which is how a view
// mirrors the model and how tests watch it. User events come back the other way: the view calls
// Click(), UserSetText(), KeyPress(), RequestClose() and so on, which run the handlers bound to
// the control by its window, exactly as a test calling them directly would.
//
// The language module applies its caption, hint, font, multi-line, other-string, collection and
// character-set sections to a window through ILangTarget, by control name.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/LanguageModule.h"

namespace velnari {

class TWindowModel;

enum class TControlKind {
  Panel,
  GroupBox,
  Label,
  HTMLabel,
  Button,
  Edit,
  ComboBox,
  Picture,         // a GIF picture, still or animated
  Image,           // a bitmap
  AnimatedBitmap,  // a bitmap strip played frame by frame
  PageControl,
  TabSheet,
  ProgressBar,
  StatusBar,
};

// What changed, as reported to the observers.
enum class TControlChange {
  Visible,
  Enabled,
  Caption,
  Hint,
  Font,
  Bounds,
  Lines,      // the HTML lines of an HTML label
  Text,       // the text of an edit or a combo box
  Selection,  // the caret of an edit
  Picture,    // picture name or animation switch of a picture; bitmap of an image
  Glyph,      // the bitmap of a button
  Items,      // the lines of a combo box
  ItemIndex,
  PageIndex,
  Progress,   // position or maximum of a progress bar
  Panels,     // the panel texts of a status bar
};

enum class TWindowChange {
  Caption,
  Size,
  Visible,
  StayOnTop,
  Focus,
  BringToFront,
  Repaint,
  Font,
};

// Windows virtual-key codes, the key codes every handler is written against.
inline constexpr int VK_BACK = 8;
inline constexpr int VK_RETURN = 13;
inline constexpr int VK_ESCAPE = 27;

struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TBounds&) const = default;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points
  bool Bold = false;
  std::uint32_t Color = 0x000000;  // 0xRRGGBB
  std::string Charset = "DEFAULT_CHARSET";
  bool operator==(const TFont&) const = default;
};

inline constexpr std::uint32_t RGBColor(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}

enum class TAlignment { Left, Center, Right };

class TControl {
 public:
  TControl(TWindowModel& window, std::string name, TControlKind kind, TControl* parent);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const { return m_Name; }
  TControlKind Kind() const { return m_Kind; }
  TControl* Parent() const { return m_Parent; }
  TWindowModel& Window() const { return m_Window; }
  const std::vector<TControl*>& Children() const { return m_Children; }

  bool Visible() const { return m_Visible; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return m_Enabled; }
  void SetEnabled(bool enabled);
  const std::string& Caption() const { return m_Caption; }
  void SetCaption(std::string caption);
  const std::string& Hint() const { return m_Hint; }
  void SetHint(std::string hint);
  const TFont& Font() const { return m_Font; }
  void SetFont(const TFont& font);
  void SetFontName(std::string name);
  void SetFontCharset(std::string charset);
  const TBounds& Bounds() const { return m_Bounds; }
  void SetBounds(TBounds bounds);
  void SetTop(int top);
  TAlignment Alignment() const { return m_Alignment; }
  void SetAlignment(TAlignment alignment) { m_Alignment = alignment; }
  // The name a screen reader announces; the caption when none is set.
  const std::string& AccessibleName() const { return m_AccessibleName.empty() ? m_Caption : m_AccessibleName; }
  void SetAccessibleName(std::string name) { m_AccessibleName = std::move(name); }

  // Gives this control the keyboard focus of its window.
  void SetFocus();
  bool Focused() const;

  // Properties set by name from the language module. Each returns false when the control has no
  // property of that name (the window then keeps the value among its other strings).
  virtual bool SetStringProperty(std::string_view property, const std::string& value);
  virtual bool SetLinesProperty(std::string_view property, const std::vector<std::string>& lines);
  virtual bool SetCollectionProperty(std::string_view collection, int index,
                                     std::string_view property, const std::string& value);

 protected:
  void Changed(TControlChange change);

 private:
  TWindowModel& m_Window;
  std::string m_Name;
  TControlKind m_Kind;
  TControl* m_Parent;
  std::vector<TControl*> m_Children;
  bool m_Visible = true;
  bool m_Enabled = true;
  std::string m_Caption;
  std::string m_Hint;
  std::string m_AccessibleName;
  TFont m_Font;
  TBounds m_Bounds;
  TAlignment m_Alignment = TAlignment::Left;
};

class TPanel : public TControl {
 public:
  TPanel(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::Panel, parent) {}
};

class TGroupBox : public TControl {
 public:
  TGroupBox(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::GroupBox, parent) {}
};

class TLabel : public TControl {
 public:
  TLabel(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::Label, parent) {}
  bool WordWrap() const { return m_WordWrap; }
  void SetWordWrap(bool wrap) { m_WordWrap = wrap; }

 private:
  bool m_WordWrap = false;
};

// A label showing HTML lines (the subset FONT, B, BR, P align, BLINK, &nbsp;).
class THTMLabel : public TControl {
 public:
  THTMLabel(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::HTMLabel, parent) {}
  const std::vector<std::string>& HTMLText() const { return m_Lines; }
  // The lines joined by line breaks, as the label shows them.
  std::string Html() const;
  void Clear();
  void Add(std::string line);
  void SetHTMLText(std::vector<std::string> lines);
  bool SetLinesProperty(std::string_view property, const std::vector<std::string>& lines) override;

 private:
  std::vector<std::string> m_Lines;
};

class TButton : public TControl {
 public:
  TButton(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::Button, parent) {}
  // The bitmap beside the caption; empty for none.
  const std::string& Glyph() const { return m_Glyph; }
  void SetGlyph(std::string bitmap);
  bool GlyphOnRight() const { return m_GlyphOnRight; }
  void SetGlyphOnRight(bool right) { m_GlyphOnRight = right; }
  // Runs the click handler when the button is visible and enabled (the user's and the tests'
  // way in).
  void Click();
  std::function<void()> OnClick;

 private:
  std::string m_Glyph;
  bool m_GlyphOnRight = false;
};

class TEdit : public TControl {
 public:
  TEdit(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::Edit, parent) {}
  const std::string& Text() const { return m_Text; }
  // Sets the text and runs the change handler, as a program assignment does.
  void SetText(std::string text);
  // The user typed, pasted or deleted: same as SetText, the view's way in.
  void UserSetText(std::string text) { SetText(std::move(text)); }
  // The most characters the field holds; 0 for no limit.
  int MaxLength() const { return m_MaxLength; }
  void SetMaxLength(int length) { m_MaxLength = length; }
  bool Password() const { return m_Password; }
  void SetPassword(bool password) { m_Password = password; }
  // The caret position, in characters.
  int SelStart() const { return m_SelStart; }
  void SetSelStart(int position);
  std::uint32_t TextColor() const { return Font().Color; }
  void SetTextColor(std::uint32_t color);
  // A key typed in the field: the handler may swallow it by setting it to 0. Returns the key
  // the field should then receive.
  char KeyPress(char key);
  bool SetStringProperty(std::string_view property, const std::string& value) override;

  std::function<void()> OnChange;
  std::function<void(char& key)> OnKeyPress;

 private:
  std::string m_Text;
  int m_MaxLength = 0;
  bool m_Password = false;
  int m_SelStart = 0;
};

class TComboBox : public TControl {
 public:
  TComboBox(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::ComboBox, parent) {}
  const std::vector<std::string>& Items() const { return m_Items; }
  int Count() const { return static_cast<int>(m_Items.size()); }
  // The object attached to a line (for example the record of the line's network interface).
  const std::any& Object(int index) const;
  void AddItem(std::string text, std::any object = {});
  void Clear();
  void SetItems(std::vector<std::string> items);
  // -1 when no line is selected. Selecting a line puts its text into the combo.
  int ItemIndex() const { return m_ItemIndex; }
  void SetItemIndex(int index);
  const std::string& Text() const { return m_Text; }
  void SetText(std::string text);
  // The user chose a line: selects it and runs the change handler.
  void UserSelect(int index);
  bool SetLinesProperty(std::string_view property, const std::vector<std::string>& lines) override;
  bool SetStringProperty(std::string_view property, const std::string& value) override;

  std::function<void()> OnChange;

 private:
  std::vector<std::string> m_Items;
  std::vector<std::any> m_Objects;
  int m_ItemIndex = -1;
  std::string m_Text;
};

// A GIF picture by resource name, still or animated. An empty name shows nothing.
class TPicture : public TControl {
 public:
  TPicture(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::Picture, parent) {}
  const std::string& Picture() const { return m_Picture; }
  void SetPicture(std::string resource);
  bool Animate() const { return m_Animate; }
  void SetAnimate(bool animate);

 private:
  std::string m_Picture;
  bool m_Animate = false;
};

// A bitmap by resource name.
class TImage : public TControl {
 public:
  TImage(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::Image, parent) {}
  const std::string& Bitmap() const { return m_Bitmap; }
  void SetBitmap(std::string resource);
  bool Stretch() const { return m_Stretch; }
  void SetStretch(bool stretch) { m_Stretch = stretch; }

 private:
  std::string m_Bitmap;
  bool m_Stretch = false;
};

// A bitmap strip cut into equal columns, shown one frame after the other.
class TAnimatedBitmap : public TControl {
 public:
  TAnimatedBitmap(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::AnimatedBitmap, parent) {}
  const std::string& Bitmap() const { return m_Bitmap; }
  void SetBitmap(std::string resource);
  int Columns() const { return m_Columns; }
  void SetColumns(int columns);
  int Interval() const { return m_Interval; }  // milliseconds between frames
  void SetInterval(int interval);
  bool Active() const { return m_Active; }
  void SetActive(bool active);

 private:
  std::string m_Bitmap;
  int m_Columns = 1;
  int m_Interval = 100;
  bool m_Active = true;
};

class TTabSheet;

// A page control whose pages are never shown as tabs: the page index is the only way between
// pages.
class TPageControl : public TControl {
 public:
  TPageControl(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::PageControl, parent) {}
  const std::vector<TTabSheet*>& Pages() const { return m_Pages; }
  int PageCount() const { return static_cast<int>(m_Pages.size()); }
  int ActivePageIndex() const { return m_ActivePageIndex; }
  // An index outside the pages is ignored.
  void SetActivePageIndex(int index);
  TTabSheet* ActivePage() const;

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> m_Pages;
  int m_ActivePageIndex = 0;
};

class TTabSheet : public TControl {
 public:
  TTabSheet(TWindowModel& window, std::string name, TPageControl& pageControl);
  TPageControl& PageControl() const { return m_PageControl; }
  int PageIndex() const { return m_PageIndex; }

 private:
  TPageControl& m_PageControl;
  int m_PageIndex;
};

class TProgressBar : public TControl {
 public:
  TProgressBar(TWindowModel& window, std::string name, TControl* parent = nullptr)
      : TControl(window, std::move(name), TControlKind::ProgressBar, parent) {}
  int Position() const { return m_Position; }
  // Kept between 0 and Max.
  void SetPosition(int position);
  int Max() const { return m_Max; }
  // Never below 0; the position follows a maximum set below it.
  void SetMax(int max);

 private:
  int m_Position = 0;
  int m_Max = 100;
};

class TStatusBar : public TControl {
 public:
  TStatusBar(TWindowModel& window, std::string name, int panels, TControl* parent = nullptr);
  int PanelCount() const { return static_cast<int>(m_Panels.size()); }
  // Empty for a panel that does not exist.
  std::string PanelText(int index) const;
  // A panel outside the bar is ignored.
  void SetPanelText(int index, std::string text);
  int PanelWidth(int index) const;
  void SetPanelWidth(int index, int width);
  bool SetCollectionProperty(std::string_view collection, int index, std::string_view property,
                             const std::string& value) override;

 private:
  struct TPanelItem {
    std::string Text;
    int Width = 0;
  };
  std::vector<TPanelItem> m_Panels;
};

class IWindowObserver {
 public:
  virtual ~IWindowObserver() = default;
  virtual void ControlChanged(TControl& control, TControlChange change) = 0;
  virtual void WindowChanged(TWindowModel& window, TWindowChange change) = 0;
};

// What a window closing does with itself.
enum class TCloseAction { None, Hide, Free };

enum class TBorderStyle { Sizeable, Single, Dialog, None };

// The modal results a modal window ends with.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// The toolkit side of the windows: shows them, runs modal windows and message boxes, and keeps
// them alive during a pause. The Qt view implements it with real windows and dialogs; tests
// implement it with scripted answers. Without a host a window is only a model.
class IWindowHost {
 public:
  virtual ~IWindowHost() = default;
  // The window became visible: make sure a view exists and shows it.
  virtual void ShowWindow(TWindowModel& window) = 0;
  // Runs the window modally and returns when the window is hidden again.
  virtual void ShowModal(TWindowModel& window) = 0;
  // The model is going away: its view must let go of it now.
  virtual void WindowDestroyed(TWindowModel& window) = 0;
  // A Yes/No message box; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  // A plain message box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // Waits `milliseconds` while keeping every window painted and responsive.
  virtual void Pause(int milliseconds) = 0;
};

class TWindowModel : public ILangTarget {
 public:
  TWindowModel(std::string className, IWindowHost* host);
  ~TWindowModel() override;
  TWindowModel(const TWindowModel&) = delete;
  TWindowModel& operator=(const TWindowModel&) = delete;

  const std::string& ClassName() const { return m_ClassName; }
  IWindowHost* Host() const { return m_Host; }

  // Observers see every change of the window and its controls; they must outlive their
  // registration.
  void AddObserver(IWindowObserver* observer);
  void RemoveObserver(IWindowObserver* observer);

  // The controls in the order they were created (parents before their children).
  const std::vector<TControl*>& Controls() const { return m_Controls; }
  // The control of that name, compared without regard to letter case; nullptr when none.
  TControl* FindControl(std::string_view name) const;

  const std::string& Caption() const { return m_Caption; }
  void SetCaption(std::string caption);
  const TFont& Font() const { return m_Font; }
  void SetFont(const TFont& font);
  int ClientWidth() const { return m_ClientWidth; }
  int ClientHeight() const { return m_ClientHeight; }
  void SetClientSize(int width, int height);
  // The outer size: the client area and the frame around it.
  int Width() const { return m_ClientWidth + m_FrameWidth; }
  int Height() const { return m_ClientHeight + m_FrameHeight; }
  void SetSize(int width, int height);
  void SetFrame(int frameWidth, int frameHeight);
  TBorderStyle BorderStyle() const { return m_BorderStyle; }
  void SetBorderStyle(TBorderStyle style) { m_BorderStyle = style; }
  bool StayOnTop() const { return m_StayOnTop; }
  void SetStayOnTop(bool onTop);
  bool Centered() const { return m_Centered; }
  void SetCentered(bool centered) { m_Centered = centered; }
  // Key presses reach the window's key handler before its controls.
  bool KeyPreview() const { return m_KeyPreview; }
  void SetKeyPreview(bool preview) { m_KeyPreview = preview; }
  // A press anywhere in the client area drags the window like its title bar.
  bool DragFromClient() const { return m_DragFromClient; }
  void SetDragFromClient(bool drag) { m_DragFromClient = drag; }

  bool Visible() const { return m_Visible; }
  void Show();
  void Hide();
  // Shows the window modally through the host and returns its modal result.
  int ShowModal();
  bool Modal() const { return m_Modal; }
  int ModalResult() const { return m_ModalResult; }
  void SetModalResult(int result) { m_ModalResult = result; }
  // Asks the close query; when it allows, runs the close handler, hides the window and returns
  // the action the handler chose (Free tells the owner to release the model). Returns
  // TCloseAction::None when closing was refused.
  TCloseAction Close();
  // The user's close box: the same as Close().
  TCloseAction RequestClose() { return Close(); }
  // The window was activated (shown or brought back to the front by the user).
  void Activate();
  void BringToFront();
  void Repaint();
  // A key went down while the window (or one of its controls) had the focus. Returns the key
  // the focused control should then receive (0 when the handler swallowed it).
  int KeyDown(int key);

  TControl* FocusedControl() const { return m_Focused; }
  void SetFocusedControl(TControl* control);

  // Values of other string properties the language module named for components that are not
  // controls of this model ("ShellLink.LinkName"), by their full key.
  std::string OtherString(std::string_view key) const;

  void ApplyLangEntry(TLangSection section, const std::string& key,
                      const std::string& value) override;

  std::function<void()> OnActivate;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void(TCloseAction& action)> OnClose;
  std::function<void(int& key)> OnKeyDown;

  // Used by the controls.
  void RegisterControl(TControl& control);
  void UnregisterControl(TControl& control);
  void NotifyControl(TControl& control, TControlChange change);

 protected:
  void NotifyWindow(TWindowChange change);

 private:
  std::string m_ClassName;
  IWindowHost* m_Host;
  std::vector<IWindowObserver*> m_Observers;
  std::vector<TControl*> m_Controls;
  std::string m_Caption;
  TFont m_Font;
  int m_ClientWidth = 0;
  int m_ClientHeight = 0;
  int m_FrameWidth = 0;
  int m_FrameHeight = 0;
  TBorderStyle m_BorderStyle = TBorderStyle::Sizeable;
  bool m_StayOnTop = false;
  bool m_Centered = false;
  bool m_KeyPreview = false;
  bool m_DragFromClient = false;
  bool m_Visible = false;
  bool m_Modal = false;
  int m_ModalResult = mrNone;
  TControl* m_Focused = nullptr;
  std::map<std::string, std::string> m_OtherStrings;
};

// Splits comma text, the form of list properties in the language data: items separated by
// commas, each item in double quotes with inner double quotes doubled; an unquoted item runs to
// the next comma and is trimmed.
std::vector<std::string> SplitCommaText(std::string_view text);
// The inverse, every item quoted.
std::string JoinCommaText(const std::vector<std::string>& items);

}  // namespace velnari
