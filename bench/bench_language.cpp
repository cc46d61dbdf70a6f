// The language module's two hot paths: GetText on the main window's module (137 stStrings keys),
// and loading the main window's built-in data at start-up.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/BuiltInData.h"
#include "support/LanguageModule.h"

namespace velnari {
namespace {

// Number of stStrings keys in the main window's module; both the table built below and the lookups
// use it.
constexpr int kMainKeys = 137;

// Keys shaped like the real ones: a prefix, underscores, mixed case.
std::string KeyName(int i) {
  static const char* const prefixes[] = {"Statut_", "PInfoAdapter_", "HTMLLabel", "Button_",
                                         "__AppBF_", "PageRebootOk_HTML_", "Ini", "Form_"};
  // The prefix cycles every 8 indices and the suffix is "_Ok" for multiples of 3: 0 gives
  // "Statut_Item0_Ok", 5 gives "PageRebootOk_HTML_Item5Error".
  return std::string(prefixes[i % 8]) + "Item" + std::to_string(i) + (i % 3 ? "Error" : "_Ok");
}

// A module with the main window's section sizes, about the size of its shipped data (48 KB).
std::string MainSizedData() {
  // Appends a section header line and `count` CRLF-terminated entries named prefix plus index,
  // each value `size` copies of 'x'; a count of 0 writes the header alone.
  auto section = [](std::string& out, const char* name, int count, const char* prefix, size_t size) {
    out.append(name).append("\r\n");
    for (int i = 0; i < count; ++i) {
      out.append(TLanguageModule::MakeEntryLine(prefix + std::to_string(i), std::string(size, 'x')));
      out.append("\r\n");
    }
  };
  std::string data;
  section(data, "stCaptions", 87, "Control", 12);
  section(data, "stHints", 211, "Control", 8);
  section(data, "stDisplayLabels", 0, "", 0);
  section(data, "stFonts", 9, "Label", 13);
  section(data, "stMultiLines", 61, "Label.HTMLText", 60);
  section(data, "stDlgsCaptions", 0, "", 0);
  data.append("stStrings\r\n");
  for (int i = 0; i < kMainKeys; ++i) {
    // Two long values, 7387 and 1884 bytes, then 135 of 90 bytes.
    const size_t size = i == 0 ? 7387 : i == 1 ? 1884 : 90;
    std::string value(size, 'v');
    if (size > 1000) {
      // Overwrites a two-byte pair every 40 bytes without changing the length, stopping short of
      // the last byte: 184 pairs in the 7387-byte value, 47 in the 1884-byte one.
      for (size_t at = 40; at + 1 < value.size(); at += 40) value.replace(at, 2, "\x19\x1A");
    }
    data.append(TLanguageModule::MakeEntryLine(KeyName(i), value)).append("\r\n");
  }
  section(data, "stOtherStrings", 266, "Component.Property", 14);
  section(data, "stLocales", 0, "", 0);
  section(data, "stCollections", 2, "StatusBar1.Panels[1].Text", 20);
  section(data, "stCharSets", 9, "Label", 15);
  return data;
}

const TLanguageModule& MainSizedModule() {
  // Built once, on first use, and shared by both lookup benchmarks, so loading stays out of their
  // timing.
  static const TLanguageModule module = [] {
    TLanguageModule m("TFormWZ");
    m.LoadTranslationData(MainSizedData());
    return m;
  }();
  return module;
}

void LookUpInTurn(benchmark::State& state, const TLanguageModule& module,
                  const std::vector<std::string>& keys) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(module.GetText(keys[i]));
    // Round-robin over the keys, wrapping at the end; the list must not be empty.
    i = (i + 1) % keys.size();
  }
}

void LoadEachTime(benchmark::State& state, std::string_view data) {
  for (auto _ : state) {
    // A fresh module each iteration, so its construction and destruction are timed along with the
    // load.
    TLanguageModule module("TFormWZ");
    module.LoadTranslationData(data);
    benchmark::DoNotOptimize(module);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["bytes"] = static_cast<double>(data.size());
}

void BM_GetTextHit(benchmark::State& state) {
  const TLanguageModule& module = MainSizedModule();
  std::vector<std::string> keys;
  for (int i = 0; i < kMainKeys; ++i) {
    // Odd indices go in lowercase, e.g. index 1 as "pinfoadapter_item1error".
    std::string key = KeyName(i);
    // Call sites do not always write a key as stored.
    if (i % 2) for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    keys.push_back(std::move(key));
  }
  LookUpInTurn(state, module, keys);
}
BENCHMARK(BM_GetTextHit);

void BM_GetTextMiss(benchmark::State& state) {
  const TLanguageModule& module = MainSizedModule();
  // "__AppBF_Item4Error2" is the stored key of index 4 with one more character, a miss that shares
  // a whole stored key as its prefix.
  const std::vector<std::string> keys = {"Test_Item", "Statut_Item5", "PInfoAdapter_Nothing", "zzz",
                                         "__AppBF_Item4Error2", "Aaa"};
  LookUpInTurn(state, module, keys);
}
BENCHMARK(BM_GetTextMiss);

void BM_LoadMainWindowSizedData(benchmark::State& state) {
  const std::string data = MainSizedData();
  LoadEachTime(state, data);
}
BENCHMARK(BM_LoadMainWindowSizedData);

void BM_LoadBuiltInMainWindow(benchmark::State& state) {
  const std::string_view data = BuiltInTranslationData("TFormWZ");
  // An empty view means the build has no data for this class; the benchmark reports it rather than
  // timing an empty load.
  if (data.empty()) {
    state.SkipWithError("the build holds no language data for TFormWZ");
    return;
  }
  LoadEachTime(state, data);
}
BENCHMARK(BM_LoadBuiltInMainWindow);

}  // namespace
}  // namespace velnari
