// The registry hive reader on arbitrary bytes: no crash, and whatever it accepts is written back
// as text that reads to the same hive and writes to the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RegistryHiveText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  velnari::THiveKey root;
  velnari::THiveParseError error;
  if (!velnari::ParseHiveText(text, root, error)) {
    if (error.Line == 0 || error.Reason.empty()) std::abort();
    return 0;
  }
  const std::string written = velnari::FormatHiveText(root, "fuzz");
  velnari::THiveKey again;
  if (!velnari::ParseHiveText(written, again, error)) std::abort();
  if (!(again == root)) std::abort();
  if (velnari::FormatHiveText(again, "fuzz") != written) std::abort();
  return 0;
}
