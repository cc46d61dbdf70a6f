// velnari-netcheck: what the wizard sees of this computer's network, for support staff.
//
// It scans the interfaces as the wizard's device page does (the renaming and exclusion lists of
// the language data, the default gateway for the router's USB link), runs the router test on
// every gateway with the shipped test scenario, and prints one block per interface, or JSON.
// A scan pings and probes every gateway it finds.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/AdapterManager.h"
#include "adapters/StoredCardLayout.h"
#include "app/InitApp.h"
#include "platform/linux/LinuxIcmp.h"
#include "platform/linux/LinuxIpHelper.h"
#include "platform/sim/SimNetwork.h"
#include "support/TVBLOWFISH.h"
#include "support/TraceLog.h"

namespace velnari {
namespace {

constexpr const char* Usage =
    "usage: velnari-netcheck [--json] [--no-test] [--port PORT] [--lang FILE]\n"
    "                        [--fixture FILE [--router HOST]]\n"
    "\n"
    "Scans the network interfaces as the wizard does and tests each gateway: echo, a Telnet\n"
    "connection on PORT (23), then the log-in of the shipped test scenario.\n"
    "\n"
    "  --json          print the result as JSON instead of text blocks\n"
    "  --no-test       list the interfaces without the router test\n"
    "  --port PORT     the terminal's Telnet port\n"
    "  --lang FILE     a replacement language file (.sib or .sil) over the built-in data\n"
    "  --fixture FILE  a simulated network (the format of the simulated platform) instead of\n"
    "                  this computer's, on a virtual clock; its stored cards go to a temporary\n"
    "                  registry\n"
    "  --router HOST   with --fixture: the loopback address where a terminal simulator listens;\n"
    "                  every gateway's Telnet test goes there (without it, no Telnet test runs)\n"
    "\n"
    "Exit status: 0 an interface reaches the terminal, 3 none does (or untested), 1 the scan\n"
    "failed, 2 bad usage.\n";

// Options as parsed; an empty Fixture means this computer's network, and Router goes to the
// manager as the Telnet target, empty when not given.
struct TOptions {
  bool Json = false;
  bool Test = true;
  // Kept as text and passed to the manager as given, with no number check here.
  std::string Port = "23";
  std::string Fixture;
  std::string Router;
  std::string Lang;
};

bool ParseOptions(int argc, char** argv, TOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Takes the next argument as the option's value and moves i past it; a repeated option keeps
    // the last value.
    const auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = word + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (word == "--json") options.Json = true;
    else if (word == "--no-test") options.Test = false;
    else if (word == "--port") {
      if (!value(options.Port)) return false;
    } else if (word == "--fixture") {
      if (!value(options.Fixture)) return false;
    } else if (word == "--router") {
      if (!value(options.Router)) return false;
    } else if (word == "--lang") {
      if (!value(options.Lang)) return false;
    } else {
      error = "unknown argument: " + word;
      return false;
    }
  }
  // Checked after the loop, so the order of --router and --fixture on the command line does not
  // matter.
  if (!options.Router.empty() && options.Fixture.empty()) {
    error = "--router goes with --fixture";
    return false;
  }
  TIPv4 address = 0;
  if (!options.Router.empty() && (!ParseIPv4(options.Router, address) || (ntohl(address) >> 24) != 127)) {
    // A simulated network must not send a real connection anywhere but to this computer.
    error = "--router must be a loopback address";
    return false;
  }
  return true;
}

// Reads a protected setting from the language data and decodes it with the fixed setting key; an
// empty entry, or one that fails to decode, gives an empty string, the failure being traced.
std::string Decoded(const std::string& key) {
  const std::string stored = LangModule().GetText(key);
  if (stored.empty()) return {};
  try {
    return DecodeProtectedValue(stored, ProtectedSettingKey);
  } catch (const std::exception& error) {
    Trace().SendError("Protected setting ", key, " unreadable: ", error.what());
    return {};
  }
}

// Words for the manager's TelnetAvailable result; without a test the value is ignored.
std::string TestWords(int value, bool tested) {
  if (!tested) return "not tested";
  switch (value) {
    case -1: return "no usable gateway, or no echo reply";
    case 0: return "the gateway answers echo, but no Telnet server";
    case 1: return "Telnet connection and test log-in accepted: this is the terminal";
    case 2: return "Telnet connection possible, but the test log-in failed";
    default: return "unknown result";
  }
}

std::string LeaseWords(const std::string& seconds) {
  // atoll gives 0 for an empty or non-numeric field, shown as unknown; "86400" gives "86400
  // (1970-01-02 00:00:00 UTC)".
  const long long value = std::atoll(seconds.c_str());
  if (value == 0) return "unknown";
  const std::time_t time = static_cast<std::time_t>(value);
  std::tm parts{};
  gmtime_r(&time, &parts);
  // The UTC text with a four-digit year takes 23 characters plus the terminator, inside 40.
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return seconds + " (" + text + ")";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // Items are joined with commas, and an empty list shows as none.
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "none" : text;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonText(items[i]);
  return out + "]";
}

std::string CardOf(const TAdapterManager& manager, const TAdapter& adapter) {
  // NdisIndex indexes the stored card names; a negative or too large index gives an empty name,
  // shown as not found or null.
  const int card = adapter.NdisIndex();
  const auto& names = manager.StoredCardNames();
  return card >= 0 && card < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(card)] : std::string();
}

