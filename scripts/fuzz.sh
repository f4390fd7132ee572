#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each with its seeds.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...] [-OPTION...]
#
#   SECONDS   how long each target runs (default 10)
#   TARGET    tablefile, settings or emulator (default: all three, one after another)
#   -OPTION   passed to libFuzzer as it stands, e.g. -runs=10000000 (a number of
#             inputs instead of a time), -jobs=2 -workers=2, -max_len=8192
#
# Inputs that add coverage are kept in fuzz/corpus/TARGET/ (not in git) and
# seed the next run. An input that crashes or breaks a property is saved as
# fuzz/crashes/TARGET-crash-*; the script then fails. Reproduce it with
#   build-fuzz/bin/fuzz_TARGET fuzz/crashes/TARGET-crash-...
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VEXTREL_FUZZ_BUILD_DIR:-$here/build-fuzz}
all_targets=(tablefile settings emulator)

seconds=10
targets=()
options=()
for arg in "$@"; do
  case $arg in
    -*) options+=("$arg") ;;
    *[!0-9]*)
      if [[ " ${all_targets[*]} " != *" $arg "* ]]; then
        echo "fuzz.sh: unknown target '$arg' (use ${all_targets[*]})" >&2
        exit 2
      fi
      targets+=("$arg")
      ;;
    *) seconds=$arg ;;
  esac
done
((${#targets[@]})) || targets=("${all_targets[@]}")
# A number of runs replaces the time limit.
if [[ " ${options[*]-} " != *" -runs="* ]]; then
  options+=("-max_total_time=$seconds")
fi

"$here/scripts/install-packages.sh" clang libclang-rt-dev cmake ninja-build

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVEXTREL_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build_dir" --target fuzz_targets

failed=()
for target in "${targets[@]}"; do
  corpus=$here/fuzz/corpus/$target
  mkdir -p "$corpus" "$here/fuzz/crashes"
  seeds=("$here/fuzz/seeds/$target")
  # The shipped table files and default.txt are the readers' natural seeds.
  [ "$target" = emulator ] || seeds+=("$here/data")
  log=$build_dir/fuzz-$target.log
  echo "fuzz: $target (${options[*]})"
  status=0
  "$build_dir/bin/fuzz_$target" "$corpus" "${seeds[@]}" \
    -artifact_prefix="$here/fuzz/crashes/$target-" -timeout=25 -print_final_stats=1 \
    "${options[@]}" >"$log" 2>&1 || status=$?
  # The figures worth keeping: executions, their rate, coverage, memory.
  grep -E '^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" | sed 's/^/  /' || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $target FAILED (exit $status); the end of $log:"
    tail -n 40 "$log"
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: no crash, every property held"
