#!/bin/sh
# Peak memory (/usr/bin/time -v, maximum resident set) of the command line in
# the main-text style over large pages, into a folder (-o) and to standard
# output. The pages are built from a test chapter (GBK, in its site's
# chrome: menus, chapter bars, ads, footer), to the size:
#   - long:     the chrome once around one huge text box, its lines repeated;
#   - repeated: the whole page repeated, many boxes that each could be main.
#
#   bench/main_text_memory.sh [BUILD_DIR] [MB] [STYLE_OPTION]
#       (defaults: build/release, or build when there is none; 400;
#       --style=main)
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
[ -d "$build" ] || build="$root/build"
mb="${2:-400}"
style="${3:---style=main}"
cli="$build/cli/qoril-html2txt-cli"
chapter="$root/tests/convert/main_pages/zh-chapter-content-br.html"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$chapter" "$work" "$mb" <<'PY'
import sys
page, work, size = open(sys.argv[1], 'rb').read(), sys.argv[2], int(sys.argv[3]) * 1_000_000
open_box = page.index(b'<div id="content">') + len(b'<div id="content">')
close_box = page.index(b'</div>', open_box)
head, lines, tail = page[:open_box], page[open_box:close_box] + b'<br /><br />', page[close_box:]
with open(f'{work}/long.html', 'wb') as out:
    out.write(head)
    for _ in range((size - len(head) - len(tail)) // len(lines)):
        out.write(lines)
    out.write(tail)
with open(f'{work}/repeated.html', 'wb') as out:
    for _ in range(size // len(page)):
        out.write(page)
PY

echo "== Peak memory of $style, $mb MB pages =="
for page in long repeated; do
    for target in folder stdout; do
        rm -rf "$work/out"
        # The text's bytes are counted, so that a run that lost some shows.
        if [ "$target" = folder ]; then
            /usr/bin/time -v "$cli" $style -o "$work/out" "$work/$page.html" 2> "$work/time.txt"
            bytes="$(cat "$work"/out/* | wc -c)"
        else
            /usr/bin/time -v "$cli" $style --stdout --encoding=utf-8 "$work/$page.html" \
                2> "$work/time.txt" | wc -c > "$work/bytes.txt"
            bytes="$(cat "$work/bytes.txt")"
        fi
        kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
        printf '  %-8s %-6s %6.1f MB  (%s bytes of text)\n' "$page" "$target" \
            "$(echo "$kb / 1024" | bc -l)" "$bytes"
    done
done
