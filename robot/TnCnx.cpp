#include "robot/TnCnx.h"

#include "support/TraceLog.h"

namespace velnari {

class TTcpSocket {};  // WIP

TTnCnx::TTnCnx(TEventLoop& loop) : m_Loop(loop) {
  m_Block.reserve(TTelnetProtocol::MaxChunk + 1);
  BindProtocol();
}

TTnCnx::~TTnCnx() {
  OnSessionClosed = nullptr;
  StopConnectTimer();
}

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
  StopConnectTimer();
  if (OnSessionConnected) OnSessionConnected(*this, error);
}

void TTnCnx::DataReceived(std::string_view bytes) { m_Protocol.Receive(bytes); }

void TTnCnx::RemoteClosed() { Display("\r\n**** Remote has closed ****\r\n"); }

void TTnCnx::ReceiveFailed(int error) { Display("\r\n**** ERROR: " + std::to_string(error) + " ****\r\n"); }

void TTnCnx::SessionEnded(int error) {
  StopConnectTimer();
  if (OnSessionClosed) OnSessionClosed(*this, error);
}

void TTnCnx::PostSessionEnded(int error) {
  m_Loop.Post([self = std::weak_ptr<TTnCnx*>(m_Self), error] {
    if (auto alive = self.lock()) (*alive)->SessionEnded(error);
  });
}

void TTnCnx::StopConnectTimer() {
  if (m_ConnectTimer != 0) m_Loop.CancelTimer(m_ConnectTimer);
  m_ConnectTimer = 0;
}

// WIP: the socket side comes with platform/TcpSocket.h.
void TTnCnx::Connect() {}
bool TTnCnx::IsConnected() const { return false; }
void TTnCnx::Close() {}
int TTnCnx::Send(std::string_view) { return -1; }
void TTnCnx::ConnectTimedOut() {}

}  // namespace velnari
