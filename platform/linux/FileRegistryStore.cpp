// The registry kept as one text file per hive (format in platform/RegistryHiveText.h).
//
// Other processes share these files: the resume helper run at log-in deletes RunOnce values, and
// a second run of the wizard reads what the first one wrote. So every operation first checks
// whether the file changed since it was last read and reloads it, and every change is made under
// an advisory lock on top of the file's latest content, then committed atomically: a temporary
// file in the same folder, fsync, rename over the hive, fsync of the folder. A process killed at
// any point leaves the hive as it was before or after the change, never half written.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <string>

#include "platform/RegistryHiveText.h"
#include "platform/RegistryStore.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

constexpr int kHiveCount = 7;

// What identifies one version of a hive file. A commit always renames a new file into place, so
// the inode changes with every write; size and times guard against an inode being reused.
struct TFileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  long long ModifiedNs = 0;
  long long ChangedNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const struct stat& info) {
  TFileStamp stamp;
  stamp.Exists = true;
  stamp.Device = info.st_dev;
  stamp.Inode = info.st_ino;
  stamp.Size = info.st_size;
  stamp.ModifiedNs = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  stamp.ChangedNs = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
  return stamp;
}

std::string ErrnoText() { return std::strerror(errno); }

// Closes a descriptor at the end of a scope.
class TFd {
 public:
  explicit TFd(int fd = -1) : m_Fd(fd) {}
  ~TFd() {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  TFd(TFd&& other) noexcept : m_Fd(other.m_Fd) { other.m_Fd = -1; }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return m_Fd; }
  bool Valid() const { return m_Fd >= 0; }
  // Closes now and reports whether close succeeded (it can report a failed write).
  bool Close() {
    const int fd = m_Fd;
    m_Fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int m_Fd;
};

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool ReadAll(int fd, std::string& text) {
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// Creates the folder and its missing parents, private to the user.
bool MakeFolders(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) {
    return false;
  }
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string TimestampText() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

class TFileRegistryStore : public TRegistryStore {
 public:
  explicit TFileRegistryStore(std::string folder) : m_Folder(std::move(folder)) {
    while (m_Folder.size() > 1 && m_Folder.back() == '/') m_Folder.pop_back();
  }

  bool KeyExists(THive hive, const std::string& key) override {
    return FindKey(Current(hive), key) != nullptr;
  }

  bool CreateKey(THive hive, const std::string& key) override {
    if (TooDeep(hive, key)) return false;
    return Modify(hive, [&](THiveKey& root, bool& changed) {
      WalkCreating(root, key, changed);
      return true;
    });
  }

  bool DeleteKey(THive hive, const std::string& key) override {
    std::vector<std::string> path = SplitKeyPath(key);
    if (path.empty()) return false;
    const std::string last = path.back();
    path.pop_back();
    return Modify(hive, [&](THiveKey& root, bool& changed) {
      THiveKey* parent = FindPath(root, path);
      changed = parent != nullptr && parent->RemoveSubKey(last);
      return changed;
    });
  }

  std::optional<TRegValue> ReadValue(THive hive, const std::string& key,
                                     const std::string& name) override {
    const THiveKey* found = FindKey(Current(hive), key);
    const TRegValue* value = found ? found->FindValue(name) : nullptr;
    if (value == nullptr) return std::nullopt;
    return *value;
  }

  bool WriteValue(THive hive, const std::string& key, const std::string& name,
                  const TRegValue& value) override {
    if (TooDeep(hive, key)) return false;
    return Modify(hive, [&](THiveKey& root, bool& changed) {
      THiveKey& target = WalkCreating(root, key, changed);
      const TRegValue* old = target.FindValue(name);
      if (old == nullptr || !(*old == value)) {
        target.SetValue(name, value);
        changed = true;
      }
      return true;
    });
  }

  bool DeleteValue(THive hive, const std::string& key, const std::string& name) override {
    return Modify(hive, [&](THiveKey& root, bool& changed) {
      THiveKey* target = FindKey(root, key);
      changed = target != nullptr && target->RemoveValue(name);
      return changed;
    });
  }

  std::vector<std::string> ValueNames(THive hive, const std::string& key) override {
    std::vector<std::string> names;
    if (const THiveKey* found = FindKey(Current(hive), key)) {
      for (const auto& entry : found->Values) names.push_back(entry.first);
    }
    return names;
  }

  std::vector<std::string> SubKeyNames(THive hive, const std::string& key) override {
    std::vector<std::string> names;
    if (const THiveKey* found = FindKey(Current(hive), key)) {
      for (const THiveKey& sub : found->SubKeys) names.push_back(sub.Name);
    }
    return names;
  }

 private:
  struct THiveState {
    bool Loaded = false;
    TFileStamp Stamp;
    THiveKey Root;
    // The file on disk could not be read or moved aside: writing would destroy it.
    bool Blocked = false;
  };

  using TChange = std::function<bool(THiveKey& root, bool& changed)>;

  static THiveKey* FindPath(THiveKey& root, const std::vector<std::string>& path) {
    THiveKey* node = &root;
    for (const std::string& component : path) {
      node = node->FindSubKey(component);
      if (node == nullptr) return nullptr;
    }
    return node;
  }

  static THiveKey* FindKey(THiveKey& root, const std::string& key) {
    return FindPath(root, SplitKeyPath(key));
  }

  // A key the hive's text could not hold again is refused before anything is written.
  static bool TooDeep(THive hive, const std::string& key) {
    if (SplitKeyPath(key).size() <= MaxKeyDepth) return false;
    Trace().SendError("Registry key refused in ", HiveName(hive), ": deeper than ", MaxKeyDepth,
                      " levels");
    return true;
  }

  static THiveKey& WalkCreating(THiveKey& root, const std::string& key, bool& changed) {
    THiveKey* node = &root;
    for (const std::string& component : SplitKeyPath(key)) {
      THiveKey* found = node->FindSubKey(component);
      if (found == nullptr) {
        node->SubKeys.push_back(THiveKey{component, {}, {}});
        found = &node->SubKeys.back();
        changed = true;
      }
      node = found;
    }
    return *node;
  }

  THiveState& State(THive hive) { return m_Hives[static_cast<std::size_t>(hive)]; }
  std::string FileName(THive hive) const { return std::string(HiveName(hive)) + ".hive"; }
  std::string HivePath(THive hive) const { return m_Folder + "/" + FileName(hive); }

  // The hive as the file holds it now.
  THiveKey& Current(THive hive) {
    THiveState& state = State(hive);
    // A malformed file is moved aside and the next round reads what took its place; a few rounds
    // bound the work when another process keeps replacing the file.
    for (int round = 0; round < 3; ++round) {
      if (Refresh(hive, state)) break;
    }
    return state.Root;
  }

  // Brings the state up to the file; false when it must look again.
  bool Refresh(THive hive, THiveState& state) {
    const std::string path = HivePath(hive);
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
      if (errno == ENOENT) {
        Adopt(state, TFileStamp{}, THiveKey{}, false);
      } else {
        Trace().SendError("Registry hive ", path, " cannot be opened: ", ErrnoText(),
                          "; it reads as empty and will not be overwritten");
        Adopt(state, TFileStamp{}, THiveKey{}, true);
      }
      return true;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return true;
    const TFileStamp stamp = StampOf(info);
    if (state.Loaded && stamp == state.Stamp) return true;
    std::string text;
    if (!ReadAll(fd.Get(), text)) {
      Trace().SendError("Registry hive ", path, " cannot be read: ", ErrnoText(),
                        "; it reads as empty and will not be overwritten");
      Adopt(state, stamp, THiveKey{}, true);
      return true;
    }
    THiveKey root;
    THiveParseError error;
    if (ParseHiveText(text, root, error)) {
      Adopt(state, stamp, std::move(root), false);
      return true;
    }
    return MoveAside(hive, state, stamp, error);
  }

  static void Adopt(THiveState& state, const TFileStamp& stamp, THiveKey root, bool blocked) {
    state.Loaded = true;
    state.Stamp = stamp;
    state.Root = std::move(root);
    state.Blocked = blocked;
  }

  // Keeps a malformed file for the user to look at and lets the hive start empty.
  bool MoveAside(THive hive, THiveState& state, const TFileStamp& stamp,
                 const THiveParseError& error) {
    const std::string path = HivePath(hive);
    // A second lock on the same file would wait for the one Modify holds.
    TFd lock = m_LockHeld ? TFd() : Lock(hive);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !(StampOf(info) == stamp)) return false;
    std::string aside = path + ".bad-" + TimestampText();
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n) {
      aside = path + ".bad-" + TimestampText() + "-" + std::to_string(n);
    }
    if (::rename(path.c_str(), aside.c_str()) != 0) {
      Trace().SendError("Registry hive ", path, " is malformed at line ", error.Line, ": ",
                        error.Reason, "; it cannot be moved aside (", ErrnoText(),
                        "), so it reads as empty and will not be overwritten");
      Adopt(state, stamp, THiveKey{}, true);
      return true;
    }
    FsyncFolder();
    Trace().SendError("Registry hive ", path, " is malformed at line ", error.Line, ": ",
                      error.Reason, "; kept aside as ", aside, ", the hive starts empty");
    Adopt(state, TFileStamp{}, THiveKey{}, false);
    return true;
  }

