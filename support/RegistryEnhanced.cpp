/*
 * Reads and writes typed values through a registry store under one root key and key path, with an
 * access mask that gates each operation. A shared splitter breaks value paths at backslashes: the
 * last piece names the value and the others extend the key. Writes pick the stored kind from the
 * variant, falling back to the binary-type setting. Reads turn binary data back into an integer.
 */
#include "support/RegistryEnhanced.h"

#include <charconv>
#include <type_traits>

#include "support/LanguageModule.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

// Registry access rights, as the access masks combine them.
constexpr std::uint32_t kQueryValue = 0x0001;
constexpr std::uint32_t kSetValue = 0x0002;
constexpr std::uint32_t kCreateSubKey = 0x0004;
constexpr std::uint32_t kEnumerateSubKeys = 0x0008;

// These are the padded sizes for the two binary types: btBinary32BitMax pads short data to
// kBinaryMaxSize bytes and reads back at most that many, while btBinary32BitMin pads to
// kBinaryMinSize.
constexpr std::size_t kBinaryMaxSize = 4;
constexpr std::size_t kBinaryMinSize = 16;

template <class T>
constexpr bool kIsRegInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

std::string ShortestDecimal(double number) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, number);
  return std::string(text, result.ptr);
}

// Accepts only a whole decimal with an optional leading minus: "-12" gives -12, while "+12", "
// 12", "12a", the empty text and values outside long long give nothing.
std::optional<long long> ParseInteger(const std::string& text) {
  long long number = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
  return number;
}

}  // namespace

std::string RegErrorText(TRegError error, TLangType lang) {
  const bool french = lang == TLangType::ltFrench;
  switch (error) {
    case TRegError::TooManyEntries: return french ? "Trop d'entrées." : "Too many entries.";
    case TRegError::UnknownDataType:
      return french ? "Type de donnée inconnu." : "Unknown data type.";
    case TRegError::CantOpenFile:
      return french ? "Impossible d'ouvrir le fichier." : "Can't open file.";
  }
  return {};
}

// Allows tests each operation against this mask; for example, kRead's mask has the kQueryValue bit
// but not the kSetValue bit.
std::uint32_t AccessMask(TRegAccess access) {
  switch (access) {
    case TRegAccess::kAllAccess: return 0xF003F;
    case TRegAccess::kExecute: return 0x20019;
    case TRegAccess::kRead: return 0x20019;
    case TRegAccess::kWrite: return 0x20006;
  }
  return 0;
}

// Gives empty text for no value, "True" or "False" for a bool, decimal for integers, the shortest
// decimal for a double, a string list's first item, and a blob's bytes as characters.
std::string RegVariantToString(const TRegVariant& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "True" : "False";
        } else if constexpr (kIsRegInteger<T>) {
          return std::to_string(static_cast<long long>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          return ShortestDecimal(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          return v.empty() ? std::string() : v.front();
        } else {
          return std::string(v.Bytes.begin(), v.Bytes.end());
        }
      },
      value);
}

// A bool gives 1 or 0 and integers widen. Strings and string lists are parsed from their text
// form, so a list gives its first item parsed. A double, a blob or no value gives nothing.
std::optional<long long> RegVariantToInteger(const TRegVariant& value) {
  return std::visit(
      [&](const auto& v) -> std::optional<long long> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return v ? 1 : 0;
        } else if constexpr (kIsRegInteger<T>) {
          return static_cast<long long>(v);
        } else if constexpr (std::is_same_v<T, std::string> ||
                             std::is_same_v<T, std::vector<std::string>>) {
          return ParseInteger(RegVariantToString(value));
        } else {
          return std::nullopt;
        }
      },
      value);
}

// A non-zero double, "True" in any letter case, or a non-zero integer form counts as true; "1" is
// true, while "False", "yes" and an empty variant are false.
bool RegVariantToBoolean(const TRegVariant& value) {
  if (const auto* number = std::get_if<double>(&value)) return *number != 0;
  if (std::holds_alternative<std::string>(value) &&
      SwitchIs(std::get<std::string>(value), "True")) {
    return true;
  }
  return RegVariantToInteger(value).value_or(0) != 0;
}

TRegistryEnhanced::TRegistryEnhanced(TRegistryStore& store) : m_Store(store) {
  m_BrkApart.SetBreakString("\\");
  m_BrkApart.SetAllowEmptyString(false);
}

