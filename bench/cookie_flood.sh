#!/usr/bin/env bash
# How long the first fetch of a process takes (it reads the cookie file)
# with an empty cookie store and after a flood of 40,000 cookies offered in
# persistent Set-Cookie lines: eight sites offering 5,000 each in one
# response, and forty sites offering 1,000 each. Each time is the median of
# RUNS fresh processes fetching an unrelated site.
#   bench/cookie_flood.sh [BUILD_DIR] [RUNS]     (default: build/release, 11)
# Set OTHER_FETCH to a second qoril-web-fetch binary (another build) to
# measure it in the same run, side by side (OTHER_RUNS runs, default RUNS).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-11}"
work="$(mktemp -d)"
port=$((20000 + RANDOM % 20000))
python3 "$root/bench/cookie_server.py" "$port" > /dev/null 2>&1 &
server=$!
trap 'kill $server; rm -rf "$work"' EXIT
source "$root/bench/loopback.sh"
wait_for_port "$port"
proxy="127.0.0.1:$port"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Median of the first fetch's milliseconds over fresh processes.
first_fetch_ms() {
    local fetch="$1" home="$2" count="$3"
    for _ in $(seq "$count"); do
        XDG_DATA_HOME="$home" "$fetch" --proxy "$proxy" "http://other.test/page" |
            awk '/^fetch/ { print $2; exit }'
    done | median
}

scenario() {
    local label="$1" fetch="$2" count="$3" sites="$4" each="$5"
    local home="$work/$label-$sites"
    local offers=()
    for site in $(seq 0 $((sites - 1))); do
        offers+=("http://s$site.test/offer?n=$each")
    done
    local empty_ms offer_ms flood_ms lines
    empty_ms=$(first_fetch_ms "$fetch" "$work/empty-$label" "$count")
    XDG_DATA_HOME="$home" "$fetch" --proxy "$proxy" "${offers[@]}" > "$work/offers"
    offer_ms=$(awk '/^fetch/ { print $2 }' "$work/offers" | median)
    lines=$(grep -vc '^#' "$home/qoril-html2txt/cookies.txt" || true)
    flood_ms=$(first_fetch_ms "$fetch" "$home" "$count")
    awk -v l="$label" -v s="$sites" -v e="$each" -v o="$offer_ms" -v n="$lines" \
        -v a="$empty_ms" -v b="$flood_ms" -v c="$count" 'BEGIN {
        printf "%-11s %2d sites x %4d: %7.1f ms a response; file %5d cookies; " \
               "first fetch %7.1f ms empty, %8.1f ms flooded, +%.1f ms (median of %d)\n",
               l, s, e, o, n, a, b, b - a, c }'
}

for shape in "8 5000" "40 1000"; do
    read -r sites each <<< "$shape"
    scenario "this" "$build/bench/qoril-web-fetch" "$runs" "$sites" "$each"
    if [ -n "${OTHER_FETCH:-}" ]; then
        scenario "other" "$OTHER_FETCH" "${OTHER_RUNS:-$runs}" "$sites" "$each"
    fi
done
echo "target: the flooded first fetch within 50 ms of the empty one"
