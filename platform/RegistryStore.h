// The registry: hives of keys holding typed values, as the program's settings and the stored
// TCP/IP settings need them.
//
// Key paths are backslash-separated ("Software\Ombrevale\Velnari"), compared without regard to
// the letter case of A to Z like the Windows registry; a leading, trailing or doubled backslash is
// ignored, and the empty path is the hive's root. Value names are compared the same way; the
// empty name is the key's default value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velnari {

enum class THive {
  ClassesRoot,
  CurrentConfig,
  CurrentUser,
  DynData,
  LocalMachine,
  PerformanceData,
  Users,
};

// The conventional name of a hive, "HKEY_CURRENT_USER" and so on.
const char* HiveName(THive hive);

enum class TRegValueType {
  String,        // REG_SZ
  ExpandString,  // REG_EXPAND_SZ
  DWord,         // REG_DWORD
  Binary,        // REG_BINARY
  MultiString,   // REG_MULTI_SZ
};

struct TRegValue {
  TRegValueType Type = TRegValueType::String;
  std::string Text;                  // String, ExpandString
  std::uint32_t DWord = 0;           // DWord
  std::vector<std::uint8_t> Bytes;   // Binary
  std::vector<std::string> Items;    // MultiString

  static TRegValue String(std::string text);
  static TRegValue ExpandString(std::string text);
  static TRegValue Dword(std::uint32_t value);
  static TRegValue Binary(std::vector<std::uint8_t> bytes);
  static TRegValue MultiString(std::vector<std::string> items);
  bool operator==(const TRegValue&) const = default;
};

class TRegistryStore {
 public:
  virtual ~TRegistryStore() = default;

  virtual bool KeyExists(THive hive, const std::string& key) = 0;
  // Creates the key and every missing parent; true when it exists afterwards.
  virtual bool CreateKey(THive hive, const std::string& key) = 0;
  // Deletes the key with everything below it; false when it did not exist. The root of a hive
  // cannot be deleted.
  virtual bool DeleteKey(THive hive, const std::string& key) = 0;

  // Empty when the key or the value does not exist.
  virtual std::optional<TRegValue> ReadValue(THive hive, const std::string& key,
                                             const std::string& name) = 0;
  // Creates the key when missing. Each write is committed to disk before it returns true.
  virtual bool WriteValue(THive hive, const std::string& key, const std::string& name,
                          const TRegValue& value) = 0;
  virtual bool DeleteValue(THive hive, const std::string& key, const std::string& name) = 0;

  // Names as they were first written, in the order they were created.
  virtual std::vector<std::string> ValueNames(THive hive, const std::string& key) = 0;
  virtual std::vector<std::string> SubKeyNames(THive hive, const std::string& key) = 0;
};

// The folder the hives live in: $VELNARI_REGISTRY_DIR, else $XDG_CONFIG_HOME/velnari/registry,
// else ~/.config/velnari/registry.
std::string DefaultRegistryFolder();

// One human-readable file per hive in `folder` (format in platform/RegistryHiveText.h), each
// rewritten atomically on every change and reloaded when another process changed it. A file that
// is not a hive is renamed aside with a trace error and the hive starts empty.
std::unique_ptr<TRegistryStore> MakeFileRegistryStore(const std::string& folder);

}  // namespace velnari
