// The router test of one gateway: does it answer an echo, does it accept a Telnet connection, and
// does the router's login accept the service account of the test scenario.
//
// The test drives a scenario engine of its own (created by the adapter manager for one scan): it
// borrows the engine's states and connection while it probes, then plays the test scenario on it.
#pragma once

#include <string>

#include "platform/EventLoop.h"
#include "platform/IcmpEcho.h"

namespace velnari {

class TTelnetScenar;

// What the test needs beside the engine.
struct TReachability {
  TEventLoop* Loop = nullptr;
  // Echo; absent on a system that offers none, and the echo check then fails.
  TIcmpService* Icmp = nullptr;
  // No echo before the Telnet probe.
  bool SkipPing = false;
  // The router's Telnet port.
  std::string Port = "23";
  // Where the Telnet connection goes instead of the gateway, when set: on a simulated network the
  // gateways are not real hosts, and the terminal simulator listens on loopback.
  std::string TelnetTarget;
};

// The host the Telnet connection of a gateway's test goes to.
std::string TelnetHostOf(const TReachability& reach, const std::string& gateway);

// One echo to the host with the default parameters; true when exactly one reply came back. False
// without any echo when SkipPing is set or the host is empty or "0.0.0.0".
bool EchoCheck(const TReachability& reach, const std::string& host);

// The Telnet probe: -1 no usable gateway or no echo, 0 echo but no Telnet connection, 1 Telnet
// connection possible. With `keepOpen` a successful connection stays open.
int Telnetpossible(TTelnetScenar& engine, const TReachability& reach, const std::string& host, bool keepOpen);

// The probe, then the test scenario: -1, 0, 1 (the scenario ended normally) or 2 (connection
// possible, scenario refused: login refused, timer expired, unexpected text). The engine's
// notification handlers are put back whatever happens. An engine interrupted meanwhile (statut 9)
// keeps that state and the result is -1.
int TestConnection(TTelnetScenar& engine, const TReachability& reach, const std::string& host,
                   const std::string& scenario);

}  // namespace velnari
