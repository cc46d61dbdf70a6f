// A Telnet server that plays the Velnari ADSL terminal, for tests, benchmarks and the demo: option
// negotiation, "login:" / "Password:" / "$ " prompts, plausible answers to the commands of the
// shipped configuration scenario, "reboot" closing the session, and switches for the faults a
// real terminal shows. It records every line it receives, so a test can compare the exact
// command sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventLoop.h"

namespace velnari {

class TTcpSocket;
class TTcpListener;

struct TRouterSimOptions {
  // The account the terminal accepts.
  std::string Login;
  std::string Password;
  // Every log-in is refused.
  bool RefuseLogin = false;
  // Lines are counted from 1 in each session, the log-in and the password included.
  // From line N on the terminal says nothing at all; 0: not even the log-in prompt.
  int SilentFrom = -1;
  // On receiving line N the terminal hangs up; 0: as soon as the connection is accepted.
  int DropAt = -1;
  // A command whose first word is this one (any letter case) is answered with a USAGE text.
  std::string UsageWord;
  // Every byte of output goes out on its own turn of the loop.
  bool SingleBytes = false;
  // Line N is answered with this many bytes of output holding no prompt, before the answer.
  int FloodAt = -1;
  std::size_t FloodBytes = 0;
  // Wait before each answer.
  TLoopDuration Delay{0};

  // The terminal's own account (data/TerminalAccount.h) and no fault.
  static TRouterSimOptions Defaults();
};

// One Telnet session of the terminal, without the socket: bytes from the client go in, output
// and the hang-up come out through the callbacks, paced on the loop.
class TRouterSession {
 public:
  TRouterSession(TEventLoop& loop, const TRouterSimOptions& options);
  ~TRouterSession();
  TRouterSession(const TRouterSession&) = delete;
  TRouterSession& operator=(const TRouterSession&) = delete;

  // Sends the negotiation, the banner and the log-in prompt (or hangs up at once with DropAt 0).
  void Start();
  void Receive(std::string_view bytes);

  // The terminal type the client gave, empty until it did.
  const std::string& TerminalType() const { return m_TerminalType; }

  std::function<void(std::string_view bytes)> Output;
  // Called once, after the output before it went out.
  std::function<void()> Hangup;
  // Each line received, as typed (the password too).
  std::function<void(const std::string& line)> OnLine;

  // The longest line kept; the rest of a longer line is dropped.
  static constexpr std::size_t MaxLine = 4096;

 private:
  enum class TInput { Data, Command, Option, Sub, SubCommand };
  enum class TStage { Login, Password, Shell, Ended };
  struct TPiece {
    std::string Text;
    std::size_t Junk = 0;
    bool HangsUp = false;
  };

  void InputByte(unsigned char byte);
  void OptionRequest(unsigned char verb, unsigned char option);
  void SubnegotiationEnd();
  void DataByte(char c);
  void LineEnd();
  void Answer(const std::string& line);
  std::string ShellAnswer(const std::string& line) const;
  // Whether the terminal says anything about line `line` (0: before the first).
  bool SilentFor(int line) const;
  void Echo(std::string_view text);
  void Say(std::string text);
  void SayLater(std::vector<TPiece> pieces);
  void Pump();
  void SchedulePump();

  TEventLoop& m_Loop;
  const TRouterSimOptions& m_Options;
  TInput m_Input = TInput::Data;
  unsigned char m_Verb = 0;
  std::string m_Sub;
  TStage m_Stage = TStage::Login;
  std::string m_Line;
  bool m_AfterCr = false;
  int m_Lines = 0;
  std::string m_TypedLogin;
  std::string m_TerminalType;
  std::deque<TPiece> m_Queue;
  bool m_PumpScheduled = false;
  std::shared_ptr<TRouterSession*> m_Self = std::make_shared<TRouterSession*>(this);
};

// The terminal listening on an address: one TRouterSession per accepted connection.
class TRouterSim {
 public:
  TRouterSim(TEventLoop& loop, TRouterSimOptions options);
  ~TRouterSim();
  TRouterSim(const TRouterSim&) = delete;
  TRouterSim& operator=(const TRouterSim&) = delete;

  // Listens on a numeric address and port (0: any free port, see Port()); 0 or the error code.
  int Listen(const std::string& address, std::uint16_t port);
  std::uint16_t Port() const;
  TRouterSimOptions& Options() { return m_Options; }

  // Every line received, all sessions in order.
  const std::vector<std::string>& Received() const { return m_Received; }
  int SessionCount() const { return m_SessionCount; }
  // The terminal type each ended session's client gave (empty when it gave none).
  const std::vector<std::string>& TerminalTypes() const { return m_TerminalTypes; }
  int OpenSessions() const { return static_cast<int>(m_Connections.size()); }

  std::function<void(const std::string& line)> OnLine;
  // A session started or ended (the tool prints them).
  std::function<void(int session, bool started)> OnSession;

 private:
  struct TConnection;
  void Accept(std::unique_ptr<TTcpSocket> socket);
  void Remove(TConnection* connection);

  TEventLoop& m_Loop;
  TRouterSimOptions m_Options;
  std::unique_ptr<TTcpListener> m_Listener;
  std::vector<std::unique_ptr<TConnection>> m_Connections;
  std::vector<std::string> m_Received;
  std::vector<std::string> m_TerminalTypes;
  int m_SessionCount = 0;
  std::shared_ptr<TRouterSim*> m_Self = std::make_shared<TRouterSim*>(this);
};

}  // namespace velnari
