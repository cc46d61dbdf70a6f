// The FTP reply parser on arbitrary server bytes, fed whole and split at an arbitrary point: no
// crash, the same replies either way, every reply code a real one, and every passive reply read
// without reading past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "robot/FtpReply.h"

namespace {

std::vector<std::string> Replies(std::string_view first, std::string_view second) {
  velnari::TFtpReplyParser parser;
  std::vector<std::string> replies;
  parser.OnReply = [&replies](const velnari::TFtpReply& reply) {
    if (reply.Code < 100 || reply.Code > 599 || reply.Text.size() > velnari::TFtpReplyParser::MaxReplyBytes) {
      std::abort();
    }
    (void)velnari::PassivePort(reply);
    replies.push_back(std::to_string(reply.Code) + reply.Text);
  };
  parser.Receive(first);
  parser.Receive(second);
  return replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = data[0] % (all.size() + 1);
  if (Replies(all, {}) != Replies(all.substr(0, cut), all.substr(cut))) std::abort();
  for (int code : {227, 229}) (void)velnari::PassivePort(velnari::TFtpReply{code, std::string(all)});
  return 0;
}
