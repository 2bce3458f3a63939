"""Side-by-side measurements for bench/run: our program against the bare reference
program (and TuxMath where a whole-program figure is compared with it)."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "release")
ZORBEL = os.path.join(BUILD, "zorbel")
REFERENCE = os.path.join(BUILD, "bench", "reference")
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
ROWS = []


def row(what, ours, reference, unit, target=None):
    ratio = ours / reference if reference else float("nan")
    verdict = "" if target is None else ("met" if ratio <= target else "MISSED")
    ROWS.append((what, ours, reference, unit, ratio, target, verdict))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / tick  # utime + stime


def first_frame_ms(cmd, env):
    start = time.monotonic()
    p = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env, text=True)
    took = None
    for line in p.stderr:
        if line.startswith("first-frame-ms"):
            took = (time.monotonic() - start) * 1000
            break
    p.kill()
    p.wait()
    return took


def idle_cpu(cmd, env, settle_s, measure_s):
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    time.sleep(settle_s)
    a = cpu_seconds(p.pid)
    time.sleep(measure_s)
    b = cpu_seconds(p.pid)
    p.kill()
    p.wait()
    return b - a


def google_benchmark(binary, filt=None):
    args = [binary, "--benchmark_format=json"]
    if filt:
        args.append(f"--benchmark_filter={filt}")
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    return {b["name"]: b for b in json.loads(out)["benchmarks"]}


def main():
    with tempfile.TemporaryDirectory() as tmp:
        xvfb = subprocess.Popen(["Xvfb", ":97", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=":97", SDL_AUDIODRIVER="dummy")
        try:
            data = os.path.join(tmp, "data")
            # Start-up to the first presented frame, software renderer on both sides.
            ours = [first_frame_ms([ZORBEL, "--first-frame-exit", "--software", "--window", "640x960",
                                    "--data", data], env) for _ in range(RUNS)]
            ref = [first_frame_ms([REFERENCE, "640", "960", "--software", "--frames", "1"], env)
                   for _ in range(RUNS)]
            row("process start to first frame (loading screen)", statistics.median(ours),
                statistics.median(ref), "ms", 1.2)
            # A still screen in a window: CPU per 10 s at the loading screen's successor, the menu.
            ours = [idle_cpu([ZORBEL, "--software", "--window", "640x960", "--data", data], env, 6, 10)
                    for _ in range(RUNS)]
            tux = shutil.which("tuxmath") or "/usr/games/tuxmath"
            if os.path.exists(tux):
                theirs = [idle_cpu([tux, "--windowed", "--nosound"], env, 6, 10) for _ in range(RUNS)]
                row("still window, CPU per 10 s (ours at the menu vs TuxMath at its menu)",
                    statistics.median(ours), statistics.median(theirs), "s", 1.0)
            else:
                print("tuxmath is not installed (apt-get install tuxmath): idle comparison skipped")
        finally:
            xvfb.kill()
            xvfb.wait()

    for name in ("engine_bench", "numbers_bench", "store_bench", "particles_bench", "play_bench"):
        binary = os.path.join(BUILD, "bench", name)
        if os.path.exists(binary):
            for bname, b in google_benchmark(binary).items():
                print(f"{name}: {bname}: {b['cpu_time']:.3f} {b['time_unit']} CPU"
                      + "".join(f", {k}={v:.2f}" for k, v in b.items()
                                if k not in ("cpu_time", "real_time") and isinstance(v, float)))

    print()
    print(f"{'figure':72} {'ours':>10} {'reference':>10} {'unit':>5} {'ratio':>7} {'target':>7}")
    for what, ours, ref, unit, ratio, target, verdict in ROWS:
        t = "" if target is None else f"<= {target}"
        print(f"{what:72} {ours:10.3f} {ref:10.3f} {unit:>5} {ratio:7.2f} {t:>7} {verdict}")


if __name__ == "__main__":
    sys.exit(main())
