#include "adapters/Icmp.h"

#include <memory>

#include "support/TraceLog.h"

namespace velnari {

bool IsNoAddress(const std::string& address) { return address.empty() || address == "0.0.0.0"; }

TICMP::TICMP(TIcmpService& service, TEventLoop& loop) : m_Service(service), m_Loop(loop) {
  std::string reason;
  m_Handle = m_Service.Open(m_Loop, reason);
  if (!m_Handle) throw EICMPException("Unable to get ping handle: " + reason);
}

TICMP::~TICMP() = default;

bool TICMP::ResolveAddr(const std::string& host, TIPv4& address) {
  if (IsNoAddress(host)) return false;
  return m_Service.Resolve(host, address);
}

int TICMP::Ping(const TEchoRequest& request) {
  // The flag lives on the heap: if the loop is left while the answer is still due (the handle
  // then drops it), nothing writes into a finished frame.
  auto finished = std::make_shared<bool>(false);
  m_LastReply = TEchoReply{};
  m_Handle->SendEcho(request, [this, finished](const TEchoReply& reply) {
    m_LastReply = reply;
    *finished = true;
  });
  // The handle always answers by its own timeout; the extra second only guards against a
  // provider that would not.
  ProcessEventsUntil(m_Loop, [&] { return *finished; }, request.Timeout + TLoopDuration(1000));
  if (!*finished) m_LastReply.Error = "no answer from the echo handle";
  return m_LastReply.Replied ? 1 : 0;
}

}  // namespace velnari
