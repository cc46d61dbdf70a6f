// The dial-up settings: the wizard switches off the system's automatic dialling of a modem
// connection, so that traffic goes through the router instead.
#pragma once

#include "platform/RegistryStore.h"

namespace velnari {

inline constexpr const char* InternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Writes "EnableAutodial" and "NoNetAutodial" under the current user's Internet Settings key: as
// 32-bit values 1 or 0 on the NT family (`modeNT`, as the start-up recorded it), as 4-byte binary
// values 01 00 00 00 or 00 00 00 00 on the 9x family. A key that cannot be opened leaves a trace
// error and changes nothing. Returns whether both values were written.
bool SetAutoDialParams(TRegistryStore& registry, bool modeNT, bool enableAutodial,
                       bool noNetAutodial);

}  // namespace velnari
