// The text form of the replacement files from any bytes: refused or read, never harmed; what is
// read must write out and read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/LangReplacementFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  velnari::TLangReplacement replacement;
  std::string error;
  if (!velnari::ReadLangReplacementText(bytes, replacement, error)) {
    if (error.empty() || !replacement.Groups.empty()) __builtin_trap();
    return 0;
  }
  std::string text;
  // Keys the text form cannot write (a blank inside the trimmed key's ends, ...) may be refused.
  if (!velnari::WriteLangReplacementText(replacement, text, error)) return 0;
  velnari::TLangReplacement again;
  if (!velnari::ReadLangReplacementText(text, again, error)) __builtin_trap();
  if (again.Groups.size() != replacement.Groups.size()) __builtin_trap();
  for (std::size_t i = 0; i < again.Groups.size(); ++i) {
    if (again.Groups[i].Entries != replacement.Groups[i].Entries) __builtin_trap();
  }
  velnari::TLanguageModule module("TFormWZ");
  velnari::ApplyLangReplacement(module, replacement);
  return 0;
}
