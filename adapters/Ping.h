// The echo component: pings one address with a size, a TTL and a timeout, and says how many
// replies came back.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "adapters/Icmp.h"

namespace velnari {

class TPing {
 public:
  // Opens the inner echo object; raises EICMPException when the system refuses it.
  TPing(TIcmpService& service, TEventLoop& loop);
  ~TPing();
  TPing(const TPing&) = delete;
  TPing& operator=(const TPing&) = delete;

  const std::string& Address() const { return m_Address; }
  void SetAddress(std::string address) { m_Address = std::move(address); }
  int Size() const { return m_Size; }
  void SetSize(int size) { m_Size = size; }
  int Timeout() const { return m_Timeout; }
  void SetTimeout(int milliseconds) { m_Timeout = milliseconds; }
  int TTL() const { return m_TTL; }
  void SetTTL(int ttl) { m_TTL = ttl; }
  int Flags() const { return m_Flags; }
  void SetFlags(int flags) { m_Flags = flags; }

  // Resolves Address, sends one echo and waits up to Timeout milliseconds, running the loop.
  // Returns the number of replies (0 or 1). An address that does not resolve gives 0 and the
  // notice "Unable to resolve " with the name.
  int Ping();
  // The last reply, for the displays.
  const TEchoReply& Reply() const { return m_Icmp->LastReply(); }

  // Human-readable notices.
  std::function<void(TPing& sender, const std::string& text)> OnDisplay;
  // Before the request is sent.
  std::function<void(TPing& sender)> OnEchoRequest;
  // After the wait, with the reply count.
  std::function<void(TPing& sender, int replies)> OnEchoReply;
  // After the name resolution; error 0 when it succeeded.
  std::function<void(TPing& sender, int error)> OnDnsLookupDone;

 private:
  void Display(const std::string& text);

  std::unique_ptr<TICMP> m_Icmp;
  std::string m_Address;
  int m_Size = 56;
  int m_Timeout = 4000;
  int m_TTL = 64;
  int m_Flags = 0;
};

}  // namespace velnari
