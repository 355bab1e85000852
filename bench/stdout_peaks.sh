#!/bin/sh
# Peak memory (/usr/bin/time -v, maximum resident set) of the command line
# writing the text of one large page to standard output, in both styles
# and into GBK and UTF-8: the text is kept aside in a spool (memory up to
# its limit, then a temporary file) until the page has been read whole.
# The pages are the benchmark's English page and its Chinese one (GBK,
# declared as such), repeated to the size.
#
#   bench/stdout_peaks.sh [BUILD_DIR] [MB] [CLI]
#       (defaults: build/release, or build when there is none; 400; the
#       build's command line)
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
[ -d "$build" ] || build="$root/build"
mb="${2:-400}"
cli="${3:-$build/cli/qoril-html2txt-cli}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bench/qoril-bench-corpus" "$work" "$mb"

echo "== Peak memory to standard output, $mb MB pages =="
for page in english chinese; do
for style in rules readable; do
    for encoding in gbk utf-8; do
        option=""
        [ "$style" = readable ] && option="--readable"
        # The text's bytes are counted, so that a run that lost some shows.
        /usr/bin/time -v "$cli" $option --stdout --encoding="$encoding" \
            "$work/$page.html" 2> "$work/time.txt" | wc -c > "$work/bytes.txt"
        kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
        printf '  %-8s %-8s %-5s %6.1f MB  (%s bytes of text)\n' "$page" "$style" "$encoding" \
            "$(echo "$kb / 1024" | bc -l)" "$(cat "$work/bytes.txt")"
    done
done
done
