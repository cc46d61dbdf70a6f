/*
 * Converts IPv4 addresses to and from dotted text with inet_ntop and inet_pton, and answers a
 * refused echo request on a later loop turn.
 */
#include "platform/IcmpEcho.h"

#include <arpa/inet.h>

namespace velnari {

std::string IPv4Text(TIPv4 address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr raw{};
  raw.s_addr = address;
  ::inet_ntop(AF_INET, &raw, text, sizeof text);
  return text;
}

bool ParseIPv4(const std::string& text, TIPv4& address) {
  in_addr raw{};
  // Only a result of 1 is a parsed address; on failure `address` keeps its earlier value.
  if (::inet_pton(AF_INET, text.c_str(), &raw) != 1) return false;
  address = raw.s_addr;
  return true;
}

void PostEchoRefusal(TEventLoop& loop, std::weak_ptr<const void> alive,
                     std::function<void(const TEchoReply&)> done, std::string error) {
  loop.Post([alive = std::move(alive), done = std::move(done), error = std::move(error)] {
    if (alive.expired()) return;
    TEchoReply reply;
    reply.Error = error;
    done(reply);
  });
}

}  // namespace velnari
