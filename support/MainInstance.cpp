/*
 * Decides whether this process is the only running instance by claiming the single-instance
 * channel under the window title. When another process holds the channel, this start hands over
 * its command-line words, counts the other instance and calls Terminate. The constructor routes
 * the channel's hand-over callback to OnSecondStart.
 */
#include "support/MainInstance.h"

#include <algorithm>

#include "support/TraceLog.h"

namespace velnari {
namespace {

bool HoldsExe(const std::string& text) {
  const std::string_view marker = ".EXE";
  return std::search(text.begin(), text.end(), marker.begin(), marker.end(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         }) != text.end();
}

}  // namespace

TMainInstance::TMainInstance(TSingleInstance& channel) : m_Channel(channel) {
  m_Channel.OnHandOver = [this](const std::string&, const std::string& words) {
    Trace().SendMsg("TMainInstance - another start handed over: ", words);
    if (OnSecondStart) OnSecondStart(words);
  };
}

std::string TMainInstance::HandedOverWords(const std::vector<std::string>& arguments) {
  std::string words;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    words += arguments[i];
    words += ' ';
    // For example, arguments {"C:\a.exe", "C:\Program", "Files\w.exe", "-x"} build "C:\Program ",
    // then "C:\Program Files\w.exe ". That text holds .EXE and is cleared, leaving "-x ".
    if (HoldsExe(words)) words.clear();
  }
  return words;
}

bool TMainInstance::Check(std::string_view title) {
  TTraceMethod method("TMainInstance - Check");
  m_InstanceCount = 1;
  m_Title = std::string((title.empty() ? std::string_view(m_ApplicationTitle) : title)
                            .substr(0, MaxTitle));
  Trace().SendString("Title", m_Title);
  TInstanceClaim claim = m_Channel.Claim(m_Title);
  if (claim == TInstanceClaim::Other) {
    if (m_Channel.HandOver(m_Title, HandedOverWords(m_Arguments))) {
      Trace().SendMsg("Other instance found, it takes over");
      ++m_InstanceCount;
      if (Terminate) Terminate();
      return false;
    }
    // The other instance ended between our claim and the hand-over: try to take its place.
    claim = m_Channel.Claim(m_Title);
  }
  if (claim == TInstanceClaim::Failed) {
    // Without a channel the guard cannot tell; running twice is better than not running at all.
    Trace().SendWarning("Single instance channel unavailable, running as the only instance");
  }
  // Reached when the second claim still finds another holder: this start ends without handing its
  // words over.
  if (claim == TInstanceClaim::Other) {
    ++m_InstanceCount;
    if (Terminate) Terminate();
    return false;
  }
  return true;
}

}  // namespace velnari
