// The robot's input dialog: asks the user for the value of an input tag ("@_" name "_@") of a
// scenario. The HTML label across the top explains what is asked (the current step's "txt_" +
// name text), the bold label beside the field names it. Enter, Escape and the OK button close
// it; the caller takes the field's text however it was closed.
#pragma once

#include <string>

#include "support/WindowModel.h"

namespace velnari {

class TFensaisi : public TWindowModel {
 public:
  explicit TFensaisi(IWindowHost* host);

  THTMLabel HTMLabel{*this, "HTMLabel"};
  TLabel Label1{*this, "Label1"};
  TEdit Edit1{*this, "Edit1"};
  TButton Button1{*this, "Button1"};

  // Shows `name` as the caption and the field's label, `explanation` above the field, and an
  // empty field.
  void Prepare(const std::string& name, const std::string& explanation);

  void Button1Click();

 private:
  void FormKeyDown(int& key);
};

}  // namespace velnari
