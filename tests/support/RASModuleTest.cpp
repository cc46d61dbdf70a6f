/*
 * Tests SetAutoDialParams, which writes EnableAutodial and NoNetAutodial under the current user's
 * internet settings key and traces each step. Each test gets a file-backed registry store in its
 * own temporary folder and a memory trace whose records are searched by kind and text. The second
 * argument picks the value format. The third and fourth arguments give the EnableAutodial and
 * NoNetAutodial settings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/RegistryStore.h"
#include "support/RASModule.h"
#include "support/TraceLog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

class AutoDial : public ::testing::Test {
 protected:
  // Reads straight from the store rather than through SetAutoDialParams, so the test sees the
  // exact type and bytes written; absent values give nullopt.
  std::optional<TRegValue> Value(const char* name) {
    return m_Registry->ReadValue(THive::CurrentUser, InternetSettingsKey, name);
  }

  test::TTempDir m_Dir;
  // m_Dir is declared first, so the folder exists before the store is made from a path inside it.
  std::unique_ptr<TRegistryStore> m_Registry = MakeFileRegistryStore(m_Dir.File("registry"));
  TScopedMemoryTrace m_Trace;
};

// true in the second argument selects 32-bit DWORD values, and the trace logs each flag as "True"
// or "False".
TEST_F(AutoDial, NtFamilyWritesThirtyTwoBitValues) {
  EXPECT_TRUE(SetAutoDialParams(*m_Registry, true, true, false));
  EXPECT_EQ(Value("EnableAutodial"), TRegValue::Dword(1));
  EXPECT_EQ(Value("NoNetAutodial"), TRegValue::Dword(0));
  EXPECT_TRUE(SetAutoDialParams(*m_Registry, true, false, false));
  EXPECT_EQ(Value("EnableAutodial"), TRegValue::Dword(0));
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::Information, "NT mode"));
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::Information, "EnableAutodial = True"));
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::Information, "NoNetAutodial = False"));
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::EnterMethod, "RASModule - SetAutoDialParams"));
}

// false in the second argument stores each flag as four bytes, low byte first, and traces "9x
// mode" instead of "NT mode".
TEST_F(AutoDial, NineXFamilyWritesFourByteBinaryValues) {
  EXPECT_TRUE(SetAutoDialParams(*m_Registry, false, true, false));
  EXPECT_EQ(Value("EnableAutodial"), TRegValue::Binary({1, 0, 0, 0}));
  EXPECT_EQ(Value("NoNetAutodial"), TRegValue::Binary({0, 0, 0, 0}));
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::Information, "9x mode"));
  EXPECT_FALSE(m_Trace.Sink().Has(TTraceKind::Information, "NT mode"));
}

TEST_F(AutoDial, KeyThatCannotBeOpenedChangesNothing) {
  // The registry's folder lies below a plain file: no key can be created there, not even by root.
  test::WriteFile(m_Dir.File("file"), "not a folder");
  // With the key unopenable, the call returns false, logs an Error naming the key and writes
  // nothing. It still traces its exit, so entry and exit pair up on the failure path too.
  auto blocked = MakeFileRegistryStore(m_Dir.File("file/registry"));
  EXPECT_FALSE(SetAutoDialParams(*blocked, true, false, false));
  EXPECT_TRUE(m_Trace.Sink().Has(
      TTraceKind::Error,
      "Opening Reg : HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"));
  EXPECT_FALSE(m_Trace.Sink().Has(TTraceKind::Information, "NT mode"));
  EXPECT_TRUE(m_Trace.Sink().Has(TTraceKind::ExitMethod, "RASModule - SetAutoDialParams"));
}

}  // namespace
}  // namespace velnari
