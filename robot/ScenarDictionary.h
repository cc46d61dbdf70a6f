// The robot's dictionary: the values the "@!" name "!@" tags stand for (the subscriber's log-in,
// the router account, the bloc captions, the last command, whatever the user typed for an input
// tag). Two parallel lists, keys found without regard to letter case, entries never removed.
#pragma once

#include <string>
#include <vector>

#include "robot/ScenarTrace.h"

namespace velnari {

class TScenarDictionary {
 public:
  // Sets the value of an existing key (whatever its letter case) or adds the entry at the end;
  // returns the entry's index.
  int InsertOrModif(const std::string& key, const std::string& value);
  // The value, or the empty text (with a warning trace) for an unknown key.
  std::string Read(const std::string& key) const;
  // The entry's index, or -1.
  int IndexOf(const std::string& key) const;

  const std::vector<std::string>& Keys() const { return m_Keys; }
  const std::vector<std::string>& Values() const { return m_Values; }

  // The robot's CodeSiteSpeak.
  void SetSpeak(bool speak) { m_Say.SetSpeak(speak); }

 private:
  TScenarSpeaker m_Say;
  std::vector<std::string> m_Keys;
  std::vector<std::string> m_Values;
};

}  // namespace velnari
