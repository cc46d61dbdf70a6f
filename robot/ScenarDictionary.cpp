/*
 * Keys and values sit in two parallel vectors at the same index. IndexOf scans the keys in order
 * with SameText, and both InsertOrModif and Read rely on it, so each lookup is one pass over all
 * keys.
 */
#include "robot/ScenarDictionary.h"

#include "robot/ScenarText.h"

namespace velnari {

int TScenarDictionary::IndexOf(const std::string& key) const {
  for (std::size_t i = 0; i < m_Keys.size(); ++i) {
    if (SameText(m_Keys[i], key)) return static_cast<int>(i);
  }
  return -1;
}

int TScenarDictionary::InsertOrModif(const std::string& key, const std::string& value) {
  const auto scope = m_Say.Scope("TTelnetScenar - Dico_InsertOrModif");
  m_Say.Msg("Key : ", key);
  const int index = IndexOf(key);
  if (index >= 0) {
    m_Say.Msg("Modifie value : ", m_Values[index], "=>", value);
    m_Values[index] = value;
    return index;
  }
  // Both vectors grow together, which keeps one index valid for both; the new entry's index is the
  // size minus one.
  m_Keys.push_back(key);
  m_Values.push_back(value);
  m_Say.Msg("Value have been inserted at the end of list");
  return static_cast<int>(m_Keys.size()) - 1;
}

std::string TScenarDictionary::Read(const std::string& key) const {
  const auto scope = m_Say.Scope("TTelnetScenar - ReadDico");
  m_Say.Msg("Key : ", key);
  const int index = IndexOf(key);
  if (index < 0) {
    m_Say.Warning("Key Word Not Found");
    return {};
  }
  m_Say.Msg("Value : ", m_Values[index]);
  return m_Values[index];
}

}  // namespace velnari
