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
  if (::inet_pton(AF_INET, text.c_str(), &raw) != 1) return false;
  address = raw.s_addr;
  return true;
}

}  // namespace velnari
