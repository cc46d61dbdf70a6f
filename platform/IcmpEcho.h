// ICMP echo: one request of a given size and TTL, answered or not within a timeout.
//
// A request never blocks: the answer (or its absence) arrives as a callback on the event loop, so
// the caller's wait runs the loop and the program stays alive, and on the virtual clock of the
// tests an unanswered echo costs its timeout in simulated time only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/EventLoop.h"

namespace velnari {

// IPv4 address in network byte order.
using TIPv4 = std::uint32_t;

// The dotted text of an address, and the address of a dotted text (false when it is not one).
std::string IPv4Text(TIPv4 address);
bool ParseIPv4(const std::string& text, TIPv4& address);

struct TEchoRequest {
  TIPv4 Address = 0;
  int Size = 56;        // bytes of echo data
  int TTL = 64;
  int Flags = 0;        // IP option flags; EchoFlagDontFragment sets the DF bit
  TLoopDuration Timeout{4000};
};
inline constexpr int EchoFlagDontFragment = 0x02;

struct TEchoReply {
  bool Replied = false;   // an echo reply came back from the address
  TIPv4 From = 0;
  int DataSize = 0;
  int TTL = 0;
  TLoopDuration RoundTrip{0};
  std::string Error;      // why nothing was sent, when that is the case
};

// An open ICMP handle.
class TIcmpHandle {
 public:
  virtual ~TIcmpHandle() = default;
  // Sends one request; `done` runs exactly once, later, on the loop: with the reply, or with
  // Replied false when the timeout passed or the request could not be sent. A handle serves one
  // request at a time; destroying it drops a pending request without calling `done`.
  virtual void SendEcho(const TEchoRequest& request, std::function<void(const TEchoReply&)> done) = 0;
};

// Answers a request that a handle refused (Replied false, `error` saying why) on a later turn of
// the loop, as every answer comes. `alive` follows the handle: when the handle is gone by then,
// the request is dropped and `done` is not called.
void PostEchoRefusal(TEventLoop& loop, std::weak_ptr<const void> alive,
                     std::function<void(const TEchoReply&)> done, std::string error);

class TIcmpService {
 public:
  virtual ~TIcmpService() = default;
  // Resolves a host name or dotted address to an IPv4 address; false when it cannot.
  virtual bool Resolve(const std::string& host, TIPv4& address) = 0;
  // Opens a handle on the loop; nullptr and the reason in `error` when no echo can be sent.
  virtual std::unique_ptr<TIcmpHandle> Open(TEventLoop& loop, std::string& error) = 0;
};

}  // namespace velnari
