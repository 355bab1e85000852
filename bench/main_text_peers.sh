#!/usr/bin/env bash
# The main-text style as one process over a set of pages, side by side with
# two article extractors doing the same in one process each:
#   - qoril-html2txt-cli --style=main -o DIR over every page at once;
#   - python3-readability: readability.Document(html).summary() over every
#     page in one python process;
#   - @mozilla/readability with jsdom: new Readability(doc).parse() over
#     every page in one node process.
# Prints the medians (hyperfine, 5 runs after a warm-up; else /usr/bin/time,
# median of 5) and each peer's time as a multiple of ours.
#
#   bench/main_text_peers.sh [BUILD_DIR] [PAGES_DIR] [STYLE_OPTION]
#       (defaults: build/release, or build when there is none;
#       /work/shared/main-text/pages, *.html.gz or *.html; --style=main)
#
# The peers are used here only, to compare; this script installs nothing:
#   apt-get install python3-readability hyperfine nodejs npm
#   mkdir -p ../peers && cd ../peers && npm install @mozilla/readability jsdom
# (the npm folder sits outside the repository, beside it; PEERS_DIR names
# another; PYTHON names a python3 that has readability, /usr/bin/python3
# is tried when the first python3 on the path has not.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
default_build="$root/build/release"
[ -d "$default_build" ] || default_build="$root/build"
build="${1:-$default_build}"
pages="${2:-/work/shared/main-text/pages}"
style="${3:---style=main}"
cli="$build/cli/qoril-html2txt-cli"
peers="${PEERS_DIR:-$root/../peers}"
py="${PYTHON:-python3}"
if ! "$py" -c 'import readability' 2> /dev/null; then py=/usr/bin/python3; fi
"$py" -c 'import readability' 2> /dev/null ||
    { echo "python3-readability is missing (apt-get install python3-readability)" >&2; exit 1; }
[ -d "$peers/node_modules/@mozilla/readability" ] && [ -d "$peers/node_modules/jsdom" ] ||
    { echo "no @mozilla/readability and jsdom in $peers (see the header)" >&2; exit 1; }
[ -x "$cli" ] || { echo "no command line at $cli" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/pages"
for page in "$pages"/*.html.gz "$pages"/*.html; do
    [ -e "$page" ] || continue
    case "$page" in
    *.gz) gunzip -c "$page" > "$work/pages/$(basename "$page" .gz)" ;;
    *) cp "$page" "$work/pages/" ;;
    esac
done
count="$(ls "$work/pages" | wc -l)"
[ "$count" -gt 0 ] || { echo "no pages in $pages" >&2; exit 1; }

cat > "$work/readability_loop.py" <<'PY'
import pathlib, sys
from readability import Document
total = failed = 0
for page in sorted(pathlib.Path(sys.argv[1]).glob('*.html')):
    try:
        total += len(Document(page.read_bytes()).summary())
    except Exception:
        failed += 1
print(total, failed)
PY
cat > "$work/readability_loop.js" <<'JS'
const fs = require('fs'), path = require('path');
const { JSDOM, VirtualConsole } = require('jsdom');
const { Readability } = require('@mozilla/readability');
const quiet = new VirtualConsole();  // pages' CSS that jsdom cannot parse is not reported
let total = 0, failed = 0;
for (const name of fs.readdirSync(process.argv[2]).filter(n => n.endsWith('.html')).sort()) {
  const html = fs.readFileSync(path.join(process.argv[2], name), 'utf8');
  try {  // a style jsdom's CSS parser rejects throws out of parse(); that page counts as failed
    const article = new Readability(new JSDOM(html, { virtualConsole: quiet }).window.document).parse();
    total += article && article.textContent ? article.textContent.length : 0;
  } catch (e) {
    failed++;
  }
}
console.log(total, failed);
JS

ours="rm -rf $work/out && $cli $style -o $work/out $work/pages/*.html"
python_peer="$py $work/readability_loop.py $work/pages"
node_peer="NODE_PATH=$peers/node_modules node $work/readability_loop.js $work/pages"

if command -v hyperfine > /dev/null; then
    hyperfine --style none --warmup 1 --runs 5 --export-json "$work/times.json" \
        -n ours "$ours" -n python-readability "$python_peer" -n node-readability "$node_peer" > /dev/null
    "$py" -c "
import json, sys
for r in json.load(open(sys.argv[1]))['results']:
    print(r['command'], r['median'])" "$work/times.json" > "$work/medians.txt"
else
    # median of five runs of each, from /usr/bin/time's elapsed seconds
    for pair in "ours|$ours" "python-readability|$python_peer" "node-readability|$node_peer"; do
        name="${pair%%|*}"
        for _ in 1 2 3 4 5; do
            /usr/bin/time -f %e -o "$work/t" sh -c "${pair#*|}" > /dev/null 2>&1
            cat "$work/t"
        done | sort -n | sed -n 3p | sed "s/^/$name /" >> "$work/medians.txt"
    done
fi

# Each peer once more, for the pages it could not read (printed beside its time).
$python_peer | cut -d' ' -f2 > "$work/python-failed"
sh -c "$node_peer" | cut -d' ' -f2 > "$work/node-failed"

echo "== One process over $count pages (medians of 5) =="
"$py" -c "
import sys
rows = [line.split() for line in open(sys.argv[1])]
ours = float(dict(rows)['ours'])
labels = {'ours': 'qoril-html2txt-cli $style -o DIR',
          'python-readability': 'python3-readability summary()',
          'node-readability': '@mozilla/readability + jsdom'}
failed = {'python-readability': open('$work/python-failed').read().strip(),
          'node-readability': open('$work/node-failed').read().strip()}
for name, t in rows:
    t = float(t)
    note = f', failed on {failed[name]} pages' if failed.get(name, '0') != '0' else ''
    print(f'  {labels[name]:<40} {t:7.3f} s  ({t / ours:5.1f}x ours, {1000 * t / $count:6.1f} ms a page{note})')
" "$work/medians.txt"
