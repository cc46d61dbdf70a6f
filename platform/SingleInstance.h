// What the single-instance guard needs from the system: one private channel per application
// title. The first process to claim a title owns it for as long as it runs; a later start finds
// it owned, hands the owner its command-line words and ends. The owner hears of it, so that its
// window can come to the front.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/EventLoop.h"

namespace velnari {

enum class TInstanceClaim {
  First,   // this process owns the title now (or already did)
  Other,   // a running process owns it
  Failed,  // the channel could not be used; the trace says why
};

class TSingleInstance {
 public:
  virtual ~TSingleInstance() = default;

  // Titles are compared without regard to letter case.
  virtual TInstanceClaim Claim(const std::string& title) = 0;
  virtual bool Owns(const std::string& title) const = 0;
  // Gives the owner of `title` the words (possibly none) and asks it to come to the front. False
  // when no running process owns the title or it could not be reached.
  virtual bool HandOver(const std::string& title, const std::string& words) = 0;

  // In the owner, on its event loop: a later start of `title` handed over `words`.
  std::function<void(const std::string& title, const std::string& words)> OnHandOver;
};

// The folder of the channels: $XDG_RUNTIME_DIR/velnari, or /tmp/velnari-<uid> without it.
std::string DefaultInstanceFolder();

// Local sockets in `folder` (created with mode 0700, refused when another user owns it or
// others can enter it): per title a lock file, held by the owner for its whole life, and a socket
// that it listens on. A socket left behind by an owner that died does not block the next claim:
// the lock died with it.
std::unique_ptr<TSingleInstance> MakeLocalSocketInstance(
    TEventLoop& loop, std::string folder = DefaultInstanceFolder());

}  // namespace velnari
