#!/usr/bin/env bash
# Start-to-first-paint of the window under Xvfb: the median of RUNS starts
# (default 15), each timed from launch to the end of the first paint event.
#   bench/window_start.sh [BUILD_DIR] [RUNS]      (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-15}"
probe="$build/bench/qoril-window-start"
display=":97"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
export DISPLAY="$display"
unset QT_QPA_PLATFORM
"$probe" "$(date +%s%N)" > /dev/null  # warm the file cache once
times=()
for _ in $(seq "$runs"); do
    times+=("$("$probe" "$(date +%s%N)")")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{t[NR]=$1} END {
    printf "start to first paint, %d runs: median %.3f s (min %.3f, max %.3f)\n",
        NR, (NR % 2 ? t[(NR+1)/2] : (t[NR/2]+t[NR/2+1])/2), t[1], t[NR] }'