std::vector<std::string> DnsOf(const TAdapter& adapter) {
  std::vector<std::string> servers;
  // DNS1 comes before DNS2, and empty ones are left out.
  for (const std::string& server : {adapter.DNS1(), adapter.DNS2()}) {
    if (!server.empty()) servers.push_back(server);
  }
  return servers;
}

void PrintText(const TAdapterManager& manager, bool tested) {
  // The heading appears only for an empty list; otherwise each interface gets a block numbered
  // from 1.
  if (manager.Count() == 0) std::cout << "No network interface found.\n";
  for (int i = 0; i < manager.Count(); ++i) {
    const TAdapter& a = *manager.Adapter(i);
    const std::string card = CardOf(manager, a);
    std::cout << "Interface " << i + 1 << ": " << a.Description() << (a.Excluded() ? "  [excluded]" : "") << "\n"
              << "  Adapter name : " << a.AdapterName() << "\n"
              << "  GUID         : " << a.GUID() << "\n"
              << "  MAC          : " << (a.AdrMac().empty() ? "none" : a.AdrMac()) << "\n"
              << "  Type         : " << a.AdapterType() << "\n"
              << "  Addresses    : " << Joined(a.IPaddresseList()) << (a.Mask().empty() ? "" : "  mask " + a.Mask())
              << "\n"
              << "  Gateway      : " << (a.IPDefaultGateway().empty() ? "none" : a.IPDefaultGateway()) << "\n"
              << "  DHCP         : " << (a.DHCPactif() ? "yes" : "no");
    if (a.DHCPactif()) {
      std::cout << ", server " << (a.DHCPServerIP().empty() ? "unknown" : a.DHCPServerIP()) << ", lease obtained "
                << LeaseWords(a.DHCPLeaseObtained()) << ", expires " << LeaseWords(a.DHCPLeaseExpires());
    }
    std::cout << "\n"
              << "  DNS          : " << Joined(DnsOf(a)) << (a.DNSActif() ? " (automatic)" : "") << "\n"
              << "  Link         : " << (a.Connected() ? "up" : "down") << "\n"
              << "  Registry card: " << (card.empty() ? "not found" : "found, \"" + card + "\"") << "\n"
              << "  Router test  : " << (tested ? std::to_string(a.TelnetAvailable()) + ", " : "")
              << TestWords(a.TelnetAvailable(), tested) << "\n\n";
  }
}

