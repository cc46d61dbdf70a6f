/*
 * Writes the two autodial switches under the current user's Internet Settings key, choosing the
 * value kind by the system family recorded at start-up.
 */
#include "support/RASModule.h"

#include <cstdint>
#include <string>
#include <utility>

#include "support/TraceLog.h"

namespace velnari {
namespace {

// The flag is 1 or 0; on the 9x family it is the first of four bytes, so on gives 01 00 00 00.
TRegValue AutodialValue(bool modeNT, bool on) {
  const std::uint8_t flag = on ? 1 : 0;
  return modeNT ? TRegValue::Dword(flag) : TRegValue::Binary({flag, 0, 0, 0});
}

}  // namespace

bool SetAutoDialParams(TRegistryStore& registry, bool modeNT, bool enableAutodial,
                       bool noNetAutodial) {
  TTraceMethod method("RASModule - SetAutoDialParams");
  Trace().SendBoolean("EnableAutodial", enableAutodial);
  Trace().SendBoolean("NoNetAutodial", noNetAutodial);
  if (!registry.CreateKey(THive::CurrentUser, InternetSettingsKey)) {
    Trace().SendError("Opening Reg : HKCU\\", InternetSettingsKey);
    return false;
  }
  Trace().SendMsg(modeNT ? "NT mode" : "9x mode");
  bool written = true;
  // Both values are tried even when the first write fails; one failure makes the result false.
  for (const auto& [name, on] : {std::pair{"EnableAutodial", enableAutodial},
                                 std::pair{"NoNetAutodial", noNetAutodial}}) {
    if (!registry.WriteValue(THive::CurrentUser, InternetSettingsKey, name,
                             AutodialValue(modeNT, on))) {
      Trace().SendError("Writing Reg : HKCU\\", InternetSettingsKey, "\\", name);
      written = false;
    }
  }
  return written;
}

}  // namespace velnari
