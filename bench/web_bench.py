#!/usr/bin/python3
"""The page's benchmark: what a first visit downloads, how soon the page is ready beside the same
HTML with no program, what the module's memory comes to under a long session, and Lighthouse's
scores on desktop and mobile.

Usage: web_bench.py BUILD_DIR [-n RUNS] [--no-lighthouse]    (./web.sh bench runs it)

"First visit" is every file the server sends whole while a fresh browser opens the page and its
service worker installs, compressed as a server would send it (gzip -9, brotli -q 11). "Ready" is
the time from the start of the navigation to the page's ready mark, once the core answers;
the bare page is the same HTML and style with a one-line script that sets the same mark. Both
are opened RUNS times, alternately, with the HTTP cache and the worker bypassed. Lighthouse
(bench/web/node_modules, from `npm ci` in bench/web) runs Debian's Chromium headless. Figures,
not conditions.
"""

import argparse
import gzip
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
from browser import Browser, Server  # noqa: E402

LIGHTHOUSE = os.path.join(HERE, "web", "node_modules", ".bin", "lighthouse")
READY_SCRIPT = ("'use strict';\ndocument.getElementById('calculator').classList.remove('waiting');"
                "\nperformance.mark('wyrmtally-ready');\n")


def compressed(path):
    with open(path, "rb") as f:
        data = f.read()
    brotli = subprocess.run(["brotli", "-c", "-q", "11", path], check=True,
                            capture_output=True).stdout
    return len(data), len(gzip.compress(data, 9, mtime=0)), len(brotli)


def first_visit(site):
    """The paths the server sent whole on a first visit, with the worker installed."""
    server = Server(site)
    browser = Browser()
    try:
        browser.open(server.url)
        browser.until_kept()
        time.sleep(1)
        return server.requests()
    finally:
        browser.quit()
        server.stop()


def bare_copy(site, folder):
    """The site's page with its two scripts swapped for one that only sets the ready mark."""
    shutil.copytree(site, folder)
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        page = f.read()
    page = re.sub(r'<script src="core\.[0-9a-f]+\.js" defer></script>\n', "", page)
    page = re.sub(r'page\.[0-9a-f]+\.js', "ready.js", page)
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    with open(os.path.join(folder, "ready.js"), "w", encoding="utf-8") as f:
        f.write(READY_SCRIPT)


