#!/usr/bin/env bash
# Measures the converter beside the same thirteen-rule chain run by node on
# the same bytes, in one run:
#   1. in-process throughput on 10 MB English and Chinese (GBK) pages:
#      Google Benchmark for ours, process.hrtime around the chain for node;
#   2. whole processes on a 40 MB page: the command line against node and
#      against cat of the same file (medians of 5 runs after one warm-up);
#   3. peak memory of the command line on pages of 40 MB and 1 GB, to
#      standard output and into a file, and on /dev/zero (read to the cap).
#
#   bench/compare_node.sh [BUILD_DIR]      (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
bench="$build/bench/qoril-bench"
corpus_tool="$build/bench/qoril-bench-corpus"
cli="$build/cli/qoril-html2txt-cli"
chain="$root/tests/convert/run_chain.js"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

json_field() { node -e "const d=JSON.parse(require('fs').readFileSync(0,'utf8'));console.log($1)"; }

# Median wall time in seconds of five runs of a command (output discarded),
# after one warm-up run.
median_seconds() {
    "$@" > /dev/null
    local times=()
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s%N)
        "$@" > /dev/null
        end=$(date +%s%N)
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p | awk '{printf "%.3f", $1 / 1e9}'
}

echo "== In-process throughput, 10 MB pages (median of 5) =="
"$corpus_tool" "$work" 10
"$bench" --benchmark_filter='BM_Convert(English|Chinese)Page' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json > "$work/ours.json" 2>/dev/null
for page in English Chinese; do
    lower="$(echo "$page" | tr 'A-Z' 'a-z')"
    ours="$(json_field "d.benchmarks.find(b=>b.name==='BM_Convert${page}Page_median').bytes_per_second/1e6" < "$work/ours.json")"
    theirs="$(node "$chain" --bench "$work/$lower.html" 5 | json_field 'd.mbPerSecond')"
    node -e "console.log('$page page: ours %s MB/s, node %s MB/s, ratio %sx', (+$ours).toFixed(0), (+$theirs).toFixed(1), ($ours/$theirs).toFixed(1))"
done

echo
echo "== Whole processes, 40 MB page =="
"$corpus_tool" "$work" 40
for page in chinese english; do
    ours="$(median_seconds "$cli" --stdout --encoding=gbk "$work/$page.html")"
    theirs="$(median_seconds node "$chain" "$work/$page.html" "$work/node-out.txt")"
    cat_time="$(median_seconds cat "$work/$page.html")"
    node -e "console.log('$page page: command line %s s, node %s s (%sx), cat %s s (ours %sx cat)',
'$ours', '$theirs', ($theirs/$ours).toFixed(1), '$cat_time', ($ours/$cat_time).toFixed(1))"
done

echo
echo "== Peak memory of the command line =="
# peak LABEL ARGS...: the peak RSS of one run of the command line, in MB.
peak() {
    local label="$1"
    shift
    /usr/bin/time -f "%M" -o "$work/rss" "$cli" "$@" > /dev/null 2> "$work/err" || true
    node -e "const kb=+require('fs').readFileSync('$work/rss','utf8').trim().split('\n').pop();
console.log('%s: peak RSS %s MB', '$label', (kb/1024).toFixed(1))"
}
for page in chinese english; do
    peak "40 MB $page page, standard output" --stdout --encoding=gbk "$work/$page.html"
    rm -rf "$work/out"
    peak "40 MB $page page, into a file" -o "$work/out" --encoding=gbk "$work/$page.html"
done
rm -f "$work"/*.html
"$corpus_tool" "$work" 1000
for page in chinese english; do
    peak "1 GB $page page, standard output" --stdout --encoding=gbk "$work/$page.html"
    rm -rf "$work/out"
    peak "1 GB $page page, into a file" -o "$work/out" --encoding=gbk "$work/$page.html"
    # The Chinese page's text passes the 512 MiB a source may give.
    if [ -s "$work/err" ]; then sed 's/^/    /' "$work/err"; fi
    rm -rf "$work/out"
done
rm -f "$work"/*.html
peak "/dev/zero (read to the 512 MiB cap)" --stdout /dev/zero
sed 's/^/    /' "$work/err"
