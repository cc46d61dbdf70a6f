// The registry accessor of the wizard: addresses a value by one path string under a base key and
// moves typed values in and out of the registry store.
//
// Each operation opens the key afresh with RootKey and Access, as a registry handle would be
// opened and closed; the store itself is injected. Failures are quiet: a key that cannot be opened
// (missing, or an Access that does not allow the operation) makes reads empty and writes do
// nothing, with a trace line. Only an unknown data type raises, and only with RaiseExceptions on.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/RegistryStore.h"
#include "support/Brkapart.h"

namespace velnari {

enum class TRootKey {
  hkClassesRoot,
  hkCurrentConfig,
  hkCurrentUser,
  hkDynData,
  hkLocalMachine,
  hkPerformanceData,
  hkUsers,
};

enum class TRegAccess { kAllAccess, kExecute, kRead, kWrite };

// How values of no kind the registry holds directly are written, and how binary data reads.
enum class TBinaryType {
  btNone,
  btEncryptString,  // never switched on by the program; behaves as btNone
  btExpandString,
  btBinary32BitMax,
  btBinary32BitMin,
};

enum class TLangType { ltFrench, ltEnglish };

enum class TRegError { TooManyEntries, UnknownDataType, CantOpenFile };

// The text of an error in the accessor's language.
std::string RegErrorText(TRegError error, TLangType lang);

// The access mask requested when a key is opened (0xF003F, 0x20019, 0x20019, 0x20006).
std::uint32_t AccessMask(TRegAccess access);

class ERegistryEnhanced : public std::runtime_error {
 public:
  explicit ERegistryEnhanced(const std::string& message) : std::runtime_error(message) {}
};

// Data of no kind the registry holds directly. It is written as BinaryType says: its bytes as the
// text of an expandable string (btExpandString), or as binary data of at least 4
// (btBinary32BitMax) or 16 (btBinary32BitMin) bytes, padded with zeros; with btNone it is an
// unknown data type.
struct TRegBlob {
  std::vector<std::uint8_t> Bytes;
  bool operator==(const TRegBlob&) const = default;
};

// The values moved through the accessor. Written: a boolean as a 32-bit 0 or 1; every integer
// kind as a 32-bit integer; a double as a string value holding its shortest exact decimal form; a
// string as a string value; a list of strings as a multi-string value; empty and TRegBlob as
// BinaryType says. Read: string and expandable string give std::string, a 32-bit integer gives
// std::int32_t, binary data gives std::int32_t (see ReadRegistryData), a multi-string gives the
// list of its items, and anything missing gives std::monostate.
using TRegVariant =
    std::variant<std::monostate, bool, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                 std::int32_t, std::uint32_t, double, std::string, std::vector<std::string>,
                 TRegBlob>;

// Conversions for callers that want one form, as the registry's users read values: a list gives
// its first item, a boolean reads "True" or "False", empty gives "".
std::string RegVariantToString(const TRegVariant& value);
// A boolean; a non-zero number; a text "True" (any case) or a non-zero integer text. Empty is false.
bool RegVariantToBoolean(const TRegVariant& value);
// An integer when the value is or holds one (a text must be a decimal integer).
std::optional<long long> RegVariantToInteger(const TRegVariant& value);

class TRegistryEnhanced {
 public:
  explicit TRegistryEnhanced(TRegistryStore& store);

  TRootKey RootKey() const { return m_RootKey; }
  void SetRootKey(TRootKey rootKey) { m_RootKey = rootKey; }
  TRegAccess Access() const { return m_Access; }
  void SetAccess(TRegAccess access) { m_Access = access; }
  const std::string& Key() const { return m_Key; }
  void SetKey(std::string key) { m_Key = std::move(key); }
  TBinaryType BinaryType() const { return m_BinaryType; }
  void SetBinaryType(TBinaryType binaryType) { m_BinaryType = binaryType; }
  TLangType LangType() const { return m_LangType; }
  void SetLangType(TLangType langType) { m_LangType = langType; }
  bool RaiseExceptions() const { return m_RaiseExceptions; }
  void SetRaiseExceptions(bool raise) { m_RaiseExceptions = raise; }

  // Writes the value, creating missing keys. Nothing happens when Key is empty. Returns whether
  // the value was written (callers may ignore it, as the program does).
  bool WriteRegistryData(const std::string& valuePath, const TRegVariant& value);
  // Binary data reads as the 32-bit little-endian integer of its first four bytes (fewer are
  // zero-extended) with btBinary32BitMax, else as its first byte; no bytes read as empty.
  TRegVariant ReadRegistryData(const std::string& valuePath);
  bool ValueExists(const std::string& valuePath);
  bool DeleteValue(const std::string& valuePath);
  // Deletes the key `name` under Key with everything below it. An empty name (or one of
  // backslashes only) is refused: it would delete Key itself.
  bool DeleteKey(const std::string& name);
  // Fill `list` (emptied first) with the names under Key joined with `keyPath`.
  void GetValueNames(const std::string& keyPath, std::vector<std::string>& list);
  void GetKeyNames(const std::string& keyPath, std::vector<std::string>& list);

  // The key and the value name a value path addresses: the last piece of the path names the
  // value, the pieces before it are appended to Key.
  std::pair<std::string, std::string> ResolveValuePath(const std::string& valuePath);
  // Key with a leading and no trailing backslash; empty for an empty Key or a lone backslash.
  std::string NormalizedKey() const;

 private:
  THive Hive() const;
  bool Allows(std::uint32_t rights) const;
  bool WriteOther(const std::string& key, const std::string& name, const TRegVariant& value);
  TRegVariant FromStored(const TRegValue& stored) const;
  void UnknownDataType(const std::string& where);

  TRegistryStore& m_Store;
  TRootKey m_RootKey = TRootKey::hkCurrentUser;
  TRegAccess m_Access = TRegAccess::kAllAccess;
  std::string m_Key;
  TBinaryType m_BinaryType = TBinaryType::btNone;
  TLangType m_LangType = TLangType::ltEnglish;
  bool m_RaiseExceptions = false;
  TBrkApart m_BrkApart;
};

}  // namespace velnari
