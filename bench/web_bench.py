#!/usr/bin/python3
"""The browser build's benchmark: how soon the page is ready, against a bare Qt Widgets window
built the same way, and what a first visit downloads, compressed as a server would send it.

Usage: web_bench.py BUILD_DIR [-n RUNS]      (./web.sh bench runs it on build-web)

"Ready" is the time from the start of the navigation to the program's mark once the first
frame of its shown window has been drawn, with its event loop running. Each page is opened
RUNS times, alternately, in one headless Chromium, from 127.0.0.1, with the browser's cache and
the service worker bypassed, so every run is a first visit. Prints the medians and the sizes of
the site's files raw, with gzip -9 and with brotli -q 11. Figures, not conditions.
"""

import argparse
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser import Browser, Server  # noqa: E402

BARE_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Bare window</title>
<style>html, body { height: 100%; margin: 0; } #screen { position: absolute; inset: 0; }</style>
</head><body><div id="screen"></div>
<script src="bare_window.js"></script>
<script>
bare_window_entry({qtContainerElements: [document.getElementById('screen')], noInitialRun: true})
  .then(instance => { try { instance.callMain([]); } catch (e) { if (e !== 'unwind') throw e; } });
</script></body></html>
"""


def ready_ms(browser, url):
    browser.open(url)
    return browser.js("return performance.getEntriesByName('wyrmtally-ready')[0].startTime")


def sizes(site):
    rows = []
    for folder, _, files in os.walk(site):
        for name in sorted(files):
            if name == "wyrmtally-source.tar.gz":
                continue  # a download on request, not part of a visit
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            brotli = subprocess.run(["brotli", "-c", "-q", "11", path], check=True,
                                    capture_output=True).stdout
            rows.append((os.path.relpath(path, site), len(data),
                         len(gzip.compress(data, 9, mtime=0)), len(brotli)))
    return sorted(rows, key=lambda row: -row[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("-n", "--runs", type=int, default=7)
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    work = tempfile.mkdtemp(prefix="wyrmtally-bench-")
    try:
        shutil.copytree(os.path.join(build, "site"), os.path.join(work, "site"))
        bare = os.path.join(work, "bare")
        os.makedirs(bare)
        for suffix in (".js", ".wasm"):
            shutil.copyfile(os.path.join(build, "bench", "bare_window" + suffix),
                            os.path.join(bare, "bare_window" + suffix))
        with open(os.path.join(bare, "index.html"), "w", encoding="utf-8") as f:
            f.write(BARE_PAGE)
        server = Server(work)
        browser = Browser()
        try:
            browser.cdp("Network.enable")
            browser.cdp("Network.setCacheDisabled", {"cacheDisabled": True})
            browser.cdp("Network.setBypassServiceWorker", {"bypass": True})
            pages = {"wyrmtally": server.url + "site/", "bare window": server.url + "bare/"}
            for url in pages.values():
                ready_ms(browser, url)  # one uncounted run each
            times = {name: [] for name in pages}
            for run in range(options.runs):
                order = list(pages) if run % 2 == 0 else list(reversed(pages))
                for name in order:
                    times[name].append(ready_ms(browser, pages[name]))
        finally:
            browser.quit()
            server.stop()
        print(f"Ready (navigation start to the first frame), median of {options.runs}, ms:")
        medians = {name: statistics.median(values) for name, values in times.items()}
        for name, values in times.items():
            print(f"  {name:12} {medians[name]:8.1f}   (runs: "
                  + ", ".join(f"{v:.0f}" for v in values) + ")")
        print(f"  ratio        {medians['wyrmtally'] / medians['bare window']:8.2f}"
              "   (goal: at most 1.5)")
        print("\nFirst visit, bytes (raw, gzip -9, brotli -q 11):")
        rows = sizes(os.path.join(work, "site"))
        for name, raw, gz, br in rows:
            print(f"  {name:28} {raw:10} {gz:10} {br:10}")
        total = [sum(row[i] for row in rows) for i in (1, 2, 3)]
        print(f"  {'all files':28} {total[0]:10} {total[1]:10} {total[2]:10}"
              "   (goal: at most 4 MB with gzip)")
        bare_sizes = sizes(bare)
        print(f"  {'(bare window, all files)':28} {sum(r[1] for r in bare_sizes):10} "
              f"{sum(r[2] for r in bare_sizes):10} {sum(r[3] for r in bare_sizes):10}")
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
