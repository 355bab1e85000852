#!/usr/bin/env bash
# The readable style as whole processes, side by side with other readers of
# the same pages:
#   1. hyperfine medians on the 10 MB English and Chinese pages (the
#      benchmark corpus, both in UTF-8 so that every reader takes them):
#      qoril-html2txt-cli --readable against w3m -dump, pandoc -t plain
#      and node running the thirteen rules (tests/convert/run_chain.js),
#      with the ratios;
#   2. the command line's peak memory (/usr/bin/time -v, maximum resident
#      set) in the readable style on 400 MB pages, into a folder (-o) and
#      to standard output.
#
#   bench/compare_readable.sh [BUILD_DIR] [MB] [BIG_MB]
#       (defaults: build/release, or build when there is none; 10; 400)
#
# Needs hyperfine, w3m, pandoc and node (apt-get install hyperfine w3m
# pandoc nodejs); they are used here only, to compare.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
default_build="$root/build/release"
[ -d "$default_build" ] || default_build="$root/build"
build="${1:-$default_build}"
mb="${2:-10}"
big_mb="${3:-400}"
cli="$build/cli/qoril-html2txt-cli"
corpus_tool="$build/bench/qoril-bench-corpus"
chain="$root/tests/convert/run_chain.js"
for tool in hyperfine w3m pandoc node iconv; do
    if ! command -v "$tool" > /dev/null; then
        echo "$tool is missing (apt-get install hyperfine w3m pandoc nodejs)" >&2
        exit 1
    fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The corpus writes the Chinese page in GBK; pandoc reads UTF-8 only, so
# every reader gets both pages in UTF-8, declared as such.
make_pages() {
    "$corpus_tool" "$work" "$1"
    # (The corpus cuts the page at a size, maybe inside a character, which
    # iconv reports; the part character is dropped.)
    { iconv -c -f gbk -t utf-8 "$work/chinese.html" 2> /dev/null || true; } |
        sed 's/charset=\("\?\)gbk/charset=\1utf-8/g' > "$work/chinese-utf8.html"
    rm "$work/chinese.html"
}

# median SECONDS of command NAME in hyperfine's JSON file
median() {
    node -e "const d=JSON.parse(require('fs').readFileSync('$1','utf8'));
console.log(d.results.find(r=>r.command==='$2').median.toFixed(4))"
}

echo "== Whole processes, $mb MB pages (hyperfine medians) =="
make_pages "$mb"
for page in english chinese-utf8; do
    file="$work/$page.html"
    # The fast readers: 10 runs after a warm-up; pandoc takes tens of
    # seconds a page, so 3 runs.
    hyperfine --style none --warmup 1 --runs 10 --export-json "$work/fast.json" \
        -n readable "$cli --readable --stdout --encoding=utf-8 $file" \
        -n w3m "w3m -dump -T text/html $file" \
        -n node-rules "node $chain $file $work/node-out.txt" > /dev/null
    hyperfine --style none --runs 3 --export-json "$work/pandoc.json" \
        -n pandoc "pandoc -f html -t plain $file" > /dev/null 2>&1
    ours="$(median "$work/fast.json" readable)"
    w3m_time="$(median "$work/fast.json" w3m)"
    node_time="$(median "$work/fast.json" node-rules)"
    pandoc_time="$(median "$work/pandoc.json" pandoc)"
    node -e "
const ours = $ours;
const row = (name, t) => console.log('  %s %s s (%sx the readable style)', name.padEnd(26), t.toFixed(3), (t / ours).toFixed(1));
console.log('$page page:');
row('qoril --readable', ours);
row('w3m -dump -T text/html', $w3m_time);
row('pandoc -f html -t plain', $pandoc_time);
row('node, thirteen rules', $node_time);"
done
rm -f "$work"/*.html

echo
echo "== Peak memory of the readable style, $big_mb MB pages =="
make_pages "$big_mb"
# peak LABEL ARGS...: maximum resident set of one run of the command line.
peak() {
    local label="$1"
    shift
    /usr/bin/time -v "$cli" "$@" > /dev/null 2> "$work/time.txt"
    local kb
    kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
    node -e "console.log('  %s: %s MB', '$label', ($kb / 1024).toFixed(1))"
}
for page in english chinese-utf8; do
    rm -rf "$work/out"
    peak "$page, -o DIR" --readable -o "$work/out" "$work/$page.html"
    peak "$page, standard output" --readable --stdout --encoding=utf-8 "$work/$page.html"
done
