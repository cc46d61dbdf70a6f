/*
 * Simulates a modem's Telnet login terminal over TCP. TRouterSim accepts connections through a
 * TTcpListener and pairs each socket with a TRouterSession in a TConnection. Socket bytes flow
 * into Receive; the session's Output and Hangup act on the socket, and each typed line is recorded
 * in m_Received and passed to OnLine. A session strips Telnet commands byte by byte, assembles
 * lines and moves through login, password and shell stages, queueing answers that Pump sends at
 * once or spreads over loop turns. Options delay answers, hang up or go silent at a given line,
 * flood with junk, refuse the login or send one byte per turn.
 */
#include "platform/sim/RouterSim.h"

#include <algorithm>
#include <array>

#include "data/TerminalAccount.h"
#include "platform/AsciiText.h"
#include "platform/TcpSocket.h"

namespace velnari {

namespace {

// Telnet command and option bytes used by the parser and by the negotiation sent at Start.
constexpr unsigned char IAC = 255;
constexpr unsigned char SB = 250;
constexpr unsigned char SE = 240;
constexpr unsigned char WILL = 251;
constexpr unsigned char DO = 253;
constexpr unsigned char OptEcho = 1;
constexpr unsigned char OptSuppressGoAhead = 3;
constexpr unsigned char OptTerminalType = 24;

constexpr std::string_view Prompt = "$ ";
constexpr std::string_view Banner = "\r\nVelnari ADSL Terminal\r\n\r\nlogin: ";
// The largest block of flood junk sent per loop turn.
constexpr std::size_t JunkPiece = 16 * 1024;

// Commands that move between the terminal's menus and print nothing but the prompt.
constexpr std::array<std::string_view, 5> MenuCommands = {"home", "atm", "adsl", "sndcp", "mgcp"};
// Commands that change the configuration.
constexpr std::array<std::string_view, 14> ConfigCommands = {
    "pppoastop", "pppoadel", "pppoestop", "pppoedel", "routedbridge", "ipoa",     "mer",
    "deletevc",  "vcadd",    "setmode",   "pppoestart", "configca",   "configrg", "save"};


// Only spaces separate words, so a tab stays inside the word. The result is lower-cased, e.g. "
// Save now" gives "save".
std::string FirstWord(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  const std::size_t end = line.find(' ', begin);
  return AsciiLowerText(line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

// Options start with the terminal account's login and password; every other option keeps its
// default from the type.
TRouterSimOptions TRouterSimOptions::Defaults() {
  TRouterSimOptions options;
  options.Login = TerminalLogin;
  options.Password = TerminalPassword;
  return options;
}

// ---------------------------------------------------------------------------------------------
// One session

TRouterSession::TRouterSession(TEventLoop& loop, const TRouterSimOptions& options)
    : m_Loop(loop), m_Options(options) {}

TRouterSession::~TRouterSession() = default;

void TRouterSession::Start() {
  if (m_Options.DropAt == 0) {
    SayLater({TPiece{{}, 0, true}});
    return;
  }
  if (SilentFor(0)) return;
  Say(std::string{static_cast<char>(IAC), static_cast<char>(DO), static_cast<char>(OptTerminalType),
                  static_cast<char>(IAC), static_cast<char>(WILL), static_cast<char>(OptEcho),
                  static_cast<char>(IAC), static_cast<char>(WILL), static_cast<char>(OptSuppressGoAhead)});
  Say(std::string(Banner));
}

// Stops at once when the session has ended, so bytes after a hang-up or an exit command are
// ignored.
void TRouterSession::Receive(std::string_view bytes) {
  for (char c : bytes) {
    if (m_Stage == TStage::Ended) return;
    InputByte(static_cast<unsigned char>(c));
  }
}

// A state machine over the Telnet stream, so commands split across several Receive calls are still
// parsed.
void TRouterSession::InputByte(unsigned char byte) {
  switch (m_Input) {
    case TInput::Data:
      if (byte == IAC) {
        m_Input = TInput::Command;
      } else {
        DataByte(static_cast<char>(byte));
      }
      break;
    case TInput::Command:
      m_Input = TInput::Data;
      // A doubled IAC stands for one data byte of value 255.
      if (byte == IAC) {
        DataByte(static_cast<char>(byte));
      } else if (byte == SB) {
        m_Sub.clear();
        m_Input = TInput::Sub;
      } else if (byte >= WILL) {
        m_Verb = byte;
        m_Input = TInput::Option;
      }
      break;
    case TInput::Option:
      m_Input = TInput::Data;
      OptionRequest(m_Verb, byte);
      break;
    case TInput::Sub:
      if (byte == IAC) {
        m_Input = TInput::SubCommand;
      } else if (m_Sub.size() < 256) {
        m_Sub.push_back(static_cast<char>(byte));
      }
      break;
    case TInput::SubCommand:
      if (byte == SE) {
        m_Input = TInput::Data;
        SubnegotiationEnd();
      } else {
        // An IAC not followed by SE stays inside the subnegotiation. The byte after it is stored,
        // so a doubled IAC keeps one IAC.
        m_Input = TInput::Sub;
        if (m_Sub.size() < 256) m_Sub.push_back(static_cast<char>(byte));
      }
      break;
  }
}

// The terminal only asks for the terminal type; every other answer of the client is accepted
// silently, so that no negotiation can loop.
void TRouterSession::OptionRequest(unsigned char verb, unsigned char option) {
  // The reply asks the client to SEND (1) its terminal type. It is skipped when the session is
  // already silent at the current line count.
  if (verb == WILL && option == OptTerminalType && !SilentFor(m_Lines)) {
    Say(std::string{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(OptTerminalType), 1,
                    static_cast<char>(IAC), static_cast<char>(SE)});
  }
}

void TRouterSession::SubnegotiationEnd() {
  // Only an IS (0) reply to the terminal-type option is kept; the rest after those two bytes is
  // the type name.
  if (m_Sub.size() >= 2 && static_cast<unsigned char>(m_Sub[0]) == OptTerminalType && m_Sub[1] == 0) {
    m_TerminalType = m_Sub.substr(2);
  }
}

void TRouterSession::DataByte(char c) {
  const bool afterCr = m_AfterCr;
  m_AfterCr = c == '\r';
  // CR ends a line, and LF ends one unless it directly follows a CR. So "ab\r\n", "ab\n" and
  // "ab\r" each give one line "ab".
  if (c == '\r' || (c == '\n' && !afterCr)) {
    LineEnd();
    return;
  }
  // The LF or NUL that follows a CR is swallowed, so CR LF and CR NUL each count as one line end.
  if (afterCr && (c == '\n' || c == '\0')) return;
  if (m_Line.size() < MaxLine) m_Line.push_back(c);
  // Characters are not echoed while the password is typed. The line being typed will become number
  // m_Lines + 1, so silence is checked for that line.
  if (m_Stage != TStage::Password && !SilentFor(m_Lines + 1)) Echo(std::string_view(&c, 1));
}

void TRouterSession::LineEnd() {
  // clear() after the move leaves m_Line empty whatever the moved-from string holds.
  const std::string line = std::move(m_Line);
  m_Line.clear();
  ++m_Lines;
  if (OnLine) OnLine(line);
  // At line DropAt the session hangs up after the delay without answering; with DropAt 3 the third
  // line entered gets no reply.
  if (m_Lines == m_Options.DropAt) {
    m_Stage = TStage::Ended;
    SayLater({TPiece{{}, 0, true}});
    return;
  }
  if (!SilentFor(m_Lines)) Echo("\r\n");
  Answer(line);
}

void TRouterSession::Answer(const std::string& line) {
  std::vector<TPiece> pieces;
  // The flood is queued ahead of the answer to line FloodAt, so the client reads the junk before
  // the prompt.
  if (m_Lines == m_Options.FloodAt && m_Options.FloodBytes > 0) pieces.push_back(TPiece{{}, m_Options.FloodBytes, false});
  switch (m_Stage) {
    case TStage::Login:
      m_TypedLogin = line;
      m_Stage = TStage::Password;
      pieces.push_back(TPiece{"Password: ", 0, false});
      break;
    case TStage::Password: {
      // The login typed at the previous stage and the password must both match exactly, with case
      // kept; a wrong pair goes back to the login prompt.
      const bool accepted = !m_Options.RefuseLogin && m_TypedLogin == m_Options.Login && line == m_Options.Password;
      m_Stage = accepted ? TStage::Shell : TStage::Login;
      pieces.push_back(TPiece{accepted ? "\r\nWelcome to the Velnari ADSL Terminal\r\n\r\n$ " : "\r\nLogin incorrect\r\n\r\nlogin: ",
                              0, false});
      break;
    }
    case TStage::Shell: {
      const std::string word = FirstWord(line);
      // These three commands end the session: the answer piece hangs up once it is sent.
      const bool ends = word == "reboot" || word == "exit" || word == "logout";
      pieces.push_back(TPiece{ShellAnswer(line), 0, ends});
      if (ends) m_Stage = TStage::Ended;
      break;
    }
    case TStage::Ended:
      return;
  }
  // When silent, the stage still advances but nothing is queued.
  if (!SilentFor(m_Lines)) SayLater(std::move(pieces));
}

std::string TRouterSession::ShellAnswer(const std::string& line) const {
  const std::string word = FirstWord(line);
  if (word.empty()) return std::string(Prompt);
  // UsageWord matches in any case, because word is already lower-cased.
  if (!m_Options.UsageWord.empty() && word == AsciiLowerText(m_Options.UsageWord)) {
    return "USAGE: " + word + " <arguments>\r\n" + std::string(Prompt);
  }
  if (word == "reboot") return "Rebooting the terminal...\r\n";
  if (word == "exit" || word == "logout") return "Bye\r\n";
  // This terminal's firmware really prints its two lines run together.
  if (word == "pppoe") return "Not a Ethernet InterfaceDone Successfully\r\n" + std::string(Prompt);
  if (OneOf(MenuCommands, word)) return std::string(Prompt);
  if (OneOf(ConfigCommands, word)) return "Done Successfully\r\n" + std::string(Prompt);
  return "Command not found\r\n" + std::string(Prompt);
}

// A negative SilentFrom never silences; otherwise every line number from SilentFrom on is silent.
bool TRouterSession::SilentFor(int line) const { return m_Options.SilentFrom >= 0 && line >= m_Options.SilentFrom; }

// Every 0xFF byte is doubled, so the client reads echoed data as data and not as a Telnet command.
void TRouterSession::Echo(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    bytes.push_back(c);
    if (static_cast<unsigned char>(c) == IAC) bytes.push_back(c);
  }
  Say(std::move(bytes));
}

// With SingleBytes, sending goes through a posted Pump so bytes leave one per turn; otherwise Pump
// runs now.
void TRouterSession::Say(std::string text) {
  m_Queue.push_back(TPiece{std::move(text), 0, false});
  if (m_Options.SingleBytes) {
    SchedulePump();
  } else {
    Pump();
  }
}

// Answers wait for the configured delay; without one they go out like everything else.
void TRouterSession::SayLater(std::vector<TPiece> pieces) {
  // The weak copy of m_Self lets the delayed call find out whether the session still exists before
  // touching it. The pieces always leave through a posted Pump, even without a delay.
  auto queue = [self = std::weak_ptr<TRouterSession*>(m_Self), pieces = std::move(pieces)]() mutable {
    auto alive = self.lock();
    if (!alive) return;
    TRouterSession& session = **alive;
    for (auto& piece : pieces) session.m_Queue.push_back(std::move(piece));
    session.SchedulePump();
  };
  if (m_Options.Delay > TLoopDuration::zero()) {
    m_Loop.AddTimer(m_Options.Delay, false, std::move(queue));
  } else {
    queue();
  }
}

// m_PumpScheduled allows at most one posted Pump at a time; it is reset before Pump runs so that
// Pump may schedule the next one.
void TRouterSession::SchedulePump() {
  if (m_PumpScheduled) return;
  m_PumpScheduled = true;
  m_Loop.Post([self = std::weak_ptr<TRouterSession*>(m_Self)] {
    auto alive = self.lock();
    if (!alive) return;
    (*alive)->m_PumpScheduled = false;
    (*alive)->Pump();
  });
}

// Sends what is queued: everything at once, or one byte (or one piece of a flood) per turn.
void TRouterSession::Pump() {
  while (!m_Queue.empty()) {
    TPiece& piece = m_Queue.front();
    // Junk goes out one block per turn. For example, 40000 bytes leave as 16384, 16384 and 7232;
    // the piece is then popped with empty text.
    if (piece.Junk > 0) {
      const std::size_t size = std::min(piece.Junk, JunkPiece);
      std::string junk(size, '.');
      // A newline replaces every 80th character (index 79, 159, ...), so the junk arrives as lines
      // of 79 dots.
      for (std::size_t i = 79; i < size; i += 80) junk[i] = '\n';
      piece.Junk -= size;
      if (Output) Output(junk);
      SchedulePump();
      return;
    }
    // One byte leaves per turn until one byte is left; that last byte goes out through the pop
    // path below.
    if (m_Options.SingleBytes && piece.Text.size() > 1) {
      if (Output) Output(std::string_view(piece.Text).substr(0, 1));
      piece.Text.erase(0, 1);
      SchedulePump();
      return;
    }
    TPiece done = std::move(piece);
    m_Queue.pop_front();
    if (!done.Text.empty() && Output) Output(done.Text);
    // A hang-up discards whatever is still queued after this piece, and the stage becomes Ended so
    // further input is ignored.
    if (done.HangsUp) {
      m_Stage = TStage::Ended;
      m_Queue.clear();
      if (Hangup) Hangup();
      return;
    }
    // In single-byte mode each whole piece also takes its own turn.
    if (m_Options.SingleBytes) {
      if (!m_Queue.empty()) SchedulePump();
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The server

struct TRouterSim::TConnection {
  // The connection owns socket and session; callbacks capture a raw pointer to it, valid while it
  // stays in m_Connections.
  std::unique_ptr<TTcpSocket> Socket;
  std::unique_ptr<TRouterSession> Session;
  int Number = 0;
};

TRouterSim::TRouterSim(TEventLoop& loop, TRouterSimOptions options)
    : m_Loop(loop), m_Options(std::move(options)), m_Listener(std::make_unique<TTcpListener>(loop)) {
  m_Listener->OnAccept = [this](std::unique_ptr<TTcpSocket> socket) { Accept(std::move(socket)); };
}

TRouterSim::~TRouterSim() = default;

int TRouterSim::Listen(const std::string& address, std::uint16_t port) { return m_Listener->Listen(address, port); }

std::uint16_t TRouterSim::Port() const { return m_Listener->Port(); }

// OnSession is called before Start, so observers learn of the session before its first bytes go
// out.
void TRouterSim::Accept(std::unique_ptr<TTcpSocket> socket) {
  auto connection = std::make_unique<TConnection>();
  TConnection* c = connection.get();
  c->Socket = std::move(socket);
  c->Session = std::make_unique<TRouterSession>(m_Loop, m_Options);
  c->Number = ++m_SessionCount;
  // Session output goes straight to the socket, and a session hang-up closes it.
  c->Session->Output = [c](std::string_view bytes) { c->Socket->Send(bytes); };
  c->Session->Hangup = [c] { c->Socket->Close(); };
  c->Session->OnLine = [this](const std::string& line) {
    m_Received.push_back(line);
    if (OnLine) OnLine(line);
  };
  c->Socket->OnReceive = [c](std::string_view bytes) { c->Session->Receive(bytes); };
  // The connection goes on a later turn: never inside one of its own socket's events.
  c->Socket->OnClosed = [this, c](int) {
    // Removal is posted and guarded by a weak copy of m_Self, so a simulator destroyed before the
    // turn removes nothing.
    m_Loop.Post([self = std::weak_ptr<TRouterSim*>(m_Self), c] {
      if (auto alive = self.lock()) (*alive)->Remove(c);
    });
  };
  m_Connections.push_back(std::move(connection));
  if (OnSession) OnSession(c->Number, true);
  c->Session->Start();
}

// A connection already removed is not found and is ignored.
void TRouterSim::Remove(TConnection* connection) {
  auto it = std::find_if(m_Connections.begin(), m_Connections.end(),
                         [connection](const auto& c) { return c.get() == connection; });
  if (it == m_Connections.end()) return;
  // The negotiated terminal type is recorded before the session is destroyed; it is empty if the
  // client never sent one.
  m_TerminalTypes.push_back(connection->Session->TerminalType());
  if (OnSession) OnSession(connection->Number, false);
  m_Connections.erase(it);
}

}  // namespace velnari
