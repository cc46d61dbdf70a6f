// The event loop's costs: one turn with a posted call, one virtual timer jump, a loopback round
// trip of a Telnet-sized line through TTcpSocket, and bulk loopback throughput.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/TcpSocket.h"

namespace velnari {
namespace {

using namespace std::chrono_literals;

// Each iteration posts one call and runs one loop turn with a zero limit, so the time is that of
// queueing and running a single posted call.
void BM_PostedCallTurn(benchmark::State& state) {
  auto loop = MakePollEventLoop(TClockMode::Real);
  int ran = 0;
  for (auto _ : state) {
    loop->Post([&] { ++ran; });
    loop->ProcessEvents(0ms);
  }
  benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_PostedCallTurn);

void BM_VirtualTimerJump(benchmark::State& state) {
  auto loop = MakePollEventLoop(TClockMode::Virtual);
  int fired = 0;
  for (auto _ : state) {
    // A one-shot 90 s timer under a 100 s limit: the virtual clock jumps to the deadline instead
    // of waiting, so each iteration fires the timer.
    loop->AddTimer(90000ms, false, [&] { ++fired; });
    loop->ProcessEvents(100000ms);
  }
  benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_VirtualTimerJump);

// A connected client and an echoing server on 127.0.0.1.
struct TEchoPair {
  // Members are built in declaration order, so the listener and client exist before the accept
  // handler can store Server; the constructor returns once both ends are connected or 5 s have
  // passed.
  explicit TEchoPair(TEventLoop& loop) : Listener(loop), Client(loop) {
    Listener.OnAccept = [this](std::unique_ptr<TTcpSocket> connection) {
      Server = std::move(connection);
      Server->OnReceive = [this](std::string_view bytes) { Server->Send(bytes); };
    };
    Listener.Listen("127.0.0.1", 0);
    Client.OnReceive = [this](std::string_view bytes) { Received += bytes.size(); };
    Client.Connect("127.0.0.1", std::to_string(Listener.Port()));
    ProcessEventsUntil(loop, [this] { return Client.IsConnected() && Server != nullptr; }, 5000ms);
  }
  TTcpListener Listener;
  TTcpSocket Client;
  std::unique_ptr<TTcpSocket> Server;
  // Bytes echoed back to the client, summed over the pair's whole life.
  std::size_t Received = 0;
};

void BM_LoopbackRoundTrip(benchmark::State& state) {
  auto loop = MakePollEventLoop(TClockMode::Real);
  TEchoPair pair(*loop);
  const std::string line = "-user abcdefgh@velnari.example -pass secret123\r";
  for (auto _ : state) {
    // The target is relative to the running total: with 47 bytes per line, after three turns
    // Received is 141 and the next target 188.
    std::size_t target = pair.Received + line.size();
    pair.Client.Send(line);
    ProcessEventsUntil(*loop, [&] { return pair.Received >= target; }, 5000ms);
  }
}
BENCHMARK(BM_LoopbackRoundTrip);

void BM_LoopbackEchoThroughput(benchmark::State& state) {
  auto loop = MakePollEventLoop(TClockMode::Real);
  TEchoPair pair(*loop);
  const std::string block(static_cast<std::size_t>(state.range(0)), 'b');
  for (auto _ : state) {
    std::size_t target = pair.Received + block.size();
    pair.Client.Send(block);
    ProcessEventsUntil(*loop, [&] { return pair.Received >= target; }, 30000ms);
  }
  // Counts each block once, though it crosses loopback twice: 10 iterations of 1 MiB report 10
  // MiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LoopbackEchoThroughput)->Arg(1 << 20)->Arg(8 << 20);

}  // namespace
}  // namespace velnari
