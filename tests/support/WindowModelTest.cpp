/*
 * Tests TWindowModel, a window that owns named controls and reports their changes to observers.
 * TSmallWindow builds a window with a recording observer and a set of child controls. Tests feed
 * it language-file entries by control name and round-trip comma text. Others check that only real
 * changes are reported, then drive clicks, key and change handlers, UTF-8 length limits, closing,
 * modal display, key preview and value clamping through the controls' public methods.
 */
#include "support/WindowModel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velnari {
namespace {

// Records every change the window reports.
class TRecorder : public IWindowObserver {
 public:
  // Stores the control's name with the change kind, so Saw can later ask whether a given control
  // reported a given change.
  void ControlChanged(TControl& control, TControlChange change) override {
    Controls.emplace_back(control.Name(), change);
  }
  void WindowChanged(TWindowModel&, TWindowChange change) override { Windows.push_back(change); }
  bool Saw(const std::string& name, TControlChange change) const {
    for (const auto& [n, c] : Controls) {
      if (n == name && c == change) return true;
    }
    return false;
  }
  std::vector<std::pair<std::string, TControlChange>> Controls;
  std::vector<TWindowChange> Windows;
};

// Controls built with *this register with the window; Pages is declared before its tab sheets so
// they can attach to it. The observer is added in the constructor body, after every member exists,
// so changes made while the controls are being built are not recorded.
class TSmallWindow : public TWindowModel {
 public:
  TSmallWindow() : TWindowModel("TSmallWindow", nullptr) { AddObserver(&Recorder); }
  TRecorder Recorder;
  TPanel Panel{*this, "Panel1"};
  THTMLabel Html{*this, "HTMLabel1", &Panel};
  TButton BOk{*this, "BOk", &Panel};
  TEdit Edit{*this, "Edit1", &Panel};
  TComboBox Combo{*this, "ComboDevice", &Panel};
  TStatusBar Bar{*this, "StatusBar1", 2};
  TPageControl Pages{*this, "PageC"};
  // Tab sheets are numbered in the order they attach, so TS1 is page index 1.
  TTabSheet Page0{*this, "TS0", Pages};
  TTabSheet Page1{*this, "TS1", Pages};
};

// Names are matched without regard to case, including the window's own name. MultiLines values are
// comma text with doubled quotes inside items. Paths such as "StatusBar1.Panels[1].Text" reach a
// property. Entries that address nothing change no control. OtherStrings entries stay readable
// through OtherString, and the unmatched collection entry is kept there too.
TEST(WindowModel, LanguageSectionsReachControlsByName) {
  TSmallWindow w;
  w.ApplyLangEntry(TLangSection::stCaptions, "tsmallwindow", "Titre");
  w.ApplyLangEntry(TLangSection::stCaptions, "bok", "OK");
  w.ApplyLangEntry(TLangSection::stHints, "BOk", "Fermer");
  w.ApplyLangEntry(TLangSection::stFonts, "Edit1", "Tahoma");
  w.ApplyLangEntry(TLangSection::stCharSets, "Edit1", "ANSI_CHARSET");
  w.ApplyLangEntry(TLangSection::stMultiLines, "HTMLabel1.HTMLText", "\"<b>Un</b>\",\"deux \"\"2\"\"\"");
  w.ApplyLangEntry(TLangSection::stMultiLines, "ComboDevice.Items", "\"a\",\"b\"");
  w.ApplyLangEntry(TLangSection::stCollections, "StatusBar1.Panels[1].Text", "Version : ");
  w.ApplyLangEntry(TLangSection::stOtherStrings, "Edit1.Text", "defaut");
  w.ApplyLangEntry(TLangSection::stOtherStrings, "ShellLink.LinkName", "Velnari");
  // Entries for components that do not exist, or malformed paths, change nothing and do not fail.
  w.ApplyLangEntry(TLangSection::stCaptions, "Nobody", "x");
  w.ApplyLangEntry(TLangSection::stCollections, "StatusBar1.Panels[9].Text", "x");
  w.ApplyLangEntry(TLangSection::stCollections, "StatusBar1.Panels[x].Text", "x");
  w.ApplyLangEntry(TLangSection::stMultiLines, "NoDot", "x");

  EXPECT_EQ(w.Caption(), "Titre");
  EXPECT_EQ(w.BOk.Caption(), "OK");
  EXPECT_EQ(w.BOk.Hint(), "Fermer");
  EXPECT_EQ(w.Edit.Font().Name, "Tahoma");
  EXPECT_EQ(w.Edit.Font().Charset, "ANSI_CHARSET");
  EXPECT_EQ(w.Html.HTMLText(), (std::vector<std::string>{"<b>Un</b>", "deux \"2\""}));
  EXPECT_EQ(w.Combo.Items(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(w.Bar.PanelText(1), "Version : ");
  EXPECT_EQ(w.Edit.Text(), "defaut");
  EXPECT_EQ(w.OtherString("shelllink.linkname"), "Velnari");
  EXPECT_EQ(w.OtherString("StatusBar1.Panels[9].Text"), "x");
  EXPECT_TRUE(w.Recorder.Saw("HTMLabel1", TControlChange::Lines));
  EXPECT_TRUE(w.Recorder.Saw("StatusBar1", TControlChange::Panels));
}

// Quoted items may hold commas, and "" inside quotes is one quote. Unquoted items are trimmed, and
// a trailing comma adds an empty item. Empty text gives no items, while two empty quoted items
// stay two. Joining and splitting again must return the same list.
TEST(WindowModel, CommaTextBothWays) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Items;
  };
  const TCase cases[] = {
      {"", {}},
      {"\"a\"", {"a"}},
      {"\"a,b\",\"c\"", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {" plain , \"q\" ", {"plain", "q"}},
      {"\"a\",", {"a", ""}},
      {"\"\",\"\"", {"", ""}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SplitCommaText(c.Text), c.Items) << c.Text;
    EXPECT_EQ(SplitCommaText(JoinCommaText(c.Items)), c.Items) << c.Text;
  }
}

// The first SetCaption may report a change, so the log is cleared after it. After that, repeating
// a value, showing a visible control or picking a page that does not exist reports nothing.
TEST(WindowModel, ReportsOnlyRealChanges) {
  TSmallWindow w;
  w.BOk.SetCaption("OK");
  w.Recorder.Controls.clear();
  w.BOk.SetCaption("OK");
  w.BOk.SetVisible(true);
  w.Pages.SetActivePageIndex(7);  // no such page
  EXPECT_TRUE(w.Recorder.Controls.empty());
  w.Pages.SetActivePageIndex(1);
  EXPECT_EQ(w.Pages.ActivePage(), &w.Page1);
  EXPECT_TRUE(w.Recorder.Saw("PageC", TControlChange::PageIndex));
}

// OnClick runs only while the button is both visible and enabled, so of the three clicks only the
// first counts.
TEST(WindowModel, ButtonsClickOnlyWhenUsable) {
  TSmallWindow w;
  int clicks = 0;
  w.BOk.OnClick = [&] { ++clicks; };
  w.BOk.Click();
  w.BOk.Hide();
  w.BOk.Click();
  w.BOk.Show();
  w.BOk.SetEnabled(false);
  w.BOk.Click();
  EXPECT_EQ(clicks, 1);
}

// UserSetText applies the length limit, "0612" becoming "06", and runs OnChange; setting the same
// text again does not. OnKeyPress can reject a key by setting it to 0, which KeyPress returns. For
// the combo, UserSelect sets the text and runs OnChange. An object index out of range gives an
// empty value. SetItemIndex out of range leaves -1 without running OnChange.
TEST(WindowModel, EditAndComboRunTheirChangeHandlers) {
  TSmallWindow w;
  int changes = 0;
  w.Edit.OnChange = [&] { ++changes; };
  w.Edit.SetMaxLength(2);
  w.Edit.UserSetText("0612");
  EXPECT_EQ(w.Edit.Text(), "06");
  w.Edit.SetText("06");  // same text: no change event
  EXPECT_EQ(changes, 1);
  w.Edit.OnKeyPress = [](char& key) {
    if (key < '0' || key > '9') key = 0;
  };
  EXPECT_EQ(w.Edit.KeyPress('a'), 0);
  EXPECT_EQ(w.Edit.KeyPress('5'), '5');

  int comboChanges = 0;
  w.Combo.OnChange = [&] { ++comboChanges; };
  w.Combo.AddItem("eth0", 42);
  w.Combo.AddItem("usb0");
  w.Combo.UserSelect(1);
  EXPECT_EQ(w.Combo.Text(), "usb0");
  EXPECT_EQ(std::any_cast<int>(w.Combo.Object(0)), 42);
  EXPECT_FALSE(w.Combo.Object(5).has_value());
  w.Combo.SetItemIndex(9);
  EXPECT_EQ(w.Combo.ItemIndex(), -1);
  EXPECT_EQ(comboChanges, 1);
}

// The limit counts characters: "1é3" keeps "1é", three bytes of four, and "€12" keeps "€1". A
// limit of 0 keeps the whole text, and the caret is clamped to 3 characters, not the 5 bytes of
// "été".
TEST(WindowModel, EditLengthsAndCaretCountCharactersNotBytes) {
  TSmallWindow w;
  w.Edit.SetMaxLength(2);
  // The limit never cuts a character in two (a view would show the broken byte as garbage).
  const std::pair<const char*, const char*> cases[] = {
      {"1\xC3\xA9" "3", "1\xC3\xA9"}, {"\xC3\xA9\xC3\xA0" "9", "\xC3\xA9\xC3\xA0"},
      {"\xE2\x82\xAC" "12", "\xE2\x82\xAC" "1"}, {"12", "12"}, {"7", "7"},
  };
  for (const auto& [typed, kept] : cases) {
    w.Edit.SetText(typed);
    EXPECT_EQ(w.Edit.Text(), kept) << typed;
  }
  w.Edit.SetMaxLength(0);
  w.Edit.SetText("\xC3\xA9t\xC3\xA9");
  w.Edit.SetSelStart(99);
  EXPECT_EQ(w.Edit.SelStart(), 3);
}

// When OnCloseQuery refuses, RequestClose gives None and the window stays shown. When it allows,
// Close returns the action chosen by OnClose and hides the window.
TEST(WindowModel, CloseQueryCanRefuseAndCloseActionIsReturned) {
  TSmallWindow w;
  bool allow = false;
  w.OnCloseQuery = [&](bool& canClose) { canClose = allow; };
  w.OnClose = [](TCloseAction& action) { action = TCloseAction::Free; };
  w.Show();
  EXPECT_EQ(w.RequestClose(), TCloseAction::None);
  EXPECT_TRUE(w.Visible());
  allow = true;
  EXPECT_EQ(w.Close(), TCloseAction::Free);
  EXPECT_FALSE(w.Visible());
}

// With nothing to run it, ShowModal returns at once with mrNone and leaves the window hidden and
// not modal.
TEST(WindowModel, ModalWithoutHostEndsClosedWithItsResult) {
  TSmallWindow w;
  EXPECT_EQ(w.ShowModal(), mrNone);
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.Modal());
}

// With preview off, OnKeyDown never runs and the key comes back unchanged. With preview on, the
// handler sees each key first and can swallow it by setting it to 0.
TEST(WindowModel, KeyPreviewRunsTheWindowHandlerFirst) {
  TSmallWindow w;
  std::vector<int> seen;
  w.OnKeyDown = [&](int& key) {
    seen.push_back(key);
    if (key == VK_ESCAPE) key = 0;
  };
  EXPECT_EQ(w.KeyDown(VK_ESCAPE), VK_ESCAPE);  // preview off: the window does not see it
  w.SetKeyPreview(true);
  EXPECT_EQ(w.KeyDown(VK_ESCAPE), 0);
  EXPECT_EQ(w.KeyDown(VK_RETURN), VK_RETURN);
  EXPECT_EQ(seen, (std::vector<int>{VK_ESCAPE, VK_RETURN}));
}

// Position is kept within 0 to Max: 100 becomes 81, lowering Max to 10 pulls it to 10, and -3
// becomes 0. A panel index with no panel is ignored on write and reads as empty. A control built
// after the window is still found by name without regard to case.
TEST(WindowModel, ProgressAndStatusBarStayInRange) {
  TSmallWindow w;
  TProgressBar bar(w, "ProgressScenar");
  bar.SetMax(81);
  bar.SetPosition(100);
  EXPECT_EQ(bar.Position(), 81);
  bar.SetMax(10);
  EXPECT_EQ(bar.Position(), 10);
  bar.SetPosition(-3);
  EXPECT_EQ(bar.Position(), 0);
  w.Bar.SetPanelText(5, "x");
  EXPECT_EQ(w.Bar.PanelText(5), "");
  EXPECT_EQ(w.FindControl("progressscenar"), &bar);
}

}  // namespace
}  // namespace velnari
