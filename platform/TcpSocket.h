// TCP connections on the event loop: a client socket with notifications, and a listener.
//
// Everything happens in loop callbacks on the one thread: no call here blocks on the network (a
// host *name* is the exception, below) and no call raises an event from inside itself; events
// come on later turns. Error codes are errno values (ECONNREFUSED, ECONNRESET, ETIMEDOUT, ...);
// 0 means success or an orderly close. The socket only carries bytes: protocol code (Telnet,
// FTP) owns a socket, feeds it with Send and takes what OnReceive delivers.
//
// Destruction: never destroy a socket (or a listener) inside one of its own events. The owner
// posts it to a later turn instead, for example
//     socket.OnClosed = [this](int) { m_Loop.Post([this] { m_Socket.reset(); }); };
// The socket itself tolerates being destroyed from its event (it touches nothing of itself
// afterwards), but the owner's code around the event would not. Destroying a socket raises no
// event and cancels every event still to come.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventLoop.h"

namespace velnari {

enum class TTcpState {
  Closed,
  // Resolved and connecting, or failed with the failure not yet reported.
  Connecting,
  Connected,
  // Close() was called with bytes still queued: they are sent before the descriptor is closed.
  Closing,
};

// The system's text for an error code of these sockets.
std::string TcpErrorText(int error);

class TTcpSocket {
 public:
  explicit TTcpSocket(TEventLoop& loop);
  ~TTcpSocket();
  TTcpSocket(const TTcpSocket&) = delete;
  TTcpSocket& operator=(const TTcpSocket&) = delete;

  // Starts a connection to `host` (a dotted or IPv6 address, or a name) and `port` (a number or a
  // service name such as "telnet"); a socket still open is closed first, silently, and events of
  // its old connection are dropped. Numeric addresses are used without any lookup. A name is
  // resolved by the system resolver, which blocks the loop while it runs (names come from the
  // command line of the tools; the wizard always connects to an address). When a name gives
  // several addresses they are tried in turn. The outcome is always OnConnected on a later turn:
  // 0, or the error of the last address tried. An empty host is refused (EDESTADDRREQ) and so are
  // the unspecified addresses "0.0.0.0" and "::" (EADDRNOTAVAIL), which this system would
  // otherwise take for itself.
  void Connect(const std::string& host, const std::string& port);

  // Ends the connection. Bytes still queued are sent first (within CloseLinger), unread input is
  // discarded, and OnClosed follows on a later turn: 0, or the error that stopped the sending.
  // Closing a connection attempt also ends with OnClosed(0), without OnConnected. Closing a
  // closed socket does nothing.
  void Close();

  // Queues bytes for sending and sends what the system takes at once; the rest goes out as the
  // connection drains. While connecting, bytes wait for the connection. Returns the count
  // accepted: all of them, or 0 when the socket is neither connected nor connecting.
  std::size_t Send(std::string_view bytes);

  TTcpState State() const { return m_State; }
  bool IsConnected() const { return m_State == TTcpState::Connected; }
  // Bytes accepted by Send and not yet handed to the system.
  std::size_t PendingBytes() const { return m_Out.size() - m_OutPos; }

  // A connection attempt that has not completed after this long fails with ETIMEDOUT. Zero, the
  // default, leaves it to the system (about two minutes). Takes effect at the next Connect.
  TLoopDuration ConnectTimeout() const { return m_ConnectTimeout; }
  void SetConnectTimeout(TLoopDuration timeout) { m_ConnectTimeout = timeout; }

  // How long Close() keeps sending queued bytes to a peer that does not take them.
  static constexpr TLoopDuration CloseLinger{10000};

  // The attempt finished: 0 when connected, else why it failed (then the socket is closed and no
  // OnClosed follows, since no connection existed).
  std::function<void(int error)> OnConnected;
  // Bytes received, in order, in chunks of any size.
  std::function<void(std::string_view bytes)> OnReceive;
  // Everything given to Send so far has been handed to the system; comes on a later turn after
  // each Send, when the queue is empty (one event for several Sends in a row).
  std::function<void()> OnSent;
  // The connection ended: 0 when the peer closed it or Close() was called, else the error.
  std::function<void(int error)> OnClosed;

 private:
  friend class TTcpListener;
  struct TAddress {
    sockaddr_storage Storage;
    socklen_t Length;
  };

  // An accepted connection.
  TTcpSocket(TEventLoop& loop, int fd);

  // Fills `addresses` with what to try for host and port; returns 0 or the error.
  static int Resolve(const std::string& host, const std::string& port, std::vector<TAddress>& addresses);
  void StartNextAttempt();
  void FailConnect(int error);
  void OnReady(unsigned ready);
  void OnConnectReady(unsigned ready);
  void OnConnectedReady(unsigned ready);
  void OnClosingReady(unsigned ready);
  void ReadOnce();
  // Hands queued bytes to the system until it stops taking them; returns 0 or the error.
  int Flush();
  void UpdateWatch();
  // Ends an established connection from a callback and raises OnClosed at once.
  void EndConnection(int error);
  // Ends it from a call of the owner; OnClosed follows on a later turn.
  void PostClosed(int error);
  // Reads and drops what has arrived; true when the peer sends no more.
  bool DiscardInput();
  void CloseDescriptor();
  void ReleaseDescriptor();
  // One timer serves the connection attempt and the lingering close, which never overlap.
  void StartTimer(TLoopDuration after, int error);
  void CancelTimer();
  // Posts `action` to a later turn, dropped when the socket is gone or has moved on to another
  // connection by then.
  void PostForThisConnection(std::function<void()> action);

  TEventLoop& m_Loop;
  int m_Fd = -1;
  TLoopId m_Watch = 0;
  TLoopId m_Timer = 0;
  TTcpState m_State = TTcpState::Closed;
  std::vector<TAddress> m_Addresses;
  std::size_t m_NextAddress = 0;
  int m_LastError = 0;
  // An error met inside Send(), reported from the next turn rather than inside the call.
  int m_DeferredError = 0;
  std::string m_Out;
  std::size_t m_OutPos = 0;
  // Bytes were sent since the last OnSent.
  bool m_SentPending = false;
  TLoopDuration m_ConnectTimeout{0};
  // Bumped whenever a connection ends or starts, so that posted events of an old one are dropped.
  std::uint64_t m_Generation = 0;
  // Expires with the socket, so that posted events and callers up the stack can tell.
  std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

class TTcpListener {
 public:
  explicit TTcpListener(TEventLoop& loop);
  ~TTcpListener();
  TTcpListener(const TTcpListener&) = delete;
  TTcpListener& operator=(const TTcpListener&) = delete;

  // Listens on a numeric address (no lookup; "127.0.0.1" for tests and the router simulator) and
  // port; port 0 takes a free one, see Port(). Returns 0 or the error code. A listener already
  // listening is closed first.
  int Listen(const std::string& address, std::uint16_t port);
  void Close();
  bool IsListening() const { return m_Fd >= 0; }
  // The port listened on, 0 when not listening.
  std::uint16_t Port() const { return m_Port; }

  // Each accepted connection, connected and watched already; the handler takes it over. Without
  // a handler the connection is closed at once.
  std::function<void(std::unique_ptr<TTcpSocket> connection)> OnAccept;

 private:
  void AcceptPending();

  TEventLoop& m_Loop;
  int m_Fd = -1;
  TLoopId m_Watch = 0;
  std::uint16_t m_Port = 0;
  std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

}  // namespace velnari
