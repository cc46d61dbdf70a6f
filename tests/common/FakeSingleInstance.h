// A single-instance channel whose answers the test chooses, recording what it was asked.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/SingleInstance.h"

namespace velnari::test {

// Claim records each title and answers from Claims. Only titles answered First count for Owns.
// HandOver records its pair and returns HandOverSucceeds.
class TFakeChannel : public TSingleInstance {
 public:
  std::vector<TInstanceClaim> Claims{TInstanceClaim::First};  // answered in order; the last repeats
  bool HandOverSucceeds = true;
  std::vector<std::string> ClaimedTitles;
  std::vector<std::pair<std::string, std::string>> HandOvers;

  TInstanceClaim Claim(const std::string& title) override {
    ClaimedTitles.push_back(title);
    // m_Next counts every call: with two answers in Claims, the third and later calls get the
    // second again. An empty Claims makes at() throw.
    const TInstanceClaim claim = Claims.at(std::min(m_Next++, Claims.size() - 1));
    if (claim == TInstanceClaim::First) m_Owned.push_back(title);
    return claim;
  }
  bool Owns(const std::string& title) const override {
    return std::find(m_Owned.begin(), m_Owned.end(), title) != m_Owned.end();
  }
  bool HandOver(const std::string& title, const std::string& words) override {
    HandOvers.emplace_back(title, words);
    return HandOverSucceeds;
  }

 private:
  std::size_t m_Next = 0;
  std::vector<std::string> m_Owned;
};

}  // namespace velnari::test
