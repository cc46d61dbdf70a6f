/*
 * Implements the trace channel: TTraceLog turns each message into a TTraceRecord stamped with
 * time, process, thread, run id, category and computer, and hands it to its sink. The first Send
 * opens the sink and fills the run id and host name if they are still empty. When that open fails,
 * SinkFailed is set and Enabled is cleared, so the sink is not opened again. The file and
 * standard-error sinks write each record as one escaped line, and the memory sink keeps records
 * for tests. Trace() returns the object installed with SetTrace, or else a process-wide default
 * whose sink comes from VELNARI_TRACE.
 */
#include "support/TraceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>

namespace velnari {

// A value outside the listed kinds, such as static_cast<TTraceKind>(5), falls through the switch
// and reads "unknown".
std::string_view TraceKindName(TTraceKind kind) {
  switch (kind) {
    case TTraceKind::Information: return "info";
    case TTraceKind::Warning: return "warning";
    case TTraceKind::Error: return "error";
    case TTraceKind::Checkpoint: return "checkpoint";
    case TTraceKind::Note: return "note";
    case TTraceKind::EnterMethod: return "enter";
    case TTraceKind::ExitMethod: return "exit";
    case TTraceKind::Separator: return "separator";
  }
  return "unknown";
}

namespace trace_detail {
// These overloads are what Join calls for each part, and each appends in place to the one growing
// string.
void AppendPart(std::string& out, std::string_view part) { out.append(part); }
void AppendPart(std::string& out, const std::string& part) { out.append(part); }
// A null C string is treated as empty.
void AppendPart(std::string& out, const char* part) { out.append(part ? part : ""); }
void AppendPart(std::string& out, char part) { out.push_back(part); }
void AppendPart(std::string& out, bool part) { out.append(part ? "True" : "False"); }
void AppendPart(std::string& out, long long part) { out.append(std::to_string(part)); }
void AppendPart(std::string& out, unsigned long long part) { out.append(std::to_string(part)); }
// %g keeps six significant digits, so 3.14159265 prints as 3.14159 and 1e20 as 1e+20.
void AppendPart(std::string& out, double part) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", part);
  out.append(buffer);
}
}  // namespace trace_detail

namespace {

// The milliseconds are the remainder of the epoch count, so a count ending in 123 ms gives ".123".
// The other fields come from localtime_r in the local time zone.
std::string FormatTime(std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return buffer;
}

// One line per record: time, kind, process and thread, category, text. Control characters in
// the text are shown escaped so that a record always stays on one line.
std::string FormatLine(const TTraceRecord& record) {
  std::string line = FormatTime(record.Time);
  line += ' ';
  line += TraceKindName(record.Kind);
  line += " [" + std::to_string(record.ProcessId) + ':' + std::to_string(record.ThreadId) + ']';
  if (!record.Category.empty()) line += " (" + record.Category + ')';
  line += ' ';
  // Example: "a\nb" becomes a\nb written as two characters, a tab stays raw and byte 0x01 becomes
  // \x01. Bytes of 0x80 and above pass unchanged because the unsigned cast keeps them above 0x20.
  for (char c : record.Text) {
    if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      line += escaped;
    } else {
      line += c;
    }
  }
  line += '\n';
  return line;
}

