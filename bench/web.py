#!/usr/bin/python3
"""The web page's figures, each beside its reference and measured in this one
run, in the table of run.py: the tracer in the page against the native tracer,
page load to the first frame against a minimal page of the same toolchain, the
size the page transfers, and the web build's arithmetic against the native one.

Usage: web.py BENCH_BUILD WEB_BUILD   (the bench and web presets' build folders)
Runs under Debian's python3, which has python3-selenium.
"""

import functools
import gzip
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

BENCH = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
WEB = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/web")
SITE = os.path.join(WEB, "site")
LOADS = 7
TRANSFER_TARGET_KIB = 64
rows = []


def figure(name, value, reference, ratio, target, ok):
    rows.append((name, ok))
    print(f"{'ok  ' if ok else 'MISS'} {name:38} {value:>12} {reference:>16} {ratio:>7} {target}",
          flush=True)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """A folder served on a free localhost port."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.httpd.server_address[1]}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}", "--window-size=1300,900"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    chrome = webdriver.Chrome(service=Service(driver), options=options)
    chrome.execute_cdp_cmd("Network.enable", {})
    chrome.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    return chrome


def wait_for(chrome, script, deadline_s=120):
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        value = chrome.execute_script(script)
        if value is not None and value is not False:
            return value
        time.sleep(0.05)
    raise RuntimeError(f"timed out: {script}")


def native_tracer():
    out = subprocess.run([os.path.join(BENCH, "bench", "tracer_bench"), "--benchmark_format=json",
                          "--benchmark_min_time=0.2", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true",
                          "--benchmark_filter=Tracer/"],
                         check=True, capture_output=True, text=True).stdout
    return {b["run_name"].split("/", 1)[1]: b["items_per_second"]
            for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}


def page_tracer(chrome):
    server = Server(os.path.join(WEB, "bench", "tracer"))
    try:
        chrome.get(server.origin + "/program.html")
        wait_for(chrome, "return page.ended || null")
        text = chrome.execute_script("return document.getElementById('output').textContent")
    finally:
        server.close()
    speeds = {}
    for line in text.splitlines():
        _, name, value = line.split()
        speeds[name] = float(value)
    return speeds


def tracer(chrome):
    # The page runs at 1.1 to 1.5 times native here, and a busy machine moves one
    # c past 1.5 now and then; 2x still catches what matters (software quad
    # arithmetic, or a poll grown costly, is many times slower).
    native = native_tracer()
    for name, page in page_tracer(chrome).items():
        ratio = native[name] / page
        figure(f"page tracer c={name} (calls/s)", f"{page / 1e6:.2f}M", f"{native[name] / 1e6:.2f}M",
               f"{ratio:.2f}x", "<= 2x", ratio <= 2)


def first_frame_ms(chrome, origin, script):
    chrome.get("about:blank")
    chrome.get(origin + "/program.html?0.25&0.5")
    return wait_for(chrome, f"return {script}")


def startup(chrome):
    site = Server(SITE)
    minimal = Server(os.path.join(WEB, "bench", "minimal"))
    ours, reference = [], []
    try:
        for _ in range(LOADS):
            ours.append(first_frame_ms(chrome, site.origin, "page.firstFrameMs"))
            reference.append(first_frame_ms(chrome, minimal.origin, "window.firstFrameMs"))
    finally:
        site.close()
        minimal.close()
    a, b = statistics.median(ours), statistics.median(reference)
    # The page has its style sheet and its own script before the module, and a
    # module four times the size (the program, and Asyncify's unwinding code).
    figure("page load to first frame (ms)", f"{a:.1f}", f"{b:.1f}", f"{a / b:.2f}x", "<= 2.5x",
           a / b <= 2.5)


def gzip_size(folder):
    return sum(len(gzip.compress(open(os.path.join(folder, name), "rb").read(), 9))
               for name in os.listdir(folder))


def transfer():
    ours = gzip_size(SITE)
    reference = gzip_size(os.path.join(WEB, "bench", "minimal"))
    figure("page transfer, gzip (KiB)", f"{ours / 1024:.1f}", f"{reference / 1024:.1f}",
           f"{ours / reference:.2f}x", f"<= {TRANSFER_TARGET_KIB} KiB",
           ours <= TRANSFER_TARGET_KIB * 1024)


def probe(native, *args):
    command = ([os.path.join(BENCH, "bench", "precision_probe")] if native else
               ["node", os.path.join(WEB, "bench", "precision_probe.js")])
    return subprocess.run(command + list(args), check=True, capture_output=True,
                          text=True).stdout.splitlines()


def arithmetic():
    """The web build's doubles against the native long double, on the same work."""
    a, b = probe(True, "verdicts", "600"), probe(False, "verdicts", "600")
    counts = [(x, y) for la, lb in zip(a, b) for x, y in zip(la.split(), lb.split())]
    differ = sum(x != y for x, y in counts)
    figure("web escape counts != native", f"{differ}", f"of {len(counts)}", "-", "0",
           differ == 0)
    a, b = probe(True, "pictures", "20"), probe(False, "pictures", "20")
    pictures, same, chosen, same_chosen, i = 0, 0, 0, 0, 0
    while i < len(a):
        if a[i].startswith("picture"):
            pictures += 1
            same += a[i:i + 201] == b[i:i + 201]
            i += 201
            continue
        if a[i].startswith("chosen"):
            chosen += 1
            same_chosen += a[i] == b[i]
        i += 1
    figure("web pictures == native", f"{same}", f"of {pictures}", "-", "all", same == pictures)
    figure("web chosen c == native", f"{same_chosen}", f"of {chosen}", "-", "all",
           same_chosen == chosen)
    a, b = probe(True, "parses", "200000"), probe(False, "parses", "200000")
    differ = sum(x != y for x, y in zip(a, b))
    figure("web parsed numbers != native", f"{differ}", f"of {len(a)}", "-", "< 0.1%",
           differ < len(a) / 1000)


def main():
    print(f"cgajulia web page benchmarks, {time.strftime('%Y-%m-%d')}, {os.cpu_count()} cores")
    print(f"     {'figure':38} {'page':>12} {'reference':>16} {'ratio':>7} target")
    profile = tempfile.mkdtemp(prefix="cgajulia-bench-")
    chrome = browser(profile)
    try:
        tracer(chrome)
        startup(chrome)
    finally:
        chrome.quit()
        shutil.rmtree(profile, ignore_errors=True)
    transfer()
    arithmetic()
    missed = [name for name, ok in rows if not ok]
    print("every target met" if not missed else f"targets missed: {', '.join(missed)}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
