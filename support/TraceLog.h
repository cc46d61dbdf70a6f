// The program's debugging channel: one trace object per process, reachable through Trace().
//
// Every operation tests Enabled() before it builds any text, so the hundreds of trace calls of a
// normal run cost one flag test when the trace is off (the shipped setting). The lines go to a
// sink: a private file, standard error, or memory for tests. A sink that cannot be opened at the
// first message switches the trace off for the rest of the run; the program never notices.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velnari {

// The number carried with each line; the viewer shows the kinds differently.
enum class TTraceKind : int {
  Information = 0,
  Warning = 1,
  Error = 2,
  Checkpoint = 3,
  Note = 8,
  EnterMethod = 9,
  ExitMethod = 10,
  Separator = 11,
};

// The name of a kind as it appears in the file and standard-error sinks.
std::string_view TraceKindName(TTraceKind kind);

// One message as handed to a sink.
struct TTraceRecord {
  TTraceKind Kind = TTraceKind::Information;
  std::chrono::system_clock::time_point Time;
  std::int64_t ProcessId = 0;
  std::int64_t ThreadId = 0;
  std::string RunId;
  std::string Category;
  std::string Computer;
  std::string Text;
};

// Where trace records go. Open() is called once, with the first record of the run; returning false
// switches the trace off for good.
class ITraceSink {
 public:
  virtual ~ITraceSink() = default;
  virtual bool Open(const TTraceRecord& opening) = 0;
  virtual void Write(const TTraceRecord& record) = 0;
};

// A private file under $XDG_STATE_HOME/velnari/ (or ~/.local/state/velnari/), created with mode
// 0600 and named after the start time and the process id.
std::unique_ptr<ITraceSink> MakeTraceFileSink();
// The same file sink at an explicit path (tests, tools).
std::unique_ptr<ITraceSink> MakeTraceFileSink(const std::string& path);
// Standard error, one line per record.
std::unique_ptr<ITraceSink> MakeTraceStderrSink();
// The sink chosen by the environment: VELNARI_TRACE=stderr gives standard error, VELNARI_TRACE=<path>
// with a slash gives that file, anything else the default file.
std::unique_ptr<ITraceSink> MakeDefaultTraceSink();

// Keeps every record in memory; tests read Records() to check what was traced.
class TTraceMemorySink : public ITraceSink {
 public:
  bool Open(const TTraceRecord& opening) override;
  void Write(const TTraceRecord& record) override;
  const std::vector<TTraceRecord>& Records() const { return m_Records; }
  // The texts of the records of one kind, in order.
  std::vector<std::string> Texts(TTraceKind kind) const;
  // True when some record of the kind has exactly this text.
  bool Has(TTraceKind kind, std::string_view text) const;
  void Clear() { m_Records.clear(); }
  void SetFailOpen(bool fail) { m_FailOpen = fail; }

 private:
  std::vector<TTraceRecord> m_Records;
  bool m_FailOpen = false;
};

namespace trace_detail {
void AppendPart(std::string& out, std::string_view part);
void AppendPart(std::string& out, const std::string& part);
void AppendPart(std::string& out, const char* part);
void AppendPart(std::string& out, char part);
void AppendPart(std::string& out, bool part);
void AppendPart(std::string& out, long long part);
void AppendPart(std::string& out, unsigned long long part);
void AppendPart(std::string& out, double part);
template <class T>
  requires(std::is_integral_v<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
void AppendPart(std::string& out, T part) {
  if constexpr (std::is_signed_v<T>) {
    AppendPart(out, static_cast<long long>(part));
  } else {
    AppendPart(out, static_cast<unsigned long long>(part));
  }
}
template <class... A>
std::string Join(const A&... parts) {
  std::string text;
  (AppendPart(text, parts), ...);
  return text;
}
}  // namespace trace_detail

class TTraceLog {
 public:
  TTraceLog();
  explicit TTraceLog(std::unique_ptr<ITraceSink> sink);
  ~TTraceLog();
  TTraceLog(const TTraceLog&) = delete;
  TTraceLog& operator=(const TTraceLog&) = delete;

  bool Enabled() const { return m_Enabled; }
  // Has no effect once the sink has failed: the trace then stays off for the run.
  void SetEnabled(bool enabled);
  bool SinkFailed() const { return m_SinkFailed; }

