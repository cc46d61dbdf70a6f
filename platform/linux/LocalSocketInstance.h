// The single-instance channel on Linux: a lock file and a local socket per title, in a folder
// only this user can enter.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/SingleInstance.h"

namespace velnari {

class TLocalSocketInstance : public TSingleInstance {
 public:
  // The longest hand-over accepted; a longer one is dropped.
  static constexpr std::size_t MaxWords = 64 * 1024;

  TLocalSocketInstance(TEventLoop& loop, std::string folder);
  ~TLocalSocketInstance() override;
  TLocalSocketInstance(const TLocalSocketInstance&) = delete;
  TLocalSocketInstance& operator=(const TLocalSocketInstance&) = delete;

  TInstanceClaim Claim(const std::string& title) override;
  bool Owns(const std::string& title) const override;
  bool HandOver(const std::string& title, const std::string& words) override;

  // The files of a title, named after a hash of its lower-case form.
  std::string SocketPath(const std::string& title) const;
  std::string LockPath(const std::string& title) const;

 private:
  struct TOwned {
    std::string Title;
    std::string Key;
    std::string SocketPath;
    int LockFd = -1;
    int ListenFd = -1;
    TLoopId Watch = 0;
  };
  struct TIncoming {
    std::string Title;
    std::string Words;
    int Fd = -1;
    TLoopId Watch = 0;
    TLoopId Timer = 0;
  };

  bool PrepareFolder() const;
  bool Listen(TOwned& owned);
  void AcceptAll(TOwned& owned);
  void ReadIncoming(std::uint64_t id);
  void DropIncoming(std::uint64_t id);
  void Release(TOwned& owned);

  TEventLoop& m_Loop;
  std::string m_Folder;
  std::vector<std::unique_ptr<TOwned>> m_Owned;
  std::map<std::uint64_t, TIncoming> m_Incoming;
  std::uint64_t m_NextIncoming = 1;
};

}  // namespace velnari
