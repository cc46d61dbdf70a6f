// The two-field input dialog in which the user types the terminal's administration login and
// password when the robot needs them.
#pragma once

#include "app/WindowLanguage.h"
#include "support/WindowModel.h"

namespace velnari {

class TForm_Saisi : public TWindowModel {
 public:
  TForm_Saisi(IWindowHost* host, TLanguageDispatcher* dispatcher);

  THTMLabel FS_HTML_txtinfo{*this, "FS_HTML_txtinfo"};
  THTMLabel FS_HTML_txtedit{*this, "FS_HTML_txtedit"};
  TEdit FS_edit_defaultvalue{*this, "FS_edit_defaultvalue"};
  THTMLabel FS_HTML_txtedit2{*this, "FS_HTML_txtedit2"};
  TEdit FS_edit_defaultvalue2{*this, "FS_edit_defaultvalue2"};
  TButton FS_HTML_BOk{*this, "FS_HTML_BOk"};
  TButton FS_HTML_bCancel{*this, "FS_HTML_bCancel"};

  // OK was pressed in this dialog. Each dialog starts without it, so that Escape always hands
  // back empty fields, even after an earlier dialog was confirmed.
  bool SaisiValidated() const { return m_SaisiValidated; }

  void FS_HTML_BOkClick();
  void FS_HTML_bCancelClick();

 private:
  void FormKeyDown(int& key);
  void FormCloseQuery(bool& canClose);

  TWindowLanguage m_Lang;
  bool m_SaisiValidated = false;
};

}  // namespace velnari
