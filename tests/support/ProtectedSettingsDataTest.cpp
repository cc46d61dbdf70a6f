#include <gtest/gtest.h>

#include <string>

#include "data/BuiltInData.h"
#include "data/TerminalAccount.h"
#include "support/LanguageModule.h"
#include "support/TVBLOWFISH.h"

namespace velnari {
namespace {

// The protected settings shipped in the main window's built-in data: their stored sizes, and what
// the program reads from them.
TEST(ProtectedSettingsData, ShippedValuesDecode) {
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(BuiltInTranslationData("TFormWZ"));
  const auto decoded = [&](const char* key) {
    return DecodeProtectedValue(module.GetText(key), ProtectedSettingKey);
  };
  for (const char* key : {"__AppBF_VispName", "__AppBF_VispMain", "__APPBF_VispReg"}) {
    EXPECT_EQ(module.GetText(key).size(), 32u) << key;
  }
  EXPECT_EQ(module.GetText("__TelnetLogin").size(), 12u);
  EXPECT_EQ(module.GetText("__TelnetPass").size(), 24u);
  EXPECT_EQ(module.GetText("__AppBF_VispConfigFile"), "");

  EXPECT_EQ(decoded("__AppBF_VispName"), "Velnari Telecom SA");
  EXPECT_EQ(decoded("__AppBF_VispConfigFile"), "");
  // The router simulator accepts the account of the shared header: the wizard must send it.
  EXPECT_EQ(decoded("__TelnetLogin"), TerminalLogin);
  EXPECT_EQ(decoded("__TelnetPass"), TerminalPassword);
  EXPECT_FALSE(decoded("__AppBF_VispMain").empty());
  EXPECT_FALSE(decoded("__APPBF_VispReg").empty());
}

}  // namespace
}  // namespace velnari
