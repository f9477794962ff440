#!/usr/bin/env python3
"""Serves a site folder on 127.0.0.1, as a static web host would: each file with its type
(the .wasm as application/wasm) and the headers the developer's guide asks a host for: the
files with a digest in their name kept for good, the page and the worker revalidated at each
visit. A browser treats 127.0.0.1 as secure, so the service worker and the app install work
as over HTTPS.

Usage: serve.py FOLDER [--port N]   (port 0: any free one, printed on the first line)
"""

import argparse
import functools
import http.server
import json
import os
import re
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".txt": "text/plain; charset=utf-8",
    ".gz": "application/gzip",
    ".zip": "application/zip",
}

# A name with the first 12 hex digits of its content's SHA-256 before its suffix, or both of an
# archive's (web/site.py).
HASHED = re.compile(r"^.+\.[0-9a-f]{12}(\.tar)?\.[a-z]+$")
# The page's own policy, as its meta element states it.
META_POLICY = re.compile(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)"')
REPORTS = "/csp-report"
# What a meta element cannot say.
HEADERS = {
    "Content-Security-Policy": "frame-ancestors 'none'",
    "X-Content-Type-Options": "nosniff",
    "Referrer-Policy": "no-referrer",
    "Cross-Origin-Opener-Policy": "same-origin",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def log_message(self, format, *args):
        pass

    def __init__(self, *args, sent=None, hold=None, reports=None, **kwargs):
        self.sent = sent
        self.hold = hold
        self.reports = reports
        super().__init__(*args, **kwargs)

    def do_GET(self):
        # A slow host, for the tests: the module's answer waits until it is let go.
        if self.hold is not None and self.path.split("?", 1)[0].endswith(".wasm"):
            self.hold.wait()
        super().do_GET()

    def do_POST(self):
        if self.reports is None or self.path != REPORTS:
            self.send_error(405)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        try:
            self.reports.append(json.loads(body).get("csp-report", {}))
        except (ValueError, AttributeError):
            self.reports.append({"unreadable": body.decode("utf-8", "replace")})
        self.send_response(204)
        self.end_headers()

    def report_only(self):
        """The page's own policy again, reporting each refusal to REPORTS: a browser's
        refusals, whichever browser, come back to the test that serves the page."""
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not path.endswith(".html") or not os.path.isfile(path):
            return None
        with open(path, encoding="utf-8", errors="replace") as f:
            found = META_POLICY.search(f.read())
        return found and f"{found.group(1)}; report-uri {REPORTS}"

    def send_response(self, code, message=None):
        if self.sent is not None and code == 200:
            self.sent.append(self.path)
        super().send_response(code, message)

    def end_headers(self):
        name = self.path.split("?", 1)[0].rsplit("/", 1)[-1]
        if HASHED.match(name):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        for header, value in HEADERS.items():
            self.send_header(header, value)
        if self.reports is not None and self.command == "GET":
            policy = self.report_only()
            if policy:
                self.send_header("Content-Security-Policy-Report-Only", policy)
        super().end_headers()


def server(folder, port=0, sent=None, hold=None, reports=None):
    """The server; each path it sends a whole file for is added to `sent`, if given. With
    `hold` (a threading.Event), the module's answers wait until it is set. Each refusal of the
    page's policy that a browser reports is added to `reports`, if given."""
    handler = functools.partial(Handler, directory=folder, sent=sent, hold=hold,
                                reports=reports)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8022)
    options = parser.parse_args()
    try:
        httpd = server(options.folder, options.port)
    except OSError as error:
        # A port another program holds (or one not ours to take) is the likely case: one line
        # that says so and what to do.
        print(f"serve.py: cannot serve on 127.0.0.1:{options.port}: {error.strerror}; "
              "another port: PORT=N ./web.sh serve", file=sys.stderr)
        return 1
    print(f"http://127.0.0.1:{httpd.server_address[1]}/", flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
