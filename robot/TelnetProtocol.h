// The client side of the Telnet protocol, without the socket: bytes from the server go in, and
// out come the data bytes (in chunks), the replies to send back and the protocol's notices.
//
// The connection that owns a socket (TTnCnx) feeds every received block to Receive and sends
// every reply as it is produced. Keeping the byte logic here makes it testable from recorded
// byte streams, and keeps its state per connection: a block may end anywhere, even between IAC
// and its command or inside a sub-negotiation, and the next block carries on from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velnari {

// Telnet command and option bytes.
namespace telnet {
inline constexpr unsigned char SE = 240;
inline constexpr unsigned char SB = 250;
inline constexpr unsigned char WILL = 251;
inline constexpr unsigned char WONT = 252;
inline constexpr unsigned char DO = 253;
inline constexpr unsigned char DONT = 254;
inline constexpr unsigned char IAC = 255;
inline constexpr unsigned char EOR = 239;

inline constexpr unsigned char OptBinary = 0;
inline constexpr unsigned char OptEcho = 1;
inline constexpr unsigned char OptSuppressGoAhead = 3;
inline constexpr unsigned char OptSendLocation = 23;
inline constexpr unsigned char OptTerminalType = 24;
inline constexpr unsigned char OptEndOfRecord = 25;

inline constexpr unsigned char SubIs = 0;
inline constexpr unsigned char SubSend = 1;
}  // namespace telnet

class TTelnetProtocol {
 public:
  // The largest block of data handed to OnData at once.
  static constexpr std::size_t MaxChunk = 2048;
  // A sub-negotiation longer than this is a broken or hostile server: the rest of it is read and
  // thrown away rather than held, so a server that never sends SE cannot grow our memory.
  static constexpr std::size_t MaxSubnegotiation = 512;

  TTelnetProtocol();

  // Parses a received block. Replies are handed to OnReply as they arise; the data of the block
  // goes to OnData afterwards, in chunks. OnData's handler may wait on the loop and so receive
  // the next block from inside: that block's data goes out after the chunks of this one still
  // waiting, never before them and never in the middle of a half-parsed command.
  void Receive(std::string_view bytes);

  // Back to the state of a fresh connection: no option agreed, nothing pending.
  void Reset();

  const std::string& Location() const { return m_Location; }
  void SetLocation(std::string location) { m_Location = std::move(location); }
  const std::string& TermType() const { return m_TermType; }
  void SetTermType(std::string termType) { m_TermType = std::move(termType); }

  // True when the server said it will not echo, so what we type is not shown back.
  bool LocalEcho() const { return m_LocalEcho; }
  bool Binary() const { return m_Binary; }
  bool SuppressGoAhead() const { return m_SuppressGoAhead; }
  bool TerminalTypeAgreed() const { return m_TerminalType; }
  bool EndOfRecordAgreed() const { return m_EndOfRecord; }

  // Data bytes for the owner, in chunks of at most MaxChunk bytes.
  std::function<void(std::string_view data)> OnData;
  // Bytes to send back to the server, one negotiation answer at a time.
  std::function<void(std::string_view reply)> OnReply;
  std::function<void()> OnEndOfRecord;
  std::function<void()> OnSendLoc;
  std::function<void()> OnTermType;
  std::function<void()> OnLocalEcho;
  // The notes the connection writes to the system's debugging channel ("TNCH_AYT\r\n", "Unknown
  // 241"): harmless oddities of the stream worth seeing when a router misbehaves.
  std::function<void(std::string_view note)> OnDebugOutput;

 private:
  enum class TState { Data, Command, Option, Subnegotiation };

  void DataByte(unsigned char byte);
  void CommandByte(unsigned char byte);
  void SubnegotiationByte(unsigned char byte);
  void EndSubnegotiation();
  void Negotiate(unsigned char verb, unsigned char option);
  void Reply(unsigned char verb, unsigned char option);
  void SendSubnegotiation(unsigned char option, std::string_view prefix, std::string_view text);
  void Deliver();
  void Debug(std::string_view note);

  std::string m_Location = "TNCNX";
  std::string m_TermType = "VT100";

  TState m_State = TState::Data;
  unsigned char m_Verb = 0;
  std::string m_Subnegotiation;
  // Parsed data not handed out yet: m_Data from m_Delivered on.
  std::string m_Data;
  std::size_t m_Delivered = 0;

  bool m_LocalEcho = false;
  bool m_Binary = false;
  bool m_SuppressGoAhead = false;
  bool m_TerminalType = false;
  bool m_EndOfRecord = false;
};

}  // namespace velnari
