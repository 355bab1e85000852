#!/usr/bin/env bash
# Peak memory of the command line fetching and converting a 100 MB page
# from a loopback server (python3's http.server), plain and gzip-encoded.
#   bench/web_memory.sh [BUILD_DIR]      (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
cli="$build/cli/qoril-html2txt-cli"
work="$(mktemp -d)"
export XDG_DATA_HOME="$work/data"
"$build/bench/qoril-bench-corpus" "$work" 100 > /dev/null
source "$root/bench/loopback.sh"
serve_folder "$work"
trap 'kill $server; rm -rf "$work"' EXIT
for page in english chinese; do
    size=$(stat -c %s "$work/$page.html")
    /usr/bin/time -f "%M %e" -o "$work/rss" "$cli" --stdout "http://127.0.0.1:$port/$page.html" \
        > /dev/null
    read -r kb seconds < <(tail -1 "$work/rss")
    awk -v kb="$kb" -v size="$size" -v s="$seconds" -v page="$page" 'BEGIN {
        printf "%s page, %.0f MB over HTTP: peak RSS %.0f MB (%.2fx the body), %.2f s\n",
            page, size / 1e6, kb / 1024, kb * 1024 / size, s }'
done
