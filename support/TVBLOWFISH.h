// The Blowfish cipher that protects a few settings of the language data, and the routine that
// decodes them.
//
// The provider name, three application settings and the router's Telnet account are stored as
// Base64 text of Blowfish ciphertext (mode 0, electronic code book) under one fixed key. The
// program only decodes them; the encoding direction exists for the tool that produces the stored
// values (velnari-protect) and for the tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velnari {

// The key of every protected setting: 16 ASCII characters used as 16 key bytes.
inline constexpr std::string_view ProtectedSettingKey = "Rq5t2Wm8c1Lz7vB3";

// Key and IV problems: "Blowfish: Key must be between 1 and 56 bytes", "Blowfish: Key not set",
// "Blowfish: IV not set", "Blowfish: IV must be 8 bytes".
class EKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad ciphertext: "Blowfish: Input not valid - too short", or, for data that cannot be whole
// blocks, "Blowfish: Input not valid - length not a multiple of 8".
class EInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The state of the cipher: the P-array, the four S-boxes and the work block, seen as two 32-bit
// halves. Blocks are read and written big-endian: the first four bytes are the left half.
class TBlowCore {
 public:
  static constexpr std::size_t BlockSize = 8;
  static constexpr std::size_t MaxKeyBytes = 56;
  using TBlock = std::array<std::uint8_t, BlockSize>;

  TBlowCore();

  // Zeroes the P-array, the S-boxes and the work block.
  void Clear();
  // The published key schedule: the tables start from the digits of pi, the key bytes are folded
  // into the P-array cyclically, and 521 encryptions of a running block replace every table word.
  // The caller checks the key's length (1 to 56 bytes).
  void Schedule(std::string_view key);

  void EncryptWork();
  void DecryptWork();
  void LoadWork(const std::uint8_t* block);
  void StoreWork(std::uint8_t* block) const;
  std::uint32_t WorkLeft() const { return m_Left; }
  std::uint32_t WorkRight() const { return m_Right; }

  // One block in, one block out, through the work block.
  TBlock Encrypt(const TBlock& block);
  TBlock Decrypt(const TBlock& block);

 private:
  std::uint32_t F(std::uint32_t half) const;

  std::array<std::uint32_t, 18> m_P{};
  std::array<std::array<std::uint32_t, 256>, 4> m_S{};
  std::uint32_t m_Left = 0;
  std::uint32_t m_Right = 0;
};

// How blocks are chained: 0 electronic code book, 1 cipher block chaining, 2 cipher feedback on
// 64-bit blocks, 3 output feedback. The chained modes need an IV.
enum class TBlowfishMode : std::uint8_t {
  ECB = 0,
  CBC = 1,
  CFB = 2,
  OFB = 3,
};

class TBlowfish {
 public:
  TBlowfish();
  ~TBlowfish();
  TBlowfish(const TBlowfish&) = delete;
  TBlowfish& operator=(const TBlowfish&) = delete;

  TBlowfishMode Mode() const { return m_Mode; }
  void SetMode(TBlowfishMode mode) { m_Mode = mode; }

  // 1 to 56 bytes, else EKeyError. Clears the chaining register and runs the key schedule.
  void SetKey(std::string_view key);
  bool KeySet() const { return m_KeySet; }

  // Exactly 8 bytes, else EKeyError. Each string operation starts its chain from this IV.
  void SetIV(std::string_view iv);
  bool IVSet() const { return m_IVSet; }

  // When false (the default) ciphertext is Base64 text: decryption decodes it first and
  // encryption writes it.
  bool RawInput() const { return m_RawInput; }
  void SetRawInput(bool raw) { m_RawInput = raw; }

  // Ciphertext to plain text, padding removed: only the last byte is read; 1 to 8 drops that many
  // bytes, any other value drops the last byte alone. An empty input gives an empty result.
  std::string DecryptString(std::string_view input);
  // The inverse: the text padded to whole blocks (n bytes of value n, 1 to 8, so the last byte
  // always holds the pad length), then enciphered.
  std::string EncryptString(std::string_view plain);

 private:
  void CheckState() const;
  void DecryptBlocks(std::string& data);
  void EncryptBlocks(std::string& data);

  bool m_KeySet = false;
  bool m_IVSet = false;
  TBlowCore::TBlock m_IV{};
  TBlowCore::TBlock m_Chain{};
  TBlowfishMode m_Mode = TBlowfishMode::ECB;
  bool m_RawInput = false;
  std::unique_ptr<TBlowCore> m_Core;
};

// Base64 with the standard alphabet. Decoding skips every character outside the alphabet ("=",
// blanks and line breaks included); a trailing group of 3 or 2 characters gives 2 or 1 bytes, a
// lone trailing character nothing. Encoding writes "=" padding.
std::string Base64Decode(std::string_view text);
std::string Base64Encode(std::string_view bytes);

// The plain text of a stored protected value: mode 0, the given key, Base64 input. An empty value
// or an empty key returns the value unchanged without touching the cipher. Throws EKeyError or
// EInputError as the cipher does.
std::string DecodeProtectedValue(std::string_view stored, std::string_view key);
// The stored form of a text under a key: what DecodeProtectedValue turns back into the text.
std::string EncodeProtectedValue(std::string_view plain, std::string_view key);

}  // namespace velnari
