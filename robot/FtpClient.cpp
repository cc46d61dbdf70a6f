#include "robot/FtpClient.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/TcpSocket.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

// A command argument is sent on the command's line: a line end in it would end the command
// there and send the rest as a command of its own.
bool FitsOnALine(std::string_view argument) {
  return argument.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string Seconds(TLoopDuration duration) { return std::to_string(duration.count() / 1000) + " s"; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// One file on its way: the local side of a transfer, with the line ends of ascii type.

class TFtpClient::TTransfer {
 public:
  // Opens the file to send; nullptr with `error` set when it cannot be read.
  static std::unique_ptr<TTransfer> ForUpload(const std::string& path, bool binary, std::string& error) {
    auto transfer = std::unique_ptr<TTransfer>(new TTransfer(true, binary));
    transfer->m_In.open(path, std::ios::binary);
    if (!transfer->m_In) {
      error = "fichier local illisible : " + path;
      return nullptr;
    }
    return transfer;
  }

  // Creates the temporary file beside `path`; nullptr with `error` set when it cannot be.
  static std::unique_ptr<TTransfer> ForDownload(const std::string& path, bool binary, std::string& error) {
    auto transfer = std::unique_ptr<TTransfer>(new TTransfer(false, binary));
    transfer->m_FinalPath = path;
    transfer->m_PartPath = path + ".velnari-part";
    transfer->m_Out.open(transfer->m_PartPath, std::ios::binary | std::ios::trunc);
    if (!transfer->m_Out) {
      error = "fichier local impossible à créer : " + transfer->m_PartPath;
      return nullptr;
    }
    return transfer;
  }

  ~TTransfer() {
    if (m_Upload || m_Committed) return;
    m_Out.close();
    std::error_code ignored;
    std::filesystem::remove(m_PartPath, ignored);
  }

  bool Upload() const { return m_Upload; }
  bool Failed() const { return !m_Error.empty(); }
  const std::string& Error() const { return m_Error; }

  // The next bytes to send (empty at the end of the file); `fileBytes` counts them as read.
  std::string NextChunk(std::size_t& fileBytes) {
    std::string raw(TransferChunk, '\0');
    m_In.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    raw.resize(static_cast<std::size_t>(m_In.gcount()));
    if (m_In.bad()) m_Error = "lecture du fichier local impossible";
    fileBytes = raw.size();
    if (m_Binary) return raw;
    // Ascii type: every line end goes as CR LF, whether the file has LF or CR LF.
    std::string out;
    out.reserve(raw.size() + raw.size() / 16);
    for (char c : raw) {
      if (c == '\n' && !m_LastWasCr) out.push_back('\r');
      out.push_back(c);
      m_LastWasCr = c == '\r';
    }
    return out;
  }

  // Stores received bytes; false (with Error()) when the file cannot take them.
  bool Write(std::string_view bytes) {
    if (Failed()) return false;
    if (m_Binary) {
      m_Out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
      // Ascii type: CR LF becomes LF; a CR at the end of a chunk waits for the next byte.
      std::string out;
      out.reserve(bytes.size() + 1);
      for (char c : bytes) {
        if (m_HeldCr && c != '\n') out.push_back('\r');
        m_HeldCr = c == '\r';
        if (!m_HeldCr) out.push_back(c);
      }
      m_Out.write(out.data(), static_cast<std::streamsize>(out.size()));
    }
    if (!m_Out) m_Error = "écriture du fichier local impossible : " + m_PartPath;
    return !Failed();
  }

  // The whole file arrived: it takes its final name.
  bool Commit() {
    if (m_HeldCr) {
      m_Out.put('\r');
      m_HeldCr = false;
    }
    m_Out.close();
    if (!m_Out) {
      m_Error = "écriture du fichier local impossible : " + m_PartPath;
      return false;
    }
    std::error_code error;
    std::filesystem::rename(m_PartPath, m_FinalPath, error);
    if (error) {
      m_Error = "fichier local impossible à remplacer : " + m_FinalPath + " (" + error.message() + ")";
      return false;
    }
    m_Committed = true;
    return true;
  }

 private:
  TTransfer(bool upload, bool binary) : m_Upload(upload), m_Binary(binary) {}

  bool m_Upload;
  bool m_Binary;
  std::ifstream m_In;
  std::ofstream m_Out;
  std::string m_FinalPath;
  std::string m_PartPath;
  bool m_LastWasCr = false;
  bool m_HeldCr = false;
  bool m_Committed = false;
  std::string m_Error;
};

// ---------------------------------------------------------------------------------------------
// The frame of every operation: marks the client busy and leaves the session in a known state.

class TFtpClient::TOperation {
 public:
  explicit TOperation(TFtpClient& client) : m_Client(client) {
    m_Client.m_Busy = true;
    m_Client.m_Aborted = false;
    m_Client.m_Failure = TFtpFailure::None;
    m_Client.m_ErrorMessage.clear();
    // Replies the server sent on its own while nothing ran answer nothing of this operation.
    m_Client.m_Replies.clear();
    m_Client.Touch();
  }
  ~TOperation() {
    // After a lost connection or a silent server nobody knows where the dialogue stands: the
    // session ends rather than take a late reply for the answer to the next command.
    if (m_Client.m_Failure == TFtpFailure::Transport || m_Client.m_Failure == TFtpFailure::Timeout) {
      m_Client.CloseSockets();
    }
    m_Client.m_Transfer.reset();
    m_Client.m_Busy = false;
    m_Client.m_Aborted = false;
  }
  TOperation(const TOperation&) = delete;
  TOperation& operator=(const TOperation&) = delete;

 private:
  TFtpClient& m_Client;
};

// ---------------------------------------------------------------------------------------------

TFtpClient::TFtpClient(TEventLoop& loop)
    : m_Loop(loop), m_Control(std::make_unique<TTcpSocket>(loop)), m_Data(std::make_unique<TTcpSocket>(loop)) {
  m_Control->OnConnected = [this](int error) { ControlConnected(error); };
  m_Control->OnReceive = [this](std::string_view bytes) { ControlReceived(bytes); };
  m_Control->OnSent = [this] { Touch(); };
  m_Control->OnClosed = [this](int error) { ControlClosed(error); };
  m_Parser.OnReply = [this](const TFtpReply& reply) { ReplyReceived(reply); };

  m_Data->OnConnected = [this](int error) {
    m_DataConnectDone = true;
    m_DataError = error;
    Touch();
  };
  m_Data->OnReceive = [this](std::string_view bytes) {
    Touch();
    if (!m_Transfer || m_Transfer->Upload() || m_Transfer->Failed()) return;
    if (!m_Transfer->Write(bytes)) {
      // The file cannot take more: the rest of the data is refused.
      m_Data->Close();
      return;
    }
    m_ByteCount += bytes.size();
    Progress();
  };
  m_Data->OnSent = [this] { Touch(); };
  m_Data->OnClosed = [this](int error) {
    m_DataClosed = true;
    if (error != 0) m_DataError = error;
    Touch();
  };
}

TFtpClient::~TFtpClient() = default;

bool TFtpClient::Connected() const { return m_ControlOpen && m_Control->IsConnected(); }

// ---------------------------------------------------------------------------------------------
// Operations

bool TFtpClient::Connect() {
  TTraceMethod method("TFtpClient - Connect");
  if (m_Busy) return Fail(TFtpFailure::Local, "une opération FTP est déjà en cours");
  TOperation operation(*this);
  if (m_Control->State() != TTcpState::Closed || m_ControlOpen) CloseSockets();
  if (!OpenControl() || !LogIn()) {
    CloseSockets();
    return false;
  }
  Trace().SendMsg("Session FTP ouverte sur ", m_HostName, ":", m_Port, " pour ", m_UserName);
  return true;
}

bool TFtpClient::Quit() {
  TTraceMethod method("TFtpClient - Quit");
  if (m_Busy) return Fail(TFtpFailure::Local, "une opération FTP est déjà en cours");
  TOperation operation(*this);
  if (Connected() && SendCommand("QUIT")) {
    // The goodbye, or the server hanging up, whichever comes first; a server that says nothing
    // is left after Timeout() all the same.
    WaitFor([this] { return !m_Replies.empty() || !m_ControlOpen; }, /*closingIsDone=*/true);
  }
  CloseSockets();
  m_Failure = TFtpFailure::None;
  m_ErrorMessage.clear();
  return !Connected();
}

bool TFtpClient::Put(const std::string& localFile, const std::string& remoteFile) {
  TTraceMethod method("TFtpClient - Put");
  return Transfer(true, localFile, remoteFile);
}

bool TFtpClient::Get(const std::string& remoteFile, const std::string& localFile) {
  TTraceMethod method("TFtpClient - Get");
  return Transfer(false, localFile, remoteFile);
}

bool TFtpClient::Transfer(bool upload, const std::string& localFile, const std::string& remoteFile) {
  if (m_Busy) return Fail(TFtpFailure::Local, "une opération FTP est déjà en cours");
  TOperation operation(*this);
  if (!Connected()) return Fail(TFtpFailure::Transport, "pas de session FTP ouverte");
  std::string error;
  m_Transfer = upload ? TTransfer::ForUpload(localFile, m_Binary, error)
                      : TTransfer::ForDownload(localFile, m_Binary, error);
  if (!m_Transfer) return Fail(TFtpFailure::Local, error);
  if (!StartTransfer(upload ? "STOR" : "RETR", remoteFile)) return false;
  return upload ? SendFile() : ReceiveFile();
}

bool TFtpClient::SendFile() {
  for (;;) {
    std::size_t fileBytes = 0;
    const std::string chunk = m_Transfer->NextChunk(fileBytes);
    if (m_Transfer->Failed()) {
      DropData();
      FinishTransfer();
      return Fail(TFtpFailure::Local, m_Transfer->Error());
    }
    if (chunk.empty()) break;
    m_Data->Send(chunk);
    if (!WaitFor([this] { return m_Data->PendingBytes() == 0 || m_DataClosed; })) return false;
    if (m_DataClosed) break;  // the server stopped taking the file; its reply says why
    m_ByteCount += fileBytes;
    Progress();
  }
  if (!m_DataClosed) {
    m_Data->Close();
    if (!WaitFor([this] { return m_DataClosed; })) return false;
  }
  return FinishTransfer();
}

// The data connection's bytes go to the file as they come (see the data socket's OnReceive).
bool TFtpClient::ReceiveFile() {
  if (!WaitFor([this] { return m_DataClosed; })) return false;
  const bool finished = FinishTransfer();
  if (m_Transfer->Failed()) return Fail(TFtpFailure::Local, m_Transfer->Error());
  if (!finished) return false;
  if (m_DataError != 0) return Fail(TFtpFailure::Transport, "connexion de données rompue : " + TcpErrorText(m_DataError));
  if (!m_Transfer->Commit()) return Fail(TFtpFailure::Local, m_Transfer->Error());
  return true;
}

void TFtpClient::Close() {
  TTraceMethod method("TFtpClient - Close");
  if (m_Busy) m_Aborted = true;
  CloseSockets();
}

// ---------------------------------------------------------------------------------------------
// Steps

bool TFtpClient::OpenControl() {
  m_Parser.Reset();
  m_Replies.clear();
  m_ControlBroken.clear();
  m_ConnectDone = false;
  m_ConnectError = 0;
  m_Control->SetConnectTimeout(m_Timeout);
  m_Control->Connect(m_HostName, m_Port);
  if (!WaitFor([this] { return m_ConnectDone; })) return false;
  if (m_ConnectError != 0) {
    return Fail(TFtpFailure::Transport,
                "connexion impossible à " + m_HostName + ":" + m_Port + " : " + TcpErrorText(m_ConnectError));
  }
  TFtpReply welcome;
  do {
    if (!NextReply(welcome)) return false;
  } while (welcome.Preliminary());  // "120 ready in a few minutes" comes before the welcome
  return welcome.Positive() || Refused(welcome);
}

bool TFtpClient::LogIn() {
  TFtpReply reply;
  if (!Exchange("USER", m_UserName, reply)) return false;
  if (reply.Code == 331 && !Exchange("PASS", m_PassWord, reply)) return false;
  if (reply.Code / 100 == 2) return true;
  return Refused(reply);
}

bool TFtpClient::SendCommand(const std::string& verb, const std::string& argument) {
  if (!FitsOnALine(argument)) return Fail(TFtpFailure::Local, verb + " : argument refusé, il contient une fin de ligne");
  if (!Connected()) return Fail(TFtpFailure::Transport, "pas de session FTP ouverte");
  const std::string line = argument.empty() ? verb : verb + " " + argument;
  m_Control->Send(line + "\r\n");
  const std::string shown = verb == "PASS" ? std::string("PASS ****") : line;
  Raise([this, shown] {
    if (OnCommand) OnCommand(*this, shown);
  });
  return true;
}

bool TFtpClient::NextReply(TFtpReply& reply) {
  if (!WaitFor([this] { return !m_Replies.empty(); })) return false;
  reply = std::move(m_Replies.front());
  m_Replies.erase(m_Replies.begin());
  return true;
}

bool TFtpClient::Exchange(const std::string& verb, const std::string& argument, TFtpReply& reply) {
  return SendCommand(verb, argument) && NextReply(reply);
}

bool TFtpClient::Expect(const std::string& verb, const std::string& argument) {
  TFtpReply reply;
  if (!Exchange(verb, argument, reply)) return false;
  return reply.Positive() || Refused(reply);
}

bool TFtpClient::OpenDataConnection() {
  TFtpReply reply;
  if (!Exchange("PASV", {}, reply)) return false;
  std::optional<std::uint16_t> port = PassivePort(reply);
  if (!port && reply.Code / 100 == 5) {
    // A server without PASV (an IPv6 one) may know the extended form.
    if (!Exchange("EPSV", {}, reply)) return false;
    port = PassivePort(reply);
  }
  if (!port) return reply.Positive() ? Fail(TFtpFailure::Transport, "réponse passive illisible : " + reply.Text)
                                     : Refused(reply);
  m_DataConnectDone = false;
  m_DataClosed = false;
  m_DataError = 0;
  m_Data->SetConnectTimeout(m_Timeout);
  m_Data->Connect(m_HostName, std::to_string(*port));
  if (!WaitFor([this] { return m_DataConnectDone; })) return false;
  if (m_DataError != 0) {
    return Fail(TFtpFailure::Transport, "connexion de données impossible : " + TcpErrorText(m_DataError));
  }
  return true;
}

bool TFtpClient::StartTransfer(const std::string& verb, const std::string& remoteFile) {
  m_ByteCount = 0;
  if (!Expect("TYPE", m_Binary ? "I" : "A") || !OpenDataConnection()) return false;
  TFtpReply reply;
  if (!Exchange(verb, remoteFile, reply)) {
    DropData();
    return false;
  }
  if (reply.Preliminary()) return true;
  DropData();
  if (reply.Positive()) {
    // Done without the usual "150" first: the completion is the reply FinishTransfer awaits.
    m_Replies.insert(m_Replies.begin(), std::move(reply));
    return true;
  }
  return Refused(reply);
}

bool TFtpClient::FinishTransfer() {
  TFtpReply reply;
  if (!NextReply(reply)) return false;
  if (reply.Preliminary() && !NextReply(reply)) return false;
  return reply.Positive() || Refused(reply);
}

bool TFtpClient::WaitFor(const std::function<bool()>& done, bool closingIsDone) {
  for (;;) {
    if (done()) return true;
    if (m_Aborted) return Fail(TFtpFailure::Aborted, "opération FTP interrompue");
    if (!closingIsDone && !m_ControlBroken.empty()) return Fail(TFtpFailure::Transport, m_ControlBroken);
    const TLoopDuration idle = std::chrono::duration_cast<TLoopDuration>(m_Loop.Now() - m_LastActivity);
    if (idle >= m_Timeout) {
      return Fail(TFtpFailure::Timeout, "le serveur FTP ne répond plus depuis " + Seconds(m_Timeout));
    }
    m_Loop.ProcessEvents(std::min(m_Timeout - idle, TLoopDuration(1000)));
  }
}

void TFtpClient::Touch() { m_LastActivity = m_Loop.Now(); }

bool TFtpClient::Fail(TFtpFailure failure, std::string message) {
  m_Failure = failure;
  m_ErrorMessage = std::move(message);
  Trace().SendWarning("TFtpClient - ", m_ErrorMessage);
  return false;
}

bool TFtpClient::Refused(const TFtpReply& reply) {
  m_Failure = TFtpFailure::Refused;
  m_ErrorMessage = reply.Text;
  Trace().SendWarning("TFtpClient - refus du serveur : ", reply.Text);
  return false;
}

void TFtpClient::CloseSockets() {
  DropData();
  m_Control->Close();
  m_Parser.Reset();
  if (!m_ControlOpen) return;
  m_ControlOpen = false;
  m_ControlBroken = "session FTP fermée";
  Raise([this] {
    if (OnSessionClosed) OnSessionClosed(*this, 0);
  });
}

void TFtpClient::DropData() { m_Data->Close(); }

// ---------------------------------------------------------------------------------------------
// Socket events

void TFtpClient::ControlConnected(int error) {
  m_ConnectDone = true;
  m_ConnectError = error;
  m_ControlOpen = error == 0;
  Touch();
  Raise([this, error] {
    if (OnSessionConnected) OnSessionConnected(*this, error);
  });
}

void TFtpClient::ControlReceived(std::string_view bytes) {
  Touch();
  m_Parser.Receive(bytes);
  if (!m_Parser.Failed()) return;
  const std::string why = "le serveur ne parle pas FTP : " + m_Parser.Fault();
  Trace().SendWarning("TFtpClient - ", why);
  CloseSockets();
  m_ControlBroken = why;
}

void TFtpClient::ControlClosed(int error) {
  if (!m_ControlOpen) return;  // closed by us: already reported
  m_ControlOpen = false;
  m_ControlBroken = error == 0 ? "le serveur FTP a fermé la connexion" : "connexion FTP rompue : " + TcpErrorText(error);
  Touch();
  Raise([this, error] {
    if (OnSessionClosed) OnSessionClosed(*this, error);
  });
}

void TFtpClient::ReplyReceived(const TFtpReply& reply) {
  m_Replies.push_back(reply);
  Raise([this, reply] {
    m_LastResponse = reply.Text;
    m_StatusCode = reply.Code;
    if (OnResponse) OnResponse(*this);
  });
}

void TFtpClient::Raise(std::function<void()> event) {
  if (m_Busy) {
    event();
    return;
  }
  m_Loop.Post([self = std::weak_ptr<TFtpClient*>(m_Self), event = std::move(event)] {
    if (self.lock()) event();
  });
}

void TFtpClient::Progress() {
  Raise([this] {
    if (OnProgress) OnProgress(*this);
  });
}

}  // namespace velnari
