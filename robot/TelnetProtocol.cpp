#include "robot/TelnetProtocol.h"

#include <algorithm>
#include <string>

namespace velnari {

namespace {

// Bytes 244 to 248 are the Telnet commands IP, AO, AYT, EC and EL. Met without IAC they are plain
// data (they are accented letters in Windows-1252), but a router that sends them raw most likely
// meant the command, so they are noted on the debugging channel as well.
std::string_view RawCommandNote(unsigned char byte) {
  switch (byte) {
    case 244: return "TNCH_IP\r\n";
    case 245: return "TNCH_AO\r\n";
    case 246: return "TNCH_AYT\r\n";
    case 247: return "TNCH_EC\r\n";
    case 248: return "TNCH_EL\r\n";
    default: return {};
  }
}

}  // namespace

TTelnetProtocol::TTelnetProtocol() = default;

void TTelnetProtocol::Reset() {
  m_State = TState::Data;
  m_Verb = 0;
  m_Subnegotiation.clear();
  m_Data.clear();
  m_Delivered = 0;
  m_LocalEcho = false;
  m_Binary = false;
  m_SuppressGoAhead = false;
  m_TerminalType = false;
  m_EndOfRecord = false;
}

void TTelnetProtocol::Receive(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (m_State) {
      case TState::Data:
        if (byte == telnet::IAC) {
          m_State = TState::Command;
        } else {
          DataByte(byte);
        }
        break;
      case TState::Command:
        CommandByte(byte);
        break;
      case TState::Option:
        m_State = TState::Data;
        Negotiate(m_Verb, byte);
        break;
      case TState::Subnegotiation:
        SubnegotiationByte(byte);
        break;
    }
  }
  Deliver();
}

void TTelnetProtocol::DataByte(unsigned char byte) {
  const std::string_view note = RawCommandNote(byte);
  if (!note.empty()) Debug(note);
  m_Data.push_back(static_cast<char>(byte));
}

void TTelnetProtocol::CommandByte(unsigned char byte) {
  m_State = TState::Data;
  switch (byte) {
    case telnet::IAC:
      DataByte(byte);
      break;
    case telnet::EOR:
      if (OnEndOfRecord) OnEndOfRecord();
      break;
    case telnet::SB:
      m_Subnegotiation.clear();
      m_State = TState::Subnegotiation;
      break;
    case telnet::WILL:
    case telnet::WONT:
    case telnet::DO:
    case telnet::DONT:
      m_Verb = byte;
      m_State = TState::Option;
      break;
    default:
      Debug("Unknown " + std::to_string(byte));
      break;
  }
}

// A sub-negotiation runs to the SE byte; the IAC before it is collected with the rest and plays no
// part in the decision, which only looks at the first two bytes.
void TTelnetProtocol::SubnegotiationByte(unsigned char byte) {
  if (byte == telnet::SE) {
    m_State = TState::Data;
    EndSubnegotiation();
    return;
  }
  if (m_Subnegotiation.size() < MaxSubnegotiation) m_Subnegotiation.push_back(static_cast<char>(byte));
}

void TTelnetProtocol::EndSubnegotiation() {
  const bool terminalTypeSend = m_Subnegotiation.size() >= 2 &&
                                static_cast<unsigned char>(m_Subnegotiation[0]) == telnet::OptTerminalType &&
                                static_cast<unsigned char>(m_Subnegotiation[1]) == telnet::SubSend;
  m_Subnegotiation.clear();
  if (!terminalTypeSend) return;
  if (OnTermType) OnTermType();
  SendSubnegotiation(telnet::OptTerminalType, std::string(1, static_cast<char>(telnet::SubIs)), m_TermType);
}

void TTelnetProtocol::Negotiate(unsigned char verb, unsigned char option) {
  switch (option) {
    case telnet::OptBinary:
      if (verb == telnet::WILL) {
        Reply(telnet::DO, option);
        m_Binary = true;
      } else if (verb == telnet::WONT) {
        m_Binary = false;
      }
      break;
    case telnet::OptEcho:
      if (verb == telnet::WILL) {
        Reply(telnet::DO, option);
        m_LocalEcho = false;
      } else if (verb == telnet::WONT) {
        m_LocalEcho = true;
      }
      if (OnLocalEcho) OnLocalEcho();
      break;
    case telnet::OptSuppressGoAhead:
      if (verb == telnet::WILL) {
        Reply(telnet::DO, option);
        m_SuppressGoAhead = true;
      }
      break;
    case telnet::OptSendLocation:
      if (verb == telnet::DO) {
        Reply(telnet::WILL, option);
        if (OnSendLoc) OnSendLoc();
        SendSubnegotiation(option, {}, m_Location);
      }
      break;
    case telnet::OptTerminalType:
    case telnet::OptEndOfRecord:
      if (verb == telnet::DO) {
        Reply(telnet::WILL, option);
        (option == telnet::OptTerminalType ? m_TerminalType : m_EndOfRecord) = true;
      }
      break;
    default:
      // Every option we do not know is refused: the server's offer with DONT, anything else with
      // WONT.
      Reply(verb == telnet::WILL ? telnet::DONT : telnet::WONT, option);
      break;
  }
}

void TTelnetProtocol::Reply(unsigned char verb, unsigned char option) {
  if (!OnReply) return;
  const char bytes[3] = {static_cast<char>(telnet::IAC), static_cast<char>(verb), static_cast<char>(option)};
  OnReply(std::string_view(bytes, 3));
}

void TTelnetProtocol::SendSubnegotiation(unsigned char option, std::string_view prefix, std::string_view text) {
  if (!OnReply) return;
  std::string bytes;
  bytes.reserve(text.size() + prefix.size() + 5);
  bytes.push_back(static_cast<char>(telnet::IAC));
  bytes.push_back(static_cast<char>(telnet::SB));
  bytes.push_back(static_cast<char>(option));
  bytes.append(prefix);
  bytes.append(text);
  bytes.push_back(static_cast<char>(telnet::IAC));
  bytes.push_back(static_cast<char>(telnet::SE));
  OnReply(bytes);
}

// The whole block is parsed before any of it goes out, and each chunk leaves m_Data before its
// handler runs: a block received from inside the handler is parsed from where this one ended,
// and its Receive hands out what is still waiting here before its own data.
void TTelnetProtocol::Deliver() {
  while (m_Delivered < m_Data.size()) {
    const std::size_t size = std::min(MaxChunk, m_Data.size() - m_Delivered);
    const std::string chunk = m_Data.substr(m_Delivered, size);
    m_Delivered += size;
    if (m_Delivered == m_Data.size()) {
      m_Data.clear();
      m_Delivered = 0;
    }
    if (OnData) OnData(chunk);
  }
}

void TTelnetProtocol::Debug(std::string_view note) {
  if (OnDebugOutput) OnDebugOutput(note);
}

}  // namespace velnari
