/*
 * Checks the Blowfish block core, the TBlowfish string cipher, Base64 and the protected-setting
 * encoding against published vectors, stated rules and, when it is installed, the openssl
 * command-line tool. The hex helpers turn vector text into bytes and back, so each vector goes
 * through a freshly keyed TBlowCore in both directions. TBlowfish objects get their mode, key and
 * IV before decrypting, since the tests show a missing key or IV makes decryption throw. A
 * protected value is blocks enciphered under ProtectedSettingKey and written in Base64, with a
 * padding byte at the end of the last block. The openssl fixture writes its inputs to a temporary
 * directory and skips when the tool or its Blowfish support is absent.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/TVBLOWFISH.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

// Reads two hex digits at a time into one byte. The loop needs i + 1 inside the string, so an odd
// trailing digit is dropped: "ABC" gives one byte.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Writes upper-case digits, high nibble first, so results compare directly with the upper-case
// vector tables. The cast to uint8_t stops bytes above 0x7F from sign-extending, so '\xFF' gives
// "FF".
std::string ToHex(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex.push_back(Digits[static_cast<std::uint8_t>(c) >> 4]);
    hex.push_back(Digits[static_cast<std::uint8_t>(c) & 0x0F]);
  }
  return hex;
}

// Copies the bytes into a zero-filled block, so shorter input leaves zeros at the end. std::copy
// does not check the bound, so the caller must pass no more bytes than the block holds.
TBlowCore::TBlock BlockOf(std::string_view bytes) {
  TBlowCore::TBlock block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

// Turns every byte of the block into text, embedded zero bytes included.
std::string TextOf(const TBlowCore::TBlock& block) {
  return std::string(block.begin(), block.end());
}

// One block through a freshly keyed core, both ways.
std::string EncryptHex(std::string_view keyHex, std::string_view plainHex) {
  TBlowCore core;
  // Schedule takes raw key bytes, so the hex key is decoded first. In the set-key test its length
  // runs from 1 to 24 bytes.
  core.Schedule(FromHex(keyHex));
  return ToHex(TextOf(core.Encrypt(BlockOf(FromHex(plainHex)))));
}

std::string DecryptHex(std::string_view keyHex, std::string_view cipherHex) {
  TBlowCore core;
  core.Schedule(FromHex(keyHex));
  return ToHex(TextOf(core.Decrypt(BlockOf(FromHex(cipherHex)))));
}

// One row of the vector table: a key, a plain block and a cipher block, each 16 hex digits, that
// is 8 bytes.
struct TVector {
  const char* Key;
  const char* Plain;
  const char* Cipher;
};

// The variable-key vectors published with the cipher (Eric Young's table).
const TVector VariableKeyVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// Each row is checked in both directions, so an encryption or a decryption that goes wrong on its
// own still fails. SCOPED_TRACE names the key on failure.
TEST(BlowfishVectors, VariableKey) {
  for (const auto& v : VariableKeyVectors) {
    SCOPED_TRACE(v.Key);
    EXPECT_EQ(EncryptHex(v.Key, v.Plain), v.Cipher);
    EXPECT_EQ(DecryptHex(v.Key, v.Cipher), v.Plain);
  }
}

// The set-key vectors: keys of 1 to 24 bytes, each a prefix of one long key, one plain block.
TEST(BlowfishVectors, SetKey) {
  // 48 hex digits make 24 bytes. Key length n takes the first 2n digits, and ciphers[n - 1] holds
  // the block expected for that prefix.
  const std::string longKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
  const char* const ciphers[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
      "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
  };
  for (std::size_t length = 1; length <= 24; ++length) {
    const std::string key = longKey.substr(0, 2 * length);
    SCOPED_TRACE(key);
    EXPECT_EQ(EncryptHex(key, "FEDCBA9876543210"), ciphers[length - 1]);
    EXPECT_EQ(DecryptHex(key, ciphers[length - 1]), "FEDCBA9876543210");
  }
}

// SetKey accepts 1 to 56 bytes. The empty key and a 57-byte key throw EKeyError and leave KeySet
// false. 56 bytes, the upper edge, is accepted.
TEST(Blowfish, KeyLengthIsChecked) {
  TBlowfish cipher;
  for (const std::string& key : {std::string(), std::string(57, 'k')}) {
    try {
      cipher.SetKey(key);
      FAIL() << "a key of " << key.size() << " bytes was accepted";
    } catch (const EKeyError& error) {
      EXPECT_STREQ(error.what(), "Blowfish: Key must be between 1 and 56 bytes");
    }
    EXPECT_FALSE(cipher.KeySet());
  }
  cipher.SetKey(std::string(56, 'k'));
  EXPECT_TRUE(cipher.KeySet());
}

// Decryption checks the key first and then, in CBC, the IV. SetIV rejects a 5-byte IV and accepts
// an 8-byte one, after which empty input decrypts to an empty string instead of throwing.
TEST(Blowfish, StateIsCheckedBeforeDecrypting) {
  TBlowfish cipher;
  try {
    cipher.DecryptString("");
    FAIL() << "decrypting without a key";
  } catch (const EKeyError& error) {
    EXPECT_STREQ(error.what(), "Blowfish: Key not set");
  }
  cipher.SetKey(ProtectedSettingKey);
  cipher.SetMode(TBlowfishMode::CBC);
  try {
    cipher.DecryptString("");
    FAIL() << "decrypting in a chained mode without an IV";
  } catch (const EKeyError& error) {
    EXPECT_STREQ(error.what(), "Blowfish: IV not set");
  }
  EXPECT_THROW(cipher.SetIV("short"), EKeyError);
  cipher.SetIV("12345678");
  EXPECT_EQ(cipher.DecryptString(""), "");
}

// Beyond the noted rules, any byte outside the Base64 alphabet, high bytes 0x80 and 0xFF included,
// is skipped like a blank. So "!*TWFu\x80\xff" still decodes only TWFu.
TEST(Base64, DecodingFollowsTheRules) {
  struct TCase {
    const char* Text;
    std::string Bytes;
  };
  const TCase cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},          // "=" is skipped: a trailing group of 3 gives 2 bytes
      {"TWE", "Ma"},
      {"TQ==", "M"},           // a trailing group of 2 gives 1 byte
      {"TQ", "M"},
      {"TWFuT", "Man"},        // a lone trailing character gives nothing
      {"TW\r\nF u", "Man"},    // line breaks and blanks are skipped
      {"T=W=F=u", "Man"},      // so is "=" in the middle
      {"!*TWFu\x80\xff", "Man"},
      {"////", "\xff\xff\xff"},
      {"AAAA", std::string(3, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Base64Decode(c.Text), c.Bytes);
  }
}

// Lengths 0 to 39 cover every remainder modulo 3. Each encoding is a multiple of 4 characters, so
// the encoder pads with "=". The values i * 37 + 200 wrap through char and reach both halves of
// the byte range.
TEST(Base64, EncodingRoundTrips) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
    EXPECT_EQ(Base64Encode(bytes).size() % 4, 0u);
    bytes.push_back(static_cast<char>(i * 37 + 200));
  }
  EXPECT_EQ(Base64Encode("Man"), "TWFu");
  EXPECT_EQ(Base64Encode("Ma"), "TWE=");
  EXPECT_EQ(Base64Encode("M"), "TQ==");
}

// A protected value whose single block decrypts to exactly `plainBlock` (8 bytes), built with the
// core alone so that the padding rule under test is not also the one that made the value.
std::string StoredBlock(std::string_view plainBlock) {
  TBlowCore core;
  core.Schedule(ProtectedSettingKey);
  // One 8-byte block encodes to 12 Base64 characters: 8 bytes fill two full groups plus one
  // partial group.
  return Base64Encode(TextOf(core.Encrypt(BlockOf(plainBlock))));
}

// Only the last byte n decides how much padding goes. A last byte of 1, 3 or 8 drops that many
// bytes, so "HelloXY\x03" loses three. A last byte of 0, 9 or 0xC8 drops just one.
TEST(ProtectedValue, PaddingRule) {
  struct TCase {
    std::string Block;
    std::string Plain;
  };
  const TCase cases[] = {
      {std::string("Hello\x03\x03\x03", 8), "Hello"},
      {std::string("HelloXY\x03", 8), "Hello"},  // only the last byte is examined
      {std::string("abcdefg\x01", 8), "abcdefg"},
      {std::string(8, '\x08'), ""},
      {std::string("abcdefg\x00", 8), "abcdefg"},  // 0: exactly one byte goes
      {std::string("abcdefg\x09", 8), "abcdefg"},
      {std::string("abcdefg\xc8", 8), "abcdefg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToHex(c.Block));
    const std::string stored = StoredBlock(c.Block);
    // The 12-character length shows a single block was stored before the decoded text is checked.
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_EQ(DecodeProtectedValue(stored, ProtectedSettingKey), c.Plain);
  }
}

TEST(ProtectedValue, EmptyValueOrKeyIsReturnedUnchanged) {
  EXPECT_EQ(DecodeProtectedValue("", ProtectedSettingKey), "");
  // With no key there is nothing to decode with: the text stays as it is, even when not Base64.
  EXPECT_EQ(DecodeProtectedValue("not base64 !", ""), "not base64 !");
}

// An 18-byte text pads to three blocks, 24 bytes, hence 32 characters. Splitting them at 10 and 21
// with CR, LF and spaces checks that these are skipped wherever they fall.
TEST(ProtectedValue, BlanksAndLineBreaksInsideAreIgnored) {
  const std::string stored = EncodeProtectedValue("Velnari Telecom SA", ProtectedSettingKey);
  ASSERT_EQ(stored.size(), 32u);
  const std::string spread = stored.substr(0, 10) + "\r\n " + stored.substr(10, 11) + "  \n" +
                             stored.substr(21);
  EXPECT_EQ(DecodeProtectedValue(spread, ProtectedSettingKey), "Velnari Telecom SA");
}

// Length is judged on the decoded bytes, and failures throw EInputError instead of returning text.
// Twenty "A" characters decode to 15 bytes, which is enough for a block but not a multiple of 8.
TEST(ProtectedValue, BadCiphertextIsRejected) {
  struct TCase {
    std::string Stored;
    const char* Message;
  };
  const TCase cases[] = {
      {"AAAAAAAA", "Blowfish: Input not valid - too short"},  // 6 bytes
      {"====", "Blowfish: Input not valid - too short"},      // nothing left once decoded
      {"AAAAAAAAA", "Blowfish: Input not valid - too short"},  // a lone ninth char adds nothing
      {"AAAAAAAAAAAAAA", "Blowfish: Input not valid - length not a multiple of 8"},  // 10 bytes
      {std::string(20, 'A'), "Blowfish: Input not valid - length not a multiple of 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    try {
      const std::string plain = DecodeProtectedValue(c.Stored, ProtectedSettingKey);
      ADD_FAILURE() << "accepted, gave " << ToHex(plain);
    } catch (const EInputError& error) {
      EXPECT_STREQ(error.what(), c.Message);
    }
  }
}

// The decoder cannot tell a wrong key. "admin" fills one block, and whatever garbled last byte
// that block decrypts to, the padding rule still returns a shorter text without throwing.
TEST(ProtectedValue, WrongKeyGivesGarbageNotAnError) {
  const std::string stored = EncodeProtectedValue("admin", ProtectedSettingKey);
  const std::string plain = DecodeProtectedValue(stored, "another key");
  EXPECT_NE(plain, "admin");
  EXPECT_LE(plain.size(), 7u);  // the padding rule dropped one to eight bytes of the block
}

// Every text length from 0 to 40 round-trips, and padding always adds 1 to 8 bytes, so 7 bytes
// take one block and 8 take two. At length 8 the stored form holds 16 bytes, and (16 + 2) / 3 * 4
// gives 24 characters.
TEST(ProtectedValue, EncodedTextsDecodeBackForEveryLength) {
  std::string text;
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string stored = EncodeProtectedValue(text, ProtectedSettingKey);
    const std::size_t blocks = length / 8 + 1;  // a whole block of padding after 8, 16, ...
    EXPECT_EQ(stored.size(), (8 * blocks + 2) / 3 * 4) << "length " << length;
    EXPECT_EQ(DecodeProtectedValue(stored, ProtectedSettingKey), text) << "length " << length;
    text.push_back(static_cast<char>('a' + length % 26));
  }
}

// Each mode uses one object for both directions. EncryptString writes Base64, while after
// SetRawInput(true) DecryptString takes raw bytes, so the stored text is decoded first.
TEST(BlowfishModes, ChainedModesRoundTrip) {
  const std::string plain = "a text longer than two blocks, in every mode";
  for (const auto mode : {TBlowfishMode::ECB, TBlowfishMode::CBC, TBlowfishMode::CFB,
                          TBlowfishMode::OFB}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TBlowfish cipher;
    cipher.SetMode(mode);
    cipher.SetKey("chained key");
    cipher.SetIV("\x01\x23\x45\x67\x89\xab\xcd\xef");
    const std::string stored = cipher.EncryptString(plain);
    // The chain restarts from the IV for each string, so the same object decrypts it back.
    EXPECT_EQ(cipher.DecryptString(stored), plain);
    cipher.SetRawInput(true);
    EXPECT_EQ(cipher.DecryptString(Base64Decode(stored)), plain);
  }
}

// ---- Agreement with openssl ------------------------------------------------------------------

// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> RunCommand(const std::string& command) {
  // Goes through /bin/sh so the command can use shell syntax such as command -v and quoted paths.
  // Any nonzero exit gives nullopt and discards the output.
  const auto result = test::RunProgram({"/bin/sh", "-c", command});
  if (result.ExitCode != 0) return std::nullopt;
  return result.Out;
}

class OpensslPeer : public ::testing::Test {
 protected:
  // Skips rather than fails when openssl is missing, or when a trial ECB encryption of an 8-byte
  // probe file fails because this openssl cannot do Blowfish.
  void SetUp() override {
    if (!RunCommand("command -v openssl")) GTEST_SKIP() << "openssl is not installed";
    test::WriteFile(m_Dir.File("probe"), std::string(8, '\0'));
    if (!Enc("-bf-ecb -nopad", std::string(32, '0'), "", m_Dir.File("probe"))) {
      GTEST_SKIP() << "this openssl has no Blowfish (legacy provider missing)";
    }
  }

  // `openssl enc` over a file; a 16-byte key in hexadecimal.
  std::optional<std::string> Enc(const std::string& options, const std::string& keyHex,
                                 const std::string& ivHex, const std::string& input) {
    // -K and -iv with -nosalt pass the raw key and IV, so no password is derived. Both providers
    // are loaded because openssl keeps Blowfish in its legacy provider. The input path is
    // single-quoted for the shell.
    std::string command = "openssl enc " + options +
                          " -provider legacy -provider default -nosalt -K " + keyHex;
    if (!ivHex.empty()) command += " -iv " + ivHex;
    return RunCommand(command + " -in '" + input + "'");
  }

  // Each call writes a new numbered file, so inputs from earlier loop turns are never overwritten.
  std::string InputFile(const std::string& bytes) {
    const std::string path = m_Dir.File("input" + std::to_string(m_Count++));
    test::WriteFile(path, bytes);
    return path;
  }

  test::TTempDir m_Dir;
  int m_Count = 0;
};

// With -a -A openssl writes its Base64 on a single line, so it compares as text with the encoder's
// output. The plain texts of 0, 5, 16 and over 40 bytes cover empty, partial and whole-block
// padding.
TEST_F(OpensslPeer, ProtectedValuesAgree) {
  const std::string keyHex = ToHex(ProtectedSettingKey);
  const std::vector<std::string> plains = {"", "admin", "Velnari Telecom SA", "exactly sixteen!",
                                           "une phrase un peu plus longue que trois blocs"};
  for (const std::string& plain : plains) {
    SCOPED_TRACE(plain);
    // openssl pads with n bytes of value n, which is the padding our encoder writes, so the two
    // stored forms are the same text.
    const auto theirs = Enc("-bf-ecb -a -A", keyHex, "", InputFile(plain));
    ASSERT_TRUE(theirs.has_value());
    EXPECT_EQ(*theirs, EncodeProtectedValue(plain, ProtectedSettingKey));
    EXPECT_EQ(DecodeProtectedValue(*theirs, ProtectedSettingKey), plain);
  }
}

// The plain text is exactly 24 bytes, three blocks. openssl enciphers it with -nopad after one
// full block of 0x08, so its output should equal TBlowfish's padded encryption, and DecryptString
// strips that block again. Results are compared in hex so failures print readably.
TEST_F(OpensslPeer, ChainedModesAgree) {
  const std::string key = "0123456789abcdef";
  const std::string iv = "\xfe\xdc\xba\x98\x76\x54\x32\x10";
  // Whole blocks ending in a pad byte, enciphered by openssl without its own padding.
  const std::string plain = "three blocks of text: 24";
  const std::string padded = plain + std::string(8, '\x08');
  const struct {
    const char* Cipher;
    TBlowfishMode Mode;
  } modes[] = {{"-bf-ecb", TBlowfishMode::ECB},
               {"-bf-cbc", TBlowfishMode::CBC},
               {"-bf-cfb", TBlowfishMode::CFB},
               {"-bf-ofb", TBlowfishMode::OFB}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.Cipher);
    const auto theirs = Enc(std::string(m.Cipher) + " -nopad", ToHex(key),
                            m.Mode == TBlowfishMode::ECB ? "" : ToHex(iv), InputFile(padded));
    ASSERT_TRUE(theirs.has_value());
    TBlowfish cipher;
    cipher.SetMode(m.Mode);
    cipher.SetKey(key);
    cipher.SetIV(iv);
    cipher.SetRawInput(true);
    EXPECT_EQ(ToHex(cipher.DecryptString(*theirs)), ToHex(plain));
    EXPECT_EQ(ToHex(cipher.EncryptString(plain)), ToHex(*theirs));
  }
}

}  // namespace
}  // namespace velnari
