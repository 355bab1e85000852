#!/usr/bin/env bash
# Builds every fuzz target of fuzz/CMakeLists.txt with clang and libFuzzer,
# and runs each for SECONDS (default 120), as many at once as there are
# processors. A target starts from its seeds in fuzz/corpus/<target> (read
# only) and the inputs earlier runs found, kept in build/fuzz/corpus/<target>.
# Fails when a target fails (a crash, a sanitizer report, a leak, a time-out
# or running out of memory): its report is printed and the input that did it
# is kept in build/fuzz/artifacts.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-120}"
build="$root/build/fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQORIL_BUILD_FUZZ=ON -DQORIL_BUILD_TESTS=OFF -DQORIL_BUILD_BENCH=OFF \
    -DQORIL_BUILD_WINDOW=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
mapfile -t targets < <(cut -d' ' -f1 "$build/fuzz-targets.txt")
if [ "${#targets[@]}" -eq 0 ]; then
    echo "fuzz/CMakeLists.txt defines no fuzz target" >&2
    exit 1
fi
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/logs" "$build/artifacts"
run_target() {
    local target="$1" path="$2"
    local corpus="$build/corpus/$target" seeds="$root/fuzz/corpus/$target"
    mkdir -p "$corpus"
    local dirs=("$corpus")
    if [ -d "$seeds" ]; then dirs+=("$seeds"); fi
    local status=0
    "$path" -max_total_time="$seconds" -max_len=4096 -dict="$root/fuzz/html.dict" \
        -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
        "${dirs[@]}" >"$build/logs/$target.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "== $target FAILED (exit $status) =="
        tail -n 60 "$build/logs/$target.log"
        return 1
    fi
    echo "== $target, ${seconds}s: $(grep -E '^stat::number_of_executed_units' \
        "$build/logs/$target.log" | grep -oE '[0-9]+$') runs, corpus $(ls "$corpus" | wc -l) =="
}

status=0
running=0
jobs="$(nproc)"
while read -r target path; do
    run_target "$target" "$path" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
done <"$build/fuzz-targets.txt"
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit "$status"
