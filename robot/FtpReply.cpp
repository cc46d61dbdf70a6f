/*
 * Turns the bytes of the FTP control connection into whole replies, and reads the data port out of
 * passive replies. Receive buffers bytes, cuts them into lines at LF (dropping a CR before it) and
 * hands each line to Line. Line either passes a one-line reply to OnReply or gathers a reply of
 * several lines until its closing line. A line that is not a reply, or a reply above
 * MaxReplyBytes, records a fault and clears all buffered state; Reset starts a new stream.
 */
#include "robot/FtpReply.h"

#include <array>

namespace velnari {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a line that begins like a reply ("ddd", "ddd text", "ddd-text"); 0 otherwise.
int ReplyCode(std::string_view line) {
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return 0;
  // Only first digits 1 to 5 make a reply code: "600 x" gives 0.
  if (line[0] < '1' || line[0] > '5') return 0;
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Reads a number of at most `maxDigits` digits at `pos`, moving past it.
std::optional<unsigned> Number(std::string_view text, std::size_t& pos, std::size_t maxDigits) {
  std::size_t start = pos;
  unsigned value = 0;
  while (pos < text.size() && IsDigit(text[pos]) && pos - start < maxDigits) value = value * 10 + unsigned(text[pos++] - '0');
  // A digit left after maxDigits means the number is too long: "1234" with a limit of 3 fails
  // instead of reading 123.
  if (pos == start || (pos < text.size() && IsDigit(text[pos]))) return std::nullopt;
  return value;
}

// "h1,h2,h3,h4,p1,p2" starting at `pos`.
std::optional<std::uint16_t> SixNumbersAt(std::string_view text, std::size_t pos) {
  std::array<unsigned, 6> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != ',') return std::nullopt;
      ++pos;
    }
    const std::optional<unsigned> part = Number(text, pos, 3);
    if (!part || *part > 255) return std::nullopt;
    parts[i] = *part;
  }
  // The last two numbers make the port: "10,0,0,1,4,1" gives 4 * 256 + 1 = 1025. The four host
  // numbers are only checked to be at most 255.
  const unsigned port = parts[4] * 256 + parts[5];
  if (port == 0) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

std::optional<std::uint16_t> Pasv(std::string_view text) {
  for (std::size_t pos = 4; pos < text.size(); ++pos) {
    // Tries only positions where a run of digits begins, so "(10,0,0,1,4,1)" is read from "10" and
    // never from "0". Starting at 4 skips the code and keeps pos - 1 in range.
    if (!IsDigit(text[pos]) || IsDigit(text[pos - 1])) continue;
    if (auto port = SixNumbersAt(text, pos)) return port;
  }
  return std::nullopt;
}

// "(|||port|)", any printable delimiter in place of "|".
std::optional<std::uint16_t> Epsv(std::string_view text) {
  const std::size_t open = text.find('(', 4);
  // Room is needed for three delimiters and at least one more character after the parenthesis.
  if (open == std::string_view::npos || open + 4 >= text.size()) return std::nullopt;
  const char delimiter = text[open + 1];
  if (delimiter < 33 || delimiter > 126 || text[open + 2] != delimiter || text[open + 3] != delimiter) {
    return std::nullopt;
  }
  std::size_t pos = open + 4;
  const std::optional<unsigned> port = Number(text, pos, 5);
  if (!port || *port == 0 || *port > 65535) return std::nullopt;
  if (pos + 1 >= text.size() || text[pos] != delimiter || text[pos + 1] != ')') return std::nullopt;
  return static_cast<std::uint16_t>(*port);
}

}  // namespace

void TFtpReplyParser::Receive(std::string_view bytes) {
  if (Failed()) return;
  m_Pending.append(bytes);
  // A handler that feeds bytes again only appends them here; the running loop below reads them.
  if (m_Receiving) return;
  m_Receiving = true;
  const std::uint64_t generation = m_Generation;
  std::size_t start = 0;
  while (!Failed() && generation == m_Generation) {
    // m_Scanned keeps how far LF was already looked for, so a long line arriving in pieces is not
    // searched again from its start.
    const std::size_t end = m_Pending.find('\n', std::max(start, m_Scanned));
    if (end == std::string::npos) {
      m_Scanned = m_Pending.size();
      // The line so far, less a CR that may be its end, is the least it will bring.
      std::size_t length = m_Pending.size() - start;
      // A final CR may be the line end, so it is not counted against the size limit.
      if (length > 0 && m_Pending.back() == '\r') --length;
      if (ReplySizeWith(length) > MaxReplyBytes) Fail("reply longer than 64 KiB");
      break;
    }
    std::string line = m_Pending.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    m_Scanned = start;
    Line(line);
  }
  // Reset has already cleared m_Pending and m_Receiving, so nothing else is touched here.
  if (generation != m_Generation) return;  // Reset by a handler: nothing of the old stream is kept.
  m_Pending.erase(0, std::min(start, m_Pending.size()));
  m_Scanned -= std::min(m_Scanned, start);
  m_Receiving = false;
}

void TFtpReplyParser::Reset() {
  m_Pending.clear();
  m_Scanned = 0;
  m_Receiving = false;
  m_OpenCode = 0;
  m_Text.clear();
  m_Fault.clear();
  ++m_Generation;
}

void TFtpReplyParser::Line(std::string_view line) {
  if (ReplySizeWith(line.size()) > MaxReplyBytes) {
    Fail("reply longer than 64 KiB");
    return;
  }
  if (m_OpenCode == 0) {
    if (line.empty()) return;  // a stray line end between replies
    const int code = ReplyCode(line);
    if (code == 0) {
      Fail("not an FTP reply: " + std::string(line.substr(0, 80)));
      return;
    }
    if (line.size() > 3 && line[3] == '-') {
      m_OpenCode = code;
      m_Text.assign(line);
      return;
    }
    if (OnReply) OnReply(TFtpReply{code, std::string(line)});
    return;
  }
  // Inside a reply of several lines, only "ddd" or "ddd text" with the opening code ends it.
  m_Text.append("\r\n").append(line);
  // A closing line must have the opening code followed by a space or nothing: "230-more" keeps the
  // reply open.
  if (ReplyCode(line) != m_OpenCode || (line.size() > 3 && line[3] != ' ')) return;
  TFtpReply reply{m_OpenCode, std::move(m_Text)};
  m_OpenCode = 0;
  m_Text.clear();
  if (OnReply) OnReply(reply);
}

std::size_t TFtpReplyParser::ReplySizeWith(std::size_t lineLength) const {
  // The 2 counts the CR LF that joins the line to the text already held.
  return m_OpenCode == 0 ? lineLength : m_Text.size() + 2 + lineLength;
}

void TFtpReplyParser::Fail(std::string why) {
  m_Fault = std::move(why);
  m_Pending.clear();
  m_Scanned = 0;
  m_Text.clear();
  m_OpenCode = 0;
}

std::optional<std::uint16_t> PassivePort(const TFtpReply& reply) {
  if (reply.Code == 227) return Pasv(reply.Text);
  if (reply.Code == 229) return Epsv(reply.Text);
  return std::nullopt;
}

}  // namespace velnari
