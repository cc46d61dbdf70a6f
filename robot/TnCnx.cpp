#include "robot/TnCnx.h"

#include "platform/TcpSocket.h"
#include "support/TraceLog.h"

namespace velnari {

TTnCnx::TTnCnx(TEventLoop& loop) : m_Loop(loop), m_Socket(std::make_unique<TTcpSocket>(loop)) {
  m_Block.reserve(TTelnetProtocol::MaxChunk + 1);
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
  m_Held.clear();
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
  m_Block.assign(data);
  m_Block.push_back('\0');
  OnDataAvailable(*this, m_Block.data(), static_cast<int>(data.size()));
}

void TTnCnx::Display(const std::string& text) {
  if (OnDisplay) OnDisplay(*this, text);
}

void TTnCnx::ConnectFinished(int error) {
  if (OnSessionConnected) OnSessionConnected(*this, error);
}

// The owner's data handler may wait on the loop, where the socket hands out its next block. That
// block is held and parsed once the current one is done: parsed at once it would come out before
// the rest of the current block and break into its half-parsed command.
void TTnCnx::DataReceived(std::string_view bytes) {
  if (m_Receiving) {
    m_Held.append(bytes);
    if (m_Held.size() > MaxHeldBytes) {
      Trace().SendWarning("TTnCnx - ", m_Held.size() - MaxHeldBytes, " octets recus pendant une attente oublies");
      m_Held.erase(0, m_Held.size() - MaxHeldBytes);
    }
    return;
  }
  const std::weak_ptr<TTnCnx*> alive = m_Self;
  m_Receiving = true;
  m_Protocol.Receive(bytes);
  while (!alive.expired() && !m_Held.empty()) {
    const std::string next = std::move(m_Held);
    m_Held.clear();
    m_Protocol.Receive(next);
  }
  if (!alive.expired()) m_Receiving = false;
}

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
