#!/usr/bin/python3
"""The page's benchmark: what a first visit downloads, how soon the page is ready beside the same
HTML with no program, what the module's memory comes to under a long session, how soon a full
party sheet paints an edit, and Lighthouse's scores on desktop and mobile, for the calculator
and the party sheet.

Usage: web_bench.py BUILD_DIR [-n RUNS] [--cores LIST] [--edits N] [--no-lighthouse]
       (./web.sh bench runs it)

"First visit" is every file the server sends whole while a fresh browser opens the page and its
service worker installs, compressed as a server would send it (gzip -9, brotli -q 11).

"Ready" is the time from the start of the navigation to the page's ready mark, once the core
answers; "typeable" is the time to the first key a field takes: at each frame, a key is typed
into the CR field once it is shown, and the first that lands counts (before the first frame
nothing is painted that a person could type into). The bare page is the same HTML and style,
its fields shown from the start, with a one-line script that sets the same mark. A cold visit
is the first in a fresh browser (a new profile: no HTTP cache, no worker), after one page of
another site, so that the browser itself is started; a warm visit is the next in the same
browser, once the page's worker keeps its files. The page and the bare page take turns, RUNS
rounds after one uncounted, with the browsers on two cores (--cores) and the server beside.

"Edit to paint" is the party sheet at its fullest (99 characters, 99 monster groups), typed
into with keys through the DevTools protocol in a level, an XP, a count and a CR cell in turn,
with the browser on the same two cores: from each input event's time stamp to the end of the
next frame's rendering (a message posted from that frame's requestAnimationFrame), median and
worst, and the Event Timing API's duration for the same events (to the next paint, in steps of
8 ms); the calculator's CR field the same way beside it.

Lighthouse (bench/web/node_modules, from `npm ci` in bench/web) runs Debian's Chromium
headless, on the site served with gzip as most hosts serve it. Figures, not conditions.
"""

import argparse
import functools
import gzip
import http.server
import io
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import serve  # noqa: E402
from browser import Browser, Server  # noqa: E402
from party_test import KEY, full_sheet  # noqa: E402

LIGHTHOUSE = os.path.join(HERE, "web", "node_modules", ".bin", "lighthouse")
READY_SCRIPT = "'use strict';\nperformance.mark('wyrmtally-ready');\n"
# At each frame until it lands, a key typed into the CR field once it is shown.
TYPEABLE = """(() => {
  const probe = () => {
    const field = document.getElementById('Edit1');
    if (field && field.checkVisibility({visibilityProperty: true})) {
      field.focus();
      const before = field.value;
      document.execCommand('insertText', false, '5');
      if (field.value !== before) {
        globalThis.wyrmtallyTypeable = performance.now();
        return;
      }
    }
    requestAnimationFrame(probe);
  };
  requestAnimationFrame(probe);
})();"""


def compressed(path):
    with open(path, "rb") as f:
        data = f.read()
    brotli = subprocess.run(["brotli", "-c", "-q", "11", path], check=True,
                            capture_output=True).stdout
    return len(data), len(gzip.compress(data, 9, mtime=0)), len(brotli)


def first_visit(site, page=""):
    """The paths the server sent whole on a first visit, with the worker installed."""
    server = Server(site)
    browser = Browser()
    try:
        browser.open(server.url + page)
        browser.until_kept()
        time.sleep(1)
        return server.requests()
    finally:
        browser.quit()
        server.stop()


def bare_copy(site, folder):
    """The site's page, its calculator shown, with its script swapped for one that only sets
    the ready mark."""
    shutil.copytree(site, folder)
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        page = f.read()
    page, count = re.subn(r'<script src="start\.[0-9a-f]+\.js"[^>]*></script>',
                          '<script src="ready.js" defer></script>', page)
    assert count == 1, "no start.js in the page"
    page = re.sub(r'<link rel="preload" href="[^"]*" as="(script|fetch)">\n', "", page)
    page = page.replace('<html lang="en">', '<html lang="en" class="running">')
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    with open(os.path.join(folder, "ready.js"), "w", encoding="utf-8") as f:
        f.write(READY_SCRIPT)


def visit(browser, url):
    """(ready, typeable) of one visit, in ms from the start of the navigation."""
    browser.open(url)
    return browser.until(lambda: browser.js(
        "const typed = globalThis.wyrmtallyTypeable; return typed === undefined ? null :"
        " [performance.getEntriesByName('wyrmtally-ready')[0].startTime, typed]"),
        "a key typed into the page")