THive TRegistryEnhanced::Hive() const {
  switch (m_RootKey) {
    case TRootKey::hkClassesRoot: return THive::ClassesRoot;
    case TRootKey::hkCurrentConfig: return THive::CurrentConfig;
    case TRootKey::hkCurrentUser: return THive::CurrentUser;
    case TRootKey::hkDynData: return THive::DynData;
    case TRootKey::hkLocalMachine: return THive::LocalMachine;
    case TRootKey::hkPerformanceData: return THive::PerformanceData;
    case TRootKey::hkUsers: return THive::Users;
  }
  return THive::CurrentUser;
}

// A key opened with a mask that lacks the rights of an operation cannot serve it, as with a real
// registry handle: a read-only accessor never writes by mistake.
bool TRegistryEnhanced::Allows(std::uint32_t rights) const {
  // Every requested right must be in the mask: a kWrite accessor asking for kQueryValue is refused
  // with a warning, since its mask lacks that bit.
  if ((AccessMask(m_Access) & rights) == rights) return true;
  Trace().SendWarning("RegistryEnhanced - access mask ", AccessMask(m_Access),
                      " does not allow the operation on ", HiveName(Hive()),
                      NormalizedKey());
  return false;
}

// "Software\X\" becomes "\Software\X", and both "" and "\" become empty, which ReadRegistryData
// and WriteRegistryData take as no key set.
std::string TRegistryEnhanced::NormalizedKey() const {
  if (m_Key.empty() || m_Key == "\\") return {};
  std::string key = m_Key;
  if (key.back() == '\\') key.pop_back();
  if (key.empty() || key.front() != '\\') key.insert(key.begin(), '\\');
  return key;
}

// With the key "\Software", the path "Sub\Name" gives {"\Software\Sub", "Name"}, and a path with
// no pieces gives the key itself with an empty name. The method is not const because it reuses the
// member splitter.
std::pair<std::string, std::string> TRegistryEnhanced::ResolveValuePath(
    const std::string& valuePath) {
  m_BrkApart.SetBaseString(valuePath);
  m_BrkApart.BreakApart();
  std::vector<std::string>& pieces = m_BrkApart.StringList();
  std::string key = NormalizedKey();
  if (pieces.empty()) return {key, std::string()};
  std::string name = std::move(pieces.back());
  pieces.pop_back();
  for (const std::string& piece : pieces) key += "\\" + piece;
  return {key, name};
}

// The error is always traced; it throws only when exceptions are enabled, so otherwise the caller
// sees just the false return.
void TRegistryEnhanced::UnknownDataType(const std::string& where) {
  const std::string text = RegErrorText(TRegError::UnknownDataType, m_LangType);
  Trace().SendError("RegistryEnhanced - ", text, " ", where);
  if (m_RaiseExceptions) throw ERegistryEnhanced(text);
}

