// The inner ICMP object of the echo component: one open echo handle, one request at a time, and
// the wait for its answer that keeps the event loop running.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/EventLoop.h"
#include "platform/IcmpEcho.h"

namespace velnari {

// Raised when the echo object cannot be created; the text says which step failed.
class EICMPException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TICMP {
 public:
  // Opens the echo handle; raises EICMPException ("Unable to get ping handle" and the reason)
  // when the system refuses one.
  TICMP(TIcmpService& service, TEventLoop& loop);
  ~TICMP();
  TICMP(const TICMP&) = delete;
  TICMP& operator=(const TICMP&) = delete;

  // Resolves a host name or dotted address; false when it cannot. An empty address and
  // "0.0.0.0" never resolve: resolving them would name this computer, which always answers.
  bool ResolveAddr(const std::string& host, TIPv4& address);

  // Sends one echo and runs the loop until it is answered or `request.Timeout` passed. Returns
  // the number of replies: 1 or 0.
  int Ping(const TEchoRequest& request);
  const TEchoReply& LastReply() const { return m_LastReply; }

 private:
  TIcmpService& m_Service;
  TEventLoop& m_Loop;
  std::unique_ptr<TIcmpHandle> m_Handle;
  TEchoReply m_LastReply;
};

// True for the texts that name no address: empty and "0.0.0.0".
bool IsNoAddress(const std::string& address);

}  // namespace velnari