def visit_times(urls, elsewhere, runs):
    """{(page, "cold" or "warm"): [(ready, typeable), ...]}: the pages in turn, each round's
    visits in fresh browsers."""
    times = {(name, kind): [] for name in urls for kind in ("cold", "warm")}
    for run in range(runs + 1):
        for name in (list(urls) if run % 2 == 0 else list(reversed(urls))):
            browser = Browser()
            try:
                browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": TYPEABLE})
                browser.driver.get(elsewhere)
                cold = visit(browser, urls[name])
                if name == "page":
                    browser.until_kept()
                warm = visit(browser, urls[name])
            finally:
                browser.quit()
            if run:
                times[(name, "cold")].append(cold)
                times[(name, "warm")].append(warm)
    return times


def pin(cores):
    """This thread, and the browsers it starts from now on, on these cores only."""
    allowed = sorted(os.sched_getaffinity(0))
    chosen = [int(core) for core in cores.split(",")] if cores else allowed[-2:]
    os.sched_setaffinity(0, chosen)
    return chosen, allowed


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


# Each input event's time and the end of the frame after it; and the Event Timing entries.
PAINT_PROBE = """
window.edits = []; window.timings = [];
const channel = new MessageChannel();
let waiting = null;
channel.port1.onmessage = () => { if (waiting) { waiting.paint = performance.now();
  edits.push(waiting); waiting = null; } };
document.addEventListener('input', event => {
  waiting = {start: event.timeStamp};
  requestAnimationFrame(() => channel.port2.postMessage(0));
}, true);
new PerformanceObserver(list => { for (const e of list.getEntries())
  if (e.name === 'keydown' || e.name === 'keypress' || e.name === 'input' ||
      e.name === 'beforeinput') timings.push([e.name, e.duration]); })
  .observe({type: 'event', buffered: false, durationThreshold: 0});
"""


