/*
 * Names each hive for display and builds TRegValue records through one factory per type. Each
 * factory sets the type tag and only the field that type uses, leaving the others at their
 * defaults, so two values built alike compare equal under the defaulted ==.
 */
#include "platform/RegistryStore.h"

namespace velnari {

const char* HiveName(THive hive) {
  switch (hive) {
    case THive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case THive::CurrentConfig: return "HKEY_CURRENT_CONFIG";
    case THive::CurrentUser: return "HKEY_CURRENT_USER";
    case THive::DynData: return "HKEY_DYN_DATA";
    case THive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case THive::PerformanceData: return "HKEY_PERFORMANCE_DATA";
    case THive::Users: return "HKEY_USERS";
  }
  // Reached only by a THive holding a number outside its seven named values, such as one cast from
  // an integer.
  return "HKEY_UNKNOWN";
}

TRegValue TRegValue::String(std::string text) {
  TRegValue value;
  value.Type = TRegValueType::String;
  value.Text = std::move(text);
  return value;
}

TRegValue TRegValue::ExpandString(std::string text) {
  TRegValue value;
  value.Type = TRegValueType::ExpandString;
  value.Text = std::move(text);
  return value;
}

TRegValue TRegValue::Dword(std::uint32_t number) {
  TRegValue value;
  value.Type = TRegValueType::DWord;
  value.DWord = number;
  return value;
}

TRegValue TRegValue::Binary(std::vector<std::uint8_t> bytes) {
  TRegValue value;
  value.Type = TRegValueType::Binary;
  value.Bytes = std::move(bytes);
  return value;
}

TRegValue TRegValue::MultiString(std::vector<std::string> items) {
  TRegValue value;
  value.Type = TRegValueType::MultiString;
  value.Items = std::move(items);
  return value;
}

}  // namespace velnari
