// The text encoder: a small keyed transformation of byte strings, used to derive the telephony
// domain name from the subscriber's telephone number and security key.
//
// Up to three steps run in the order `Sequence` names them: XOR with the repeating key, reversal
// of the text, and a shift of every character code. Each character of `Sequence` is a digit
// naming a step: 0 and 1 the XOR step, 2 and 4 the reversal, 3 and 6 the shift, any other digit
// nothing; a character that is not a digit counts as 0. So the default "046" runs XOR, reversal,
// shift, which is what the domain name needs, and "321" runs shift, reversal, XOR.
//
// Texts are bytes (one character is one byte, 0 to 255). With `DecimalOut` the result is written
// in decimal form ("#65#66") and an input in that form (beginning with "#") is read back to bytes.
#pragma once

#include <string>
#include <string_view>

namespace velnari {

class TEncodeBaseClass {
 public:
  static constexpr int MoveNumberLimit = 100;
  // Plain input this long or longer is cut when the output is decimal, to CutLength characters.
  static constexpr std::size_t CutFrom = 65;
  static constexpr std::size_t CutLength = 63;

  // An empty key skips the XOR step.
  const std::string& Key() const { return m_Key; }
  void SetKey(std::string key) { m_Key = std::move(key); }

  // Whether the reversal step runs.
  bool Turning() const { return m_Turning; }
  void SetTurning(bool turning) { m_Turning = turning; }

  // Added to every character code; kept within -100..100; 0 skips the shift step.
  int MoveNumber() const { return m_MoveNumber; }
  void SetMoveNumber(int move);

  // Switching it on cuts a stored plain input that is too long (see CutFrom).
  bool DecimalOut() const { return m_DecimalOut; }
  void SetDecimalOut(bool decimal);

  // Three characters, one per step; a longer text keeps its first three, a missing character
  // names no step.
  const std::string& Sequence() const { return m_Sequence; }
  void SetSequence(std::string_view sequence);

 protected:
  void StoreInput(std::string input);
  // Runs the steps over the stored input and returns the result.
  std::string Run();

 private:
  enum class TStep { None, Xor, Reverse, Shift };
  static TStep StepNamed(char c);
  void RunStep(TStep step);
  void XorWithKey();
  void Reverse();
  void Shift();
  // Plain input that would make too long a decimal output is cut; decimal input never is.
  void CutLongInput();

  std::string m_Key = "ABCDE";
  bool m_Turning = true;
  int m_MoveNumber = 10;
  bool m_DecimalOut = true;
  std::string m_Sequence = "046";

  std::string m_Input;
  // The working text of a run, with its length and the key's.
  std::string m_Text;
  std::size_t m_TextLength = 0;
  std::size_t m_KeyLength = 0;
};

class Tencode : public TEncodeBaseClass {
 public:
  // Reading runs the steps over the text last written.
  std::string TextInOut() { return Run(); }
  void SetTextInOut(std::string text) { StoreInput(std::move(text)); }
};

// "#" followed by the decimal code of each character: "AB" gives "#65#66".
std::string ToDecimalForm(std::string_view text);
// The inverse, read loosely: runs of digits are character codes (taken modulo 256), anything else
// separates them; "#65#66", "65 66" and "#65#66#" all give "AB".
std::string FromDecimalForm(std::string_view text);

}  // namespace velnari
