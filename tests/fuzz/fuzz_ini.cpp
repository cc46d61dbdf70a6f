// The in-memory ini on arbitrary text: no crash, and every name it lists can be read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/MemIni_Talise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  velnari::TMemIni_Talise ini(text);
  for (const std::string& section : ini.ReadSections()) {
    if (!ini.SectionExists(section)) std::abort();
    for (const std::string& name : ini.ReadSection(section)) {
      if (!ini.ValueExists(section, name)) std::abort();
      (void)ini.ReadIntegerStrict(section, name, 0);
    }
    ini.WriteString(section, "fuzz_written", "value");
    if (ini.ReadString(section, "fuzz_written", "") != "value") std::abort();
  }
  return 0;
}