  const std::string& Category() const { return m_Category; }
  void SetCategory(std::string category) { m_Category = std::move(category); }
  const std::string& HexNumPrefix() const { return m_HexNumPrefix; }
  void SetHexNumPrefix(std::string prefix) { m_HexNumPrefix = std::move(prefix); }
  char QuoteChar() const { return m_QuoteChar; }
  void SetQuoteChar(char quote) { m_QuoteChar = quote; }
  // Empty until the first message is sent; then a GUID in its 38-character braced form.
  const std::string& RunId() const { return m_RunId; }

  // Replaces the sink; the next message opens it as the first of a run.
  void SetSink(std::unique_ptr<ITraceSink> sink);

  // The text operations take any number of parts (texts, numbers, booleans) and join them only
  // when the trace is on: Trace().SendMsg("Major = ", major).
  template <class... A>
  void SendMsg(const A&... parts) {
    if (m_Enabled) Send(TTraceKind::Information, trace_detail::Join(parts...));
  }
  template <class... A>
  void SendMsg(TTraceKind kind, const A&... parts) {
    if (m_Enabled) Send(kind, trace_detail::Join(parts...));
  }
  template <class... A>
  void SendWarning(const A&... parts) {
    if (m_Enabled) Send(TTraceKind::Warning, trace_detail::Join(parts...));
  }
  template <class... A>
  void SendError(const A&... parts) {
    if (m_Enabled) Send(TTraceKind::Error, trace_detail::Join(parts...));
  }
  template <class... A>
  void SendNote(const A&... parts) {
    if (m_Enabled) Send(TTraceKind::Note, trace_detail::Join(parts...));
  }
  void EnterMethod(std::string_view name) {
    if (m_Enabled) Send(TTraceKind::EnterMethod, std::string(name));
  }
  void ExitMethod(std::string_view name) {
    if (m_Enabled) Send(TTraceKind::ExitMethod, std::string(name));
  }
  void AddSeparator() {
    if (m_Enabled) Send(TTraceKind::Separator, std::string());
  }

  // Value lines: "name = True", "name = 12", "name = 'text'", "name = $1f".
  void SendBoolean(std::string_view name, bool value);
  void SendInteger(std::string_view name, long long value);
  void SendString(std::string_view name, std::string_view value);
  void SendPointer(std::string_view name, const void* value);
  // Inside a catch block: an error line with the text of the exception being handled.
  void SendException();
  void SendException(const std::exception& error);

 private:
  void Send(TTraceKind kind, std::string text);
  TTraceRecord MakeRecord(TTraceKind kind, std::string text) const;

  bool m_Enabled = false;
  bool m_SinkFailed = false;
  bool m_Opened = false;
  std::string m_Category;
  std::string m_HexNumPrefix = "$";
  char m_QuoteChar = '\'';
  std::string m_RunId;
  std::string m_Computer;
  std::unique_ptr<ITraceSink> m_Sink;
};

// The process-wide trace object.
TTraceLog& Trace();
// Makes another trace object the process-wide one (tests); nullptr restores the default one.
void SetTrace(TTraceLog* trace);

// Sends the entry line now and the identical exit line when the scope ends, on every path out.
class TTraceMethod {
 public:
  // The name must outlive the scope: routine names are literals.
  explicit TTraceMethod(std::string_view name) : m_Name(name) { Trace().EnterMethod(m_Name); }
  ~TTraceMethod() { Trace().ExitMethod(m_Name); }
  TTraceMethod(const TTraceMethod&) = delete;
  TTraceMethod& operator=(const TTraceMethod&) = delete;

 private:
  std::string_view m_Name;
};

// Installs a memory-sinked trace object as the process-wide one for a scope (tests).
class TScopedMemoryTrace {
 public:
  explicit TScopedMemoryTrace(bool enabled = true);
  ~TScopedMemoryTrace();
  TScopedMemoryTrace(const TScopedMemoryTrace&) = delete;
  TScopedMemoryTrace& operator=(const TScopedMemoryTrace&) = delete;
  TTraceLog& Log() { return m_Log; }
  TTraceMemorySink& Sink() { return *m_Sink; }

 private:
  TTraceMemorySink* m_Sink;
  TTraceLog m_Log;
  TTraceLog* m_Previous;
};

// A new GUID in its registry text form: 38 characters with braces, upper-case hexadecimal.
std::string NewGuidText();

}  // namespace velnari