bool TRegistryEnhanced::WriteRegistryData(const std::string& valuePath,
                                          const TRegVariant& value) {
  if (NormalizedKey().empty()) return false;
  const auto [key, name] = ResolveValuePath(valuePath);
  // Kinds with a direct stored form map here; no value and a blob give nullopt and go to
  // WriteOther under the binary-type setting.
  std::optional<TRegValue> stored = std::visit(
      [](const auto& v) -> std::optional<TRegValue> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return TRegValue::Dword(v ? 1 : 0);
        } else if constexpr (kIsRegInteger<T>) {
          // Signed kinds keep their two's complement bits, as a 32-bit registry integer does.
          return TRegValue::Dword(static_cast<std::uint32_t>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          // The store has no floating kind; the exact decimal text reads back without loss.
          return TRegValue::String(ShortestDecimal(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          return TRegValue::String(v);
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          return TRegValue::MultiString(v);
        } else {
          return std::nullopt;
        }
      },
      value);
  if (!stored) return WriteOther(key, name, value);
  if (!Allows(kSetValue | kCreateSubKey)) return false;
  if (m_Store.WriteValue(Hive(), key, name, *stored)) return true;
  Trace().SendWarning("RegistryEnhanced - cannot write ", HiveName(Hive()), key, "\\", name);
  return false;
}

bool TRegistryEnhanced::WriteOther(const std::string& key, const std::string& name,
                                   const TRegVariant& value) {
  std::vector<std::uint8_t> bytes;
  if (const auto* blob = std::get_if<TRegBlob>(&value)) bytes = blob->Bytes;
  TRegValue stored;
  switch (m_BinaryType) {
    case TBinaryType::btExpandString:
      stored = TRegValue::ExpandString(std::string(bytes.begin(), bytes.end()));
      break;
    case TBinaryType::btBinary32BitMax:
    case TBinaryType::btBinary32BitMin: {
      // For example, the two bytes {01, 02} under btBinary32BitMax are stored as {01, 02, 00, 00}.
      const std::size_t size =
          m_BinaryType == TBinaryType::btBinary32BitMax ? kBinaryMaxSize : kBinaryMinSize;
      // Longer data is kept whole rather than cut.
      if (bytes.size() < size) bytes.resize(size, 0);
      stored = TRegValue::Binary(std::move(bytes));
      break;
    }
    // These binary types have no stored form here; the error comes before the access check, so it
    // is reported even on a key that may not be written.
    case TBinaryType::btNone:
    case TBinaryType::btEncryptString:
      UnknownDataType(key + "\\" + name);
      return false;
  }
  if (!Allows(kSetValue | kCreateSubKey)) return false;
  return m_Store.WriteValue(Hive(), key, name, stored);
}

// Strings and expandable strings both come back as plain text; a 32-bit value comes back signed,
// so 0xFFFFFFFF reads as -1.
TRegVariant TRegistryEnhanced::FromStored(const TRegValue& stored) const {
  switch (stored.Type) {
    case TRegValueType::String:
    case TRegValueType::ExpandString:
      return stored.Text;
    case TRegValueType::DWord:
      return static_cast<std::int32_t>(stored.DWord);
    case TRegValueType::MultiString:
      return stored.Items;
    case TRegValueType::Binary: {
      // Empty data gives no value. btBinary32BitMax joins up to four bytes, low byte first, so
      // {01, 02} gives 513. Every other binary type takes only the first byte.
      if (stored.Bytes.empty()) return std::monostate{};
      if (m_BinaryType != TBinaryType::btBinary32BitMax) {
        return static_cast<std::int32_t>(stored.Bytes.front());
      }
      std::uint32_t number = 0;
      for (std::size_t i = 0; i < kBinaryMaxSize && i < stored.Bytes.size(); ++i) {
        number |= static_cast<std::uint32_t>(stored.Bytes[i]) << (8 * i);
      }
      return static_cast<std::int32_t>(number);
    }
  }
  return std::monostate{};
}

TRegVariant TRegistryEnhanced::ReadRegistryData(const std::string& valuePath) {
  if (NormalizedKey().empty()) return std::monostate{};
  const auto [key, name] = ResolveValuePath(valuePath);
  if (!Allows(kQueryValue)) return std::monostate{};
  const std::optional<TRegValue> stored = m_Store.ReadValue(Hive(), key, name);
  if (!stored) return std::monostate{};
  return FromStored(*stored);
}

// Unlike ReadRegistryData and WriteRegistryData, these do not require a key to be set; with an
// empty key the path lies directly under the hive.
bool TRegistryEnhanced::ValueExists(const std::string& valuePath) {
  const auto [key, name] = ResolveValuePath(valuePath);
  return Allows(kQueryValue) && m_Store.ReadValue(Hive(), key, name).has_value();
}

bool TRegistryEnhanced::DeleteValue(const std::string& valuePath) {
  const auto [key, name] = ResolveValuePath(valuePath);
  return Allows(kSetValue) && m_Store.DeleteValue(Hive(), key, name);
}

bool TRegistryEnhanced::DeleteKey(const std::string& name) {
  m_BrkApart.SetBaseString(name);
  m_BrkApart.BreakApart();
  if (m_BrkApart.StringList().empty()) {
    Trace().SendWarning("RegistryEnhanced - DeleteKey refused without a key name under ",
                        HiveName(Hive()), NormalizedKey());
    return false;
  }
  m_BrkApart.JoinTogether();
  return Allows(kSetValue) &&
         m_Store.DeleteKey(Hive(), NormalizedKey() + "\\" + m_BrkApart.BaseString());
}

void TRegistryEnhanced::GetValueNames(const std::string& keyPath,
                                      std::vector<std::string>& list) {
  list.clear();
  if (Allows(kQueryValue)) list = m_Store.ValueNames(Hive(), NormalizedKey() + "\\" + keyPath);
}

void TRegistryEnhanced::GetKeyNames(const std::string& keyPath, std::vector<std::string>& list) {
  list.clear();
  if (Allows(kEnumerateSubKeys)) {
    list = m_Store.SubKeyNames(Hive(), NormalizedKey() + "\\" + keyPath);
  }
}

}  // namespace velnari
