/*
 * Tests TRegistryEnhanced, which reads and writes typed values through a TRegistryStore. Value
 * paths are taken relative to a current key and root. The fixture gives each test a file-backed
 * store in a temporary folder and one wrapper over it. Settings made on the wrapper, such as key,
 * root, binary type, access, language and exception mode, stay in force for later calls in the
 * same test. The closing test covers the free helpers that turn a TRegVariant into text, a boolean
 * or an integer.
 */
#include "support/RegistryEnhanced.h"

#include <gtest/gtest.h>

#include "support/TraceLog.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

using TNames = std::vector<std::string>;
using TBytes = std::vector<std::uint8_t>;

// m_Reg is built over *m_Store, so the store is declared first; members are destroyed in reverse
// order, so the wrapper also goes before the store.
class RegistryEnhancedTest : public ::testing::Test {
 protected:
  test::TTempDir m_Dir;
  std::unique_ptr<TRegistryStore> m_Store = MakeFileRegistryStore(m_Dir.Path());
  TRegistryEnhanced m_Reg{*m_Store};
};

// The key and the path are split at backslashes, and empty pieces from repeated, leading or
// trailing separators are dropped. The last path piece is the value name. The key is every other
// piece, each preceded by one backslash. So "\\SOFTWARE\\" + "\\a\\\\b\\" gives "\\SOFTWARE\\a"
// and "b". A key of "\\" alone leaves no pieces, so the key comes out empty rather than "\\". An
// empty path gives an empty name.
TEST_F(RegistryEnhancedTest, ResolvesValuePathsUnderKey) {
  struct TCase {
    const char* Key;
    const char* Path;
    const char* ExpectedKey;
    const char* ExpectedName;
  };
  const TCase cases[] = {
      {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "Velnari",
       "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "Velnari"},
      {"SOFTWARE", "first\\second\\third", "\\SOFTWARE\\first\\second", "third"},
      {"\\SOFTWARE\\", "\\a\\\\b\\", "\\SOFTWARE\\a", "b"},
      {"SOFTWARE", "", "\\SOFTWARE", ""},
      {"", "x\\y", "\\x", "y"},
      {"\\", "y", "", "y"},
  };
  for (const TCase& c : cases) {
    m_Reg.SetKey(c.Key);
    const auto [key, name] = m_Reg.ResolveValuePath(c.Path);
    EXPECT_EQ(key, c.ExpectedKey) << c.Key << " + " << c.Path;
    EXPECT_EQ(name, c.ExpectedName) << c.Key << " + " << c.Path;
  }
}

// Booleans and all integer kinds become DWORDs: signed ones are sign-extended, so -300 is stored
// as 0xFFFFFED4, and every DWORD reads back as a signed int32, so 0xFFFFFFFE returns as -2.
// Doubles are stored as their text and read back as strings. Strings stay plain strings even under
// btExpandString. Blobs follow the binary type: btExpandString makes an expandable string of their
// bytes, btBinary32BitMax pads to 4 bytes and btBinary32BitMin pads to 16.
TEST_F(RegistryEnhancedTest, EveryKindIsStoredAndReadBackAsDocumented) {
  struct TCase {
    TRegVariant Written;
    TBinaryType Binary;
    TRegValue Stored;
    TRegVariant Read;
  };
  const TCase cases[] = {
      {true, TBinaryType::btNone, TRegValue::Dword(1), std::int32_t{1}},
      {false, TBinaryType::btNone, TRegValue::Dword(0), std::int32_t{0}},
      {std::int8_t{-1}, TBinaryType::btNone, TRegValue::Dword(0xFFFFFFFFu), std::int32_t{-1}},
      {std::uint8_t{200}, TBinaryType::btNone, TRegValue::Dword(200), std::int32_t{200}},
      {std::int16_t{-300}, TBinaryType::btNone, TRegValue::Dword(0xFFFFFED4u), std::int32_t{-300}},
      {std::uint16_t{60000}, TBinaryType::btNone, TRegValue::Dword(60000), std::int32_t{60000}},
      {std::int32_t{-5}, TBinaryType::btExpandString, TRegValue::Dword(0xFFFFFFFBu),
       std::int32_t{-5}},
      {std::uint32_t{0xFFFFFFFEu}, TBinaryType::btNone, TRegValue::Dword(0xFFFFFFFEu),
       std::int32_t{-2}},
      {3.25, TBinaryType::btNone, TRegValue::String("3.25"), std::string("3.25")},
      {std::string("1.0.0.1"), TBinaryType::btExpandString, TRegValue::String("1.0.0.1"),
       std::string("1.0.0.1")},
      {TNames{"0.0.0.0", "10.0.0.1"}, TBinaryType::btNone,
       TRegValue::MultiString({"0.0.0.0", "10.0.0.1"}), TNames{"0.0.0.0", "10.0.0.1"}},
      {TNames{}, TBinaryType::btNone, TRegValue::MultiString({}), TNames{}},
      {TRegBlob{{'%', 'H', '%'}}, TBinaryType::btExpandString, TRegValue::ExpandString("%H%"),
       std::string("%H%")},
      {std::monostate{}, TBinaryType::btExpandString, TRegValue::ExpandString(""),
       std::string()},
      {TRegBlob{{1}}, TBinaryType::btBinary32BitMax, TRegValue::Binary({1, 0, 0, 0}),
       std::int32_t{1}},
      {TRegBlob{{0x34, 0x12}}, TBinaryType::btBinary32BitMin,
       TRegValue::Binary({0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       std::int32_t{0x34}},
  };
  // One key for all rows; each row writes "Kinds\\v<i>", so the store is checked under the Kinds
  // subkey with the same numbered name.
  m_Reg.SetKey("SOFTWARE\\Ombrevale");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    // The binary type is set before the write and stays for the read, because decoding binary data
    // depends on it too.
    m_Reg.SetBinaryType(c.Binary);
    const std::string path = test::Numbered("Kinds\\v", i);
    EXPECT_TRUE(m_Reg.WriteRegistryData(path, c.Written)) << i;
    EXPECT_EQ(m_Store->ReadValue(THive::CurrentUser, "SOFTWARE\\Ombrevale\\Kinds",
                                 test::Numbered("v", i)),
              c.Stored)
        << i;
    EXPECT_EQ(m_Reg.ReadRegistryData(path), c.Read) << i;
  }
}

// btBinary32BitMax reads up to the first four bytes low byte first: {7,1} gives 0x107 and the
// fifth byte of {1,2,3,4,5} is ignored. btBinary32BitMin and btNone read only the first byte. No
// bytes at all read as an empty variant.
TEST_F(RegistryEnhancedTest, BinaryDataReadsAsBinaryTypeSays) {
  struct TCase {
    TBytes Stored;
    TBinaryType Binary;
    TRegVariant Read;
  };
  const TCase cases[] = {
      {{1, 2, 3, 4, 5}, TBinaryType::btBinary32BitMax, std::int32_t{0x04030201}},
      {{1, 2, 3, 4, 5}, TBinaryType::btBinary32BitMin, std::int32_t{1}},
      {{1, 2, 3, 4, 5}, TBinaryType::btNone, std::int32_t{1}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, TBinaryType::btBinary32BitMax, std::int32_t{-1}},
      {{7, 1}, TBinaryType::btBinary32BitMax, std::int32_t{0x107}},
      {{}, TBinaryType::btBinary32BitMax, std::monostate{}},
  };
  m_Reg.SetKey("SOFTWARE");
  for (const TCase& c : cases) {
    // Every row overwrites the same value "b" directly in the store, so only the binary type
    // chosen afterwards changes the result.
    ASSERT_TRUE(m_Store->WriteValue(THive::CurrentUser, "SOFTWARE", "b", TRegValue::Binary(c.Stored)));
    m_Reg.SetBinaryType(c.Binary);
    EXPECT_EQ(m_Reg.ReadRegistryData("b"), c.Read) << c.Stored.size();
  }
}

// Under btNone or btEncryptString, a blob and an empty variant are both unknown data types. Each
// write returns false and logs one Error, four in all. The check runs before anything is opened,
// so the SOFTWARE key is never created.
TEST_F(RegistryEnhancedTest, UnknownDataTypeWritesNothingAndRaisesOnlyWhenAsked) {
  TScopedMemoryTrace trace;
  m_Reg.SetKey("SOFTWARE");
  for (TBinaryType binary : {TBinaryType::btNone, TBinaryType::btEncryptString}) {
    m_Reg.SetBinaryType(binary);
    EXPECT_FALSE(m_Reg.WriteRegistryData("blob", TRegBlob{{1, 2}}));
    EXPECT_FALSE(m_Reg.WriteRegistryData("empty", std::monostate{}));
  }
  EXPECT_FALSE(m_Store->KeyExists(THive::CurrentUser, "SOFTWARE"));
  EXPECT_EQ(trace.Sink().Texts(TTraceKind::Error).size(), 4u);

  // The binary type is still btEncryptString from the loop, so this write is unknown as well and
  // now throws.
  m_Reg.SetRaiseExceptions(true);
  try {
    m_Reg.WriteRegistryData("blob", TRegBlob{});
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryEnhanced& error) {
    EXPECT_STREQ(error.what(), "Unknown data type.");
  }
  // The message language is the one set when the exception is raised.
  m_Reg.SetLangType(TLangType::ltFrench);
  EXPECT_THROW(
      {
        try {
          m_Reg.WriteRegistryData("blob", TRegBlob{});
        } catch (const ERegistryEnhanced& error) {
          EXPECT_STREQ(error.what(), "Type de donnée inconnu.");
          // Rethrown so EXPECT_THROW sees the exception after the French text is checked.
          throw;
        }
      },
      ERegistryEnhanced);
  // Known kinds never raise, missing values neither.
  EXPECT_TRUE(m_Reg.WriteRegistryData("ok", std::string("x")));
  // A missing value is read as an empty variant, even while exceptions are switched on.
  EXPECT_EQ(m_Reg.ReadRegistryData("missing"), TRegVariant{});
  EXPECT_EQ(RegErrorText(TRegError::TooManyEntries, TLangType::ltFrench), "Trop d'entrées.");
  EXPECT_EQ(RegErrorText(TRegError::CantOpenFile, TLangType::ltEnglish), "Can't open file.");
  EXPECT_EQ(RegErrorText(TRegError::CantOpenFile, TLangType::ltFrench),
            "Impossible d'ouvrir le fichier.");
}

// The store holds a value at the empty key, but with the current key "" or "\\" reads find nothing
// and writes fail without creating any key.
TEST_F(RegistryEnhancedTest, EmptyKeyDoesNothing) {
  ASSERT_TRUE(m_Store->WriteValue(THive::CurrentUser, "", "root", TRegValue::String("r")));
  for (const char* key : {"", "\\"}) {
    m_Reg.SetKey(key);
    EXPECT_FALSE(m_Reg.WriteRegistryData("SOFTWARE\\x", std::string("v")));
    EXPECT_EQ(m_Reg.ReadRegistryData("root"), TRegVariant{});
  }
  EXPECT_FALSE(m_Store->KeyExists(THive::CurrentUser, "SOFTWARE"));
}

// Read and execute access allow reads but refuse writes and deletes. Write access is the reverse:
// reads return empty and ValueExists reports false. The access in force when the wrapper is built
// lets the first write through. Under full access, the value written as "b" is found as "B".
TEST_F(RegistryEnhancedTest, AccessMaskDecidesWhatAnOpenedKeyAllows) {
  EXPECT_EQ(AccessMask(TRegAccess::kAllAccess), 0xF003Fu);
  EXPECT_EQ(AccessMask(TRegAccess::kExecute), 0x20019u);
  EXPECT_EQ(AccessMask(TRegAccess::kRead), 0x20019u);
  EXPECT_EQ(AccessMask(TRegAccess::kWrite), 0x20006u);

  m_Reg.SetKey("SOFTWARE\\Velnari");
  ASSERT_TRUE(m_Reg.WriteRegistryData("Sub\\a", std::string("1")));
  for (TRegAccess readOnly : {TRegAccess::kRead, TRegAccess::kExecute}) {
    m_Reg.SetAccess(readOnly);
    EXPECT_FALSE(m_Reg.WriteRegistryData("b", std::string("2")));
    EXPECT_FALSE(m_Reg.DeleteValue("Sub\\a"));
    EXPECT_FALSE(m_Reg.DeleteKey("Sub"));
    EXPECT_EQ(m_Reg.ReadRegistryData("Sub\\a"), TRegVariant(std::string("1")));
  }
  m_Reg.SetAccess(TRegAccess::kWrite);
  EXPECT_EQ(m_Reg.ReadRegistryData("Sub\\a"), TRegVariant{});
  EXPECT_FALSE(m_Reg.ValueExists("Sub\\a"));
  EXPECT_TRUE(m_Reg.WriteRegistryData("b", std::string("2")));
  EXPECT_TRUE(m_Reg.DeleteValue("Sub\\a"));
  EXPECT_TRUE(m_Reg.DeleteKey("Sub"));
  m_Reg.SetAccess(TRegAccess::kAllAccess);
  EXPECT_EQ(m_Reg.ReadRegistryData("B"), TRegVariant(std::string("2")));
}

// "" and "\\\\" resolve to no pieces and would name the current key itself. Each is refused with
// one Warning, and nothing is removed.
TEST_F(RegistryEnhancedTest, DeleteKeyNeverDeletesKeyItself) {
  ASSERT_TRUE(m_Store->WriteValue(THive::CurrentUser, "SOFTWARE\\Velnari\\Deep", "x",
                                  TRegValue::Dword(1)));
  ASSERT_TRUE(m_Store->WriteValue(THive::CurrentUser, "SOFTWARE\\Other", "y", TRegValue::Dword(1)));
  TScopedMemoryTrace trace;
  m_Reg.SetKey("SOFTWARE");
  EXPECT_FALSE(m_Reg.DeleteKey(""));
  EXPECT_FALSE(m_Reg.DeleteKey("\\\\"));
  EXPECT_TRUE(m_Store->KeyExists(THive::CurrentUser, "SOFTWARE\\Velnari\\Deep"));
  EXPECT_EQ(trace.Sink().Texts(TTraceKind::Warning).size(), 2u);

  // The name is matched without regard to case, and the whole subtree goes, Deep included. The
  // second call fails because the key is already gone, and the sibling key stays.
  EXPECT_TRUE(m_Reg.DeleteKey("velnari"));
  EXPECT_FALSE(m_Reg.DeleteKey("Velnari"));
  EXPECT_FALSE(m_Store->KeyExists(THive::CurrentUser, "SOFTWARE\\Velnari"));
  EXPECT_TRUE(m_Store->KeyExists(THive::CurrentUser, "SOFTWARE\\Other"));
}

// After switching the root to local machine, writes land in that hive, and the current-user hive
// gains no SOFTWARE key.
TEST_F(RegistryEnhancedTest, EnumeratesTestsAndDeletesValues) {
  m_Reg.SetRootKey(TRootKey::hkLocalMachine);
  m_Reg.SetKey("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards");
  ASSERT_TRUE(m_Reg.WriteRegistryData("2\\Description", std::string("Carte 2")));
  ASSERT_TRUE(m_Reg.WriteRegistryData("2\\ServiceName", std::string("{GUID-2}")));
  ASSERT_TRUE(m_Reg.WriteRegistryData("10\\Description", std::string("Carte 10")));
  EXPECT_FALSE(m_Store->KeyExists(THive::CurrentUser, "SOFTWARE"));

  TNames list{"stale"};
  // The out list is cleared first, so "stale" disappears. Names come back as written, not in text
  // order, where "10" would sort before "2".
  m_Reg.GetKeyNames("", list);
  EXPECT_EQ(list, (TNames{"2", "10"}));
  m_Reg.GetValueNames("2", list);
  EXPECT_EQ(list, (TNames{"Description", "ServiceName"}));
  // A missing subkey leaves the list empty rather than unchanged.
  m_Reg.GetValueNames("missing", list);
  EXPECT_TRUE(list.empty());

  EXPECT_TRUE(m_Reg.ValueExists("2\\servicename"));
  EXPECT_TRUE(m_Reg.DeleteValue("2\\ServiceName"));
  EXPECT_FALSE(m_Reg.ValueExists("2\\ServiceName"));
  EXPECT_FALSE(m_Reg.DeleteValue("2\\ServiceName"));
}

// Text: true reads "True", a multi-string gives its first item and a blob gives its bytes as
// characters. Boolean: nonzero numbers, including 0.5, are true, and a string is true when it
// reads "TRUE" or a nonzero integer. Integer: numbers and numeric strings convert, 4000000000
// stays whole, and a fractional double gives nullopt rather than a rounded value.
TEST(RegVariant, ConversionsForCallersThatWantOneForm) {
  struct TCase {
    TRegVariant Value;
    std::string Text;
    bool Boolean;
    std::optional<long long> Integer;
  };
  const TCase cases[] = {
      {std::monostate{}, "", false, std::nullopt},
      {true, "True", true, 1},
      {std::int32_t{0}, "0", false, 0},
      {std::int32_t{-2}, "-2", true, -2},
      {std::uint32_t{4000000000u}, "4000000000", true, 4000000000LL},
      {0.5, "0.5", true, std::nullopt},
      {std::string("TRUE"), "TRUE", true, std::nullopt},
      {std::string("12"), "12", true, 12},
      {std::string("0"), "0", false, 0},
      {std::string("eth0"), "eth0", false, std::nullopt},
      {TNames{"192.168.1.2", "x"}, "192.168.1.2", false, std::nullopt},
      {TNames{}, "", false, std::nullopt},
      {TRegBlob{{'a', 'b'}}, "ab", false, std::nullopt},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(RegVariantToString(c.Value), c.Text) << c.Text;
    EXPECT_EQ(RegVariantToBoolean(c.Value), c.Boolean) << c.Text;
    EXPECT_EQ(RegVariantToInteger(c.Value), c.Integer) << c.Text;
  }
}

}  // namespace
}  // namespace velnari
