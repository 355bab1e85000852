#!/usr/bin/env bash
# The CPU the idle window takes, as a share of one core: after its start,
# then after a preview, a run and a resize, each over SECONDS (default 10)
# once the window has settled. Run on the offscreen platform, and under
# Xvfb when xvfb-run is installed.
#   bench/window_idle.sh [BUILD_DIR] [SECONDS]      (default: build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-10}"
probe="$build/bench/qoril-window-idle"
echo "offscreen:"
QT_QPA_PLATFORM=offscreen "$probe" "$seconds" 2> /dev/null
if command -v xvfb-run > /dev/null; then
    echo "Xvfb, no window manager:"
    env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x800x24" "$probe" "$seconds" 2> /dev/null
fi