def edit_to_paint(site, edits, cores, calculator=False):
    """Each edit's time from the input event to the frame after it, in ms, and Event Timing's
    keydown durations, over `edits` keys in a full sheet (or the calculator's CR field, for
    comparison), the browser on `cores` (as --cores takes them) and the server beside."""
    server = Server(site)
    chosen, allowed = pin(cores)
    try:
        browser = Browser()
    finally:
        os.sched_setaffinity(0, allowed)
    try:
        if calculator:
            browser.open(server.url)
            cells = ["Challenge rating"]
        else:
            browser.driver.get(server.url + "party.html")
            browser.js("localStorage.setItem(arguments[0], arguments[1])", KEY, full_sheet())
            browser.open(server.url + "party.html")
            cells = ["Level of Hero 50", "XP of Hero 20", "Count of group 70", "CR of group 30"]
        browser.js(PAINT_PROBE)
        keys = "1234567890"
        for n in range(edits):
            if n % 5 == 0:
                cell = cells[(n // 5) % len(cells)]
                browser.js("const f = document.querySelector(arguments[0]) ||"
                           " document.getElementById('Edit1'); f.focus(); f.select()",
                           f'[aria-label="{cell}"]')
            char = keys[n % len(keys)]
            browser.key(char, f"Digit{char}", ord(char), text=char)
            browser.until(lambda: browser.js("return edits.length") > n, "the paint", 10)
        time.sleep(0.5)
        times = [e["paint"] - e["start"] for e in browser.js("return edits")]
        timings = [d for name, d in browser.js("return timings") if name == "keydown"]
        return times, timings, chosen
    finally:
        browser.quit()
        server.stop()


class Compressing(serve.Handler):
    """The site as a host that compresses its texts serves it (gzip, as most do), for
    Lighthouse, which counts what crosses the network."""

    def send_head(self):
        name = self.path.split("?", 1)[0]
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not name.endswith(
                (".html", ".js", ".css", ".webmanifest", ".txt", ".svg", ".wasm", "/")):
            return super().send_head()
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        try:
            with open(path, "rb") as f:
                data = gzip.compress(f.read(), 9, mtime=0)
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        return io.BytesIO(data)


def compressing_server(site):
    handler = functools.partial(Compressing, directory=site, sent=None)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, f"http://127.0.0.1:{httpd.server_address[1]}/"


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
    parser.add_argument("-n", "--runs", type=int, default=20)
    parser.add_argument("--cores", default="",
                        help="the cores to run on, as 2,3 (default: the last two allowed)")
    parser.add_argument("--no-lighthouse", action="store_true")
    parser.add_argument("--edits", type=int, default=100)
    options = parser.parse_args()
    site = os.path.join(os.path.abspath(options.build), "site")
    work = tempfile.mkdtemp(prefix="wyrmtally-bench-")
    try:
        for page, title in (("", "the calculator"), ("party.html", "the party sheet")):
            print(f"First visit to {title}, bytes (raw, gzip -9, brotli -q 11), every file "
                  "sent whole:")
            sent = first_visit(site, page)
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
            print(f"  fetched twice: {', '.join(repeated) or 'none'}\n")

        shutil.copytree(site, os.path.join(work, "site"))
        bare_copy(site, os.path.join(work, "bare"))
        with open(os.path.join(work, "elsewhere.html"), "w", encoding="utf-8") as f:
            f.write("<!doctype html><title>Elsewhere</title>\n")
        # The host on its own cores (its threads keep the affinity of the one that serves),
        # the browsers on the two.
        server = Server(work)
        cores, allowed = pin(options.cores)
        try:
            urls = {"page": server.url + "site/", "bare HTML": server.url + "bare/"}
            # Another site than 127.0.0.1's, so the visit after it starts a page process anew.
            elsewhere = f"http://localhost:{server.port}/elsewhere.html"
            times = visit_times(urls, elsewhere, options.runs)
        finally:
            server.stop()
        os.sched_setaffinity(0, allowed)
        for kind, what in (("cold", "the first visit in a fresh browser"),
                           ("warm", "the next visit, the worker keeping the page's files")):
            print(f"\n{kind.capitalize()} visits ({what}), median of {options.runs}, ms from "
                  f"the start of the navigation, on cores {','.join(map(str, cores))}:")
            print(f"  {'':10} {'ready':>8} {'typeable':>9}")
            medians = {}
            for name in urls:
                values = times[(name, kind)]
                medians[name] = [statistics.median(v[i] for v in values) for i in (0, 1)]
                print(f"  {name:10} {medians[name][0]:8.1f} {medians[name][1]:9.1f}   (runs: "
                      + ", ".join(f"{r:.0f}/{t:.0f}" for r, t in values) + ")")
            ready, typeable = (medians["page"][i] / medians["bare HTML"][i] for i in (0, 1))
            print(f"  {'ratio':10} {ready:8.2f} {typeable:9.2f}   (goals: at most 1.2 and 1.05)")

        single, generates, boxes, *pastes = memory(site)
        print("\nThe module's memory, bytes (WebAssembly memory never shrinks):")
        print(f"  after one paste of 10^5 characters and Generate  {single:12}")
        print(f"  then 10,000 Generates                             {generates:12}")
        print(f"  then 1,000 error boxes                            {boxes:12}")
        for count, size in zip((1, 100, 200), pastes):
            print(f"  then pastes of 10^5 characters, after the {count:<3}          {size:12}")

        times, timings, cores = edit_to_paint(site, options.edits, options.cores)
        print(f"\nA full party sheet (99 characters × 99 groups), edit to paint, ms, over "
              f"{len(times)} keys, on cores {','.join(map(str, cores))}:")
        print(f"  input event to the frame after it    median {statistics.median(times):6.1f}"
              f"   worst {max(times):6.1f}   (goal: within one frame, 16.7)")
        if timings:
            print(f"  Event Timing, keydown to next paint  median {statistics.median(timings):6.1f}"
                  f"   worst {max(timings):6.1f}")
        times, timings, _ = edit_to_paint(site, options.edits, options.cores, calculator=True)
        print("  the calculator's CR field, the same way, for comparison:")
        print(f"  input event to the frame after it    median {statistics.median(times):6.1f}"
              f"   worst {max(times):6.1f}")
        if timings:
            print(f"  Event Timing, keydown to next paint  median {statistics.median(timings):6.1f}"
                  f"   worst {max(timings):6.1f}")

        if not options.no_lighthouse:
            httpd, url = compressing_server(site)
            try:
                for (page, title), preset in ((p, q) for p in (("", "calculator"),
                                                               ("party.html", "party sheet"))
                                              for q in ("desktop", "mobile")):
                    try:
                        scores, below, tti = lighthouse(url + page, preset)
                    except subprocess.CalledProcessError as failure:
                        print(f"\nLighthouse, {title}, {preset}: failed: "
                              f"{failure.stderr.strip()[-400:]}")
                        continue
                    print(f"\nLighthouse, {title}, {preset}: " + ", ".join(
                        f"{name} {score}" for name, score in scores.items())
                        + f"; time to interactive {tti:.0f} ms")
                    for audit, score in below:
                        print(f"  below full marks: {audit} ({score})")
            finally:
                httpd.shutdown()
                httpd.server_close()
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
