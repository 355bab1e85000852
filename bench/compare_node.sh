#!/usr/bin/env bash
# Measures the converter beside the same thirteen-rule chain run by node on
# the same bytes, in one run:
#   1. in-process throughput on 10 MB English and Chinese (GBK) pages:
#      Google Benchmark for ours, process.hrtime around the chain for node;
#   2. whole processes on a 40 MB page: the command line against node
#      (medians of 5 runs after one warm-up);
#   3. peak memory of the command line converting a 100 MB page.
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
    node -e "console.log('$page page: command line %s s, node %s s, ratio %sx', '$ours', '$theirs', ($theirs/$ours).toFixed(1))"
done

echo
echo "== Peak memory, 100 MB page through the command line =="
"$corpus_tool" "$work" 100
for page in chinese english; do
    /usr/bin/time -f "%M" -o "$work/rss" "$cli" --stdout --encoding=gbk "$work/$page.html" > /dev/null
    node -e "const kb=+require('fs').readFileSync('$work/rss','utf8').trim().split('\n').pop();
console.log('$page page: peak RSS %s MB for 100 MB (%sx)', (kb/1024).toFixed(0), (kb*1024/100e6).toFixed(2))"
done
