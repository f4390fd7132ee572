// Costs of the keyboard link. The paced wait is measured against the real
// clock here (never in the unit tests): how far past 100 ms a PaceDelay(100)
// returns with the default sleeping strategy, and how much CPU it burns.
#include "core/tables.h"
#include "link/commandbytes.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"
#include "testsupport/cputime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace vextrel;

KeyTables shippedTables()
{
    KeyTables tables;
    if (!LoadTables(tables, VEXTREL_DATA_DIR))
        throw std::runtime_error("cannot load the tables from " VEXTREL_DATA_DIR);
    return tables;
}

void BM_PaceDelay100(benchmark::State &state)
{
    EmulatedKeyboard keyboard;
    KeyboardLink link(keyboard); // default strategy: sleeps
    std::vector<double> overshoot;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = test::cpuSeconds() * 1e3;
        const auto start = std::chrono::steady_clock::now();
        link.PaceDelay(100);
        const auto end = std::chrono::steady_clock::now();
        cpu += test::cpuSeconds() * 1e3 - cpuBefore;
        overshoot.push_back(std::chrono::duration<double, std::milli>(end - start).count() - 100.0);
    }
    std::sort(overshoot.begin(), overshoot.end());
    state.counters["overshoot_median_ms"] = overshoot[overshoot.size() / 2];
    state.counters["overshoot_max_ms"] = overshoot.back();
    state.counters["overshoot_min_ms"] = overshoot.front();
    state.counters["cpu_ms_per_wait"] = cpu / static_cast<double>(overshoot.size());
}
BENCHMARK(BM_PaceDelay100)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole run of the shipped default settings with the waits only recorded:
// the cost of the frames, the emulator's decoding and the trace.
void BM_ProgramAllWithoutWaits(benchmark::State &state)
{
    KeyTables tables = shippedTables();
    for (auto _ : state) {
        EmulatedKeyboard keyboard;
        KeyboardLink link(keyboard);
        TraceRecorder trace;
        link.setTrace(&trace);
        link.setWaitStrategy([](int) {});
        benchmark::DoNotOptimize(link.programAllPositions(tables, {}));
        benchmark::DoNotOptimize(trace.lines.size());
    }
    state.counters["paced_ms"] = static_cast<double>(programAllWaitMs(tables));
}
BENCHMARK(BM_ProgramAllWithoutWaits)->Unit(benchmark::kMicrosecond);

void BM_EmulatorDecodeString(benchmark::State &state)
{
    const std::vector<std::uint8_t> bytes {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8,
                                           0x12, 0x1C, 0x99, 0x1C, 0x1C, 0x00, 0xF4};
    EmulatedKeyboard keyboard;
    keyboard.InitializeWinIo();
    keyboard.SetPortVal(MaskPort, 0xBA);
    for (auto _ : state) {
        for (const auto byte : bytes)
            keyboard.SetPortVal(DataPort, byte);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(bytes.size()));
}
BENCHMARK(BM_EmulatorDecodeString);

void BM_TableByte(benchmark::State &state)
{
    const std::vector<std::string> entries {"1C", "7c", "", " 99 ", "123", "G1"};
    for (auto _ : state) {
        for (const auto &entry : entries)
            benchmark::DoNotOptimize(entryByte(entry));
    }
}
BENCHMARK(BM_TableByte);

} // namespace

BENCHMARK_MAIN();
