// The Telnet connection the robot types through: a TCP connection to the router on the event
// loop, whose option negotiation is answered here (TTelnetProtocol) and whose remaining bytes go
// to the owner in chunks of at most 2048 bytes, each followed by a NUL byte not counted in its
// length.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/EventLoop.h"
#include "robot/TelnetProtocol.h"

namespace velnari {

class TTcpSocket;

class TTnCnx {
 public:
  // A connection attempt that has not completed after this long fails like a refused one, so
  // that nobody waits for an unreachable address for as long as the system would let them.
  static constexpr TLoopDuration DefaultConnectTimeout{10000};

  explicit TTnCnx(TEventLoop& loop);
  virtual ~TTnCnx();
  TTnCnx(const TTnCnx&) = delete;
  TTnCnx& operator=(const TTnCnx&) = delete;

  const std::string& Port() const { return m_Port; }
  void SetPort(std::string port) { m_Port = std::move(port); }
  const std::string& Host() const { return m_Host; }
  void SetHost(std::string host) { m_Host = std::move(host); }
  const std::string& Location() const { return m_Protocol.Location(); }
  void SetLocation(std::string location) { m_Protocol.SetLocation(std::move(location)); }
  const std::string& TermType() const { return m_Protocol.TermType(); }
  void SetTermType(std::string termType) { m_Protocol.SetTermType(std::move(termType)); }
  bool LocalEcho() const { return m_Protocol.LocalEcho(); }
  TLoopDuration ConnectTimeout() const { return m_ConnectTimeout; }
  void SetConnectTimeout(TLoopDuration timeout) { m_ConnectTimeout = timeout; }

  // The TCP connection attempt finished; error 0 means connected. A failed attempt is followed
  // by OnSessionClosed.
  std::function<void(TTnCnx& sender, int error)> OnSessionConnected;
  std::function<void(TTnCnx& sender, int error)> OnSessionClosed;
  // Data bytes; buffer[length] is a NUL byte.
  std::function<void(TTnCnx& sender, const char* buffer, int length)> OnDataAvailable;
  std::function<void(TTnCnx& sender, const std::string& text)> OnDisplay;
  std::function<void(TTnCnx& sender)> OnEndOfRecord;
  std::function<void(TTnCnx& sender)> OnSendLoc;
  std::function<void(TTnCnx& sender)> OnTermType;
  std::function<void(TTnCnx& sender)> OnLocalEcho;

  // Closes a connection still open, then starts connecting to Host on Port; the result comes
  // through OnSessionConnected.
  virtual void Connect();
  virtual bool IsConnected() const;
  // Closes the connection (or the attempt); OnSessionClosed follows on a later turn. Nothing
  // happens when it is already closed.
  virtual void Close();
  // Sends the bytes unchanged (no line-end translation, no doubling of 255): returns how many
  // were accepted, or -1 when not connected.
  virtual int Send(std::string_view text);

 protected:
  // What the socket reports, one call per notification. Protected so that a double standing in
  // for the socket can drive the same paths.
  void ConnectFinished(int error);
  void DataReceived(std::string_view bytes);
  void RemoteClosed();
  void ReceiveFailed(int error);
  void SessionEnded(int error);
  // SessionEnded on a later turn of the loop, unless this connection is gone by then.
  void PostSessionEnded(int error);

 private:
  void BindProtocol();
  void BindSocket();
  void SocketClosed(int error);
  void DeliverData(std::string_view data);
  void Display(const std::string& text);

  TEventLoop& m_Loop;
  std::string m_Port = "23";
  std::string m_Host;
  TLoopDuration m_ConnectTimeout = DefaultConnectTimeout;
  TTelnetProtocol m_Protocol;
  std::unique_ptr<TTcpSocket> m_Socket;
  // Close() was asked for: the end of the connection is ours, not the router's.
  bool m_Closing = false;
  // Calls posted to the loop hold a weak reference to this, so that they find out when the
  // connection was destroyed before they ran.
  std::shared_ptr<TTnCnx*> m_Self = std::make_shared<TTnCnx*>(this);
};

}  // namespace velnari
