#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 120).
#   fuzz/run.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-120}"
build="$root/build/fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQORIL_BUILD_FUZZ=ON -DQORIL_BUILD_TESTS=OFF -DQORIL_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" --target fuzz_decode fuzz_convert fuzz_links fuzz_readable
for target in fuzz_decode fuzz_convert fuzz_links fuzz_readable; do
    corpus="$build/corpus-$target"
    mkdir -p "$corpus"
    echo "== $target, ${seconds}s =="
    "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -dict="$root/fuzz/html.dict" \
        "$corpus" 2>&1 | grep -E '^#[0-9]+ +DONE|ERROR|SUMMARY|Done [0-9]+ runs' || true
done
