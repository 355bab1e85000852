#!/usr/bin/env bash
# The command line as whole processes, with hyperfine (medians):
#  1. 2,000 local pages of about 50 KB in one call, -j 1 against -j 2;
#  2. one 50 KB page beside `cat` of the same file, to standard output and
#     into a file;
#  3. 200 web pages from a loopback server that answers each after 50 ms,
#     -j 1 against -j 4.
# On a machine shared with other work each comparison is made in ROUNDS
# rounds (default 3), its two sides side by side in each; the figure is the
# median of the rounds' ratios.
#   bench/cli_bench.sh [BUILD_DIR] [ROUNDS]      (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
rounds="${2:-3}"
cli="$build/cli/qoril-html2txt-cli"
tool="$build/bench/qoril-cli-bench"
work="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# compare NAME RUNS HYPERFINE_OPTIONS... -- COMMAND_A COMMAND_B: prints each
# round's medians (ms) and their ratio, then the median ratio.
compare() {
    local name="$1" runs="$2"
    shift 2
    local options=()
    while [ "$1" != "--" ]; do options+=("$1"); shift; done
    shift
    local ratios=()
    for round in $(seq "$rounds"); do
        hyperfine --style none --runs "$runs" "${options[@]}" \
            --export-csv "$work/round.csv" "$1" "$2" > /dev/null 2> "$work/warnings"
        read -r a b < <(awk -F, 'NR > 1 { printf "%s ", $4 * 1000 } END { print "" }' \
            "$work/round.csv")
        ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')
        printf '  round %d: %.3f ms, %.3f ms: %sx\n' "$round" "$a" "$b" "$ratio"
        ratios+=("$ratio")
    done
    printf '%s: median ratio %s\n' "$name" \
        "$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
            print (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2) }')"
}

echo "== 2,000 local pages of 50 KB, one call (ratio: -j 1 time / -j 2 time)"
mkdir -p "$work/pages"
"$tool" pages "$work/pages" 2000
cd "$work/pages"
compare "-j 2 against -j 1 (higher is better)" 10 --warmup 1 --prepare "rm -rf $work/out" -- \
    "$cli -q -j 2 -o $work/out *.html" "$cli -q -j 1 -o $work/out *.html"
hyperfine --style none --runs 10 --prepare "rm -rf $work/out" --export-csv "$work/one.csv" \
    "$cli -q -j 1 -o $work/out *.html" > /dev/null 2> "$work/warnings"
awk -F, 'NR > 1 { printf "-j 1 alone: median %.1f ms, %.0f files/s\n", $4 * 1000, 2000 / $4 }' \
    "$work/one.csv"

echo "== one 50 KB page as a whole process (ratio: the program's time / cat's)"
cp page00000.html "$work/page.html"
cd "$work"
mkdir -p out
compare "to standard output" 300 -N --warmup 30 -- \
    "cat page.html" "$cli --stdout page.html"
# dd in place of cat, which needs a shell to write into a file; replacing a
# file costs the same to both (ext4 writes a truncated file back at close).
compare "into a file" 300 -N --warmup 30 -- \
    "dd if=page.html of=out/dd.txt bs=1M status=none" "$cli -o out page.html"

echo "== 200 web pages from 127.0.0.1, each after 50 ms (ratio: -j 1 time / -j 4 time)"
coproc SERVE { "$tool" serve 50; }
server=$SERVE_PID
read -r port <&"${SERVE[0]}"
urls=""
for i in $(seq 200); do urls+=" http://127.0.0.1:$port/page$i.html"; done
compare "-j 4 against -j 1 (higher is better)" 3 --prepare "rm -rf $work/web" -- \
    "$cli -q -j 4 -o $work/web $urls" "$cli -q -j 1 -o $work/web $urls"
