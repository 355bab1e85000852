#!/usr/bin/env bash
# The link import of one page with 20,000 links from a loopback server,
# through the command line (--links, hyperfine) and in the window
# (qoril-window-run links).
# Usage: bench/links_import.sh [BUILD_DIR] [LINKS]
set -euo pipefail
build="${1:-build/release}"
links="${2:-20000}"
folder="$(mktemp -d)"
trap 'kill "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
python3 - "$folder/toc.html" "$links" <<'PY'
import sys
count = int(sys.argv[2])
with open(sys.argv[1], "wb") as page:
    page.write(b"<html><head><title>toc</title></head><body><ul>\n")
    for i in range(count):
        text = ("第%d章 <b>标题</b>" % i).encode("gbk")
        page.write(b'<li><a href="chapter/%d.html" title="c">' % i + text + b"</a></li>\n")
    page.write(b"</ul></body></html>")
PY
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$folder" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do curl -fs "http://127.0.0.1:$port/toc.html" >/dev/null && break; sleep 0.1; done
url="http://127.0.0.1:$port/toc.html"
echo "--links of one page with $links links: $("$build/cli/qoril-html2txt-cli" --links "$url" | wc -l) lines"
XDG_DATA_HOME="$folder" hyperfine -N -w 2 -r 10 "$build/cli/qoril-html2txt-cli --links $url"
QT_QPA_PLATFORM=offscreen "$build/bench/qoril-window-run" links "$links" 2>/dev/null
