// Loading the tables and a settings read / write / report cycle.
#include "core/report.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "testsupport/files.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace vextrel;

// Each iteration builds a fresh KeyTables, so every pass times a full load from empty; a failed
// load marks the run as skipped, but the loop keeps going.
void BM_LoadTables(benchmark::State &state)
{
    for (auto _ : state) {
        KeyTables tables;
        if (!LoadTables(tables, VEXTREL_DATA_DIR))
            state.SkipWithError("cannot load the tables");
        // Keeps the loaded tables observable, so the load is not dropped as unused work.
        benchmark::DoNotOptimize(tables);
    }
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMicrosecond);

void BM_SettingsCycle(benchmark::State &state)
{
    // Tables are loaded once, outside the timed loop, so only the read, write and report steps are
    // measured; if loading fails, the function returns before timing anything.
    KeyTables tables;
    if (!LoadTables(tables, VEXTREL_DATA_DIR)) {
        state.SkipWithError("cannot load the tables");
        return;
    }
    const test::TempDir dir;
    const auto settings = dir / "settings.txt";
    const auto report = dir / "report.txt";
    for (auto _ : state) {
        // The steps are chained with &&, so after one fails, the later steps are not run in that
        // iteration.
        bool ok = static_cast<bool>(
            ReadSettingsFile(tables, std::filesystem::path(VEXTREL_DATA_DIR) / "default.txt"));
        ok = ok && WriteSettingsFile(tables, settings);
        ok = ok && WriteSettingsReport(tables, report);
        if (!ok)
            state.SkipWithError("settings cycle failed");
    }
}
BENCHMARK(BM_SettingsCycle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