  // An exclusive advisory lock held by the returned descriptor; invalid when it cannot be taken.
  TFd Lock(THive hive) {
    const std::string path = m_Folder + "/." + FileName(hive) + ".lock";
    TFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.Valid()) return fd;
    while (::flock(fd.Get(), LOCK_EX) != 0) {
      if (errno != EINTR) return TFd();
    }
    return fd;
  }

  bool Modify(THive hive, const TChange& change) {
    if (!MakeFolders(m_Folder)) {
      Trace().SendError("Registry folder ", m_Folder, " cannot be created: ", ErrnoText());
      return false;
    }
    TFd lock = Lock(hive);
    if (!lock.Valid()) {
      Trace().SendError("Registry hive ", HivePath(hive), " cannot be locked: ", ErrnoText());
      return false;
    }
    THiveState& state = State(hive);
    m_LockHeld = true;
    THiveKey updated = Current(hive);
    m_LockHeld = false;
    if (state.Blocked) {
      Trace().SendError("Registry hive ", HivePath(hive),
                        " is not written: the file there could not be read");
      return false;
    }
    bool changed = false;
    if (!change(updated, changed)) return false;
    if (!changed) return true;
    TFileStamp stamp;
    if (!Commit(hive, FormatHiveText(updated, std::string("Velnari registry hive ") + HiveName(hive)),
                stamp)) {
      return false;
    }
    Adopt(state, stamp, std::move(updated), false);
    return true;
  }

  // Writes the new content beside the hive and renames it into place; called under the lock.
  bool Commit(THive hive, const std::string& text, TFileStamp& stamp) {
    const std::string path = HivePath(hive);
    RemoveStaleTemporaries(hive);
    std::string temp = m_Folder + "/." + FileName(hive) + ".tmp-XXXXXX";
    TFd fd(::mkstemp(temp.data()));
    if (!fd.Valid()) {
      Trace().SendError("Registry hive ", path, " not written: no temporary file (", ErrnoText(),
                        ")");
      return false;
    }
    const bool written = ::fchmod(fd.Get(), 0600) == 0 && WriteAll(fd.Get(), text) &&
                         ::fsync(fd.Get()) == 0 && fd.Close();
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
      Trace().SendError("Registry hive ", path, " not written: ", ErrnoText());
      ::unlink(temp.c_str());
      return false;
    }
    FsyncFolder();
    struct stat info {};
    stamp = ::stat(path.c_str(), &info) == 0 ? StampOf(info) : TFileStamp{};
    return true;
  }

  // Temporary files left by a writer that was killed; under the lock no writer is using them.
  void RemoveStaleTemporaries(THive hive) {
    std::string prefix = ".";
    prefix += FileName(hive);
    prefix += ".tmp-";
    DIR* dir = ::opendir(m_Folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
        ::unlink((m_Folder + "/" + entry->d_name).c_str());
      }
    }
    ::closedir(dir);
  }

  void FsyncFolder() {
    TFd dir(::open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) ::fsync(dir.Get());
  }

  std::string m_Folder;
  std::array<THiveState, kHiveCount> m_Hives;
  bool m_LockHeld = false;
};

std::string NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string DefaultRegistryFolder() {
  if (std::string folder = NonEmptyEnv("VELNARI_REGISTRY_DIR"); !folder.empty()) return folder;
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules ask.
  if (std::string config = NonEmptyEnv("XDG_CONFIG_HOME"); !config.empty() && config[0] == '/') {
    return config + "/velnari/registry";
  }
  std::string home = NonEmptyEnv("HOME");
  if (home.empty()) {
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
      home = user->pw_dir;
    }
  }
  return home + "/.config/velnari/registry";
}

std::unique_ptr<TRegistryStore> MakeFileRegistryStore(const std::string& folder) {
  return std::make_unique<TFileRegistryStore>(folder);
}

}  // namespace velnari
