// The terminal's own Telnet account in clear text: what the router simulator accepts, and what the
// built-in language data's __TelnetLogin and __TelnetPass decode to (a test checks that they
// agree). The wizard itself never reads this file; it has only the protected values.
//
// The sizes are fixed by the stored forms: a login of at most 7 bytes (one cipher block, 12
// Base64 characters) and a password of 8 to 15 bytes (two blocks, 24 characters).
#pragma once

#include <string_view>

namespace velnari {

inline constexpr std::string_view TerminalLogin = "velnadm";
inline constexpr std::string_view TerminalPassword = "Vl8-tRm2qKx";

}  // namespace velnari
