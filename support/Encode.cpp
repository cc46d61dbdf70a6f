#include "support/Encode.h"

#include <algorithm>

namespace velnari {

void TEncodeBaseClass::SetMoveNumber(int move) {
  m_MoveNumber = std::clamp(move, -MoveNumberLimit, MoveNumberLimit);
}

void TEncodeBaseClass::SetDecimalOut(bool decimal) {
  m_DecimalOut = decimal;
  CutLongInput();
}

void TEncodeBaseClass::SetSequence(std::string_view sequence) {
  m_Sequence = std::string(sequence.substr(0, 3));
}

void TEncodeBaseClass::StoreInput(std::string input) {
  m_Input = std::move(input);
  CutLongInput();
}

void TEncodeBaseClass::CutLongInput() {
  // The cut keeps a plain text's decimal output within 255 characters ("#255" times 63). Input
  // already in decimal form is exempt: cutting it could split the code of its last character.
  if (m_DecimalOut && m_Input.size() >= CutFrom && !m_Input.starts_with('#')) {
    m_Input.resize(CutLength);
  }
}

std::string TEncodeBaseClass::Run() {
  if (m_Input.empty()) return {};
  const bool decimalInput = m_DecimalOut && m_Input.starts_with('#');
  m_Text = decimalInput ? FromDecimalForm(m_Input) : m_Input;
  m_TextLength = m_Text.size();
  m_KeyLength = m_Key.size();
  for (std::size_t k = 0; k < 3; ++k) {
    RunStep(k < m_Sequence.size() ? StepNamed(m_Sequence[k]) : TStep::None);
  }
  return m_DecimalOut && !decimalInput ? ToDecimalForm(m_Text) : m_Text;
}

TEncodeBaseClass::TStep TEncodeBaseClass::StepNamed(char c) {
  switch (c) {
    case '1':
    case '0':
      return TStep::Xor;
    case '2':
    case '4':
      return TStep::Reverse;
    case '3':
    case '6':
      return TStep::Shift;
    default:
      // A character that is not a digit reads as 0, the XOR step.
      return (c >= '0' && c <= '9') ? TStep::None : TStep::Xor;
  }
}

void TEncodeBaseClass::RunStep(TStep step) {
  switch (step) {
    case TStep::Xor:
      if (m_KeyLength > 0) XorWithKey();
      break;
    case TStep::Reverse:
      if (m_Turning) Reverse();
      break;
    case TStep::Shift:
      if (m_MoveNumber != 0) Shift();
      break;
    case TStep::None:
      break;
  }
}

void TEncodeBaseClass::XorWithKey() {
  for (std::size_t i = 0; i < m_TextLength; ++i) {
    m_Text[i] = static_cast<char>(static_cast<unsigned char>(m_Text[i]) ^
                                  static_cast<unsigned char>(m_Key[i % m_KeyLength]));
  }
}

void TEncodeBaseClass::Reverse() { std::reverse(m_Text.begin(), m_Text.end()); }

void TEncodeBaseClass::Shift() {
  // The wrap is by 255, not 256: with a shift of 3, 252 gives 255 and 253 gives 1. The telephony
  // domain name derived with it must be the one the provider derives, so the wrap stays as it is.
  for (char& c : m_Text) {
    int code = static_cast<unsigned char>(c) + m_MoveNumber;
    if (code > 255) code -= 255;
    if (code < 0) code += 255;
    c = static_cast<char>(code);
  }
}

std::string ToDecimalForm(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  for (const char c : text) {
    out.push_back('#');
    out += std::to_string(static_cast<unsigned char>(c));
  }
  return out;
}

std::string FromDecimalForm(std::string_view text) {
  std::string out;
  bool inGroup = false;
  unsigned code = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      code = (code * 10 + static_cast<unsigned>(c - '0')) % 256;
      inGroup = true;
    } else if (inGroup) {
      out.push_back(static_cast<char>(code));
      code = 0;
      inGroup = false;
    }
  }
  if (inGroup) out.push_back(static_cast<char>(code));
  return out;
}

}  // namespace velnari
