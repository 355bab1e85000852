#!/usr/bin/env bash
# Installs the dependencies, checks the formatting of the sources, builds
# from scratch and runs the tests: every test in a release build and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, the tests that
# run threads or processes at once in a ThreadSanitizer build without the
# window (and without Qt), and every fuzz target for a minute. Every build
# treats compiler warnings as errors. Each stage reports its time.
#   scripts/test.sh          everything, as CI runs it
#   scripts/test.sh --quick  the formatting, one release build without the
#                            benchmarks, and every test not labelled "slow"
set -euo pipefail
quick=0
case "${1:-}" in
    "") ;;
    --quick) quick=1 ;;
    *)
        echo "usage: scripts/test.sh [--quick]" >&2
        exit 2
        ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

# Runs ctest with its arguments and a temporary folder (TMPDIR) of the run's
# own, and fails the run when the tests or the programs they start left
# anything in it.
ctest_leaving_nothing() {
    local tmp status=0
    tmp="$(mktemp -d)"
    TMPDIR="$tmp" ctest "$@" || status=$?
    if [ -n "$(ls -A "$tmp")" ]; then
        echo "The tests left these in the temporary folder:" >&2
        ls -A "$tmp" >&2
        status=1
    fi
    rm -rf "$tmp"
    return "$status"
}

# Every C++ file of the project, whatever its folder, but for the build
# folders (ignored by .gitignore): found without git, so that a copy of the
# project without .git is checked the same way.
echo "== Formatting (clang-format $(clang-format --version | grep -oE '[0-9]+\.[0-9.]+' | head -1)) =="
time (find . \( -path './build*' -o -path ./.git -o -path ./.cache \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror)

if [ "$quick" -eq 1 ]; then
    echo "== Release build without the benchmarks, tests not labelled slow =="
    time cmake -S . -B build/quick -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORIL_BUILD_BENCH=OFF \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    time cmake --build build/quick -j "$jobs"
    time ctest_leaving_nothing --test-dir build/quick --output-on-failure -j "$jobs" -LE slow
    exit 0
fi

echo "== Release build =="
time cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
time cmake --build build/release -j "$jobs"
time ctest_leaving_nothing --test-dir build/release --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
time cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQORIL_SANITIZE=ON \
    -DQORIL_BUILD_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
time cmake --build build/sanitize -j "$jobs"
# intercept_tls_get_addr=0: GCC 12's sanitizer runtime takes a block of
# dynamic TLS that malloc placed at a certain offset in its page for a
# header of glibc before 2.25 and reads past it; LeakSanitizer's tracer then
# crashes at the process's exit ("Tracer caught signal 11", "LeakSanitizer
# has encountered a fatal error") after every test passed, always for the
# same binary and memory layout. Without the interception, leaks are still
# found; only memory reachable from dynamic TLS alone is not scanned.
time env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The tests of tests/wait, tests/sources, tests/run, tests/commands and
# tests/web, whose code runs threads or processes at once (the waits, the run's pipeline, the web
# worker, the cookie store shared by parallel processes): the target
# qoril_threaded_tests builds them alone and their label "threads" picks
# them for ctest. Qt is not built with ThreadSanitizer, so this build leaves
# the window out, and with Qt ruled out it also shows that the libraries,
# the command line and their tests build without Qt.
echo "== ThreadSanitizer build, without the window =="
time cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORIL_TSAN=ON \
    -DQORIL_BUILD_BENCH=OFF -DQORIL_BUILD_WINDOW=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
    --no-warn-unused-cli -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
time cmake --build build/tsan -j "$jobs" --target qoril_threaded_tests qoril-html2txt-cli
# Reports go to files rather than to the tests' output, so that one from a
# web_client process that a cookie test starts fails the run even when the
# test itself passed.
tsan_logs="$root/build/tsan/tsan-reports"
rm -rf "$tsan_logs" && mkdir -p "$tsan_logs"
tsan_status=0
time env TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$tsan_logs/report" \
    ctest --test-dir build/tsan --output-on-failure --no-tests=error -j "$jobs" -L threads ||
    tsan_status=$?
if [ -n "$(ls -A "$tsan_logs")" ]; then
    cat "$tsan_logs"/*
    echo "ThreadSanitizer reported the above" >&2
    tsan_status=1
fi
if [ "$tsan_status" -ne 0 ]; then exit "$tsan_status"; fi

# Every fuzz target of fuzz/CMakeLists.txt, built with clang and libFuzzer
# (with AddressSanitizer and UndefinedBehaviorSanitizer) and run for a
# minute from its seeds in fuzz/corpus; a crash fails the run.
echo "== Fuzzing =="
time bash fuzz/run.sh 60
