// The key tester's polling on an idle keyboard, and naming a found key.
// Run: build/bin/bench_tester_keys
#include "tester/keynaming.h"
#include "tester/keystate.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vextrel;

// What one tick reads when no key is down: five detection passes of 101
// modifier samples and a special key search each, then the scan of codes 33
// to 256 with the Ctrl, Shift and Alt readings for each code not pressed.
void BM_IdleTickReadings(benchmark::State &state)
{
    KeyStates keys;
    KeyStateSource &source = keys;
    const ReadKeyState read = [&source](int code) {
        return source.GetAsyncKeyState(code);
    };
    long readings = 0;
    for (auto _ : state) {
        ModifierSeen seen;
        const SpecialKey *found = nullptr;
        for (int pass = 0; pass < 5 && !found; ++pass) {
            for (int sample = 0; sample < 101; ++sample)
                sampleModifiers(seen, read);
            found = findSpecialKey(read, 0);
            readings += 101 * 9 + 50;
        }
        for (int code = 33; code <= 256; ++code) {
            if (read(code) == KeyNewlyPressed)
                break;
            const int ctrl = read(vk::Ctrl);
            const int shift = read(vk::Shift);
            const int alt = read(vk::Alt);
            benchmark::DoNotOptimize(ctrl + shift + alt);
            readings += 4;
        }
        benchmark::DoNotOptimize(seen);
        benchmark::DoNotOptimize(found);
    }
    state.counters["readings/tick"] = benchmark::Counter(static_cast<double>(readings)
                                                         / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IdleTickReadings)->Unit(benchmark::kMicrosecond);

// Naming a key and choosing the buttons to light on a full grid.
void BM_NameAndLight(benchmark::State &state)
{
    std::vector<ShownKey> grid(78);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = {i % 3 == 0       ? "a"
                       : i % 3 == 1 ? "Enter\n(pad)"
                                    : "Page Up",
                   static_cast<int>(i % 5)};
    for (auto _ : state) {
        const ScannedKeyText scanned = scannedKeyText('A', false);
        const std::string name = KeyName(scanned.text);
        const std::vector<int> lit = keysToLight(grid, scanned.text, attrMatchPair({}));
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(lit);
    }
}
BENCHMARK(BM_NameAndLight)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
