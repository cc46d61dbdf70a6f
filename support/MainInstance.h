// The single-instance guard: a second start of the wizard hands its command-line words to the
// one already running, which comes to the front, and ends without showing a window.
//
// The check runs when the component is created (with the application's title as it then is) and
// again from the main window's creation with the final application title. Each check claims the
// title's channel; a title already claimed by this process is this process.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SingleInstance.h"

namespace velnari {

class TMainInstance {
 public:
  // The longest title searched for.
  static constexpr std::size_t MaxTitle = 255;

  explicit TMainInstance(TSingleInstance& channel);

  // The process's command line, the executable's path first.
  void SetCommandLine(std::vector<std::string> arguments) { m_Arguments = std::move(arguments); }
  // The application window's current text: the title a check without one searches for.
  void SetApplicationTitle(std::string title) { m_ApplicationTitle = std::move(title); }

  // True when no other instance runs. Otherwise hands the other instance our words, counts one
  // more instance, calls Terminate and returns false.
  bool Check(std::string_view title = {});

  // 1 while this process is the only instance; 2 once it found another.
  int InstanceCount() const { return m_InstanceCount; }
  bool IsFirstInstance() const { return m_InstanceCount == 1; }
  // The title the last check searched for.
  const std::string& Title() const { return m_Title; }

  // The words handed over: every parameter followed by a blank, starting again from empty each
  // time the text so far holds ".EXE" in any letter case, so that only the words after a path to
  // a ".exe" (even one split at its blanks) remain. The executable's own path is never included.
  static std::string HandedOverWords(const std::vector<std::string>& arguments);

  // Asks the application to end: the second start must not show its window.
  std::function<void()> Terminate;
  // In the first instance: a later start handed over its words (possibly none); the window comes
  // to the front. The running wizard acts on nothing else.
  std::function<void(const std::string& words)> OnSecondStart;

 private:
  TSingleInstance& m_Channel;
  std::vector<std::string> m_Arguments;
  std::string m_ApplicationTitle;
  std::string m_Title;
  int m_InstanceCount = 1;
};

}  // namespace velnari