def ready_times(urls, runs):
    browser = Browser()
    try:
        browser.cdp("Network.enable")
        browser.cdp("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.cdp("Network.setBypassServiceWorker", {"bypass": True})

        def ready(url):
            browser.open(url)
            return browser.js(
                "return performance.getEntriesByName('wyrmtally-ready')[0].startTime")

        for url in urls.values():
            ready(url)  # one uncounted run each
        times = {name: [] for name in urls}
        for run in range(runs):
            for name in (list(urls) if run % 2 == 0 else list(reversed(urls))):
                times[name].append(ready(urls[name]))
        return times
    finally:
        browser.quit()


# A long session in one page, through its own controls: the module's memory after the largest
# single input alone, then after 10,000 Generates, 1,000 error boxes and 200 pastes of 10^5
# characters.
SESSION = """
const done = arguments[arguments.length - 1];
const cr = document.getElementById('Edit1'), go = document.getElementById('Button1');
const box = document.getElementById('errorbox');
const paste = text => { cr.focus(); cr.value = text;
  cr.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'})); };
const run = () => { go.click(); if (box.open) box.close(); };
const large = '1'.repeat(1e5 - 1) + 'x';
paste(large); run();
const single = wyrmtallyMemoryBytes();
paste('5'); for (let i = 0; i < 10000; ++i) run();
const generates = wyrmtallyMemoryBytes();
for (let i = 0; i < 1000; ++i) { paste('x' + i); run(); }
const boxes = wyrmtallyMemoryBytes();
const pastes = [];
for (let i = 1; i <= 200; ++i) {
  paste((i % 2 ? '2' : '1').repeat(1e5 - 1) + 'x'); run();
  if (i === 1 || i === 100 || i === 200) pastes.push(wyrmtallyMemoryBytes());
}
done([single, generates, boxes, ...pastes]);
"""


def memory(site):
    server = Server(site)
    browser = Browser()
    try:
        browser.open(server.url)
        browser.driver.set_script_timeout(600)
        return browser.driver.execute_async_script(SESSION)
    finally:
        browser.quit()
        server.stop()


def lighthouse(url, preset):
    profile = tempfile.mkdtemp(prefix="wyrmtally-lighthouse-")
    flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    command = [LIGHTHOUSE, url, "--quiet", "--output=json", "--output-path=stdout",
               "--only-categories=performance,accessibility,best-practices,seo",
               "--chrome-flags=" + " ".join(flags)]
    if preset == "desktop":
        command.append("--preset=desktop")
    try:
        result = subprocess.run(command, check=True, capture_output=True, text=True,
                                env={**os.environ, "CHROME_PATH": "/usr/bin/chromium"})
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    report = json.loads(result.stdout)
    scores = {name: round(category["score"] * 100) for name, category in
              report["categories"].items()}
    below = [(audit["id"], audit["score"]) for audit in report["audits"].values()
             if audit.get("score") is not None and audit["score"] < 1
             and audit.get("scoreDisplayMode") in ("binary", "numeric", "metricSavings")]
    tti = report["audits"].get("interactive", {}).get("numericValue")
    return scores, below, tti


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("-n", "--runs", type=int, default=9)
    parser.add_argument("--no-lighthouse", action="store_true")
    options = parser.parse_args()
    site = os.path.join(os.path.abspath(options.build), "site")
    work = tempfile.mkdtemp(prefix="wyrmtally-bench-")
    try:
        print("First visit, bytes (raw, gzip -9, brotli -q 11), every file sent whole:")
        sent = first_visit(site)
        rows = []
        for path in sent:
            name = path.split("?", 1)[0].lstrip("/") or "index.html"
            rows.append((name, *compressed(os.path.join(site, name))))
        for name, raw, gz, br in rows:
            print(f"  {name:40} {raw:8} {gz:8} {br:8}")
        total = [sum(row[i] for row in rows) for i in (1, 2, 3)]
        print(f"  {'all (' + str(len(rows)) + ' requests)':40} {total[0]:8} {total[1]:8} "
              f"{total[2]:8}   (goal: at most 150 kB with gzip)")
        repeated = sorted({name for name, *_ in rows if [r[0] for r in rows].count(name) > 1})
        print(f"  fetched twice: {', '.join(repeated) or 'none'}")

        shutil.copytree(site, os.path.join(work, "site"))
        bare_copy(site, os.path.join(work, "bare"))
        server = Server(work)
        try:
            urls = {"page": server.url + "site/", "bare HTML": server.url + "bare/"}
            times = ready_times(urls, options.runs)
        finally:
            server.stop()
        print(f"\nReady (navigation start to the ready mark), median of {options.runs}, ms:")
        medians = {name: statistics.median(values) for name, values in times.items()}
        for name, values in times.items():
            print(f"  {name:10} {medians[name]:8.1f}   (runs: "
                  + ", ".join(f"{v:.0f}" for v in values) + ")")
        print(f"  ratio      {medians['page'] / medians['bare HTML']:8.2f}   (goal: at most 1.2)")

        single, generates, boxes, *pastes = memory(site)
        print("\nThe module's memory, bytes (WebAssembly memory never shrinks):")
        print(f"  after one paste of 10^5 characters and Generate  {single:12}")
        print(f"  then 10,000 Generates                             {generates:12}")
        print(f"  then 1,000 error boxes                            {boxes:12}")
        for count, size in zip((1, 100, 200), pastes):
            print(f"  then pastes of 10^5 characters, after the {count:<3}          {size:12}")

        if not options.no_lighthouse:
            server = Server(site)
            try:
                for preset in ("desktop", "mobile"):
                    scores, below, tti = lighthouse(server.url, preset)
                    print(f"\nLighthouse, {preset}: " + ", ".join(
                        f"{name} {score}" for name, score in scores.items())
                        + f"; time to interactive {tti:.0f} ms")
                    for audit, score in below:
                        print(f"  below full marks: {audit} ({score})")
            finally:
                server.stop()
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
