// The binary form of the replacement files from any bytes: refused or read, never harmed (forged
// counts and lengths included); what is read must write out to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/LangReplacementFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  velnari::TLangReplacement replacement;
  std::string error;
  if (!velnari::ReadLangReplacementBinary(bytes, replacement, error)) {
    if (error.empty() || !replacement.Groups.empty()) __builtin_trap();
    return 0;
  }
  std::string written;
  if (!velnari::WriteLangReplacementBinary(replacement, written, error)) __builtin_trap();
  if (written != bytes) __builtin_trap();
  velnari::TLanguageModule module("TFormWZ");
  velnari::ApplyLangReplacement(module, replacement);
  return 0;
}
