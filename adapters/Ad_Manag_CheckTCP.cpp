#include "adapters/Ad_Manag_CheckTCP.h"

#include <functional>

#include "adapters/AdapterCommon.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

// The Soundex digit of a character: 0 separates (vowels, Y, anything not a letter), -1 is
// transparent (H and W do not separate two equal digits).
int SoundexScore(char c) {
  switch (AsciiUpperText(std::string(1, c))[0]) {
    case 'B': case 'F': case 'P': case 'V': return 1;
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return 2;
    case 'D': case 'T': return 3;
    case 'L': return 4;
    case 'M': case 'N': return 5;
    case 'R': return 6;
    case 'H': case 'W': return -1;
    default: return 0;
  }
}

std::string StripTrailingZeros(std::string code) {
  while (!code.empty() && code.back() == '0') code.pop_back();
  return code;
}

// An address that says nothing about which card it is on: every DHCP card stores 0.0.0.0, and a
// self-assigned address is given when no server answered.
bool IsAnonymousAddress(const std::string& address) {
  return address.empty() || address == "0.0.0.0" || address.rfind("169.254", 0) == 0;
}

}  // namespace

std::string Soundex(const std::string& text, int length) {
  if (text.empty() || length <= 0) return {};
  std::string code = AsciiUpperText(text.substr(0, 1));
  int previous = SoundexScore(text[0]);
  for (std::size_t i = 1; i < text.size() && static_cast<int>(code.size()) < length; ++i) {
    const int score = SoundexScore(text[i]);
    if (score > 0 && score != previous) code += static_cast<char>('0' + score);
    if (score != -1) previous = score;
  }
  if (static_cast<int>(code.size()) < length) code.append(static_cast<std::size_t>(length) - code.size(), '0');
  return code;
}

bool SoundexSimilar(const std::string& a, const std::string& b, int length) {
  return Soundex(a, length) == Soundex(b, length);
}

bool MyCompareSoundEx(const std::string& text1, const std::string& text2, int length) {
  std::string c1 = StripTrailingZeros(Soundex(text1, 100));
  const std::string c2 = StripTrailingZeros(Soundex(text2, 100));
  // A run of no digits is contained nowhere: without this the loop below would strip c1 to
  // nothing and go on forever.
  if (length <= 0) return false;
  std::size_t n = static_cast<std::size_t>(length);
  if (n > c1.size() && c1.size() > 1) n = c1.size();
  if (n > c2.size() && c2.size() > 1) n = c2.size();
  while (n <= c1.size()) {
    if (ContainsText(c2, c1.substr(0, n))) return true;
    c1.erase(0, 1);
  }
  return false;
}

TCheckTCP::TCheckTCP(TRegistryStore& registry, TTcpipFamily family)
    : m_IPConf(std::make_unique<TIPConf>(registry, family)) {}

TCheckTCP::~TCheckTCP() = default;

bool TCheckTCP::CheckTPCIP() {
  TTraceMethod method("CheckTCP - CheckTPCIP");
  TIPConf& conf = *m_IPConf;
  conf.SetbPCI(true);
  conf.SetbUSB(true);
  conf.SetbISA(false);
  conf.SetbPCMCIA(false);
  conf.SetbLogic(false);
  conf.SetbUSBNetopia(false);
  conf.SetbUSBST530(false);
  if (!m_ListsBuilt) Trace().SendMsg("CB_NdisDevice was note create => Created");
  m_ListsBuilt = true;
  m_Names.clear();
  m_Addresses.clear();
  conf.EnumNDIDevice();
  // Cards without a name are dropped from the card list itself, so that positions in the two
  // lists remain positions in it.
  std::erase_if(conf.Devices(), [](const TNdisDevice& device) { return device.Name.empty(); });
  for (TNdisDevice& device : conf.Devices()) {
    conf.GetTCPIP_ConfigLan(device);
    m_Names.push_back(device.Name);
    m_Addresses.push_back(UnparseIP(device.IPAddress));
  }
  Trace().SendMsg("CheckTCP - Nb NDis Device Detected = ", m_Names.size());
  return !m_Names.empty();
}

int TCheckTCP::FindIndice(const std::string& description, const std::string& firstName, const std::string& address) {
  TTraceMethod method("CheckTCP - FindIndice");
  if (!m_ListsBuilt) CheckTPCIP();
  const bool useAddress = !IsAnonymousAddress(address);
  using TTest = std::function<bool(std::size_t)>;
  // Each test looks at every card before the next, looser one is tried: an exact name on a later
  // card wins over a likeness on an earlier one.
  const TTest tests[] = {
      [&](std::size_t i) { return SameText(description, m_Names[i]); },
      [&](std::size_t i) { return useAddress && SameText(address, m_Addresses[i]); },
      [&](std::size_t i) { return SoundexSimilar(description, m_Names[i], 4); },
      [&](std::size_t i) { return MyCompareSoundEx(description, m_Names[i], 6); },
      [&](std::size_t i) { return SameText(firstName, m_Names[i]); },
      [&](std::size_t i) { return SoundexSimilar(firstName, m_Names[i], 4); },
      [&](std::size_t i) { return MyCompareSoundEx(firstName, m_Names[i], 6); },
  };
  int testNumber = 0;
  for (const TTest& test : tests) {
    ++testNumber;
    for (std::size_t i = 0; i < m_Names.size(); ++i) {
      if (!test(i)) continue;
      Trace().SendMsg("Device Find with Indice = ", i, " (test ", testNumber, ")");
      return static_cast<int>(i);
    }
  }
  Trace().SendMsg("Device Not Found : ", description);
  return -1;
}

bool TCheckTCP::ValidPosition(int position) const {
  return position >= 0 && static_cast<std::size_t>(position) < m_IPConf->Devices().size();
}

bool TCheckTCP::getinfo_CHeckTCPIP(int position, bool& dhcp, bool& dnsAuto, std::string& dns1, std::string& dns2) {
  TTraceMethod method("CheckTCP - getinfo_CHeckTCPIP");
  dhcp = dnsAuto = false;
  dns1.clear();
  dns2.clear();
  if (!ValidPosition(position)) {
    Trace().SendError("Indice de carte hors liste : ", position);
    return false;
  }
  TNdisDevice& device = m_IPConf->Devices()[static_cast<std::size_t>(position)];
  m_IPConf->GetTCPIP_ConfigLan(device);
  const auto server = [](const TIPParts& parts) {
    const std::string text = UnparseIP(parts);
    return SameText(text, "0.0.0.0") ? std::string() : text;
  };
  dnsAuto = device.DNSAuto;
  dns1 = server(device.DNS1);
  dns2 = server(device.DNS2);
  dhcp = device.DHCP;
  return true;
}

bool TCheckTCP::ReconfigTCPIP(int position) {
  TTraceMethod method("CheckTCP - ReconfigTCPIP");
  if (!ValidPosition(position)) {
    Trace().SendError("Indice de carte hors liste : ", position);
    return false;
  }
  TNdisDevice& device = m_IPConf->Devices()[static_cast<std::size_t>(position)];
  // Read this card again first: the host name and domain written back with the record must be
  // this card's, not those of the card read last.
  m_IPConf->GetTCPIP_ConfigLan(device);
  device.DHCP = true;
  device.DNSAuto = true;
  device.Gateway = {"0", "0", "0", "0"};
  const bool written = m_IPConf->SetTCPIP_ConfigLan(device);
  Trace().SendBoolean("ReconfigTCPIP", written);
  return written;
}

}  // namespace velnari
