/*
 * Sends IPv4 ICMP echo requests and matches their replies on the event loop. The service opens a
 * non-blocking ICMP socket through its opener, preferring the datagram kind and turning to a raw
 * socket only when the datagram one is refused with a permission-like error. It wraps that socket
 * in a handle that carries one request at a time. SendEcho sends the packet, then arms a read
 * watch and a timeout timer; whichever fires first ends the request through Finish, which disarms
 * both and calls the completion once. Requests refused before sending go to PostEchoRefusal, tied
 * to the handle's lifetime.
 */
#include "platform/linux/LinuxIcmp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace velnari {

namespace {

constexpr int MaxEchoData = 65500;

// Sums big-endian 16-bit words, pads an odd last byte with a zero low byte, folds carries back in
// and complements: words 0x0800 and 0xFFFF give 0x107FF, folded 0x0800, result 0xF7FF.
std::uint16_t Checksum(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < length; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (length % 2) sum += static_cast<std::uint32_t>(data[length - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

// Returns the descriptor, or the negated errno, so callers tell the two apart by sign.
int DefaultOpener(int socketType) {
  const int fd = ::socket(AF_INET, socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  return fd >= 0 ? fd : -errno;
}

// These errors decide both whether the raw socket is tried and which message Open gives.
bool IsPermissionRefusal(int error) {
  return error == EACCES || error == EPERM || error == EPROTONOSUPPORT || error == EAFNOSUPPORT ||
         error == ESOCKTNOSUPPORT;
}

class TLinuxIcmpHandle : public TIcmpHandle {
 public:
  // The identifier mixes process id and descriptor, kept to 16 bits: pid 1000 with fd 5 gives
  // 31005; only raw sockets check it on replies.
  TLinuxIcmpHandle(TEventLoop& loop, int fd, bool raw)
      : m_Loop(loop), m_Fd(fd), m_Raw(raw),
        m_Id(static_cast<std::uint16_t>((::getpid() * 31 + fd) & 0xFFFF)) {
    const int on = 1;
    // The datagram socket reports the reply's TTL only when asked; the raw one reads it from the
    // IP header it receives.
    if (!m_Raw) ::setsockopt(m_Fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
  }

  ~TLinuxIcmpHandle() override {
    Disarm();
    ::close(m_Fd);
  }

  void SendEcho(const TEchoRequest& request, std::function<void(const TEchoReply&)> done) override {
    // A pending completion means a request is in flight, so a second one is refused rather than
    // replacing it.
    if (m_Done) {
      FailLater(std::move(done), "an echo request is already pending on this handle");
      return;
    }
    if (request.Size < 0 || request.Size > MaxEchoData || request.TTL < 1 || request.TTL > 255) {
      FailLater(std::move(done), "echo size or TTL out of range");
      return;
    }
    const int ttl = request.TTL;
    ::setsockopt(m_Fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    const int pmtu = (request.Flags & EchoFlagDontFragment) ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    ::setsockopt(m_Fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);

    // A new sequence per send makes a late reply to an earlier request fail the check in Accept;
    // it wraps after 65535.
    ++m_Sequence;
    std::vector<std::uint8_t> packet(sizeof(icmphdr) + static_cast<std::size_t>(request.Size));
    // The payload cycles through 23 letters counted from the packet start, so it begins at 'i'
    // after the 8-byte header.
    for (std::size_t i = sizeof(icmphdr); i < packet.size(); ++i) packet[i] = static_cast<std::uint8_t>('a' + i % 23);
    auto* header = reinterpret_cast<icmphdr*>(packet.data());
    header->type = ICMP_ECHO;
    header->code = 0;
    header->un.echo.id = htons(m_Id);
    header->un.echo.sequence = htons(m_Sequence);
    // The checksum field must be zero while the sum is taken.
    header->checksum = 0;
    const std::uint16_t sum = Checksum(packet.data(), packet.size());
    // Checksum's result is built from big-endian words, so htons stores it in network order.
    header->checksum = htons(sum);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = request.Address;
    // On failure nothing is armed and no completion is kept, so the next SendEcho is accepted.
    if (::sendto(m_Fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target) < 0) {
      FailLater(std::move(done), std::strerror(errno));
      return;
    }
    m_Target = request.Address;
    m_SentAt = m_Loop.Now();
    m_Done = std::move(done);
    m_Watch = m_Loop.WatchFd(m_Fd, IoRead, [this](unsigned) { ReadReplies(); });
    // Clearing m_Timer before Finish keeps Disarm from cancelling a timer that has already fired;
    // the reply is default-constructed, marking no answer.
    m_Timer = m_Loop.AddTimer(request.Timeout, false, [this] {
      m_Timer = 0;
      Finish(TEchoReply{});
    });
  }

 private:
  void FailLater(std::function<void(const TEchoReply&)> done, std::string error) {
    PostEchoRefusal(m_Loop, m_Alive, std::move(done), std::move(error));
  }

  // Reads until the reply arrives or the socket is drained; unrelated packets, such as other echo
  // traffic on a raw socket, are consumed and dropped.
  void ReadReplies() {
    while (m_Done) {
      // Room for the largest IPv4 datagram plus margin.
      std::uint8_t buffer[65536 + 128];
      std::uint8_t control[256];
      sockaddr_in from{};
      iovec io{buffer, sizeof buffer};
      msghdr message{};
      message.msg_name = &from;
      message.msg_namelen = sizeof from;
      message.msg_iov = &io;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      const ssize_t got = ::recvmsg(m_Fd, &message, 0);
      if (got < 0) return;  // EAGAIN: nothing more for now; the timeout still runs
      TEchoReply reply;
      if (Accept(buffer, static_cast<std::size_t>(got), message, from.sin_addr.s_addr, reply)) {
        Finish(reply);
        return;
      }
    }
  }

  // True when the packet is the reply to our pending request; fills `reply`.
  bool Accept(const std::uint8_t* data, std::size_t length, msghdr& message, TIPv4 from, TEchoReply& reply) {
    // Stays 0 when the datagram socket delivers no IP_TTL control message.
    int ttl = 0;
    if (m_Raw) {
      if (length < sizeof(iphdr)) return false;
      const auto* ip = reinterpret_cast<const iphdr*>(data);
      // The header length is in 32-bit words: ihl 5 means 20 bytes, so shorter values are
      // malformed.
      const std::size_t headerLength = static_cast<std::size_t>(ip->ihl) * 4;
      if (headerLength < sizeof(iphdr) || length < headerLength + sizeof(icmphdr)) return false;
      ttl = ip->ttl;
      data += headerLength;
      length -= headerLength;
    } else {
      if (length < sizeof(icmphdr)) return false;
      for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
      }
    }
    const auto* icmp = reinterpret_cast<const icmphdr*>(data);
    if (icmp->type != ICMP_ECHOREPLY || icmp->code != 0) return false;
    if (ntohs(icmp->un.echo.sequence) != m_Sequence) return false;
    // The kernel picks the identifier of a datagram socket and filters its replies itself.
    if (m_Raw && ntohs(icmp->un.echo.id) != m_Id) return false;
    // Only the address pinged may answer.
    if (from != m_Target) return false;
    reply.Replied = true;
    reply.From = from;
    // Counts payload bytes after the ICMP header, whatever the IP header length was.
    reply.DataSize = static_cast<int>(length - sizeof(icmphdr));
    reply.TTL = ttl;
    reply.RoundTrip = std::chrono::duration_cast<TLoopDuration>(m_Loop.Now() - m_SentAt);
    return true;
  }

  void Disarm() {
    if (m_Watch) m_Loop.RemoveWatch(m_Watch);
    if (m_Timer) m_Loop.CancelTimer(m_Timer);
    m_Watch = 0;
    m_Timer = 0;
  }

  void Finish(const TEchoReply& reply) {
    Disarm();
    // The completion is taken out before it runs, so it may call SendEcho on this handle without
    // being refused as pending.
    auto done = std::move(m_Done);
    m_Done = nullptr;
    if (done) done(reply);
  }

  TEventLoop& m_Loop;
  int m_Fd;
  bool m_Raw;
  std::uint16_t m_Id;
  std::uint16_t m_Sequence = 0;
  TIPv4 m_Target = 0;
  TLoopTime m_SentAt{};
  TLoopId m_Watch = 0;
  TLoopId m_Timer = 0;
  std::function<void(const TEchoReply&)> m_Done;
  // Gone with the handle, and with it any refusal still on its way.
  std::shared_ptr<const char> m_Alive = std::make_shared<const char>();
};

class TLinuxIcmpService : public TIcmpService {
 public:
  explicit TLinuxIcmpService(TIcmpSocketOpener opener) : m_Opener(std::move(opener)) {}

  // Numeric text is parsed without a lookup; a name goes to getaddrinfo, which blocks, and only
  // the first IPv4 result is used.
  bool Resolve(const std::string& host, TIPv4& address) override {
    if (host.empty()) return false;
    if (ParseIPv4(host, address)) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
  }

  std::unique_ptr<TIcmpHandle> Open(TEventLoop& loop, std::string& error) override {
    const int datagram = m_Opener(SOCK_DGRAM);
    if (datagram >= 0) return std::make_unique<TLinuxIcmpHandle>(loop, datagram, false);
    // Any other datagram failure is final, and raw then carries that same error into the message
    // below.
    const int raw = IsPermissionRefusal(-datagram) ? m_Opener(SOCK_RAW) : datagram;
    if (raw >= 0) return std::make_unique<TLinuxIcmpHandle>(loop, raw, true);
    // Only when both kinds were refused for permission does the message name the two settings that
    // allow ICMP sockets.
    if (IsPermissionRefusal(-datagram) && IsPermissionRefusal(-raw)) {
      error = std::string("no permission for an ICMP socket (datagram socket: ") + std::strerror(-datagram) +
              "; raw socket: " + std::strerror(-raw) +
              "); allow the user's group in net.ipv4.ping_group_range or give the program CAP_NET_RAW";
    } else {
      error = std::string("cannot open an ICMP socket: ") + std::strerror(-raw);
    }
    return nullptr;
  }

 private:
  TIcmpSocketOpener m_Opener;
};

}  // namespace

std::unique_ptr<TIcmpService> MakeLinuxIcmpService() { return MakeLinuxIcmpService(DefaultOpener); }

std::unique_ptr<TIcmpService> MakeLinuxIcmpService(TIcmpSocketOpener opener) {
  return std::make_unique<TLinuxIcmpService>(std::move(opener));
}

}  // namespace velnari
