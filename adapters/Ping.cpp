/*
 * Runs one echo for TPing. It resolves the address, builds a request from the properties, waits
 * through the inner ICMP object, and calls the set handlers in order: lookup done, request, reply.
 */
#include "adapters/Ping.h"

#include "support/TraceLog.h"

namespace velnari {

TPing::TPing(TIcmpService& service, TEventLoop& loop) : m_Icmp(std::make_unique<TICMP>(service, loop)) {}

TPing::~TPing() = default;

void TPing::Display(const std::string& text) {
  if (OnDisplay) OnDisplay(*this, text);
}

int TPing::Ping() {
  TIPv4 address = 0;
  const bool resolved = m_Icmp->ResolveAddr(m_Address, address);
  if (OnDnsLookupDone) OnDnsLookupDone(*this, resolved ? 0 : 1);
  if (!resolved) {
    Display("Unable to resolve " + m_Address);
    return 0;
  }
  TEchoRequest request;
  request.Address = address;
  request.Size = m_Size;
  request.TTL = m_TTL;
  request.Flags = m_Flags;
  // A negative timeout is clamped, so -5 waits 0 ms instead of passing a negative duration.
  request.Timeout = TLoopDuration(m_Timeout < 0 ? 0 : m_Timeout);
  Display("Pinging " + IPv4Text(address) + " - " + std::to_string(m_Size) + " bytes of data, TTL=" +
          std::to_string(m_TTL));
  if (OnEchoRequest) OnEchoRequest(*this);
  const int replies = m_Icmp->Ping(request);
  const TEchoReply& reply = m_Icmp->LastReply();
  if (replies > 0) {
    Display("Received from " + IPv4Text(reply.From) + " in " + std::to_string(reply.RoundTrip.count()) + " ms");
  } else if (!reply.Error.empty()) {
    Display("Echo not sent: " + reply.Error);
  } else {
    Display("No reply from " + IPv4Text(address));
  }
  if (OnEchoReply) OnEchoReply(*this, replies);
  return replies;
}

}  // namespace velnari
