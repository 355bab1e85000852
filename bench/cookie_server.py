"""A loopback HTTP server (and proxy: it answers absolute addresses for any
host) for the cookie benchmark. /offer?n=N answers with N persistent
Set-Cookie lines named after the host; anything else is a small page.
    python3 cookie_server.py PORT
"""
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        parts = urlsplit(self.path)
        host = parts.hostname or self.headers.get("Host", "").split(":")[0]
        body = b"<html><body>" + b"p" * 2000 + b"</body></html>"
        self.send_response(200)
        if parts.path == "/offer":
            count = int(parse_qs(parts.query).get("n", ["1000"])[0])
            label = host.split(".")[0]
            for i in range(count):
                self.send_header("Set-Cookie", f"{label}_{i}=v; Max-Age=86400")
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
