#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "support/TraceLog.h"

namespace velnari {

namespace {

// Bytes read per readiness: other watches get their turn between chunks of a long transfer.
constexpr std::size_t ReadChunk = 16384;
// Input thrown away at close is read up to this much, so that a flooding peer cannot hold the loop.
constexpr std::size_t DiscardLimit = 1 << 20;
// The send queue drops what was sent once that much has gone, instead of on every write.
constexpr std::size_t CompactAfter = 65536;
// Connections taken per readiness of a listener.
constexpr int AcceptsPerTurn = 16;

// Calls an event through a copy, so that a handler destroying the socket does not destroy itself
// while it runs.
template <class... P, class... A>
void RaiseEvent(const std::function<void(P...)>& handler, A&&... args) {
  if (!handler) return;
  std::function<void(P...)> copy = handler;
  copy(std::forward<A>(args)...);
}

bool IsWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

bool IsNumericHost(const std::string& host) {
  in_addr v4;
  in6_addr v6;
  return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

bool IsAllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsUnspecified(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == htonl(INADDR_ANY);
  }
  if (address->sa_family == AF_INET6) {
    return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  }
  return false;
}

int ResolverError(int code, int savedErrno) {
  switch (code) {
    case EAI_SERVICE:
      return EINVAL;
    case EAI_MEMORY:
      return ENOMEM;
    case EAI_SYSTEM:
      return savedErrno != 0 ? savedErrno : EIO;
    default:
      // The name gives no address we could use.
      return EHOSTUNREACH;
  }
}

// Small Telnet commands and prompts go out at once instead of waiting for the peer's
// acknowledgement of the previous segment: a router that prints its prompt a byte at a time would
// otherwise take tens of milliseconds per byte.
void SetNoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

std::string TcpErrorText(int error) { return error == 0 ? std::string("no error") : std::strerror(error); }

TTcpSocket::TTcpSocket(TEventLoop& loop) : m_Loop(loop) {}

TTcpSocket::TTcpSocket(TEventLoop& loop, int fd) : m_Loop(loop), m_Fd(fd), m_State(TTcpState::Connected) {
  SetNoDelay(fd);
  m_Watch = m_Loop.WatchFd(fd, IoRead, [this](unsigned ready) { OnReady(ready); });
}

TTcpSocket::~TTcpSocket() { ReleaseDescriptor(); }

int TTcpSocket::Resolve(const std::string& host, const std::string& port, std::vector<TAddress>& addresses) {
  if (host.empty()) return EDESTADDRREQ;
  if (port.empty()) return EINVAL;
  if (IsAllDigits(port) && (port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535)) return EINVAL;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = (IsNumericHost(host) ? AI_NUMERICHOST : 0) | (IsAllDigits(port) ? AI_NUMERICSERV : 0);
  addrinfo* found = nullptr;
  errno = 0;
  int code = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (code != 0) {
    int error = ResolverError(code, errno);
    Trace().SendWarning("TTcpSocket - cannot resolve ", host, ":", port, ": ", ::gai_strerror(code));
    return error;
  }
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (IsUnspecified(entry->ai_addr) || entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TAddress address{};
    std::memcpy(&address.Storage, entry->ai_addr, entry->ai_addrlen);
    address.Length = entry->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return addresses.empty() ? EADDRNOTAVAIL : 0;
}

void TTcpSocket::Connect(const std::string& host, const std::string& port) {
  TTraceMethod method("TTcpSocket - Connect");
  Trace().SendMsg("Host = ", host, ", Port = ", port);
  ReleaseDescriptor();
  ++m_Generation;
  m_State = TTcpState::Connecting;
  m_Out.clear();
  m_OutPos = 0;
  m_SentPending = false;
  m_DeferredError = 0;
  m_LastError = 0;
  m_Addresses.clear();
  m_NextAddress = 0;
  int error = Resolve(host, port, m_Addresses);
  if (error != 0) {
    FailConnect(error);
    return;
  }
  if (m_ConnectTimeout > TLoopDuration::zero()) StartTimer(m_ConnectTimeout, ETIMEDOUT);
  StartNextAttempt();
}

void TTcpSocket::StartNextAttempt() {
  while (m_NextAddress < m_Addresses.size()) {
    const TAddress& address = m_Addresses[m_NextAddress++];
    int fd = ::socket(address.Storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      m_LastError = errno;
      continue;
    }
    SetNoDelay(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.Storage), address.Length) == 0 ||
        errno == EINPROGRESS) {
      // The outcome, success or failure, shows as write readiness.
      m_Fd = fd;
      m_Watch = m_Loop.WatchFd(fd, IoWrite, [this](unsigned ready) { OnReady(ready); });
      return;
    }
    m_LastError = errno;
    ::close(fd);
  }
  FailConnect(m_LastError != 0 ? m_LastError : EHOSTUNREACH);
}

void TTcpSocket::FailConnect(int error) {
  TTraceMethod method("TTcpSocket - FailConnect");
  Trace().SendWarning("Connection failed: ", TcpErrorText(error));
  ReleaseDescriptor();
  m_Addresses.clear();
  m_Out.clear();
  m_OutPos = 0;
  // The state stays Connecting until the owner hears of it, on a later turn.
  PostForThisConnection([this, error] {
    m_State = TTcpState::Closed;
    RaiseEvent(OnConnected, error);
  });
}

void TTcpSocket::Close() {
  TTraceMethod method("TTcpSocket - Close");
  switch (m_State) {
    case TTcpState::Closed:
    case TTcpState::Closing:
      return;
    case TTcpState::Connecting:
      ReleaseDescriptor();
      m_Addresses.clear();
      m_Out.clear();
      m_OutPos = 0;
      PostClosed(0);
      return;
    case TTcpState::Connected:
      if (PendingBytes() == 0 && m_DeferredError == 0) {
        // Unread input would make the system answer with a reset, which can destroy what was
        // sent last before the peer reads it.
        DiscardInput();
        ReleaseDescriptor();
        PostClosed(0);
        return;
      }
      Trace().SendMsg("Sending ", PendingBytes(), " queued bytes before closing");
      m_State = TTcpState::Closing;
      m_Loop.SetWatchFlags(m_Watch, IoRead | IoWrite);
      StartTimer(CloseLinger, ETIMEDOUT);
      return;
  }
}

void TTcpSocket::PostClosed(int error) {
  m_State = TTcpState::Closed;
  m_SentPending = false;
  ++m_Generation;
  PostForThisConnection([this, error] { RaiseEvent(OnClosed, error); });
}

std::size_t TTcpSocket::Send(std::string_view bytes) {
  if (m_State != TTcpState::Connected && m_State != TTcpState::Connecting) {
    Trace().SendWarning("TTcpSocket - Send without a connection: ", bytes.size(), " bytes dropped");
    return 0;
  }
  if (bytes.empty()) return 0;
  m_Out.append(bytes);
  m_SentPending = true;
  if (m_State == TTcpState::Connected && m_DeferredError == 0) {
    // Reported from the next turn: no event is raised inside Send.
    m_DeferredError = Flush();
    UpdateWatch();
  }
  return bytes.size();
}

void TTcpSocket::OnReady(unsigned ready) {
  switch (m_State) {
    case TTcpState::Connecting:
      OnConnectReady(ready);
      return;
    case TTcpState::Connected:
      OnConnectedReady(ready);
      return;
    case TTcpState::Closing:
      OnClosingReady(ready);
      return;
    case TTcpState::Closed:
      return;
  }
}

void TTcpSocket::OnConnectReady(unsigned ready) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(m_Fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  // A hang-up without an error code still means the attempt is over.
  if (error == 0 && (ready & IoWrite) == 0) error = ECONNABORTED;
  if (error != 0) {
    m_LastError = error;
    Trace().SendMsg("TTcpSocket - attempt failed: ", TcpErrorText(error));
    CloseDescriptor();
    StartNextAttempt();
    return;
  }
  CancelTimer();
  m_Addresses.clear();
  m_State = TTcpState::Connected;
  UpdateWatch();
  Trace().SendMsg("TTcpSocket - connected");
  RaiseEvent(OnConnected, 0);
}

void TTcpSocket::OnConnectedReady(unsigned ready) {
  if (m_DeferredError != 0) {
    EndConnection(m_DeferredError);
    return;
  }
  if (ready & (IoRead | IoHangup | IoError)) {
    std::weak_ptr<int> alive = m_Alive;
    std::uint64_t generation = m_Generation;
    ReadOnce();
    if (alive.expired() || generation != m_Generation || m_State != TTcpState::Connected) return;
  }
  if ((ready & IoWrite) == 0) return;
  int error = Flush();
  if (error != 0) {
    EndConnection(error);
    return;
  }
  bool sent = m_SentPending && PendingBytes() == 0;
  if (sent) m_SentPending = false;
  UpdateWatch();
  if (sent) RaiseEvent(OnSent);
}

void TTcpSocket::OnClosingReady(unsigned ready) {
  if ((ready & (IoRead | IoHangup | IoError)) && DiscardInput()) {
    // The peer sends no more; keep only what is left to send in view.
    m_Loop.SetWatchFlags(m_Watch, IoWrite);
  }
  int error = m_DeferredError != 0 ? m_DeferredError : Flush();
  if (error != 0 || PendingBytes() == 0) EndConnection(error);
}

void TTcpSocket::ReadOnce() {
  // On the stack, so that a handler waiting on the loop can receive the next chunk meanwhile.
  char buffer[ReadChunk];
  ssize_t count = ::recv(m_Fd, buffer, sizeof buffer, 0);
  if (count > 0) {
    RaiseEvent(OnReceive, std::string_view(buffer, static_cast<std::size_t>(count)));
    return;
  }
  if (count == 0) {
    EndConnection(0);
    return;
  }
  int error = errno;
  if (IsWouldBlock(error) || error == EINTR) return;
  EndConnection(error);
}

int TTcpSocket::Flush() {
  while (m_OutPos < m_Out.size()) {
    ssize_t count = ::send(m_Fd, m_Out.data() + m_OutPos, m_Out.size() - m_OutPos, MSG_NOSIGNAL);
    if (count > 0) {
      m_OutPos += static_cast<std::size_t>(count);
      continue;
    }
    int error = count < 0 ? errno : EIO;
    if (error == EINTR) continue;
    if (IsWouldBlock(error)) break;
    return error;
  }
  if (m_OutPos == m_Out.size()) {
    m_Out.clear();
    m_OutPos = 0;
  } else if (m_OutPos >= CompactAfter && m_OutPos * 2 >= m_Out.size()) {
    m_Out.erase(0, m_OutPos);
    m_OutPos = 0;
  }
  return 0;
}

void TTcpSocket::UpdateWatch() {
  // Write readiness is asked for while bytes wait, and once more after they all went, so that
  // OnSent comes on a later turn even when Send handed everything over at once.
  bool wantWrite = PendingBytes() > 0 || m_SentPending || m_DeferredError != 0;
  m_Loop.SetWatchFlags(m_Watch, IoRead | (wantWrite ? IoWrite : 0u));
}

void TTcpSocket::EndConnection(int error) {
  TTraceMethod method("TTcpSocket - EndConnection");
  Trace().SendMsg("Connection closed: ", TcpErrorText(error));
  if (PendingBytes() > 0) Trace().SendWarning(PendingBytes(), " queued bytes were not sent");
  ReleaseDescriptor();
  m_Out.clear();
  m_OutPos = 0;
  m_SentPending = false;
  m_DeferredError = 0;
  m_State = TTcpState::Closed;
  ++m_Generation;
  RaiseEvent(OnClosed, error);
}

bool TTcpSocket::DiscardInput() {
  char buffer[ReadChunk];
  for (std::size_t total = 0; total < DiscardLimit;) {
    ssize_t count = ::recv(m_Fd, buffer, sizeof buffer, 0);
    if (count > 0) {
      total += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    return count == 0 || !IsWouldBlock(errno);
  }
  return false;
}

void TTcpSocket::CloseDescriptor() {
  if (m_Watch != 0) m_Loop.RemoveWatch(m_Watch);
  m_Watch = 0;
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
}

void TTcpSocket::ReleaseDescriptor() {
  CloseDescriptor();
  CancelTimer();
}

void TTcpSocket::StartTimer(TLoopDuration after, int error) {
  CancelTimer();
  m_Timer = m_Loop.AddTimer(after, false, [this, error] {
    m_Timer = 0;
    if (m_State == TTcpState::Connecting) FailConnect(error);
    if (m_State == TTcpState::Closing) EndConnection(error);
  });
}

void TTcpSocket::CancelTimer() {
  if (m_Timer != 0) m_Loop.CancelTimer(m_Timer);
  m_Timer = 0;
}

void TTcpSocket::PostForThisConnection(std::function<void()> action) {
  std::weak_ptr<int> alive = m_Alive;
  std::uint64_t generation = m_Generation;
  m_Loop.Post([this, alive, generation, action = std::move(action)] {
    if (alive.expired() || generation != m_Generation) return;
    action();
  });
}

TTcpListener::TTcpListener(TEventLoop& loop) : m_Loop(loop) {}

TTcpListener::~TTcpListener() { Close(); }

int TTcpListener::Listen(const std::string& address, std::uint16_t port) {
  TTraceMethod method("TTcpListener - Listen");
  Trace().SendMsg("Address = ", address, ", Port = ", port);
  Close();
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof *v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof *v6;
  } else {
    Trace().SendWarning("Not a numeric address");
    return EINVAL;
  }
  int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  // A simulator restarted at once can take its port again.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    int error = errno;
    Trace().SendWarning("Cannot listen: ", TcpErrorText(error));
    ::close(fd);
    return error;
  }
  m_Fd = fd;
  m_Port = ntohs(storage.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
  m_Watch = m_Loop.WatchFd(fd, IoRead, [this](unsigned) { AcceptPending(); });
  return 0;
}

void TTcpListener::Close() {
  if (m_Watch != 0) m_Loop.RemoveWatch(m_Watch);
  m_Watch = 0;
  if (m_Fd >= 0) ::close(m_Fd);
  m_Fd = -1;
  m_Port = 0;
}

void TTcpListener::AcceptPending() {
  std::weak_ptr<int> alive = m_Alive;
  for (int taken = 0; taken < AcceptsPerTurn && m_Fd >= 0; ++taken) {
    int fd = ::accept4(m_Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      int error = errno;
      if (error == EINTR || error == ECONNABORTED) continue;
      if (!IsWouldBlock(error)) Trace().SendError("TTcpListener - accept failed: ", TcpErrorText(error));
      return;
    }
    std::unique_ptr<TTcpSocket> connection(new TTcpSocket(m_Loop, fd));
    RaiseEvent(OnAccept, std::move(connection));
    if (alive.expired()) return;
  }
}

}  // namespace velnari
