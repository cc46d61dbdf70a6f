/*
 * Test doubles for the Telnet robot. TScriptedInputHost answers modal dialogs from a script.
 * TFakeTnCnx reports connection outcomes and received data through its base class's hooks.
 * TRobotRig wires a TTelnetScenar to such a connection and logs each callback by name. Lines turns
 * the recorded sends into plain commands.
 */
#include "tests/robot/RobotDoubles.h"

#include <algorithm>

namespace velnari::test {

// WhileShown runs first; if it hid the window (Stop, say), nothing is typed. Past the end of
// Answers, an empty text closed with Enter is used.
void TScriptedInputHost::ShowModal(TWindowModel& window) {
  auto* label = dynamic_cast<TLabel*>(window.FindControl("Label1"));
  auto* html = dynamic_cast<THTMLabel*>(window.FindControl("HTMLabel"));
  auto* edit = dynamic_cast<TEdit*>(window.FindControl("Edit1"));
  auto* button = dynamic_cast<TButton*>(window.FindControl("Button1"));
  Shown.push_back(window.Caption() + "|" + (label ? label->Caption() : "?") + "|" + (html ? html->Html() : "?"));
  if (WhileShown) WhileShown(window);
  if (!window.Visible()) return;
  const TAnswer answer = m_Next < Answers.size() ? Answers[m_Next++] : TAnswer{};
  if (edit) edit->UserSetText(answer.Text);
  switch (answer.Close) {
    case TClose::Enter: window.KeyDown(VK_RETURN); break;
    case TClose::Escape: window.KeyDown(VK_ESCAPE); break;
    case TClose::Button:
      if (button) button->Click();
      break;
  }
}

// A refusal reports 111 as both the connect result and the session end, before Connect returns.
void TFakeTnCnx::Connect() {
  if (RefuseConnection) {
    ConnectFinished(111);
    SessionEnded(111);
    return;
  }
  m_Connected = true;
  ConnectFinished(0);
}

// Close ends the session through PostSessionEnded, whereas Drop calls RemoteClosed and
// SessionEnded directly.
void TFakeTnCnx::Close() {
  if (!m_Connected) return;
  m_Connected = false;
  PostSessionEnded(0);
}

// The text is recorded before OnSend runs, so a handler already sees it in Sent; while
// disconnected nothing is recorded and -1 is returned.
int TFakeTnCnx::Send(std::string_view text) {
  if (!m_Connected) return -1;
  Sent.emplace_back(text);
  if (OnSend) OnSend(*this, text);
  return static_cast<int>(text.size());
}

void TFakeTnCnx::Drop() {
  if (!m_Connected) return;
  m_Connected = false;
  RemoteClosed();
  SessionEnded(0);
}

TRobotRig::TRobotRig(TEventLoop& loop) {
  // Cnx tracks the latest connection the robot asks for; the robot owns it.
  Robot = std::make_unique<TTelnetScenar>(loop, [this](TEventLoop& l) {
    auto cnx = std::make_unique<TFakeTnCnx>(l);
    Cnx = cnx.get();
    return cnx;
  });
  Robot->OnChangeProgess = [this](TTelnetScenar& robot) {
    Events.push_back("OnChangeProgess");
    // Only consecutive repeats are dropped: blocs 1, 1, 2, 1 give 1, 2, 1.
    if (Blocs.empty() || Blocs.back() != robot.blocinprogress()) Blocs.push_back(robot.blocinprogress());
  };
  Robot->OnNormalExit = [this](TTelnetScenar&) { Events.push_back("OnNormalExit"); };
  Robot->OnAnormalExit = [this](TTelnetScenar&) { Events.push_back("OnAnormalExit"); };
  Robot->OnExit = [this](TTelnetScenar&) { Events.push_back("OnExit"); };
}

void TRobotRig::Start(const std::string& scenario, const std::string& host) { Robot->InitScenar(host, scenario); }

bool TRobotRig::HasRun(const std::vector<std::string>& run) const {
  return std::search(Events.begin(), Events.end(), run.begin(), run.end()) != Events.end();
}

int TRobotRig::Count(const std::string& event) const {
  return static_cast<int>(std::count(Events.begin(), Events.end(), event));
}

std::vector<std::string> Lines(const std::vector<std::string>& sent) {
  std::vector<std::string> lines;
  for (const auto& s : sent) {
    // "x\r" becomes "x"; a send starting with byte 0xFF is left out.
    if (!s.empty() && static_cast<unsigned char>(s[0]) == 0xFF) continue;  // negotiation
    lines.push_back(s.size() && s.back() == '\r' ? s.substr(0, s.size() - 1) : s);
  }
  return lines;
}

}  // namespace velnari::test
