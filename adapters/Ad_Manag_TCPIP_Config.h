// The TCP/IP settings Windows stores in the registry for each network card, in the layouts of the
// three families (9x/Me, NT4, 2000/XP): the card list, and reading and writing one card's
// settings. Only the stored settings can be switched to DHCP; they take effect at the next start.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/RegistryStore.h"
#include "platform/SystemInfo.h"

namespace velnari {

// The registry layout a Windows version uses.
enum class TTcpipFamily { Win9x, NT4, W2K };
// Platform other than NT: 9x; NT below major version 5: NT4; otherwise 2000 and later.
TTcpipFamily TcpipFamilyOf(const TOSVersionInfo& version);

// A dotted address as four decimal parts of at most three characters each.
using TIPParts = std::array<std::string, 4>;
// Splits at "."; an empty text reads as "0.0.0.0". Missing parts stay empty; longer ones are cut.
TIPParts ParseIP(const std::string& text);
std::string UnparseIP(const TIPParts& parts);
// "0.0.0.0", or an address with an empty part: nothing to store as an address.
bool IsUnsetIP(const TIPParts& parts);

// One stored network card.
struct TNdisDevice {
  std::string Name;         // the card's description as stored
  std::string ServiceName;  // the key of its TCP/IP settings (on 2000/XP the card's GUID)
  bool DHCP = false;
  TIPParts IPAddress = ParseIP("");
  TIPParts Gateway = ParseIP("");
  TIPParts SubnetMask = ParseIP("");
  bool DNSAuto = false;
  TIPParts DNS1 = ParseIP("");
  TIPParts DNS2 = ParseIP("");
};

class TIPConf {
 public:
  TIPConf(TRegistryStore& registry, TTcpipFamily family);

  TTcpipFamily Family() const { return m_Family; }

  // The kinds of card EnumNDIDevice looks for.
  bool bPCI() const { return m_bPCI; }
  void SetbPCI(bool on) { m_bPCI = on; }
  bool bUSB() const { return m_bUSB; }
  void SetbUSB(bool on) { m_bUSB = on; }
  bool bISA() const { return m_bISA; }
  void SetbISA(bool on) { m_bISA = on; }
  bool bPCMCIA() const { return m_bPCMCIA; }
  void SetbPCMCIA(bool on) { m_bPCMCIA = on; }
  bool bLogic() const { return m_bLogic; }
  void SetbLogic(bool on) { m_bLogic = on; }
  bool bUSBNetopia() const { return m_bUSBNetopia; }
  void SetbUSBNetopia(bool on) { m_bUSBNetopia = on; }
  bool bUSBST530() const { return m_bUSBST530; }
  void SetbUSBST530(bool on) { m_bUSBST530 = on; }

  // The cards found by the last EnumNDIDevice.
  std::vector<TNdisDevice>& Devices() { return m_Devices; }
  const std::vector<TNdisDevice>& Devices() const { return m_Devices; }
  // Read with the settings, written back with them.
  const std::string& HostName() const { return m_HostName; }
  const std::string& Domain() const { return m_Domain; }
  const std::string& LMHostFile() const { return m_LMHostFile; }

  // Trace lines of this layer; switched off while a caller only probes.
  bool Speak() const { return m_Speak; }
  void SetSpeak(bool on) { m_Speak = on; }

  // Dispatch on the family.
  bool EnumNDIDevice();
  bool GetTCPIP_ConfigLan(TNdisDevice& device);
  bool SetTCPIP_ConfigLan(const TNdisDevice& device);

  // The variants of each family.
  bool EnumNDIDevice9x();
  bool EnumNDIDeviceNT4();
  bool EnumNDIDevice2K();
  bool GetTCPIP_ConfigLan9x(TNdisDevice& device);
  bool GetTCPIP_ConfigLanNT4(TNdisDevice& device);
  bool GetTCPIP_ConfigLan2K(TNdisDevice& device);
  bool SetTCPIP_ConfigLan9x(const TNdisDevice& device);
  bool SetTCPIP_ConfigLanNT4(const TNdisDevice& device);
  bool SetTCPIP_ConfigLan2K(const TNdisDevice& device);

 private:
  std::string ReadText(const std::string& key, const std::string& name);
  std::uint32_t ReadNumber(const std::string& key, const std::string& name);
  bool Write(const std::string& key, const std::string& name, const TRegValue& value);
  bool Remove(const std::string& key, const std::string& name);
  // The NetworkCards list of the NT family; `described` names the values the trace shows.
  void ListNetworkCards(std::initializer_list<const char*> described);
  // EnableDHCP, IPAddress and SubNetMask of an NT-family card key.
  bool WriteAddressingNT(const std::string& key, const TNdisDevice& device);
  void Walk9xRoot(const std::string& root, bool st530);
  void Add9xInstance(const std::string& instanceKey, bool st530);
  void AddNetopia2K();
  void ReadDnsList(const std::string& text, TNdisDevice& device);

  TRegistryStore& m_Registry;
  TTcpipFamily m_Family;
  bool m_bPCI = true;
  bool m_bUSB = false;
  bool m_bISA = false;
  bool m_bPCMCIA = false;
  bool m_bLogic = true;
  bool m_bUSBNetopia = false;
  bool m_bUSBST530 = false;
  bool m_Speak = true;
  std::vector<TNdisDevice> m_Devices;
  std::string m_HostName;
  std::string m_Domain;
  std::string m_LMHostFile;
};

// The registry keys of the stored settings, for the tools and tests that lay out a card.
namespace tcpip_keys {
inline constexpr const char* NetworkCards = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards";
inline constexpr const char* Interfaces2K = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
inline constexpr const char* TcpipParameters = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
inline constexpr const char* ServicesRoot = "SYSTEM\\CurrentControlSet\\Services\\";
inline constexpr const char* NT4CardSuffix = "\\parameters\\tcpip";
inline constexpr const char* NetTrans9x = "system\\CurrentControlSet\\Services\\Class\\NetTrans\\";
inline constexpr const char* MSTCP9x = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";
inline constexpr const char* Network9x = "Enum\\Network\\MSTCP\\";
inline constexpr const char* ST530Guid = "{C93AEC0C-808A-11d3-9CE8-0060088D7801}";
}  // namespace tcpip_keys

}  // namespace velnari
