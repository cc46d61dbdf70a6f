// A full scan as the device page runs it: 8 adapters listed, renamed and filtered, their stored
// cards read, and the router test on each gateway (echo, Telnet probe, the shipped test
// scenario against the terminal simulator on loopback). 3 of the gateways never answer echo,
// so each costs the whole echo timeout. Time is the virtual clock's: the benchmark reports the
// waiting the user would see ("simulated_s") beside the real and CPU time the scan takes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "adapters/AdapterManager.h"
#include "adapters/StoredCardLayout.h"
#include "data/BuiltInData.h"
#include "data/TerminalAccount.h"
#include "platform/sim/RouterSim.h"
#include "platform/sim/SimNetwork.h"
#include "support/LanguageModule.h"

namespace velnari {
namespace {

// 8 adapters: 5 gateways answer echo (one of them the router's USB link, renamed), 3 never do.
std::string EightAdapters() {
  std::string fixture;
  for (int i = 0; i < 8; ++i) {
    const std::string net = "10." + std::to_string(i) + ".0.";
    fixture += "[adapter]\ndescription = " + std::string(i == 0 ? "RNDIS nic device" : "Carte " + std::to_string(i)) +
               "\nmac = 02:00:00:00:00:0" + std::to_string(i) + "\ndhcp = yes\naddress = " + net +
               "2\ngateway = " + net + "1\ndns = " + net + "1\n";
    fixture += "[card]\nname = Carte " + std::to_string(i) + "\ndhcp = yes\n";
    if (i < 5) fixture += "[echo]\nanswer = " + net + "1\n";
  }
  return fixture;
}

std::string ShippedText(const char* key) {
  TLanguageModule module("TFormWZ");
  module.LoadTranslationData(BuiltInTranslationData("TFormWZ"));
  return module.GetText(key);
}

void BM_FullScanEightAdapters(benchmark::State& state) {
  const std::string folder = (std::filesystem::temp_directory_path() / "velnari-bench-scan").string();
  std::filesystem::remove_all(folder);
  std::string error;
  TSimNetwork network = *TSimNetwork::Parse(EightAdapters(), error);
  TPlatform platform;
  platform.Loop = MakePollEventLoop(TClockMode::Virtual);
  platform.Registry = MakeFileRegistryStore(folder);
  platform.OSVersion = *WindowsVersionNamed("xp");
  platform.IpHelper = network.MakeIpHelper();
  platform.Icmp = network.MakeIcmpService();
  LayOutStoredCards(*platform.Registry, TTcpipFamily::W2K, network.State().Cards);

  TRouterSim router(*platform.Loop, TRouterSimOptions::Defaults());
  router.Listen("127.0.0.1", 0);
  TAdapterManager manager(platform);
  manager.SetUSB_Default_Gateway("192.168.2.1");
  manager.SetTelnetTarget("127.0.0.1");
  manager.SetTelnetPort(std::to_string(router.Port()));
  manager.Dico_InsertOrModif("Telnetlogin", std::string(TerminalLogin));
  manager.Dico_InsertOrModif("Telnetpass", std::string(TerminalPassword));
  const std::string scenario = ShippedText("Ini_TestConnection");
  const std::string rename = ShippedText("ChangeDeviceName");
  const std::string exclude = ShippedText("Liste_DeviceName_to_Filtre");

  double simulated = 0;
  int reached = 0;
  for (auto _ : state) {
    const TLoopTime start = platform.Loop->Now();
    manager.getDevice(true, scenario, rename, exclude);
    simulated += std::chrono::duration<double>(platform.Loop->Now() - start).count();
    reached = 0;
    for (int i = 0; i < manager.Count(); ++i) reached += manager.Adapter(i)->TelnetAvailable() == 1;
  }
  state.counters["simulated_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
  state.counters["terminals_found"] = reached;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FullScanEightAdapters)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace velnari