// Loops because write may accept only part of the text. EINTR retries, and any other error returns
// false with the text partly written.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The path is resolved in Open, not in the constructor, so an empty path can be named from the
// opening record's time and process id.
class TFileSink : public ITraceSink {
 public:
  explicit TFileSink(std::string path) : m_Path(std::move(path)) {}
  ~TFileSink() override {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  bool Open(const TTraceRecord& opening) override {
    if (m_Path.empty()) m_Path = DefaultPath(opening);
    if (m_Path.empty()) return false;
    std::error_code ignored;
    // Directory errors are ignored here; a missing directory then shows up as a failed open.
    std::filesystem::create_directories(std::filesystem::path(m_Path).parent_path(), ignored);
    // O_APPEND keeps every write at the end of the file, and O_NOFOLLOW refuses a symbolic link as
    // the last path component. The mode 0600 applies only to a newly created file.
    m_Fd = ::open(m_Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_Fd < 0) return false;
    // An existing file keeps its mode on open: make sure the trace is private to the user.
    ::fchmod(m_Fd, 0600);
    // A failed header write counts as a failed open, which switches the trace off for the run.
    return WriteAll(m_Fd, "=== run " + opening.RunId + " on " + opening.Computer + '\n');
  }
  void Write(const TTraceRecord& record) override {
    // The result of WriteAll is not checked, so a failed write drops that line silently.
    if (m_Fd >= 0) WriteAll(m_Fd, FormatLine(record));
  }

 private:
  static std::string DefaultPath(const TTraceRecord& opening) {
    std::string folder;
    // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules ask: it would
    // put the trace wherever the program was started from.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
      folder = state;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
      folder = std::string(home) + "/.local/state";
    } else {
      return {};
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(opening.Time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The name has the form trace-<YYYYmmdd-HHMMSS>-<pid>.log, under a velnari subfolder.
    return folder + "/velnari/trace-" + stamp + '-' + std::to_string(opening.ProcessId) + ".log";
  }

  std::string m_Path;
  int m_Fd = -1;
};

// Its header has no computer name. Open fails only when writing to standard error fails.
class TStderrSink : public ITraceSink {
 public:
  bool Open(const TTraceRecord& opening) override {
    return WriteAll(STDERR_FILENO, "=== run " + opening.RunId + '\n');
  }
  void Write(const TTraceRecord& record) override { WriteAll(STDERR_FILENO, FormatLine(record)); }
};

// A function-local static, so the pointer is ready on first use whatever the static initialisation
// order. A nullptr here makes Trace() use the default object.
TTraceLog*& CurrentTrace() {
  static TTraceLog* current = nullptr;
  return current;
}

std::string ComputerName() {
  // One byte is held back from the zeroed buffer so the name stays terminated even if gethostname
  // truncates. A failure gives an empty name.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

std::unique_ptr<ITraceSink> MakeTraceFileSink() { return std::make_unique<TFileSink>(std::string()); }
std::unique_ptr<ITraceSink> MakeTraceFileSink(const std::string& path) {
  return std::make_unique<TFileSink>(path);
}
std::unique_ptr<ITraceSink> MakeTraceStderrSink() { return std::make_unique<TStderrSink>(); }
std::unique_ptr<ITraceSink> MakeDefaultTraceSink() {
  const char* choice = std::getenv("VELNARI_TRACE");
  if (choice && std::string_view(choice) == "stderr") return MakeTraceStderrSink();
  // Example: /tmp/t.log selects that file. "trace.log" has no slash and falls back to the default
  // path, as does an unset variable.
  if (choice && std::string_view(choice).find('/') != std::string_view::npos) {
    return MakeTraceFileSink(choice);
  }
  return MakeTraceFileSink();
}

// The opening record is not stored, so Records() holds only the messages sent after the open.
bool TTraceMemorySink::Open(const TTraceRecord&) { return !m_FailOpen; }
void TTraceMemorySink::Write(const TTraceRecord& record) { m_Records.push_back(record); }
std::vector<std::string> TTraceMemorySink::Texts(TTraceKind kind) const {
  std::vector<std::string> texts;
  for (const auto& record : m_Records) {
    if (record.Kind == kind) texts.push_back(record.Text);
  }
  return texts;
}
bool TTraceMemorySink::Has(TTraceKind kind, std::string_view text) const {
  for (const auto& record : m_Records) {
    if (record.Kind == kind && record.Text == text) return true;
  }
  return false;
}

TTraceLog::TTraceLog() : TTraceLog(MakeDefaultTraceSink()) {}
TTraceLog::TTraceLog(std::unique_ptr<ITraceSink> sink) : m_Sink(std::move(sink)) {}
TTraceLog::~TTraceLog() = default;

// Enabling after a sink failure is ignored. Otherwise Send, with m_Opened already true, would call
// Write on the failed or null sink.
void TTraceLog::SetEnabled(bool enabled) { m_Enabled = enabled && !m_SinkFailed; }

// Resetting m_Opened makes the next Send open the new sink, and the earlier run id is kept.
// Clearing m_SinkFailed does not re-enable tracing; SetEnabled(true) must follow.
void TTraceLog::SetSink(std::unique_ptr<ITraceSink> sink) {
  m_Sink = std::move(sink);
  m_Opened = false;
  m_SinkFailed = false;
}

void TTraceLog::SendBoolean(std::string_view name, bool value) {
  if (!m_Enabled) return;
  std::string text(name);
  // "Ready" gives "Ready = True", while "Ready:" gives "Ready: True" with no extra equals sign.
  if (text.empty() || (text.back() != ':' && text.back() != '=')) text += " =";
  text += value ? " True" : " False";
  Send(TTraceKind::Information, std::move(text));
}

void TTraceLog::SendInteger(std::string_view name, long long value) {
  if (m_Enabled) Send(TTraceKind::Information, trace_detail::Join(name, " = ", value));
}

void TTraceLog::SendString(std::string_view name, std::string_view value) {
  if (m_Enabled) {
    // With the default quote, ("Key", "abc") gives Key = 'abc'. Quotes inside the value are not
    // escaped.
    Send(TTraceKind::Information, trace_detail::Join(name, " = ", m_QuoteChar, value, m_QuoteChar));
  }
}

void TTraceLog::SendPointer(std::string_view name, const void* value) {
  if (!m_Enabled) return;
  if (value == nullptr) {
    Send(TTraceKind::Information, trace_detail::Join(name, " is *NOT* Assigned."));
    return;
  }
  char hex[32];
  // With the default prefix, address 0x1f gives "name = $1f".
  std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(value)));
  Send(TTraceKind::Information, trace_detail::Join(name, " = ", m_HexNumPrefix, hex));
}

// Must be called inside a catch block: the bare throw rethrows the current exception to learn its
// type, and outside a handler it calls std::terminate.
void TTraceLog::SendException() {
  if (!m_Enabled) return;
  try {
    throw;
  } catch (const std::exception& error) {
    SendException(error);
  } catch (...) {
    Send(TTraceKind::Error, "Unknown exception");
  }
}

void TTraceLog::SendException(const std::exception& error) {
  if (m_Enabled) Send(TTraceKind::Error, error.what());
}

TTraceRecord TTraceLog::MakeRecord(TTraceKind kind, std::string text) const {
  TTraceRecord record;
  record.Kind = kind;
  record.Time = std::chrono::system_clock::now();
  record.ProcessId = ::getpid();
  // The kernel thread id comes from gettid, so records from different threads of one process can
  // be told apart.
  record.ThreadId = static_cast<std::int64_t>(::syscall(SYS_gettid));
  record.RunId = m_RunId;
  record.Category = m_Category;
  record.Computer = m_Computer;
  // The viewer shows one line per message: a trailing line break would add an empty one.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  record.Text = std::move(text);
  return record;
}

// The sink opens on the first message, so a trace that is never used creates no file. m_Opened is
// set before the attempt, so a failed open is never retried, and the message that triggered it is
// dropped.
void TTraceLog::Send(TTraceKind kind, std::string text) {
  if (!m_Opened) {
    m_Opened = true;
    if (m_RunId.empty()) m_RunId = NewGuidText();
    if (m_Computer.empty()) m_Computer = ComputerName();
    if (!m_Sink || !m_Sink->Open(MakeRecord(TTraceKind::Note, "Opening"))) {
      m_SinkFailed = true;
      m_Enabled = false;
      return;
    }
  }
  m_Sink->Write(MakeRecord(kind, std::move(text)));
}

TTraceLog& Trace() {
  if (TTraceLog* current = CurrentTrace()) return *current;
  // Built on first use and never destroyed, so that traces from static destructors stay safe.
  static TTraceLog* process_trace = new TTraceLog();
  return *process_trace;
}

void SetTrace(TTraceLog* trace) { CurrentTrace() = trace; }

// Declaration order matters: m_Sink comes before m_Log, so the raw pointer exists when m_Log takes
// ownership. Sink() stays valid only while this object lives, and the saved previous trace lets
// nested scopes restore in reverse order.
TScopedMemoryTrace::TScopedMemoryTrace(bool enabled)
    : m_Sink(new TTraceMemorySink),
      m_Log(std::unique_ptr<ITraceSink>(m_Sink)),
      m_Previous(CurrentTrace()) {
  m_Log.SetEnabled(enabled);
  SetTrace(&m_Log);
}

TScopedMemoryTrace::~TScopedMemoryTrace() { SetTrace(m_Previous); }

std::string NewGuidText() {
  std::random_device entropy;
  // Two random_device draws seed a 64-bit Mersenne Twister, and each of the 16 bytes is the low
  // byte of one output.
  std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
  unsigned char bytes[16];
  for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[40];
  // The text has 38 characters: 32 hex digits, four dashes and two braces.
  std::snprintf(text, sizeof text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

}  // namespace velnari