void PrintJson(const TAdapterManager& manager, bool tested) {
  // dns_supported and router_tested come before the interfaces, so a reader knows whether
  // telnet_available can be null.
  std::cout << "{\n  \"dns_supported\": " << (manager.Info_DNS_Supported() ? "true" : "false")
            << ",\n  \"router_tested\": " << (tested ? "true" : "false") << ",\n  \"interfaces\": [";
  for (int i = 0; i < manager.Count(); ++i) {
    const TAdapter& a = *manager.Adapter(i);
    const std::string card = CardOf(manager, a);
    // The comma goes before every object but the first, so the list never ends with a trailing
    // comma.
    std::cout << (i ? "," : "") << "\n    {\n"
              << "      \"description\": " << JsonText(a.Description()) << ",\n"
              << "      \"adapter_name\": " << JsonText(a.AdapterName()) << ",\n"
              << "      \"guid\": " << JsonText(a.GUID()) << ",\n"
              << "      \"mac\": " << JsonText(a.AdrMac()) << ",\n"
              << "      \"type\": " << JsonText(a.AdapterType()) << ",\n"
              << "      \"addresses\": " << JsonList(a.IPaddresseList()) << ",\n"
              << "      \"mask\": " << JsonText(a.Mask()) << ",\n"
              << "      \"gateway\": " << JsonText(a.IPDefaultGateway()) << ",\n"
              << "      \"dhcp\": " << (a.DHCPactif() ? "true" : "false") << ",\n"
              << "      \"dhcp_server\": " << JsonText(a.DHCPServerIP()) << ",\n"
              << "      \"lease_obtained\": " << std::atoll(a.DHCPLeaseObtained().c_str()) << ",\n"
              << "      \"lease_expires\": " << std::atoll(a.DHCPLeaseExpires().c_str()) << ",\n"
              << "      \"dns\": " << JsonList(DnsOf(a)) << ",\n"
              << "      \"dns_automatic\": " << (a.DNSActif() ? "true" : "false") << ",\n"
              << "      \"connected\": " << (a.Connected() ? "true" : "false") << ",\n"
              << "      \"excluded\": " << (a.Excluded() ? "true" : "false") << ",\n"
              << "      \"registry_card\": " << (card.empty() ? "null" : JsonText(card)) << ",\n"
              << "      \"telnet_available\": " << (tested ? std::to_string(a.TelnetAvailable()) : "null") << ",\n"
              << "      \"router_test\": " << JsonText(TestWords(a.TelnetAvailable(), tested)) << "\n    }";
  }
  std::cout << "\n  ]\n}\n";
}

