/*
 * Keeps one process per title. The first process to claim a title takes an exclusive flock on a
 * lock file and listens on a local stream socket beside it; both files are named by a hash of the
 * lower-cased title and sit in a per-user folder with mode 0700. A later start finds the lock
 * held, gets Other, and calls HandOver, which connects, writes its words and shuts down its write
 * side. The owner accepts through an event-loop watch, checks the peer's user and gathers bytes
 * until end of stream, then gives title and words to OnHandOver; a timer drops connections that
 * stay silent. Claimed titles live in m_Owned and pending connections in m_Incoming until they are
 * released or dropped.
 */
#include "platform/linux/LocalSocketInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/AsciiText.h"
#include "support/TraceLog.h"

namespace velnari {
namespace {

// How long a later start keeps trying to reach an owner that is still setting up its socket.
constexpr auto HandOverPatience = std::chrono::seconds(2);
// How long an owner waits for the words of a connection before it drops it.
constexpr TLoopDuration IncomingLimit{5000};


// FNV-1a: a stable file name for any title, however long and whatever it holds.
std::string HashName(const std::string& text) {
  // Each byte is xored in and then multiplied, with unsigned 64-bit wrap-around. The cast to
  // unsigned char keeps bytes above 127 from sign-extending into the high bits.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char Digits[] = "0123456789abcdef";
  std::string name(16, '0');
  // Fills from the last character backward, one low nibble per step, so the result is always 16
  // lowercase hex digits with leading zeros kept. For example, a hash ending in 0x3f gives a name
  // ending in "3f".
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<std::size_t>(i)] = Digits[hash & 0xF];
  return name;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so a path exactly as long as the buffer is
  // refused. The memcpy below copies size + 1 bytes to include that NUL.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A send that returns 0
// or fails (other than EINTR) gives false, and so does a send stopped by the two-second
// SO_SNDTIMEO set in ConnectPatiently.
bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t wrote = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// A connected socket to `path`, retried while the owner is still getting ready; -1 at the end.
int ConnectPatiently(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  const auto deadline = std::chrono::steady_clock::now() + HandOverPatience;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // With a send timeout, a hung owner makes WriteAll fail instead of blocking the later start.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const int error = errno;
    ::close(fd);
    // These errors mean the owner is not listening yet: the socket file is not created (ENOENT),
    // nothing accepts on it (ECONNREFUSED), or the backlog is full (EAGAIN). Any other error ends
    // at once. Retrying every 20 ms gives roughly 100 tries within the two seconds.
    const bool notYet = error == ENOENT || error == ECONNREFUSED || error == EAGAIN ||
                        error == EINTR;
    if (!notYet || std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

// XDG_RUNTIME_DIR is used only when it is absolute. Otherwise the folder is per effective user
// under /tmp, e.g. euid 1000 gives "/tmp/velnari-1000"; PrepareFolder still checks its owner and
// mode before use.
std::string DefaultInstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/velnari";
  return "/tmp/velnari-" + std::to_string(::geteuid());
}

std::unique_ptr<TSingleInstance> MakeLocalSocketInstance(TEventLoop& loop, std::string folder) {
  return std::make_unique<TLocalSocketInstance>(loop, std::move(folder));
}

TLocalSocketInstance::TLocalSocketInstance(TEventLoop& loop, std::string folder)
    : m_Loop(loop), m_Folder(std::move(folder)) {}

// Pending connections go first, closing their descriptors and removing their loop entries; then
// every claimed title gives up its watch, socket file and lock.
TLocalSocketInstance::~TLocalSocketInstance() {
  while (!m_Incoming.empty()) DropIncoming(m_Incoming.begin()->first);
  for (auto& owned : m_Owned) Release(*owned);
}

// Because of the lower-casing, titles that differ only in ASCII case share one socket and one
// lock.
std::string TLocalSocketInstance::SocketPath(const std::string& title) const {
  return m_Folder + "/" + HashName(AsciiLowerText(title)) + ".sock";
}

std::string TLocalSocketInstance::LockPath(const std::string& title) const {
  return m_Folder + "/" + HashName(AsciiLowerText(title)) + ".lock";
}

// Compared on the lower-cased key, so Owns("Foo") matches a claim of "FOO".
bool TLocalSocketInstance::Owns(const std::string& title) const {
  const std::string key = AsciiLowerText(title);
  for (const auto& owned : m_Owned) {
    if (owned->Key == key) return true;
  }
  return false;
}

// An existing folder is accepted; lstat then checks the folder itself, so a symlink fails the
// S_ISDIR test, and the folder must belong to the effective user.
bool TLocalSocketInstance::PrepareFolder() const {
  if (::mkdir(m_Folder.c_str(), 0700) != 0 && errno != EEXIST) {
    Trace().SendError("Single instance - cannot create ", m_Folder, ": ", std::strerror(errno));
    return false;
  }
  struct stat info;
  if (::lstat(m_Folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::geteuid()) {
    Trace().SendError("Single instance - ", m_Folder, " is not a folder of this user");
    return false;
  }
  // Only this user may reach the channel: another user's process must neither hand words to the
  // wizard nor pose as its first instance.
  if ((info.st_mode & 077) != 0 && ::chmod(m_Folder.c_str(), 0700) != 0) {
    Trace().SendError("Single instance - cannot make ", m_Folder, " private");
    return false;
  }
  return true;
}

TInstanceClaim TLocalSocketInstance::Claim(const std::string& title) {
  // Claiming a title already held returns First without opening or locking anything again.
  if (Owns(title)) return TInstanceClaim::First;
  if (!PrepareFolder()) return TInstanceClaim::Failed;
  auto owned = std::make_unique<TOwned>();
  owned->Title = title;
  owned->Key = AsciiLowerText(title);
  owned->SocketPath = SocketPath(title);
  const std::string lockPath = LockPath(title);
  // O_NOFOLLOW makes open fail if the lock path is a symlink, rather than creating or locking the
  // symlink's target.
  owned->LockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (owned->LockFd < 0) {
    Trace().SendError("Single instance - cannot open ", lockPath, ": ", std::strerror(errno));
    return TInstanceClaim::Failed;
  }
  // The lock is the claim: the kernel drops it when its holder ends, however it ends.
  if (::flock(owned->LockFd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another process holds the lock, which is the Other case; any other flock
    // failure is Failed. In both cases the unique_ptr discards the half-built TOwned.
    const bool held = errno == EWOULDBLOCK;
    ::close(owned->LockFd);
    if (held) return TInstanceClaim::Other;
    Trace().SendError("Single instance - cannot lock ", lockPath);
    return TInstanceClaim::Failed;
  }
  // Release closes the lock descriptor, so a failed Listen also frees the claim for the next
  // start.
  if (!Listen(*owned)) {
    Release(*owned);
    return TInstanceClaim::Failed;
  }
  // The pointer stays valid after the push_back because the TOwned is heap-allocated. Release
  // removes the watch before the object is destroyed.
  TOwned* raw = owned.get();
  owned->Watch =
      m_Loop.WatchFd(owned->ListenFd, IoRead, [this, raw](unsigned) { AcceptAll(*raw); });
  m_Owned.push_back(std::move(owned));
  return TInstanceClaim::First;
}

bool TLocalSocketInstance::Listen(TOwned& owned) {
  sockaddr_un address;
  if (!FillAddress(owned.SocketPath, address)) {
    Trace().SendError("Single instance - socket path too long: ", owned.SocketPath);
    return false;
  }
  // Non-blocking, so AcceptAll's loop ends with accept4 failing once the backlog is drained
  // instead of blocking the loop.
  owned.ListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (owned.ListenFd < 0) return false;
  // A socket left by an owner that died is ours to replace: we hold the lock.
  ::unlink(owned.SocketPath.c_str());
  // chmod narrows the new socket file to its owner; the backlog of 8 limits how many pending later
  // starts the kernel queues.
  if (::bind(owned.ListenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(owned.SocketPath.c_str(), 0600) != 0 || ::listen(owned.ListenFd, 8) != 0) {
    Trace().SendError("Single instance - cannot listen on ", owned.SocketPath, ": ",
                      std::strerror(errno));
    return false;
  }
  return true;
}

// Fields are reset at the end, so a second Release on the same TOwned does nothing. The socket
// file is unlinked only when this object had a listening descriptor.
void TLocalSocketInstance::Release(TOwned& owned) {
  if (owned.Watch != 0) m_Loop.RemoveWatch(owned.Watch);
  if (owned.ListenFd >= 0) {
    ::close(owned.ListenFd);
    ::unlink(owned.SocketPath.c_str());
  }
  // The lock file stays: removing it could let two processes hold locks on different files.
  if (owned.LockFd >= 0) ::close(owned.LockFd);
  owned.Watch = 0;
  owned.ListenFd = -1;
  owned.LockFd = -1;
}

// Accepts until accept4 fails; on a non-blocking listener that is normally EAGAIN once every
// pending connection is taken.
void TLocalSocketInstance::AcceptAll(TOwned& owned) {
  for (;;) {
    const int fd = ::accept4(owned.ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the connecting process's user; any other user is closed at once, and the
    // loop continues with the next connection.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
      Trace().SendWarning("Single instance - connection of another user refused");
      ::close(fd);
      continue;
    }
    // Ids only grow, so a watch or timer callback that still carries an id already dropped finds
    // no entry and returns.
    const std::uint64_t id = m_NextIncoming++;
    TIncoming& incoming = m_Incoming[id];
    incoming.Title = owned.Title;
    incoming.Fd = fd;
    incoming.Watch = m_Loop.WatchFd(fd, IoRead, [this, id](unsigned) { ReadIncoming(id); });
    incoming.Timer = m_Loop.AddTimer(IncomingLimit, false, [this, id] {
      Trace().SendWarning("Single instance - a later start sent nothing in time");
      // The one-shot timer is already firing, so its id is cleared first and DropIncoming does not
      // cancel it.
      if (auto found = m_Incoming.find(id); found != m_Incoming.end()) found->second.Timer = 0;
      DropIncoming(id);
    });
  }
}

// Reads until EAGAIN, which returns and waits for the next readiness. End of stream (0) or an
// error falls out of the loop and delivers what was gathered.
void TLocalSocketInstance::ReadIncoming(std::uint64_t id) {
  auto found = m_Incoming.find(id);
  if (found == m_Incoming.end()) return;
  TIncoming& incoming = found->second;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(incoming.Fd, buffer, sizeof buffer);
    if (got > 0) {
      incoming.Words.append(buffer, static_cast<std::size_t>(got));
      // The check runs after each append of up to 4096 bytes: a total of exactly MaxWords is kept,
      // while 65537 bytes drop the connection with nothing delivered.
      if (incoming.Words.size() > MaxWords) {
        Trace().SendWarning("Single instance - hand-over too long, dropped");
        DropIncoming(id);
        return;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    break;  // the end of the words, or an error: what arrived is all there is
  }
  // Copied out first, because DropIncoming erases the map entry that incoming refers to.
  const std::string title = incoming.Title;
  const std::string words = std::move(incoming.Words);
  DropIncoming(id);
  // Last, since the handler may do anything, even end this object.
  if (OnHandOver) OnHandOver(title, words);
}

// An unknown id does nothing, so both the timer and ReadIncoming may call this for the same
// connection.
void TLocalSocketInstance::DropIncoming(std::uint64_t id) {
  auto found = m_Incoming.find(id);
  if (found == m_Incoming.end()) return;
  if (found->second.Watch != 0) m_Loop.RemoveWatch(found->second.Watch);
  if (found->second.Timer != 0) m_Loop.CancelTimer(found->second.Timer);
  ::close(found->second.Fd);
  m_Incoming.erase(found);
}

// The sender's side. shutdown(SHUT_WR) makes the owner's read return 0, which triggers delivery;
// with empty words the owner still receives an empty hand-over. Returns false when the owner
// cannot be reached or the write fails.
bool TLocalSocketInstance::HandOver(const std::string& title, const std::string& words) {
  const int fd = ConnectPatiently(SocketPath(title));
  if (fd < 0) {
    Trace().SendWarning("Single instance - first instance not reachable at ", SocketPath(title));
    return false;
  }
  const bool sent = WriteAll(fd, words) && ::shutdown(fd, SHUT_WR) == 0;
  ::close(fd);
  return sent;
}

}  // namespace velnari
