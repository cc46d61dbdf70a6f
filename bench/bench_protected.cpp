// Decoding one protected setting, as the start-up, the robot start and the device check each do
// when they read one: a fresh cipher, its key schedule (521 block encryptions) and three blocks.
#include <benchmark/benchmark.h>

#include <string>

#include "support/TVBLOWFISH.h"

namespace {

void BM_DecodeProtectedValue(benchmark::State& state) {
  const std::string stored = velnari::EncodeProtectedValue("Velnari Telecom SA",
                                                           velnari::ProtectedSettingKey);
  for (auto _ : state) {
    std::string plain = velnari::DecodeProtectedValue(stored, velnari::ProtectedSettingKey);
    benchmark::DoNotOptimize(plain);
  }
}
BENCHMARK(BM_DecodeProtectedValue);

// The key schedule alone, the larger part of the cost above.
void BM_KeySchedule(benchmark::State& state) {
  velnari::TBlowCore core;
  for (auto _ : state) {
    core.Schedule(velnari::ProtectedSettingKey);
    benchmark::DoNotOptimize(core.WorkLeft());
  }
}
BENCHMARK(BM_KeySchedule);

}  // namespace
