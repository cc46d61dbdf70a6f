/*
 * Lays out a small dialog that asks for one value: a bold label names the field and an HTML label
 * above it explains it. Prepare resets the dialog before each question. The OK button and Enter
 * close it with mrOk, and Escape closes it with mrCancel.
 */
#include "robot/saisi.h"

namespace velnari {

TFensaisi::TFensaisi(IWindowHost* host) : TWindowModel("TFensaisi", host) {
  SetBorderStyle(TBorderStyle::Dialog);
  SetCentered(true);
  SetStayOnTop(true);
  SetClientSize(392, 150);
  // Enter and Escape close the dialog from the field as from the button.
  SetKeyPreview(true);
  HTMLabel.SetBounds({12, 10, 368, 70});
  Label1.SetBounds({12, 92, 120, 16});
  Label1.SetAlignment(TAlignment::Right);
  TFont bold = Label1.Font();
  bold.Bold = true;
  Label1.SetFont(bold);
  Edit1.SetBounds({140, 89, 240, 21});
  Button1.SetBounds({305, 118, 75, 25});
  Button1.SetCaption("OK");
  Button1.OnClick = [this] { Button1Click(); };
  OnKeyDown = [this](int& key) { FormKeyDown(key); };
}

void TFensaisi::Prepare(const std::string& name, const std::string& explanation) {
  SetCaption(name);
  Label1.SetCaption(name);
  Edit1.SetAccessibleName(name);
  // Cleared so that an answer typed for an earlier question never appears as the default for this
  // one.
  Edit1.SetText("");
  HTMLabel.Clear();
  if (!explanation.empty()) HTMLabel.Add(explanation);
  Edit1.SetFocus();
}

void TFensaisi::Button1Click() {
  SetModalResult(mrOk);
  Close();
}

void TFensaisi::FormKeyDown(int& key) {
  if (key == VK_RETURN) {
    key = 0;
    Button1Click();
  } else if (key == VK_ESCAPE) {
    key = 0;
    SetModalResult(mrCancel);
    Close();
  }
}

}  // namespace velnari
