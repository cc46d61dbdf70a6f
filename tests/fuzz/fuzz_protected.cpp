// Protected-value decoding over arbitrary text: every input ends in a result or in one of the
// cipher's two exceptions, never in a crash, a read out of bounds or another exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/TVBLOWFISH.h"

using namespace velnari;

namespace {

// Decodes and checks what may come out; anything else escapes and stops the fuzzer.
void Decode(std::string_view stored, std::string_view key) {
  try {
    const std::string plain = DecodeProtectedValue(stored, key);
    // The padding rule only ever removes bytes from whole blocks of the decoded data.
    if (!stored.empty() && !key.empty() && plain.size() >= Base64Decode(stored).size()) abort();
  } catch (const EKeyError&) {
  } catch (const EInputError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // As the program reads its settings: the fixed key.
  Decode(text, ProtectedSettingKey);
  // With a key of the input's own choosing: the text up to the first line feed, any length.
  const std::size_t split = text.find('\n');
  if (split != std::string_view::npos) Decode(text.substr(split + 1), text.substr(0, split));
  return 0;
}
