#!/usr/bin/env bash
# Peak resident memory of one FetchUrl of a large page (default 500 MiB)
# from a loopback server (python3's http.server, which sends the length),
# against the page's size. Median of RUNS runs.
#   bench/web_peak_memory.sh [BUILD_DIR] [MIB] [RUNS]   (build/release, 500, 3)
# Set OTHER_FETCH to a second qoril-web-fetch binary (another build) to
# measure it in the same run, side by side.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
mib="${2:-500}"
runs="${3:-3}"
work="$(mktemp -d)"
export XDG_DATA_HOME="$work/data"
head -c "$((mib * 1024 * 1024))" /dev/zero | tr '\0' 'p' > "$work/page.html"
size=$(stat -c %s "$work/page.html")
source "$root/bench/loopback.sh"
serve_folder "$work"
trap 'kill $server; rm -rf "$work"' EXIT
measure() {
    local label="$1" fetch="$2"
    for _ in $(seq "$runs"); do
        "$fetch" "http://127.0.0.1:$port/page.html" > "$work/out"
        bytes=$(awk '/^fetch/ { print $3 }' "$work/out")
        [ "$bytes" = "$size" ] || { echo "$label: got $bytes of $size bytes" >&2; exit 1; }
        awk '/^peak_rss_kib/ { print $2 }' "$work/out"
    done | sort -n | awk -v size="$size" -v label="$label" -v runs="$runs" '
        { v[NR] = $1 } END {
            kb = v[int((NR + 1) / 2)]
            printf "%s: %.0f MiB page, peak RSS %.0f MiB = %.2fx the body (median of %d)\n",
                label, size / 1048576, kb / 1024, kb * 1024 / size, runs }'
}
measure "this build" "$build/bench/qoril-web-fetch"
if [ -n "${OTHER_FETCH:-}" ]; then measure "other build" "$OTHER_FETCH"; fi
