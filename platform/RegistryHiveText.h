// The text form of one registry hive, as the file registry store keeps it on disk.
//
// One line per key header and per value, readable and editable by hand:
//
//   ; Velnari registry hive HKEY_CURRENT_USER
//   [Software\Ombrevale\Velnari - Assistant de configuration]
//   "Version"=sz:"1.0.0.1"
//   @=sz:"the key's default value"
//   "Path"=expand:"%HOME%\\bin"
//   "rebooteffectuer"=dword:00000001
//   "EnableAutodial"=hex:01,00,00,00
//   "IPAddress"=multi:"192.168.1.2","10.0.0.1"
//
// A header names a key by its path from the hive's root ("[]" is the root itself); the value
// lines under it belong to that key. In a header, "%" followed by two hexadecimal digits stands
// for a byte ("%25" for "%" itself). In a quoted text, "\\", "\"", "\n", "\r", "\t" and "\xHH"
// are escapes. Bytes that are not valid UTF-8 and control characters are always written as
// escapes, so any byte string round-trips and the file stays plain text. Blank lines and lines
// beginning with ";" are ignored; blanks at either end of a line are too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/RegistryStore.h"

namespace velnari {

// One key: its name as first written, its values and its sub-keys in the order they were created.
struct THiveKey {
  std::string Name;
  std::vector<std::pair<std::string, TRegValue>> Values;
  std::vector<THiveKey> SubKeys;

  // Look-ups ignore the letter case of A to Z, as the registry does.
  THiveKey* FindSubKey(std::string_view name);
  const THiveKey* FindSubKey(std::string_view name) const;
  TRegValue* FindValue(std::string_view name);
  const TRegValue* FindValue(std::string_view name) const;
  // The sub-key of that name, created at the end when missing.
  THiveKey& SubKey(std::string_view name);
  // Replaces the value (keeping the name as first written) or adds it at the end.
  void SetValue(std::string_view name, TRegValue value);
  // False when there was nothing of that name.
  bool RemoveSubKey(std::string_view name);
  bool RemoveValue(std::string_view name);

  bool operator==(const THiveKey&) const = default;
};

// How deep keys may lie below a hive's root, as in the Windows registry. A deeper header makes
// the text malformed, and the store refuses to create such a key: a tree of unbounded depth
// would overflow the stack of every routine that walks it.
inline constexpr std::size_t MaxKeyDepth = 512;

// True when two key or value names are the same for the registry.
bool SameRegistryName(std::string_view a, std::string_view b);

// The non-empty components of a backslash-separated key path.
std::vector<std::string> SplitKeyPath(std::string_view path);

struct THiveParseError {
  std::size_t Line = 0;  // from 1
  std::string Reason;
};

// Parses a hive's text into `root` (emptied first). A key header that comes back again adds to
// the key already read, and a later line for a value replaces the earlier one. False, with the
// line and the reason in `error`, when the text is not a hive (a key deeper than MaxKeyDepth
// included).
bool ParseHiveText(std::string_view text, THiveKey& root, THiveParseError& error);

// The text of a hive under a first comment line `title`: keys depth-first in their order, a
// header for each key that has values or no sub-keys (the headers below a key make it).
std::string FormatHiveText(const THiveKey& root, std::string_view title);

}  // namespace velnari
