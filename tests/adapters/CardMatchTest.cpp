// Matching a running interface to its stored card: Soundex likeness, and the order of the tests.
#include <gtest/gtest.h>

#include "adapters/Ad_Manag_CheckTCP.h"
#include "adapters/StoredCardLayout.h"
#include "tests/common/TestKit.h"

namespace velnari {
namespace {

TEST(CardMatch, SoundexCodes) {
  const struct {
    const char* text;
    int length;
    const char* code;
  } cases[] = {
      {"Robert", 4, "R163"},  {"Rupert", 4, "R163"},  {"Ashcraft", 4, "A261"}, {"Tymczak", 4, "T522"},
      {"Pfister", 4, "P236"}, {"Honeyman", 4, "H555"}, {"Lee", 4, "L000"},      {"lee", 6, "L00000"},
      {"", 4, ""},            {"NETGEAR FA311", 100, "N3261"},
  };
  for (const auto& c : cases) {
    std::string code = Soundex(c.text, c.length);
    if (c.length == 100) code.erase(code.find_last_not_of('0') + 1);
    EXPECT_EQ(code, c.code) << c.text;
  }
  EXPECT_TRUE(SoundexSimilar("NETGEAR FA311", "NETGEAR FA311 #2", 4));
  EXPECT_FALSE(SoundexSimilar("NETGEAR FA311", "RNDIS nic device", 4));
}

TEST(CardMatch, MyCompareSoundExFindsASharedRunOfDigits) {
  const struct {
    const char* a;
    const char* b;
    bool similar;
  } cases[] = {
      // The same card without its maker's name in front.
      {"PRO/100 VE Network Connection", "Intel(R) PRO/100 VE Network Connection", true},
      {"Intel(R) PRO/100 VE Network Connection", "Intel(R) PRO/100 VE Network Connection", true},
      {"Realtek RTL8139 Family PCI Fast Ethernet NIC", "NETGEAR FA311", false},
      {"RNDIS nic device", "ADSL ETH/USB RTR", false},
      // Codes of one character are never alike.
      {"Lee", "Lee", false},
      {"", "Realtek", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MyCompareSoundEx(c.a, c.b, 6), c.similar) << c.a << " / " << c.b;
  // A run of no digits names nothing to compare: no likeness, and an answer at all.
  for (int length : {0, -3}) EXPECT_FALSE(MyCompareSoundEx("NETGEAR FA311", "NETGEAR FA311", length)) << length;
}

class CardMatchFindIndice : public ::testing::Test {
 protected:
  CardMatchFindIndice() : m_Store(MakeFileRegistryStore(m_Folder.Path())), m_Cards(*m_Store, TTcpipFamily::W2K) {
    std::vector<TSimCard> cards(5);
    cards[0].Name = "Realtek RTL8139 Family PCI Fast Ethernet NIC";
    cards[0].Address = "192.168.1.5";
    cards[1].Name = "Realtek RTL8139 Family PCI Fast Ethernet NIC #2";
    cards[1].Dhcp = true;
    cards[2].Name = "NETGEAR FA311";
    cards[2].Dhcp = true;
    cards[3].Name = "RNDIS nic device";
    cards[3].Dhcp = true;
    cards[4].Name = "Intel(R) PRO/100 VE Network Connection";
    cards[4].Address = "10.0.0.7";
    EXPECT_TRUE(LayOutStoredCards(*m_Store, TTcpipFamily::W2K, cards));
  }

  test::TTempDir m_Folder;
  std::unique_ptr<TRegistryStore> m_Store;
  TCheckTCP m_Cards;
};

TEST_F(CardMatchFindIndice, EachTestLooksAtEveryCardBeforeTheNextOne) {
  const struct {
    const char* description;
    const char* firstName;
    const char* address;
    int card;
  } cases[] = {
      // An exact name on a later card wins over a likeness on an earlier one.
      {"Realtek RTL8139 Family PCI Fast Ethernet NIC #2", "", "0.0.0.0", 1},
      {"realtek rtl8139 family pci fast ethernet nic", "", "", 0},
      // The address says which card it is, whatever the names.
      {"Carte inconnue", "Carte inconnue", "10.0.0.7", 4},
      // A suffix such as a number only changes the name a little.
      {"NETGEAR FA311 #3", "", "", 2},
      {"PRO/100 VE Network Connection", "", "", 4},
      // A renamed interface is still found by the name the system gave it.
      {"ADSL ETH/USB RTR", "RNDIS nic device", "", 3},
      // An address that every DHCP card shares, or a self-assigned one, names no card.
      {"Carte inconnue", "Carte inconnue", "0.0.0.0", -1},
      {"Carte inconnue", "Carte inconnue", "169.254.3.4", -1},
      {"Carte inconnue", "", "", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m_Cards.FindIndice(c.description, c.firstName, c.address), c.card) << c.description << " " << c.address;
  }
  EXPECT_TRUE(m_Cards.ListsBuilt());
  EXPECT_EQ(m_Cards.CardAddresses()[1], "0.0.0.0");
}

}  // namespace
}  // namespace velnari
