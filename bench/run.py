#!/usr/bin/env python3
"""Every benchmark figure of cgajulia, each beside its reference and measured in
this one run, so a noisy machine moves both sides alike.

Usage: run.py BUILD_DIR   (the bench preset's build folder)
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from xserver import XServer  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
PROGRAM = os.path.join(BUILD, "cgajulia")
RENDER = os.path.join(BUILD, "cgajulia-render")
TOOL = lambda name: os.path.join(BUILD, "bench", name)  # noqa: E731
REPEATS = 7
rows = []


def figure(name, value, reference, ratio, target, ok):
    rows.append((name, value, reference, ratio, target, ok))
    print(f"{'ok  ' if ok else 'MISS'} {name:32} {value:>16} {reference:>16} {ratio:>7} {target}",
          flush=True)


def medians(command, env=None):
    """Median items per second of each benchmark in a Google Benchmark run."""
    out = subprocess.run(command + ["--benchmark_format=json",
                                    f"--benchmark_repetitions={REPEATS}",
                                    "--benchmark_report_aggregates_only=true"],
                         env=env, check=True, capture_output=True, text=True).stdout
    found = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            found[b["run_name"]] = b["items_per_second"]
    return found


def tracer():
    speeds = medians([TOOL("tracer_bench"), "--benchmark_min_time=0.2"])
    for name in [n for n in speeds if n.startswith("Tracer/")]:
        c = name.split("/", 1)[1]
        ours, reference = speeds[name], speeds["Reference/" + c]
        ratio = reference / ours
        figure(f"tracer c={c} (calls/s)", f"{ours / 1e6:.2f}M", f"{reference / 1e6:.2f}M",
               f"{ratio:.2f}x", "<= 1.25x", ratio <= 1.25)


def keypoll(x):
    window = medians([TOOL("keypoll_bench"), "window"], env=x.env(SDL_AUDIODRIVER="dummy"))
    memory = medians([TOOL("keypoll_bench"), "memory"])
    ours, reference = 1e9 / window["BM_KeyWaiting"], 1e9 / memory["BM_KeyWaiting"]
    ratio = ours / reference
    figure("KeyWaiting (ns/call)", f"{ours:.2f}", f"{reference:.2f}", f"{ratio:.2f}x",
           "<= 2x", ratio <= 2)


def first_frame_ms(x, argv):
    env = x.env(LD_PRELOAD=TOOL("libfirst_frame_shim.so"), SDL_AUDIODRIVER="dummy")
    start = time.monotonic_ns()
    err = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=30).stderr
    stamp = [line for line in err.splitlines() if line.startswith("first-frame-ns ")]
    if not stamp:
        raise RuntimeError(f"{argv[0]} showed no frame: {err}")
    return (int(stamp[0].split()[1]) - start) / 1e6


def startup(x):
    ours, reference = [], []
    for _ in range(REPEATS):
        ours.append(first_frame_ms(x, [PROGRAM, "0.25", "0.5"]))
        reference.append(first_frame_ms(x, [TOOL("minimal_sdl")]))
    a, b = statistics.median(ours), statistics.median(reference)
    figure("start-up to first frame (ms)", f"{a:.1f}", f"{b:.1f}", f"{a / b:.2f}x", "<= 1.2x",
           a / b <= 1.2)


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


def peak_kib(pid):
    """The process's peak resident memory so far. (ru_maxrss would count the
    forked copy of this script too.)"""
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))


def whole_run(x, argv, title, idle_s=0.0):
    """Peak resident memory (KiB) of a run up to its final wait, which a key ends,
    and the CPU it used over idle_s seconds of that wait."""
    process = subprocess.Popen(argv, env=x.env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    window = x.find_window(title)
    time.sleep(1.0)
    used = 0.0
    if idle_s:
        before = cpu_ns(process.pid)
        time.sleep(idle_s)
        used = (cpu_ns(process.pid) - before) / 1e9 / idle_s
    peak = peak_kib(process.pid)
    x.press(window, "space")
    if process.wait(timeout=10) != 0:
        raise RuntimeError(f"{argv[0]} failed")
    return peak, used


def memory_and_idle(x):
    ours, idle = whole_run(x, [PROGRAM, "0.25", "0.5"], "cgajulia: c = 0.25", idle_s=3)
    figure("CPU while waiting for the key", f"{idle * 100:.2f}%", "-", "-", "< 1%", idle < 0.01)
    reference, _ = whole_run(x, [TOOL("minimal_sdl")], "minimal")
    figure("peak memory, whole run (MiB)", f"{ours / 1024:.1f}", f"{reference / 1024:.1f}",
           f"{ours / reference:.2f}x", "<= 1.2x", ours / reference <= 1.2)
    for re_part, im_part in [("0.25", "0.5"), ("1", "0"), ("0.123", "-0.745"), ("0.4", "0.6"),
                             ("0.7454", "0.113"), ("-0.25", "0"), ("2", "0"), ("2.5", "0"),
                             ("-1", "0.1"), ("10", "0"), ("100", "0"), ("1e4", "0")]:
        out = subprocess.run([TOOL("trace_once"), re_part, im_part], check=True,
                             capture_output=True, text=True, timeout=60).stdout
        mib = int(out) / 1024
        figure(f"tracer memory c={re_part}{'+' if not im_part.startswith('-') else ''}{im_part}i",
               f"{mib:.1f} MiB", "-", "-", "< 16 MiB", mib < 16)


def render_json(*args):
    out = subprocess.run([TOOL("render_bench"), *args], check=True, capture_output=True,
                         text=True, timeout=900).stdout
    return json.loads(out)


def render_screen():
    """The complete mode beside the tracer on the CGA screen, the same c, in turn."""
    for re_part, im_part in [("0.25", "0.5"), ("1", "0"), ("0.123", "-0.745"), ("0.4", "0.6"),
                             ("0.7454", "0.113"), ("-0.25", "0"), ("2", "0"), ("2.5", "0"),
                             ("0.390541", "0.586788")]:
        r = render_json("screen", re_part, im_part)
        ratio = r["complete_s"] / r["tracer_s"]
        sign = "+" if not im_part.startswith("-") else ""
        figure(f"complete 640x200 c={re_part}{sign}{im_part}i (ms)",
               f"{r['complete_s'] * 1e3:.2f}", f"{r['tracer_s'] * 1e3:.2f}", f"{ratio:.1f}x",
               "<= 10x", ratio <= 10)


def render_large():
    """At 3840x2880: the complete mode beside the same test made at every pixel,
    and the renderer's peak memory beside the picture's own size."""
    for re_part, im_part in [("0.123", "-0.745"), ("1", "0")]:
        ours = render_json("size", "3840", "2880", re_part, im_part)
        reference = render_json("reference", "3840", "2880", re_part, im_part)
        speedup = reference["seconds"] / ours["seconds"]
        sign = "+" if not im_part.startswith("-") else ""
        figure(f"complete 3840x2880 c={re_part}{sign}{im_part}i (s)", f"{ours['seconds']:.3f}",
               f"{reference['seconds']:.3f}", f"{speedup:.1f}x", ">= 20x faster", speedup >= 20)
        with tempfile.TemporaryDirectory() as folder:
            process = subprocess.Popen([RENDER, re_part, im_part, "-s", "3840x2880", "-q", "-o",
                                        os.path.join(folder, "big.png")])
            _, status, usage = os.wait4(process.pid, 0)
        if status != 0:
            raise RuntimeError("cgajulia-render failed")
        image_mib = 3840 * 2880 / 8 / 2**20  # one bit a pixel
        peak_mib = usage.ru_maxrss / 1024
        figure(f"render memory 3840x2880 c={re_part}{sign}{im_part}i", f"{peak_mib:.1f} MiB",
               f"{image_mib:.1f} MiB", "-", "< image + 64 MiB", peak_mib < image_mib + 64)


def render_growth():
    """How the complete mode's time grows with the size: with the lit cells."""
    per_lit = []
    for width, height in [(640, 480), (1280, 960), (1920, 1440), (3840, 2880), (7680, 5760)]:
        r = render_json("size", str(width), str(height), "0.123", "-0.745")
        per_lit.append(r["seconds"] / r["lit"] * 1e6)
        figure(f"complete {width}x{height} rabbit", f"{r['seconds'] * 1e3:.1f} ms",
               f"{r['lit']} lit", f"{per_lit[-1]:.2f}", "us a lit cell", True)
    spread = max(per_lit) / min(per_lit)
    figure("time a lit cell, largest / smallest", f"{spread:.2f}", "-", "-",
           "<= 2 (pixels grow 144x)", spread <= 2)


def main():
    print(f"cgajulia benchmarks, {time.strftime('%Y-%m-%d')}, {os.cpu_count()} cores")
    print(f"     {'figure':32} {'cgajulia':>16} {'reference':>16} {'ratio':>7} target")
    tracer()
    render_screen()
    render_large()
    render_growth()
    x = XServer()
    try:
        keypoll(x)
        startup(x)
        memory_and_idle(x)
    finally:
        x.close()
    missed = [row[0] for row in rows if not row[5]]
    print("every target met" if not missed else f"targets missed: {', '.join(missed)}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
