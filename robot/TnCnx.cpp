#include "robot/TnCnx.h"

#include "platform/TcpSocket.h"
#include "support/TraceLog.h"

namespace velnari {

TTnCnx::TTnCnx(TEventLoop& loop) : m_Loop(loop), m_Socket(std::make_unique<TTcpSocket>(loop)) {
  BindProtocol();
  BindSocket();
}

// Destroying the socket cancels its events still to come: no handler of the owner runs any more.
TTnCnx::~TTnCnx() = default;

void TTnCnx::BindProtocol() {
  m_Protocol.OnData = [this](std::string_view data) { DeliverData(data); };
  m_Protocol.OnReply = [this](std::string_view reply) { Send(reply); };
  m_Protocol.OnEndOfRecord = [this] {
    if (OnEndOfRecord) OnEndOfRecord(*this);
  };
  m_Protocol.OnSendLoc = [this] {
    if (OnSendLoc) OnSendLoc(*this);
  };
  m_Protocol.OnTermType = [this] {
    if (OnTermType) OnTermType(*this);
  };
  m_Protocol.OnLocalEcho = [this] {
    if (OnLocalEcho) OnLocalEcho(*this);
  };
  m_Protocol.OnDebugOutput = [](std::string_view note) { Trace().SendNote(note); };
}

void TTnCnx::BindSocket() {
  m_Socket->OnConnected = [this](int error) {
    ConnectFinished(error);
    // A failed attempt also ends the session, as a refused connection is reported: owners that
    // do not look at the error learn it from the closing.
    if (error != 0) SessionEnded(error);
  };
  m_Socket->OnReceive = [this](std::string_view bytes) { DataReceived(bytes); };
  m_Socket->OnClosed = [this](int error) { SocketClosed(error); };
}

void TTnCnx::Connect() {
  m_Closing = false;
  m_Protocol.Reset();
  m_Socket->SetConnectTimeout(m_ConnectTimeout);
  m_Socket->Connect(m_Host, m_Port);
}

bool TTnCnx::IsConnected() const { return m_Socket->IsConnected(); }

void TTnCnx::Close() {
  if (m_Socket->State() == TTcpState::Closed) return;
  m_Closing = true;
  m_Socket->Close();
}

int TTnCnx::Send(std::string_view text) {
  if (!m_Socket->IsConnected()) return -1;
  return static_cast<int>(m_Socket->Send(text));
}

void TTnCnx::SocketClosed(int error) {
  if (!m_Closing) {
    if (error == 0) {
      RemoteClosed();
    } else {
      ReceiveFailed(error);
    }
  }
  m_Closing = false;
  SessionEnded(error);
}

void TTnCnx::DeliverData(std::string_view data) {
  if (!OnDataAvailable) return;
  // A block of its own for each call: the owner's handler may wait on the loop, where the next
  // block is handed out while this one is still in its hands.
  std::string block;
  block.reserve(data.size() + 1);
  block.assign(data);
  block.push_back('\0');
  OnDataAvailable(*this, block.data(), static_cast<int>(data.size()));
}

void TTnCnx::Display(const std::string& text) {
  if (OnDisplay) OnDisplay(*this, text);
}

void TTnCnx::ConnectFinished(int error) {
  if (OnSessionConnected) OnSessionConnected(*this, error);
}

void TTnCnx::DataReceived(std::string_view bytes) { m_Protocol.Receive(bytes); }

void TTnCnx::RemoteClosed() { Display("\r\n**** Remote has closed ****\r\n"); }

void TTnCnx::ReceiveFailed(int error) { Display("\r\n**** ERROR: " + std::to_string(error) + " ****\r\n"); }

void TTnCnx::SessionEnded(int error) {
  if (OnSessionClosed) OnSessionClosed(*this, error);
}

void TTnCnx::PostSessionEnded(int error) {
  m_Loop.Post([self = std::weak_ptr<TTnCnx*>(m_Self), error] {
    if (auto alive = self.lock()) (*alive)->SessionEnded(error);
  });
}

}  // namespace velnari
