// The robot's FTP client (RFC 959): log in with a user name and a password, send or fetch one
// file in binary or ascii type over a passive-mode data connection, and quit.
//
// Operations are synchronous for the caller, as the robot wants them, yet the program stays
// alive: while an operation waits for the server it runs the event loop, so windows, timers and
// the Telnet session go on. Every wait is bounded: a server that says nothing for Timeout() ends
// the operation with a failure, and Close() (from a timer, a Cancel, the end of the Telnet
// session) ends a running operation at once.
//
// The data connection always goes to the host of the control connection, whatever address a
// passive reply names: the program talks to the router and to nothing else.
//
// Events raised while an operation runs are raised at once; events that come while the client is
// idle (a reply the server sends on its own, the server hanging up) are raised on a later turn of
// the loop, never from inside a socket notification, so their handlers may start the next
// operation. The client must not be destroyed while one of its operations is on the stack.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "robot/FtpReply.h"

namespace velnari {

class TTcpSocket;

// Why the last operation failed.
enum class TFtpFailure {
  None,
  // The server answered with a negative reply (LastResponse says which).
  Refused,
  // The connection could not be made, was lost, or carried something that is not FTP.
  Transport,
  // The server said nothing for Timeout().
  Timeout,
  // Close() was called while the operation ran.
  Aborted,
  // On this computer: a local file that cannot be read or written, a name that cannot be sent,
  // an operation started while another runs.
  Local,
};

class TFtpClient {
 public:
  static constexpr TLoopDuration DefaultTimeout{60000};
  // Bytes of a file handed to the data connection at a time.
  static constexpr std::size_t TransferChunk = 32 * 1024;

  explicit TFtpClient(TEventLoop& loop);
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  const std::string& HostName() const { return m_HostName; }
  void SetHostName(std::string host) { m_HostName = std::move(host); }
  const std::string& Port() const { return m_Port; }
  void SetPort(std::string port) { m_Port = std::move(port); }
  const std::string& UserName() const { return m_UserName; }
  void SetUserName(std::string user) { m_UserName = std::move(user); }
  const std::string& PassWord() const { return m_PassWord; }
  void SetPassWord(std::string password) { m_PassWord = std::move(password); }
  // Binary ("I") or ascii ("A") type for the next transfers. In ascii type line ends travel as
  // CR LF and are stored here as LF.
  bool Binary() const { return m_Binary; }
  void SetBinary(bool binary) { m_Binary = binary; }
  // Data connections are always opened by the client (passive mode): PASV, or EPSV where the
  // server has no PASV.
  bool Passive() const { return true; }
  // The longest silence of the server an operation accepts.
  TLoopDuration Timeout() const { return m_Timeout; }
  void SetTimeout(TLoopDuration timeout) { m_Timeout = timeout; }

  // The last reply of the server, all its lines, and its code.
  const std::string& LastResponse() const { return m_LastResponse; }
  int StatusCode() const { return m_StatusCode; }
  // How the last operation ended, and a sentence saying why it failed.
  TFtpFailure Failure() const { return m_Failure; }
  const std::string& ErrorMessage() const { return m_ErrorMessage; }
  // Bytes of the file moved so far by the running or last transfer.
  std::uint64_t ByteCount() const { return m_ByteCount; }

  // The control connection is open.
  bool Connected() const;
  // An operation is running.
  bool Busy() const { return m_Busy; }

  // Opens the control connection to HostName and Port and logs in with UserName and PassWord.
  // A session already open is closed first. On any failure the connection is closed again.
  bool Connect();
  // Says QUIT and closes the control connection; true once it is closed (at once when there is
  // no session).
  bool Quit();
  // Sends the local file to the server under `remoteFile`.
  bool Put(const std::string& localFile, const std::string& remoteFile);
  // Fetches `remoteFile` into the local file. The file is written under a temporary name beside
  // it and takes its name only when the whole transfer succeeded, so a failed transfer never
  // leaves a cut file in place of a good one.
  bool Get(const std::string& remoteFile, const std::string& localFile);
  // Ends the session without a word to the server. A running operation fails as Aborted.
  void Close();

  // A command was sent (the password of PASS shows as "****").
  std::function<void(TFtpClient& sender, const std::string& command)> OnCommand;
  // A reply arrived; LastResponse() holds it.
  std::function<void(TFtpClient& sender)> OnResponse;
  // The control connection attempt finished (0: connected), and the control connection ended.
  std::function<void(TFtpClient& sender, int error)> OnSessionConnected;
  std::function<void(TFtpClient& sender, int error)> OnSessionClosed;
  // File bytes moved; ByteCount() holds the count so far.
  std::function<void(TFtpClient& sender)> OnProgress;

 private:
  class TOperation;
  class TTransfer;

  // The operation's steps; each returns false after recording the failure.
  bool Begin();
  bool OpenControl();
  bool LogIn();
  bool SendCommand(const std::string& verb, const std::string& argument = {});
  // The next reply of the server, preliminary ones included.
  bool NextReply(TFtpReply& reply);
  // Sends a command and takes its first reply; false when no reply came.
  bool Exchange(const std::string& verb, const std::string& argument, TFtpReply& reply);
  // Sends a command whose reply must be positive.
  bool Expect(const std::string& verb, const std::string& argument = {});
  bool OpenDataConnection();
  bool Transfer(bool upload, const std::string& localFile, const std::string& remoteFile);
  bool StartTransfer(const std::string& verb, const std::string& remoteFile);
  bool SendFile();
  bool ReceiveFile();
  bool FinishTransfer();
  // Runs the loop until done() holds; false on a timeout, an abort or a lost control connection
  // (unless `closingIsDone`).
  bool WaitFor(const std::function<bool()>& done, bool closingIsDone = false);
  void Touch();

  bool Fail(TFtpFailure failure, std::string message);
  bool Refused(const TFtpReply& reply);
  void CloseSockets();
  void DropData();

  // Socket events.
  void ControlConnected(int error);
  void ControlReceived(std::string_view bytes);
  void ControlClosed(int error);
  void ReplyReceived(const TFtpReply& reply);

  // Raises an event at once during an operation, on a later turn otherwise.
  void Raise(std::function<void()> event);
  void Progress();

  TEventLoop& m_Loop;
  std::string m_HostName;
  std::string m_Port = "21";
  std::string m_UserName;
  std::string m_PassWord;
  bool m_Binary = true;
  TLoopDuration m_Timeout = DefaultTimeout;

  std::unique_ptr<TTcpSocket> m_Control;
  std::unique_ptr<TTcpSocket> m_Data;
  std::unique_ptr<TTransfer> m_Transfer;
  TFtpReplyParser m_Parser;
  std::vector<TFtpReply> m_Replies;
  std::string m_LastResponse;
  int m_StatusCode = 0;
  TFtpFailure m_Failure = TFtpFailure::None;
  std::string m_ErrorMessage;
  std::uint64_t m_ByteCount = 0;

  bool m_Busy = false;
  bool m_Aborted = false;
  // The control connection is established and its end not yet reported.
  bool m_ControlOpen = false;
  // Why the control connection cannot carry the running operation any more; empty while it can.
  std::string m_ControlBroken;
  bool m_ConnectDone = false;
  int m_ConnectError = 0;
  bool m_DataConnectDone = false;
  bool m_DataClosed = false;
  int m_DataError = 0;
  // The last sign of life of the server, from which Timeout() counts.
  TLoopTime m_LastActivity{};
  std::shared_ptr<TFtpClient*> m_Self = std::make_shared<TFtpClient*>(this);
};

}  // namespace velnari
