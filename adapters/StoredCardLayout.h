// Lays out stored network cards in a registry the way each Windows family keeps them: the
// simulated machine of the demo, the tests and the benchmarks starts from these.
#pragma once

#include <string>
#include <vector>

#include "adapters/Ad_Manag_TCPIP_Config.h"
#include "platform/sim/SimNetwork.h"

namespace velnari {

// Writes every card, with its TCP/IP settings, into `registry` in the family's layout. A card
// without a service name gets one in the family's form. False when a write failed.
bool LayOutStoredCards(TRegistryStore& registry, TTcpipFamily family, const std::vector<TSimCard>& cards);

}  // namespace velnari
