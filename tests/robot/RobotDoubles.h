// Doubles for the robot's tests: a Telnet connection without a socket, driven by the test, and a
// recorder of the robot's events.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "robot/TnCnx.h"
#include "robot/U_Scenar_TelnetFTP.h"
#include "support/WindowModel.h"

namespace velnari::test {

// Connects at once (or refuses), records every line sent, and hands the robot whatever the test
// delivers. OnSend lets a test answer while the robot is still inside Send.
class TFakeTnCnx : public TTnCnx {
 public:
  using TTnCnx::TTnCnx;

  void Connect() override;
  bool IsConnected() const override { return m_Connected; }
  void Close() override;
  int Send(std::string_view text) override;

  // Router output; the robot sees it as received data.
  void Deliver(std::string_view bytes) { DataReceived(bytes); }
  // The router hangs up.
  void Drop();

  bool RefuseConnection = false;
  std::function<void(TFakeTnCnx& cnx, std::string_view sent)> OnSend;
  std::vector<std::string> Sent;

 private:
  bool m_Connected = false;
};

// A robot on a fake connection, with its events recorded.
struct TRobotRig {
  explicit TRobotRig(TEventLoop& loop);

  // Starts the run and delivers nothing yet. The host matters to FTP steps only, which connect to
  // it for real: loopback.
  void Start(const std::string& scenario, const std::string& host = "127.0.0.1");

  std::unique_ptr<TTelnetScenar> Robot;
  TFakeTnCnx* Cnx = nullptr;
  // "OnChangeProgess", "OnNormalExit", ... in the order they were raised.
  std::vector<std::string> Events;
  // The bloc numbers seen by OnChangeProgess, each once, in order.
  std::vector<int> Blocs;
  // True when `run` stands in Events as consecutive entries.
  bool HasRun(const std::vector<std::string>& run) const;
  int Count(const std::string& event) const;
};

// Answers the robot's input dialog as a user would: each modal window shown gets the next
// scripted text typed into its field, then the scripted way of closing it.
class TScriptedInputHost : public IWindowHost {
 public:
  enum class TClose { Enter, Escape, Button };
  struct TAnswer {
    std::string Text;
    TClose Close = TClose::Enter;
  };
  // What each dialog showed: "caption|label|html".
  std::vector<std::string> Shown;
  std::vector<TAnswer> Answers;
  // Runs inside the modal wait, before the answer is typed.
  std::function<void(TWindowModel& window)> WhileShown;

  void ShowWindow(TWindowModel&) override {}
  void ShowModal(TWindowModel& window) override;
  void WindowDestroyed(TWindowModel&) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void ShowMessage(const std::string&) override {}
  void Pause(int) override {}

 private:
  std::size_t m_Next = 0;
};

// The commands the robot typed, without their CR.
std::vector<std::string> Lines(const std::vector<std::string>& sent);

}  // namespace velnari::test