// A temporary registry folder for a simulated network's stored cards, removed at the end.
class TTempRegistry {
 public:
  // Path() is empty when no folder could be made (TMPDIR missing, full or read-only).
  TTempRegistry() {
    std::error_code error;
    // The error-code form leaves Path() empty instead of throwing when no temp folder exists.
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::string pattern = (folder / "velnari-netcheck-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so pattern then holds the folder that was
    // made.
    if (::mkdtemp(pattern.data())) m_Path = pattern;
  }
  ~TTempRegistry() {
    std::error_code ignored;
    // The folder and the stored cards written into it go together.
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ignored);
  }
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

int Run(const TOptions& options) {
  // Tracing is turned on by the variable's presence, whatever its value.
  if (std::getenv("VELNARI_TRACE")) {
    Trace().SetSink(MakeDefaultTraceSink());
    Trace().SetEnabled(true);
  }
  TLanguageDispatcher dispatcher;
  // The language data loads before anything reads it; --lang then lays a replacement file over it,
  // and one that does not load ends the run with status 2.
  InitLanguage(dispatcher, ReadExecutableInfo().Path);
  std::string langError;
  if (!options.Lang.empty() && !dispatcher.LoadFromFile(options.Lang, &langError)) {
    std::cerr << "velnari-netcheck: " << options.Lang << ": " << langError << "\n";
    return 2;
  }
  const TOSVersionInfo version = ReadWindowsVersion();
  GetOS(version);

  // Only a simulated network needs one; this computer's own cards are read where they are.
  std::optional<TTempRegistry> tempRegistry;
  TPlatform platform;
  platform.OSVersion = version;
  if (options.Fixture.empty()) {
    // This computer's network runs on the real clock with the default registry folder and the
    // Linux services.
    platform.Loop = MakePollEventLoop(TClockMode::Real);
    platform.Registry = MakeFileRegistryStore(DefaultRegistryFolder());
    platform.IpHelper = MakeLinuxIpHelper();
    platform.Icmp = MakeLinuxIcmpService();
  } else {
    std::string error;
    auto network = TSimNetwork::Load(options.Fixture, error);
    if (!network) {
      std::cerr << "velnari-netcheck: " << error << "\n";
      return 2;
    }
    // The folder is made only for a fixture; failing to make it is status 1, while an unreadable
    // fixture is status 2.
    tempRegistry.emplace();
    if (tempRegistry->Path().empty()) {
      std::cerr << "velnari-netcheck: cannot make a temporary folder for the simulated registry\n";
      return 1;
    }
    // A fixture runs on a virtual clock, its stored cards written into the temporary registry for
    // the TCP/IP family TcpipFamilyOf gives for this OS version before the manager reads them.
    platform.Loop = MakePollEventLoop(TClockMode::Virtual);
    platform.Registry = MakeFileRegistryStore(tempRegistry->Path());
    LayOutStoredCards(*platform.Registry, TcpipFamilyOf(version), network->State().Cards);
    platform.IpHelper = network->MakeIpHelper();
    platform.Icmp = network->MakeIcmpService();
  }
  // A simulated network has no Telnet server of its own: only a terminal simulator on loopback
  // may be asked.
  const bool tested = options.Test && (options.Fixture.empty() || !options.Router.empty());

  TAdapterManager manager(platform);
  // The manager gets its mode, USB gateway, Telnet port and target and the test credentials before
  // the scan reads them.
  manager.SetModeMe(AppData().ModeMe);
  manager.SetUSB_Default_Gateway(LangModule().GetText("USB_Default_Gateway"));
  manager.SetTelnetPort(options.Port);
  manager.SetTelnetTarget(options.Router);
  manager.Dico_InsertOrModif("Telnetlogin", Decoded("__TelnetLogin"));
  manager.Dico_InsertOrModif("Telnetpass", Decoded("__TelnetPass"));
  // The three texts from the language data go to the scan as given; false means no interface list
  // was read, status 1.
  const bool scanned = manager.getDevice(tested, LangModule().GetText("Ini_TestConnection"),
                                         LangModule().GetText("ChangeDeviceName"),
                                         LangModule().GetText("Liste_DeviceName_to_Filtre"));
  if (!scanned) {
    std::cerr << "velnari-netcheck: the system's interface list could not be read\n";
    return 1;
  }
  if (options.Json) {
    PrintJson(manager, tested);
  } else {
    PrintText(manager, tested);
  }
  // Status 0 needs a test to have run and an interface with result 1; every other outcome,
  // untested included, gives 3.
  for (int i = 0; i < manager.Count(); ++i) {
    if (tested && manager.Adapter(i)->TelnetAvailable() == 1) return 0;
  }
  return 3;
}

}  // namespace
}  // namespace velnari

int main(int argc, char** argv) {
  velnari::TOptions options;
  std::string error;
  // Help counts only as the sole argument; among others it is reported as unknown.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << velnari::Usage;
    return 0;
  }
  if (!velnari::ParseOptions(argc, argv, options, error)) {
    // Parse errors print the message, then the usage, and exit 2.
    std::cerr << "velnari-netcheck: " << error << "\n\n" << velnari::Usage;
    return 2;
  }
  return velnari::Run(options);
}
