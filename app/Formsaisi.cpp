/*
 * Sets up the login/password dialog, whose second field masks its text. With key preview on, Enter
 * acts as OK and Escape as Cancel from any control. Both paths set the modal result and close. The
 * close query empties both fields unless OK set m_SaisiValidated first.
 */
#include "app/Formsaisi.h"

#include "support/TraceLog.h"

namespace velnari {

namespace {

void DefaultCaption(TControl& control, const char* caption) {
  if (control.Caption().empty()) control.SetCaption(caption);
}

void DefaultLine(THTMLabel& label, const char* html) {
  if (label.HTMLText().empty()) label.Add(html);
}

}  // namespace

TForm_Saisi::TForm_Saisi(IWindowHost* host, TLanguageDispatcher* dispatcher)
    : TWindowModel("TForm_Saisi", host), m_Lang(*this, dispatcher) {
  // A caption that is already set is kept; only an empty one gets the default.
  if (Caption().empty()) SetCaption("Veuillez saisir les informations demandées...");
  SetBorderStyle(TBorderStyle::Dialog);
  SetCentered(true);
  SetStayOnTop(true);
  SetClientSize(448, 263);
  // Enter and Escape work from either field, not only from the buttons.
  SetKeyPreview(true);
  FS_HTML_txtinfo.SetBounds({16, 14, 416, 110});
  FS_HTML_txtedit.SetBounds({16, 142, 130, 20});
  FS_edit_defaultvalue.SetBounds({152, 140, 276, 21});
  FS_HTML_txtedit2.SetBounds({16, 176, 130, 20});
  FS_edit_defaultvalue2.SetBounds({152, 174, 276, 21});
  FS_edit_defaultvalue2.SetPassword(true);
  FS_HTML_BOk.SetBounds({268, 222, 75, 25});
  FS_HTML_bCancel.SetBounds({353, 222, 75, 25});
  // These defaults, like the caption, only fill controls still empty, so text already present
  // stays.
  DefaultCaption(FS_HTML_BOk, "OK");
  DefaultCaption(FS_HTML_bCancel, "Annuler");
  DefaultLine(FS_HTML_txtedit, "Identifiant :");
  DefaultLine(FS_HTML_txtedit2, "Mot de passe :");
  FS_HTML_txtedit.SetAccessibleName("Identifiant");
  FS_edit_defaultvalue.SetAccessibleName("Identifiant");
  FS_HTML_txtedit2.SetAccessibleName("Mot de passe");
  FS_edit_defaultvalue2.SetAccessibleName("Mot de passe");

  FS_HTML_BOk.OnClick = [this] { FS_HTML_BOkClick(); };
  FS_HTML_bCancel.OnClick = [this] { FS_HTML_bCancelClick(); };
  OnKeyDown = [this](int& key) { FormKeyDown(key); };
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  FS_edit_defaultvalue.SetFocus();
}

void TForm_Saisi::FS_HTML_BOkClick() {
  // Set before Close so that FormCloseQuery sees it and leaves the typed values in place.
  m_SaisiValidated = true;
  SetModalResult(mrOk);
  Close();
}

void TForm_Saisi::FS_HTML_bCancelClick() {
  SetModalResult(mrCancel);
  Close();
}

void TForm_Saisi::FormKeyDown(int& key) {
  if (key == VK_RETURN) {
    // Zeroing the key consumes it, so Enter or Escape is not handled a second time after the
    // button action.
    key = 0;
    FS_HTML_BOkClick();
  } else if (key == VK_ESCAPE) {
    key = 0;
    FS_HTML_bCancelClick();
  }
}

void TForm_Saisi::FormCloseQuery(bool& canClose) {
  canClose = true;
  // However the dialog ends without OK (Cancel, Escape, the close box), the caller must see
  // neither a login nor a password.
  if (!m_SaisiValidated) {
    // Both fields are cleared on every close that did not go through OK.
    FS_edit_defaultvalue.SetText("");
    FS_edit_defaultvalue2.SetText("");
  }
}

}  // namespace velnari
