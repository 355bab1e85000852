#!/usr/bin/env bash
# The command line as whole processes, with hyperfine (medians):
#  1. 2,000 local pages of about 50 KB in one call, -j 1 against -j 2;
#  2. one 50 KB page beside `cat` of the same file, to standard output and
#     into a file;
#  3. 200 web pages from a loopback server that answers each after 50 ms,
#     -j 1 against -j 4.
#   bench/cli_bench.sh [BUILD_DIR]      (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
cli="$build/cli/qoril-html2txt-cli"
tool="$build/bench/qoril-cli-bench"
work="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Median in milliseconds of each command of a hyperfine CSV export.
medians() {
    awk -F, 'NR > 1 { printf "%.3f\n", $4 * 1000 }' "$1"
}

echo "== 2,000 local pages of 50 KB, one call"
mkdir -p "$work/pages"
"$tool" pages "$work/pages" 2000
cd "$work/pages"
hyperfine --style basic --warmup 1 --runs 10 --export-csv "$work/batch.csv" \
    --prepare "rm -rf $work/out" \
    "$cli -q -j 1 -o $work/out *.html" "$cli -q -j 2 -o $work/out *.html"
mapfile -t batch < <(medians "$work/batch.csv")
awk -v one="${batch[0]}" -v two="${batch[1]}" 'BEGIN {
    printf "-j 1: median %.1f ms, %.0f files/s\n", one, 2000 / (one / 1000)
    printf "-j 2: median %.1f ms, %.0f files/s, %.2fx -j 1\n", two, 2000 / (two / 1000), one / two }'

echo "== one 50 KB page as a whole process, beside cat"
# To standard output beside cat to standard output; into a file beside cat
# into a file (replacing a file costs the same to both on ext4).
cp page00000.html "$work/page.html"
cd "$work"
mkdir -p out
hyperfine --style basic -N --warmup 50 --runs 500 --export-csv "$work/single.csv" \
    "cat page.html" "$cli --stdout page.html"
hyperfine --style basic --warmup 50 --runs 300 --export-csv "$work/file.csv" \
    "cat page.html > out/cat.txt" "$cli -o out page.html"
mapfile -t single < <(medians "$work/single.csv")
mapfile -t file < <(medians "$work/file.csv")
awk -v cat="${single[0]}" -v out="${single[1]}" -v catf="${file[0]}" -v cli="${file[1]}" 'BEGIN {
    printf "standard output: cat %.3f ms, --stdout %.3f ms (%.2fx cat)\n", cat, out, out / cat
    printf "into a file: cat %.3f ms, -o %.3f ms (%.2fx cat)\n", catf, cli, cli / catf }'

echo "== 200 web pages from 127.0.0.1, each after 50 ms"
coproc SERVE { "$tool" serve 50; }
server=$SERVE_PID
read -r port <&"${SERVE[0]}"
urls=""
for i in $(seq 200); do urls+=" http://127.0.0.1:$port/page$i.html"; done
hyperfine --style basic --warmup 1 --runs 5 --export-csv "$work/web.csv" \
    --prepare "rm -rf $work/web" \
    "$cli -q -j 1 -o $work/web $urls" "$cli -q -j 4 -o $work/web $urls"
mapfile -t web < <(medians "$work/web.csv")
awk -v one="${web[0]}" -v four="${web[1]}" 'BEGIN {
    printf "-j 1: median %.0f ms; -j 4: median %.0f ms, %.2fx -j 1\n", one, four, one / four }'
