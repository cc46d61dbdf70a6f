// The Telnet byte parser on any stream, cut into blocks anywhere: no crash, no data chunk larger
// than the limit, replies always whole negotiation answers, and the same data and replies
// whatever the cutting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "robot/TelnetProtocol.h"

namespace {

struct TOutcome {
  std::string Data;
  std::string Replies;
};

// Feeds `stream` in blocks whose sizes are taken in turn from `cuts` (1 to 256 bytes each).
TOutcome Parse(std::string_view stream, std::string_view cuts) {
  velnari::TTelnetProtocol protocol;
  TOutcome outcome;
  protocol.OnData = [&outcome](std::string_view data) {
    if (data.empty() || data.size() > velnari::TTelnetProtocol::MaxChunk) __builtin_trap();
    outcome.Data += data;
  };
  protocol.OnReply = [&outcome](std::string_view reply) {
    if (reply.size() < 3 || static_cast<unsigned char>(reply[0]) != velnari::telnet::IAC) __builtin_trap();
    outcome.Replies += reply;
  };
  std::size_t cut = 0;
  while (!stream.empty()) {
    std::size_t size = cuts.empty() ? stream.size() : static_cast<unsigned char>(cuts[cut++ % cuts.size()]) + 1;
    size = std::min(size, stream.size());
    protocol.Receive(stream.substr(0, size));
    stream.remove_prefix(size);
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first bytes choose where the stream is cut, the rest is the stream.
  const std::size_t cutCount = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 16;
  const std::string_view cuts = input.substr(std::min<std::size_t>(1, input.size()), cutCount);
  const std::string_view stream = input.substr(std::min(input.size(), 1 + cutCount));
  const TOutcome whole = Parse(stream, {});
  const TOutcome cut = Parse(stream, cuts);
  if (whole.Data != cut.Data || whole.Replies != cut.Replies) __builtin_trap();
  return 0;
}
