#!/usr/bin/env bash
# What the readable style changes on real pages: each page through the
# command line in the default style (the thirteen rules) and in the
# readable style, with the count of lines and of blank lines of each, and
# a few lines of each text (the first non-blank line and the ones a
# quarter, half and three quarters of the way through the non-blank
# lines, cut at 90 characters).
#
#   bench/before_after.sh [BUILD_DIR] [PAGE...]
#       (default: build/release, or build when there is none; pages: those
#        of the machine's documentation listed below that are installed,
#        and bench/pages/novel_chapter.html)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
default_build="$root/build/release"
[ -d "$default_build" ] || default_build="$root/build"
build="${1:-$default_build}"
shift || true
cli="$build/cli/qoril-html2txt-cli"
if [ $# -gt 0 ]; then
    pages=("$@")
else
    pages=(
        # English, with lists and a table
        /usr/share/doc/ninja-build/manual.html
        # an API page of libxslt: tables of functions and types
        /usr/share/doc/libxslt1-dev/html/html/libxslt-transform.html
        # the documentation page here with the most Chinese in it
        /usr/share/doc/nodejs/api/url.html
        # w3m's manual (apt-get install w3m)
        /usr/share/doc/w3m/MANUAL.html
        # a novel chapter: paragraphs split by <br /><br />, indented with
        # two ideographic spaces
        "$root/bench/pages/novel_chapter.html"
    )
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for page in "${pages[@]}"; do
    if [ ! -f "$page" ]; then
        echo "(skipped, not on this machine: $page)"
        continue
    fi
    "$cli" --stdout --encoding=utf-8 "$page" > "$work/rules.txt"
    "$cli" --readable --stdout --encoding=utf-8 "$page" > "$work/readable.txt"
    python3 - "${page#"$root"/}" "$work/rules.txt" "$work/readable.txt" <<'EOF'
import sys

page, rules, readable = sys.argv[1:4]


def read_lines(path):
    with open(path, encoding="utf-8", errors="replace", newline="") as f:
        text = f.read()
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()  # the text ends with a line break
    return lines


def samples(lines):
    shown = [line for line in lines if line.strip()]
    if not shown:
        return []
    picks = sorted({0, len(shown) // 4, len(shown) // 2, 3 * len(shown) // 4})
    return [shown[i] if len(shown[i]) <= 90 else shown[i][:89] + "…" for i in picks]


print(f"== {page}")
print(f"   {'style':<10} {'lines':>7} {'blank':>7}")
texts = {"rules": read_lines(rules), "readable": read_lines(readable)}
for style, lines in texts.items():
    blank = sum(1 for line in lines if not line.strip())
    print(f"   {style:<10} {len(lines):>7} {blank:>7}")
for style, lines in texts.items():
    print(f"   {style}:")
    for line in samples(lines):
        print(f"     | {line}")
print()
EOF
done
