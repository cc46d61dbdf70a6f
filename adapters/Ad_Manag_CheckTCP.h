// The stored network cards and the matching of a running interface to one of them, by name,
// address and likeness of names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "adapters/Ad_Manag_TCPIP_Config.h"

namespace velnari {

// The Soundex code of a text: its first character raised, then the digits of the following
// consonants (a repeated digit once, unless a vowel stood between), padded with "0" or cut to
// `length`. Empty for an empty text.
std::string Soundex(const std::string& text, int length);
// Both texts have the same Soundex code of that length.
bool SoundexSimilar(const std::string& a, const std::string& b, int length);
// Whether the Soundex codes of two texts share a run of `length` digits (fewer when the codes are
// shorter): the looser likeness used when a card's stored name and the system's name differ by
// more than a suffix. A length of 0 or less finds no likeness.
bool MyCompareSoundEx(const std::string& text1, const std::string& text2, int length);

// The card list of one program run and the operations on a card by its position.
class TCheckTCP {
 public:
  TCheckTCP(TRegistryStore& registry, TTcpipFamily family);
  ~TCheckTCP();

  // Reads the stored cards into the two lists (names, addresses); true when there is one.
  bool CheckTPCIP();
  bool ListsBuilt() const { return m_ListsBuilt; }
  const std::vector<std::string>& CardNames() const { return m_Names; }
  const std::vector<std::string>& CardAddresses() const { return m_Addresses; }

  // The position of the card of an interface, or -1. Builds the lists first when needed.
  int FindIndice(const std::string& description, const std::string& firstName, const std::string& address);

  // The stored DHCP switch, automatic DNS and DNS servers of a card ("0.0.0.0" read as empty);
  // false, with neutral values, for a position outside the list.
  bool getinfo_CHeckTCPIP(int position, bool& dhcp, bool& dnsAuto, std::string& dns1, std::string& dns2);

  // Rewrites a card's stored settings to DHCP with automatic DNS and no gateway; true when every
  // write succeeded.
  bool ReconfigTCPIP(int position);

  TIPConf& IPConf() { return *m_IPConf; }
  void SetSpeak(bool on) { m_IPConf->SetSpeak(on); }
  bool Speak() const { return m_IPConf->Speak(); }

 private:
  bool ValidPosition(int position) const;

  std::unique_ptr<TIPConf> m_IPConf;
  bool m_ListsBuilt = false;
  std::vector<std::string> m_Names;
  std::vector<std::string> m_Addresses;
};

}  // namespace velnari
