#include "app/QRV_Velnari.h"

#include <cctype>
#include <cstdlib>
#include <ostream>

#include "app/InitApp.h"
#include "app/main_h.h"
#include "support/LanguageModule.h"
#include "support/TraceLog.h"

namespace velnari {

namespace {

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The name of a tag's element, in small letters, "/" kept for a closing tag: "<P align=x>" -> "p".
std::string TagName(std::string_view tag) {
  std::size_t end = 0;
  if (end < tag.size() && tag[end] == '/') ++end;
  while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
  return LowerAscii(tag.substr(0, end));
}

void AppendUtf8(std::string& out, unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    out += '?';
  } else if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes the entity starting at html[at] ('&') into `out`; returns the length consumed, or 0
// when it is no entity (the '&' then stands for itself).
std::size_t DecodeEntity(std::string_view html, std::size_t at, std::string& out) {
  const std::size_t semicolon = html.find(';', at);
  if (semicolon == std::string_view::npos || semicolon - at > 10) return 0;
  const std::string name = LowerAscii(html.substr(at + 1, semicolon - at - 1));
  if (name == "nbsp") {
    out += ' ';
  } else if (name == "amp") {
    out += '&';
  } else if (name == "lt") {
    out += '<';
  } else if (name == "gt") {
    out += '>';
  } else if (name == "quot") {
    out += '"';
  } else if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    const std::string digits = name.substr(hex ? 2 : 1);
    char* end = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (digits.empty() || *end != '\0') return 0;
    AppendUtf8(out, code);
  } else {
    return 0;
  }
  return semicolon - at + 1;
}

// A line break in the plain text; the blanks before it are dropped.
void BreakLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

}  // namespace

std::string HtmlToPlainText(std::string_view html) {
  std::string out;
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (c == '<') {
      const std::size_t close = html.find('>', at);
      if (close == std::string_view::npos) {
        out.append(html.substr(at));  // not a tag: the text goes on to the end
        break;
      }
      const std::string name = TagName(html.substr(at + 1, close - at - 1));
      if (name == "br" || name == "/p") {
        BreakLine(out);
      } else if (name == "p" && !out.empty() && out.back() != '\n') {
        BreakLine(out);
      }
      at = close + 1;
    } else if (c == '&') {
      const std::size_t used = DecodeEntity(html, at, out);
      if (used == 0) out += '&';
      at += used == 0 ? 1 : used;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
      ++at;
    } else {
      out += c;
      ++at;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

namespace {

std::string ModeFlagNames(const TAppData& data) {
  const std::pair<bool, const char*> flags[] = {
      {data.ModeNT, "ModeNT"},   {data.ModeNT4, "ModeNT4"},   {data.Mode95, "Mode95"},
      {data.Mode95R2, "Mode95R2"}, {data.Mode98, "Mode98"},   {data.Mode98SE, "Mode98SE"},
      {data.ModeMe, "ModeMe"},   {data.Mode2000, "Mode2000"}, {data.ModeXP, "ModeXP"},
  };
  std::string names;
  for (const auto& [set, name] : flags) {
    if (!set) continue;
    if (!names.empty()) names += ' ';
    names += name;
  }
  return names;
}

std::string DescribeVersion(const TOSVersionInfo& version) {
  const char* family = version.PlatformId == TOSVersionInfo::PlatformWin32NT ? "NT" : "9x";
  return std::string(family) + " family " + std::to_string(version.MajorVersion) + '.' +
         std::to_string(version.MinorVersion) + ", build " +
         std::to_string(version.BuildNumber & (version.PlatformId == TOSVersionInfo::PlatformWin32NT
                                                   ? 0xFFFFFFFFu
                                                   : 0xFFFFu));
}

std::string DescribeReplacement(const TInitLanguageResult& replacement) {
  if (replacement.Loaded) return "replacement file " + replacement.Path + " loaded";
  if (replacement.Found) {
    return "built-in (replacement file " + replacement.Path + " rejected: " + replacement.Error + ")";
  }
  if (replacement.Path.empty()) return "built-in (executable path unknown, no replacement file looked for)";
  return "built-in (no .sib or .sil replacement file; last looked for " + replacement.Path + ")";
}

// Where the process-wide trace writes, as the default sink chooses it.
std::string DescribeTraceTarget() {
  const char* choice = std::getenv("VELNARI_TRACE");
  if (choice && std::string_view(choice) == "stderr") return "standard error";
  if (choice && std::string_view(choice).find('/') != std::string_view::npos) return choice;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
    return std::string("a trace-*.log file in ") + state + "/velnari/";
  }
  return "a trace-*.log file in ~/.local/state/velnari/";
}

std::string DescribeTrace() {
  const TTraceLog& trace = Trace();
  if (trace.Enabled()) return "on, written to " + DescribeTraceTarget();
  if (trace.SinkFailed()) return "off (its output " + DescribeTraceTarget() + " could not be opened)";
  return "off (Active_Tracer = \"" + LangModule().GetText("Active_Tracer") + "\", no test mode)";
}

int RefuseSystem(const TPlatform& platform, std::ostream& err) {
  TLanguageModule support("TFormSupport");
  InitLanguage_Error(support, platform.Executable.Path);
  const TBadOSMessage message = BadOSMessage(support);
  err << message.Title << '\n' << HtmlToPlainText(message.HtmlText) << '\n';
  return 1;
}

}  // namespace

int RunStartupWithoutWindows(const TPlatform& platform, const std::vector<std::string>& params,
                             std::ostream& out, std::ostream& err) {
  // Unit initialisation: nothing is traced before the language data says whether to.
  Trace().SetEnabled(false);
  GetOS(platform.OSVersion);
  if (UnsupportedOS(AppData())) return RefuseSystem(platform, err);

  // The steps of the wizard window's creation that need no window.
  TLanguageDispatcher dispatcher;
  const TInitLanguageResult replacement = InitLanguage(dispatcher, platform.Executable.Path);
  ActivateTracer();
  StartMode(params);

  const TAppData& data = AppData();
  out << LangModule().GetText("ProductName") << '\n';
  out << "Windows: " << DescribeVersion(platform.OSVersion) << "; mode flags: " << ModeFlagNames(data)
      << '\n';
  out << "Language data: " << DescribeReplacement(replacement) << '\n';
  out << "Test mode: " << (data.TestMode ? "on" : "off") << '\n';
  out << "Trace log: " << DescribeTrace() << '\n';
  out << "The wizard window is not built yet: the start-up ends here.\n";
  dispatcher.Unlink(LangModule());
  return 0;
}

}  // namespace velnari
