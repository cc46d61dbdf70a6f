// The replies of an FTP server on its control connection: three-digit codes with their text, on
// one line ("226 Transfer complete.") or on several ("230-Welcome" ... "230 Logged in."), and
// the address a passive-mode reply gives for the data connection. Bytes in, replies out: the
// socket belongs to the client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velnari {

struct TFtpReply {
  // 100 to 599.
  int Code = 0;
  // Every line of the reply, joined by CR LF, without the line end of the last.
  std::string Text;

  bool Preliminary() const { return Code >= 100 && Code < 200; }
  bool Positive() const { return Code >= 200 && Code < 400; }
};

class TFtpReplyParser {
 public:
  // The most one reply may hold, all its lines together. A server that sends more without
  // ending the reply is not an FTP server the program can talk to.
  static constexpr std::size_t MaxReplyBytes = 64 * 1024;

  // Takes the next bytes of the control connection; OnReply is called for every reply completed.
  // May be called again from inside OnReply (a handler that waits on the event loop): the new
  // bytes join the queue and are taken in order once the outer call goes on. After a fault
  // (Failed()) every byte is ignored until Reset.
  void Receive(std::string_view bytes);
  void Reset();

  bool Failed() const { return !m_Fault.empty(); }
  // Why the stream is not one of FTP replies.
  const std::string& Fault() const { return m_Fault; }

  std::function<void(const TFtpReply& reply)> OnReply;

 private:
  void Line(std::string_view line);
  // The size of the reply in progress once a line of that length joins it.
  std::size_t ReplySizeWith(std::size_t lineLength) const;
  void Fail(std::string why);

  std::string m_Pending;
  std::size_t m_Scanned = 0;
  bool m_Receiving = false;
  // The code of a reply whose first line announced more ("230-"); 0 between replies.
  int m_OpenCode = 0;
  std::string m_Text;
  std::string m_Fault;
  // Bumped by Reset, so that a loop over queued bytes notices a reset made by a handler.
  std::uint64_t m_Generation = 0;
};

// The data port a "227" reply gives (RFC 959: h1,h2,h3,h4,p1,p2, usually in parentheses), or a
// "229" reply (RFC 2428: "(|||port|)"). The address part of a 227 reply is read but not
// returned: the client always connects to the host of its control connection.
std::optional<std::uint16_t> PassivePort(const TFtpReply& reply);

}  // namespace velnari
