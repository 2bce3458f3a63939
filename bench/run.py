"""Side-by-side measurements for bench/run: our program against the bare reference program,
and against TuxMath where a whole-program figure is compared with it. Every figure is
taken in this one run, each the median of at least five runs, and printed as one table."""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BENCH_BUILD_DIR") or os.path.join(ROOT, "build", "release")
ZORBEL = os.path.join(BUILD, "zorbel")
BENCH = os.path.join(BUILD, "bench")
REFERENCE = os.path.join(BENCH, "reference")
DRIVER = os.path.join(BENCH, "window_driver")
TUXMATH = shutil.which("tuxmath") or "/usr/games/tuxmath"
RUNS = max(5, int(os.environ.get("BENCH_RUNS", "5")))
SIZE = ("640", "960")
FRAMES = 180          # timed frames per frame-cost run (3 s at 60 Hz)
WINDOW_S = 30.0       # the menu runs' measured span
GAME_S = 60.0         # the game runs' measured span
CALLGRIND_FRAMES = 2000  # about one whole automatic game (33 s at 60 Hz), not only its opening
MENU_SETTLE_S = 6.0   # past our loading screen and TuxMath's title
RETRIES = 3           # window runs tried again when a program fails to start
ROWS = []
NOTES = []


def note(text):
    NOTES.append(text)
    print("  " + text, flush=True)


def median(values):
    return statistics.median(values) if values else float("nan")


def row(issue, what, ours, against, unit, target, limit=False):
    """A figure and what it is held against: the reference's (or TuxMath's) figure, or,
    with limit=True, the target's own limit. The ratio is met when at most `target`."""
    ratio = ours / against if against else float("nan")
    verdict = "met" if ratio <= target else "MISSED"
    if ratio != ratio:
        verdict = "n/a"
    ROWS.append((issue, what, ours, against, unit, ratio, "<= limit" if limit else f"<= {target:g}", verdict))


def failed(issue, what, why):
    ROWS.append((issue, what, float("nan"), float("nan"), "", float("nan"), "", "n/a"))
    note(f"{what}: not measured ({why})")


# ---- processes ----

def cpu_of(pid):
    """CPU seconds of a running process, every thread, to the nanosecond."""
    return time.clock_gettime(((~pid) << 3) | 2)


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def end(p):
    if p.poll() is None:
        p.kill()
    p.wait()


class Display:
    """One Xvfb for every window of the run, wide enough that TuxMath's window (at the
    top left) and ours (centred) do not overlap, so clicks reach TuxMath."""

    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "2560x1080x24", "-nolisten",
                                      "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.name = ":" + f.readline().strip()
        return self

    def __exit__(self, *exc):
        end(self.proc)


LOGS = os.path.join(BUILD, "bench-logs")


def spawn(cmd, env, log, **kw):
    """A program whose output goes to its own file in the log folder (unless given)."""
    os.makedirs(LOGS, exist_ok=True)
    out = kw.pop("stdout", None)
    with open(os.path.join(LOGS, log + ".log"), "w") as f:
        return subprocess.Popen(cmd, env=env, stdout=out if out is not None else f, stderr=f, **kw)


def alive(*procs):
    for p in procs:
        if p.poll() is not None:
            raise RuntimeError(f"{os.path.basename(p.args[0])} ended early with status {p.returncode}")


def first_frame_ms(cmd, env):
    """Real time from spawn to the program's "first-frame-ms" line."""
    start = time.monotonic()
    p = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env, text=True)
    took = None
    for line in p.stderr:
        if line.startswith("first-frame-ms"):
            took = (time.monotonic() - start) * 1000
            break
    end(p)
    if took is None:
        raise RuntimeError(f"{os.path.basename(cmd[0])} showed no frame")
    return took


def cpu_after_marker(cmd, env, marker):
    """CPU seconds a program spends from its marker line on stderr to its exit, and its stdout."""
    p = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
    at = None
    for line in p.stderr:
        if line.startswith(marker):
            at = cpu_of(p.pid)
            break
    if at is None:
        end(p)
        raise RuntimeError(f"{os.path.basename(cmd[0])} never printed {marker}")
    out = p.stdout.read()
    p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = status
    if status != 0:
        raise RuntimeError(f"{os.path.basename(cmd[0])} ended with status {status}")
    return usage.ru_utime + usage.ru_stime - at, out


def frame_cost_ms(cmd, env, marker):
    """CPU per frame: a run of FRAMES frames less a run of one, both from the first frame on,
    so start-up and teardown cancel; the same way for our program and the reference."""
    many, out = cpu_after_marker(cmd + ["--frames", str(FRAMES)], env, marker)
    one, _ = cpu_after_marker(cmd + ["--frames", "1"], env, marker)
    return (many - one) * 1000 / (FRAMES - 1), out


def out_field(out, key):
    words = out.split()
    for i, w in enumerate(words[:-1]):
        if w == key:
            try:
                return float(words[i + 1])
            except ValueError:
                return None
    return None


# ---- the window figures ----

def measure_first_frame(env, data):
    ours_cmd = [ZORBEL, "--first-frame-exit", "--software", "--window", "x".join(SIZE), "--data", data]
    ref_cmd = [REFERENCE, *SIZE, "--software", "--frames", "1"]
    first_frame_ms(ours_cmd, env)  # creates the saved data; both binaries are in the page cache after this
    first_frame_ms(ref_cmd, env)
    ours, ref = [], []
    for _ in range(RUNS):
        ours.append(first_frame_ms(ours_cmd, env))
        ref.append(first_frame_ms(ref_cmd, env))
    note(f"first frame ms, ours {['%.0f' % v for v in ours]}, reference {['%.0f' % v for v in ref]}")
    row(2, "process start to first frame (software, 640x960)", median(ours), median(ref), "ms", 1.2)
    row(3, "process start to first frame of the loading screen", median(ours), median(ref), "ms", 1.3)
    row(14, "process start to first frame vs the bare reference program", median(ours), median(ref), "ms", 1.2)


def measure_frames(env):
    ref_cmd = [REFERENCE, *SIZE, "--software"]
    window = ["--window", "x".join(SIZE)]
    gallery, play, ref, busy = [], [], [], []
    widgets = particles = None
    particle_range = ""
    for _ in range(RUNS):
        g, out = frame_cost_ms([DRIVER, "gallery", *window], env, "first-timed-frame")
        gallery.append(g)
        widgets = out_field(out, "widgets")
        r, _ = frame_cost_ms(ref_cmd, env, "first-frame-ms")
        ref.append(r)
        r, _ = frame_cost_ms(ref_cmd + ["--busy"], env, "first-frame-ms")
        busy.append(r)
        p, out = frame_cost_ms([DRIVER, "play", *window], env, "first-timed-frame")
        play.append(p)
        particles = out_field(out, "avg")
        particle_range = f"min {out_field(out, 'min'):.0f} max {out_field(out, 'max'):.0f}" \
            if out_field(out, "min") is not None else ""
    note(f"frame CPU ms, gallery {['%.2f' % v for v in gallery]}, play {['%.2f' % v for v in play]}, "
         f"reference {['%.2f' % v for v in ref]}, reference --busy {['%.2f' % v for v in busy]}")
    note(f"busiest play frame against the reference's busy frame: {median(play) / median(busy):.1f} x")
    row(4, f"gallery frame CPU ({widgets or 0:.0f} widgets) vs reference frame", median(gallery), median(ref), "ms",
        2.0)
    row(9, "busiest play frame CPU vs reference frame", median(play), median(ref), "ms", 2.5)
    if particles is not None:
        note(f"particles alive in the busiest play frame: about {particles:.0f} ({particle_range})")
        ROWS.append((9, "particles alive in steady state (about 20 wanted)", particles, 20.0, "", particles / 20.0,
                     "~1", "noted"))


def measure_menu(env, tmp):
    """Ours at its menu and TuxMath at its menu, side by side in the same Xvfb."""
    cpu_ours, cpu_tux, mem_ours, mem_tux = [], [], [], []
    # A run whose program could not start (TuxMath now and then fails to open the display) is tried again.
    for i in range(RUNS + RETRIES):
        if len(cpu_ours) == RUNS:
            break
        data = os.path.join(tmp, f"menu-data-{i}")
        home = os.path.join(tmp, f"tux-menu-{i}")
        os.makedirs(home, exist_ok=True)
        ours = spawn([ZORBEL, "--software", "--window", "x".join(SIZE), "--data", data], env, f"menu-{i}-zorbel")
        tux = spawn([TUXMATH, "--windowed", "--nosound"], dict(env, HOME=home), f"menu-{i}-tuxmath")
        try:
            time.sleep(MENU_SETTLE_S)
            a = (cpu_of(ours.pid), cpu_of(tux.pid))
            time.sleep(WINDOW_S)
            b = (cpu_of(ours.pid), cpu_of(tux.pid))
            alive(ours, tux)
            cpu_ours.append(b[0] - a[0])
            cpu_tux.append(b[1] - a[1])
            mem_ours.append(peak_kb(ours.pid) / 1024)
            mem_tux.append(peak_kb(tux.pid) / 1024)
        except Exception as err:  # noqa: BLE001 - the other runs still count
            note(f"menu run {i + 1}: {err}; tried again")
        finally:
            end(ours)
            end(tux)
    if len(cpu_ours) < RUNS:
        raise RuntimeError(f"only {len(cpu_ours)} of {RUNS} menu runs completed")
    per10 = 10.0 / WINDOW_S
    per60 = 60.0 / WINDOW_S
    row(2, "still window CPU per 10 s (our menu vs TuxMath's menu)", median(cpu_ours) * per10,
        median(cpu_tux) * per10, "s", 1.0)
    row(10, "CPU s per minute at the idle menu vs TuxMath at its menu", median(cpu_ours) * per60,
        median(cpu_tux) * per60, "s", 1.0)
    row(10, f"peak memory, window run {WINDOW_S:.0f} s at the menu vs TuxMath", median(mem_ours), median(mem_tux),
        "MB", 0.5)
    row(14, "idle menu CPU vs TuxMath's menu (stays as cheap: 0.14)", median(cpu_ours) * per60,
        median(cpu_tux) * per60, "s", 0.14)


def tux_start_game(pid):
    """TuxMath's Play Alone, Training Academy, "Addition: 1 to 3": comets start falling."""
    for x, y in ((400, 148), (400, 130), (400, 162)):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=dict(os.environ, **DISPLAY_ENV),
                       check=True)
        time.sleep(1.5)


DISPLAY_ENV = {}


def game_field(line, key):
    return out_field(line, key)


def measure_game(env, tmp):
    """Our automatic game in a window (one where every question is answered, one where
    nobody answers, and the first again through SDL's own blend loops), TuxMath in a game,
    and the reference drawing its busy frame, all at once in the same Xvfb, for GAME_S seconds."""
    cpu_ours, cpu_idle, cpu_ref, cpu_tux, mem_ours, mem_tux, p99, inproc = [], [], [], [], [], [], [], []
    cpu_blits, p99_blits = [], []
    for i in range(RUNS + RETRIES):
        if len(cpu_ours) == RUNS:
            break
        home = os.path.join(tmp, f"tux-game-{i}")
        os.makedirs(home, exist_ok=True)
        game = [DRIVER, "game", "--seconds", str(GAME_S), "--window", "x".join(SIZE)]
        ours = spawn(game, env, f"game-{i}-ours", stdout=subprocess.PIPE, text=True)
        idle = spawn(game + ["--idle"], env, f"game-{i}-idle", stdout=subprocess.PIPE, text=True)
        # The same game through SDL's own blend loops, as frames were drawn before the compositor.
        blits = spawn(game + ["--sdl-blits"], env, f"game-{i}-sdl-blits", stdout=subprocess.PIPE, text=True)
        tux = spawn([TUXMATH, "--windowed", "--nosound"], dict(env, HOME=home), f"game-{i}-tuxmath")
        ref = spawn([REFERENCE, *SIZE, "--software", "--busy"], env, f"game-{i}-reference")
        try:
            time.sleep(5.0)
            tux_start_game(tux.pid)
            for p in (ours, idle, blits):
                if not p.stdout.readline().startswith("game-start"):
                    raise RuntimeError("our automatic game did not start")
            t0 = time.monotonic()
            a = (cpu_of(ours.pid), cpu_of(idle.pid), cpu_of(ref.pid), cpu_of(tux.pid))
            line = ours.stdout.readline()
            took = time.monotonic() - t0
            b = (cpu_of(ours.pid), cpu_of(idle.pid), cpu_of(ref.pid), cpu_of(tux.pid))
            idle_line = idle.stdout.readline()
            blits_line = blits.stdout.readline()
            if not all(x.startswith("game-end") for x in (line, idle_line, blits_line)):
                raise RuntimeError("our automatic game did not end")
            alive(tux, ref)
            # The idle game started a moment after the other: its own span, from its own figure.
            cpu_ours.append((b[0] - a[0]) * 60 / took)
            cpu_idle.append(game_field(idle_line, "cpu-s-per-minute") or (b[1] - a[1]) * 60 / took)
            cpu_ref.append((b[2] - a[2]) * 60 / took)
            cpu_tux.append((b[3] - a[3]) * 60 / took)
            mem_ours.append(peak_kb(ours.pid) / 1024)
            mem_tux.append(peak_kb(tux.pid) / 1024)
            p99.append(game_field(line, "frame-ms-p99") or float("nan"))
            cpu_blits.append(game_field(blits_line, "cpu-s-per-minute") or float("nan"))
            p99_blits.append(game_field(blits_line, "frame-ms-p99") or float("nan"))
            inproc.append(line.strip() + " | idle: " + idle_line.strip())
        except Exception as err:  # noqa: BLE001 - the other runs still count
            note(f"game run {i + 1}: {err}; tried again")
        finally:
            end(ours)
            end(idle)
            end(blits)
            end(tux)
            end(ref)
    if len(cpu_ours) < RUNS:
        raise RuntimeError(f"only {len(cpu_ours)} of {RUNS} game runs completed")
    note(f"our game runs: {inproc[len(inproc) // 2] if inproc else ''}")
    baked = [game_field(x, "baked-kb") for x in inproc]
    if baked and baked[0] is not None:
        note(f"baked groups and prepared pictures held at a game's end: {median(baked) / 1024:.1f} MB")
    note(f"TuxMath in a game, CPU s per minute: {['%.3f' % v for v in cpu_tux]}")
    note(f"ours in a game {['%.2f' % v for v in cpu_ours]}, nobody answering {['%.2f' % v for v in cpu_idle]}, "
         f"frame p99 ms {['%.2f' % v for v in p99]}")
    note(f"the same game through SDL's own loops (--sdl-blits): CPU s per minute {median(cpu_blits):.2f} "
         f"({median(cpu_blits) / median(cpu_tux):.1f} x TuxMath), frame p99 {median(p99_blits):.2f} ms")
    row(10, "CPU s per minute in a game vs reference busy frame (--busy)", median(cpu_ours), median(cpu_ref), "s",
        1.0)
    row(10, f"peak memory, window run {GAME_S:.0f} s in a game vs TuxMath", median(mem_ours), median(mem_tux), "MB",
        0.5)
    row(14, f"CPU s per minute, {GAME_S:.0f} s automatic game (software) vs TuxMath in a game", median(cpu_ours),
        median(cpu_tux), "s", 6.0)
    row(14, f"CPU s per minute, {GAME_S:.0f} s game where nobody answers vs TuxMath in a game", median(cpu_idle),
        median(cpu_tux), "s", 6.0)
    row(14, "drawn frame time p99 over a game, busiest moments included (< 4 ms)", median(p99), 4.0, "ms", 1.0,
        limit=True)
    row(14, "peak memory in a game vs TuxMath in a game", median(mem_ours), median(mem_tux), "MB", 0.5)


def callgrind_instructions(cmd, env, function, log):
    """Instructions valgrind's callgrind counts inside `function` (and what it calls)."""
    out = os.path.join(LOGS, log + ".callgrind")
    os.makedirs(LOGS, exist_ok=True)
    with open(os.path.join(LOGS, log + ".log"), "w") as f:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", "--collect-atstart=no",
                        f"--toggle-collect={function}", *cmd], env=env, stdout=f, stderr=f, check=True)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise RuntimeError(f"callgrind gave no total for {os.path.basename(cmd[0])}")


PLAY_FRAME_KINDS = ("game", "question window", "start window", "end window")
FADE_ROWS = (("question window", "the question window's fade"), ("start window", "the start window's fade"),
             ("end window", "the end window's fade"), ("menu transition", "a menu transition"))


def callgrind_frames(cmd, env, functions, log):
    """One (kind, instructions) per frame, in order, from the dumps a program asks callgrind for
    after each frame (CALLGRIND_DUMP_STATS_AT with the frame's kind), counting inside `functions`."""
    folder = os.path.join(LOGS, log)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    out = os.path.join(folder, "callgrind")
    with open(os.path.join(LOGS, log + ".log"), "w") as f:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", "--collect-atstart=no",
                        *[f"--toggle-collect={fn}" for fn in functions], *cmd], env=env, stdout=f, stderr=f,
                       check=True)
    frames = []
    for name in os.listdir(folder):
        number = name.rsplit(".", 1)[-1]
        if not number.isdigit():
            continue  # the dump at the program's end, past the last frame
        kind, total = None, None
        with open(os.path.join(folder, name)) as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    kind = line.split("Client Request: ", 1)[1].strip()
                elif line.startswith("summary:") or line.startswith("totals:"):
                    total = int(line.split()[1])
                    break
        if kind is not None:
            frames.append((int(number), kind, total or 0))
    frames.sort()
    return [(kind, total) for _, kind, total in frames]


def nearest_rank(values, p):
    values = sorted(values)
    return values[max(1, min(len(values), -(-len(values) * p // 100))) - 1] if values else float("nan")


def measure_instructions(env):
    """Instructions per drawn frame, offscreen with the software renderer: an automatic game's
    first CALLGRIND_FRAMES changed frames against the reference's busy frame, one dump per frame,
    so that the worst frames and the fades are seen as well as the mean."""
    if not shutil.which("valgrind"):
        failed(14, "instructions per in-game frame", "valgrind is not installed")
        return
    off = dict(env, SDL_VIDEODRIVER="offscreen")
    frames = callgrind_frames([DRIVER, "frames", "--frames", str(CALLGRIND_FRAMES), "--window", "x".join(SIZE),
                               "--dump-frames"], off, ["*drawnFrame*", "*menuTransitionFrame*"], "callgrind-game")
    play = [total for kind, total in frames if kind in PLAY_FRAME_KINDS]
    if len(play) != CALLGRIND_FRAMES:
        raise RuntimeError(f"callgrind gave {len(play)} in-game frames of {CALLGRIND_FRAMES}")
    ours = sum(play)
    ref_frames = 60
    ref = callgrind_instructions([REFERENCE, *SIZE, "--software", "--busy", "--frames", str(ref_frames)], off,
                                 "*drawFrame*", "callgrind-reference")
    row(14, f"instructions per in-game frame (callgrind, {CALLGRIND_FRAMES} frames) vs reference busy frame",
        ours / CALLGRIND_FRAMES / 1e6, ref / ref_frames / 1e6, "M", 1.5)
    row(14, "instructions per in-game frame, p99 of one dump per frame (<= 12 M)", nearest_rank(play, 99) / 1e6,
        12.0, "M", 1.0, limit=True)
    for kind, what in FADE_ROWS:
        seen = [total for k, total in frames if k == kind]
        if not seen:
            failed(14, f"instructions per frame of {what}", "no such frame in the game")
            continue
        row(14, f"instructions per frame of {what}, the most of {len(seen)} (<= 8 M)", max(seen) / 1e6, 8.0, "M",
            1.0, limit=True)
    note("instructions per frame by kind (frames, mean, p99, max, M): " + "; ".join(
        f"{kind} {len(seen)}, {sum(seen) / len(seen) / 1e6:.2f}, {nearest_rank(seen, 99) / 1e6:.2f}, "
        f"{max(seen) / 1e6:.2f}" for kind in (*PLAY_FRAME_KINDS, "menu transition")
        if (seen := [total for k, total in frames if k == kind])))
    # The same game through SDL's own blend loops, as frames were drawn before the compositor.
    sdl = callgrind_instructions([DRIVER, "frames", "--frames", str(CALLGRIND_FRAMES), "--window", "x".join(SIZE),
                                  "--sdl-blits"], off, "*drawnFrame*", "callgrind-game-sdl-blits")
    note(f"instructions per in-game frame: compositor {ours / CALLGRIND_FRAMES / 1e6:.2f} M, "
         f"SDL's own loops {sdl / CALLGRIND_FRAMES / 1e6:.2f} M ({sdl / ours:.2f} x)")


# ---- the browser build ----

WEB = os.environ.get("BENCH_WEB_DIR") or os.path.join(ROOT, "build", "web")
WEB_SIMD = os.environ.get("BENCH_WEB_SIMD_DIR") or os.path.join(ROOT, "build", "web-simd")
WEB_GAME_S = float(os.environ.get("BENCH_WEB_GAME_S", GAME_S))
WEB_SILENCE_S = 300.0  # the longest a browser run goes without a line of progress
MB = 1e6


def web_version(folder):
    """The build's name, as its service worker gives it, so that the figures say what they measured."""
    try:
        with open(os.path.join(folder, "service-worker.js")) as f:
            for line in f:
                if line.startswith("const VERSION"):
                    return line.split("'")[1]
    except OSError:
        pass
    return "unknown"


def fetched_twice(files):
    """Bytes received beyond one copy of each file, and the files received more than once."""
    by_name = {}
    for key, f in files.items():
        who, name = key.split(": ", 1)
        by_name.setdefault(name, []).append((who, f["bytes"], f["count"]))
    extra, names = 0, []
    for name, got in by_name.items():
        count = sum(c for _, _, c in got)
        if count > 1:
            total = sum(b for _, b, _ in got)
            extra += total - total / count
            names.append(f"{name} x{count} ({' + '.join(f'{w} {c}' for w, _, c in got)})")
    return extra, names


def measure_web(env):
    """The browser build in headless Chromium (bench/web_bench.js), its automatic game side by
    side with the native window driver's in the same Xvfb, both for WEB_GAME_S seconds."""
    node = shutil.which("node")
    if not node or not os.path.exists("/usr/bin/chromium"):
        failed(21, "browser build figures", "node or Debian's chromium is not installed")
        return
    if not os.path.exists(os.path.join(WEB, "zorbel.wasm")):
        failed(21, "browser build figures", f"{WEB} has no build: cmake --preset web && cmake --build --preset web")
        return
    cmd = [node, "--experimental-websocket", os.path.join(ROOT, "bench", "web_bench.js"), "--web", WEB,
           "--native", DRIVER, "--seconds", f"{WEB_GAME_S:g}", "--runs", str(RUNS)]
    simd = os.path.exists(os.path.join(WEB_SIMD, "zorbel.wasm"))
    if simd:
        cmd += ["--web-simd", WEB_SIMD]
    note(f"browser builds measured: {WEB} ({web_version(WEB)})" +
         (f", {WEB_SIMD} ({web_version(WEB_SIMD)})" if simd else f"; no {WEB_SIMD}, so no SIMD rows"))
    os.makedirs(LOGS, exist_ok=True)
    with open(os.path.join(LOGS, "web-bench.log"), "w") as log:
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        out = []
        # Its progress as it goes; its figures, one JSON line, at the end.
        reader = threading.Thread(target=lambda: out.extend(p.stdout.readlines()))
        reader.start()
        # A browser that dies under load can leave the bench waiting for ever: silence this long ends it.
        last = [time.monotonic()]
        done = threading.Event()

        def watchdog():
            while not done.wait(10):
                if time.monotonic() - last[0] > WEB_SILENCE_S:
                    log.write(f"bench: no progress for {WEB_SILENCE_S:g} s, ended\n")
                    p.kill()
                    return
        threading.Thread(target=watchdog, daemon=True).start()
        for line in p.stderr:
            last[0] = time.monotonic()
            log.write(line)
            print("  " + line.rstrip(), flush=True)
        done.set()
        reader.join()
        if p.wait() != 0 or not out:
            raise RuntimeError(f"bench/web_bench.js ended with status {p.returncode} (see {LOGS}/web-bench.log)")
        log.write(out[-1])
    r = json.loads(out[-1])["summary"]
    games, loads = r["games"], r["loads"]
    if r.get("exceptions"):
        note(f"browser pages threw: {' | '.join(r['exceptions'])}")
    nat = games["native"]
    span = f"{WEB_GAME_S:.0f} s"
    note(f"browser game method: headless Chromium, 640x960 page at ratio 1, Division 15 with every level open "
         f"(the window driver's saved data, put in the page's IndexedDB), an automatic player ported from "
         f"tests/play/auto_player.hpp running in the page through zorbelCommand; the native window driver's game at "
         f"640x960 in the same Xvfb at the same time, over the same {span} span")
    note("browser frame work: each requestAnimationFrame callback (Emscripten's main loop) timed by a wrapper put "
         "in the page before its scripts, performance.now() around it (100 us steps); a drawn frame is one whose "
         "callback put a box on the canvas (putImageData wrapped too)")
    note("browser CPU: utime+stime (and reaped children's) of every process under the launched Chromium, "
         "/proc/PID/stat, over the span; the native driver's the same way")
    note(f"native beside it: CPU s per minute {['%.2f' % v for v in nat['runs']]} (its own figure "
         f"{nat['ownCpuPerMin']:.2f}), drawn frame p99 {nat['frameP99']:.2f} ms, the player's games {nat['games']}")
    for key, label in (("web", ""), ("simd", ", SIMD")):
        g = games.get(key)
        if not g:
            continue
        note(f"browser{label}: CPU s per minute {['%.2f' % v for v in g['runs']]}, drawn frame p99 "
             f"{['%.2f' % v for v in g['p99Runs']]} ms; drawn frames p50 {g['p50']:.2f} p95 {g['p95']:.2f} "
             f"p99 {g['p99']:.2f} max {g['max']:.2f} ms; every frame p50 {g['allP50']:.2f} p95 {g['allP95']:.2f} "
             f"p99 {g['allP99']:.2f} ms; {g['drawnFrames']:.0f} of {g['frames']:.0f} frames drawn, "
             f"{g['boxes']:.1f} boxes each, putImageData p50 {g['putP50']:.2f} p99 {g['putP99']:.2f} ms; "
             f"long tasks {g['longTasks']:.0f}; the player's games {[x['games'] for x in g['player']]}, "
             f"through the bonus {[x['finished'] for x in g['player']]}; "
             f"the player's commands {g['commandMs']:.0f} ms in all")
        note(f"browser{label}: CPU by thread, s per minute: {', '.join(g['threads'])}")
        stuck = [x for x in g["player"] if x["games"] > x["turns"]]
        if stuck:
            note(f"browser{label}: the player began more games than it saw questions ({stuck[0]['games']} games, "
                 f"{stuck[0]['turns']} questions): Begin did not start a game (something over it takes the tap), "
                 f"so much of the span is a still screen, for the native player beside it too")
        row(21, f"browser{label}: frame work p99, drawn frames, {span} game (< 8 ms)", g["p99"], 8.0, "ms", 1.0,
            limit=True)
        row(21, f"browser{label}: CPU s per minute in the game vs native beside it", g["cpuPerMin"],
            nat["cpuPerMin"], "s", 2.0)
        note(f"browser{label}: the frame callbacks' own time, {g['workPerMin']:.1f} s per minute, of its CPU "
             f"{g['cpuPerMin']:.1f} s per minute; the rest is Chromium's own threads above")
        sf = g["slowFrames"]
        note(f"browser{label}: the slowest 5 % of frames (from {sf['from']:.1f} ms) put {sf['areaShare'] * 100:.0f} % "
             f"of the canvas (median), the others {sf['restAreaShare'] * 100:.0f} %; "
             f"{sf['fullShare'] * 100:.1f} % of drawn frames put the whole canvas")
        if g["p99"] > 8.0:
            note(f"browser{label}: frame p99 missed: the time is the game's own turn inside the callback "
                 f"(putImageData {g['putP99']:.2f} ms of it at p99); next step: profile the slow frames with "
                 f"function names (bench/web_bench.js --part profile against a build linked with "
                 f"--profiling-funcs) and cut their composite work")
        if g["cpuPerMin"] > 2.0 * nat["cpuPerMin"]:
            note(f"browser{label}: CPU missed: the frame callbacks alone take {g['workPerMin']:.1f} s per minute "
                 f"({g['workPerMin'] / nat['cpuPerMin']:.1f} x the whole native program), and Chromium's "
                 f"compositing, audio and gamepad threads add more (above); next step: the frame's own work "
                 f"first (as for the frame time), then the threads the page starts without need")
    for name, label in (("640x960@1", "640x960 @1"), ("390x844@3", "390x844 @3")):
        ld = loads.get(name)
        if not ld:
            continue
        note(f"browser loads {label} (art @{ld['scale']}x, screen {ld['screen'][0]}x{ld['screen'][1]}): first frame "
             f"ms, cold {['%.0f' % v for v in ld['coldRuns']]}, service worker's cache "
             f"{['%.0f' % v for v in ld['swRuns']]}, a first visit that installs the worker {ld['firstVisitMs']:.0f}; "
             f"bytes before the first frame {ld['coldBytes'] / MB:.2f} MB, all without the worker "
             f"{ld['coldAllBytes'] / MB:.2f} MB, a first visit with it {ld['allBytes'] / MB:.2f} MB "
             f"(the worker's own fetches {ld['workerBytes'] / MB:.2f} MB)")
        if ld["allMax"] > ld["allMin"]:
            note(f"browser loads {label}: bytes in all vary from run to run, {ld['allMin'] / MB:.2f} to "
                 f"{ld['allMax'] / MB:.2f} MB: what the service worker fetches twice depends on which of its "
                 f"fetches ends first")
        extra, names = fetched_twice(ld["allFiles"])
        if names:
            note(f"browser loads {label}: {extra / MB:.2f} MB of the first visit are files received more than once: "
                 f"{', '.join(names)}")
        if ld["allBytes"] > 8 * MB:
            note(f"browser loads {label}: bytes in all missed: the page alone takes {ld['coldAllBytes'] / MB:.2f} MB; "
                 f"the rest is the service worker fetching again what the page fetches at the same time (its "
                 f"install list, './' and './index.html' both, and the art scale both from its fetch handler and "
                 f"from the page's list of files to keep); next step: the worker keeps the page's own responses "
                 f"instead of fetching them again")
        row(21, f"browser: navigation to first frame, cold cache, {label} (< 1.5 s)", ld["coldMs"], 1500, "ms",
            1.0, limit=True)
        row(21, f"browser: navigation to first frame, worker's cache, {label} (< 0.7 s)", ld["swMs"], 700, "ms",
            1.0, limit=True)
        row(21, f"browser: bytes before the first frame, {label}, art @{ld['scale']}x (< 3 MB)", ld["coldBytes"] / MB,
            3.0, "MB", 1.0, limit=True)
        row(21, f"browser: bytes in all, first visit with the worker, {label} (< 8 MB)", ld["allBytes"] / MB, 8.0,
            "MB", 1.0, limit=True)
    for name, idle in r.get("idle", {}).items():
        note(f"browser at its still menu, {name}, ?nosw, {idle['seconds']:.0f} s: CPU {idle['cpuPerMin']:.2f} s per "
             f"minute ({idle['drawn']} of {idle['frames']} frames drawn, the frame callbacks "
             f"{idle['workPerMin']:.2f} s per minute); by thread: {', '.join(idle['threads'])}")
    note("browser loads method: a fresh profile each; first frame = zorbelStart.firstFrameMs (from navigation "
         "start), served by tools/web/serve.py on 127.0.0.1; cold = ?nosw; worker's cache = the navigation after a "
         "first visit whose worker has kept every file the page uses; bytes before the first frame = "
         "zorbelStart.firstFrameBytes (the page's own); bytes in all = what Chromium received (DevTools Network, "
         "headers included) for the page and its service worker, 5 s after the worker kept the files; MB = 10^6 B")


# ---- Google Benchmark programs ----

def google_benchmark(name):
    """Median aggregates of five repetitions, by benchmark name."""
    binary = os.path.join(BENCH, name)
    args = [binary, "--benchmark_format=json", f"--benchmark_repetitions={RUNS}",
            "--benchmark_report_aggregates_only=true"]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            key = b["run_name"].split("/")[0]
            medians[key] = b
    for key, b in medians.items():
        extra = "".join(f", {k}={v:.3f}" for k, v in b.items()
                        if isinstance(v, float) and k not in ("cpu_time", "real_time", "iterations"))
        print(f"  {name}: {key}: cpu {b['cpu_time']:.3f} {b['time_unit']}, real {b['real_time']:.3f}"
              f" {b['time_unit']}{extra}", flush=True)
    return medians


def in_ms(b, field="cpu_time"):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}[b["time_unit"]]
    return b[field] * scale


def measure_benchmarks():
    try:
        e = google_benchmark("engine_bench")
        row(2, "1M one-shot timers scheduled and fired, CPU (< 0.5 s)", in_ms(e["MillionOneShotTimers"]) / 1000, 0.5,
            "s", 1.0, limit=True)
        note(f"10 idle virtual minutes of a bare scene: {in_ms(e['TenIdleMinutesHeadless']):.3f} ms CPU")
    except Exception as err:  # noqa: BLE001 - one failed program must not hide the others
        failed(2, "engine benchmarks", err)
    try:
        g = google_benchmark("game_bench")
        row(2, "10 idle virtual minutes at the menu, headless, CPU (< 0.1 s)",
            in_ms(g["IdleMenuTenVirtualMinutes"]) / 1000, 0.1, "s", 1.0, limit=True)
        b = g["PlaySceneBuildAndLeave"]
        row(5, "build + leave play scene (L15 Division), CPU (< 5 ms)", in_ms(b), 5.0, "ms", 1.0, limit=True)
        note(f"build + leave without the scene change's frames: {b.get('build_leave_ms', float('nan')):.3f} ms")
        m = g["PlaySceneMemory"]
        row(5, "resident memory after 1000 builds vs after 10 (no growth)", m["rss_after_1000_kb"] / 1024,
            m["rss_after_10_kb"] / 1024, "MB", 1.01)
        a = g["AutomaticGameHeadless"]
        row(6, f"whole automatic game headless ({a.get('virtual_s', 0):.0f} virtual s, "
               f"{a.get('turns', 0):.0f} turns), CPU (< 50 ms)", in_ms(a), 50.0, "ms", 1.0, limit=True)
    except Exception as err:  # noqa: BLE001
        failed(5, "game benchmarks", err)
    try:
        n = google_benchmark("numbers_bench")
        row(5, "composite list for level 15 (< 1 ms)", in_ms(n["BM_BuildCompositeListLevel15"]), 1.0, "ms", 1.0,
            limit=True)
        note(f"isPrime for 2..871: {in_ms(n['BM_IsPrimeUpTo871']) * 1000:.1f} us")
    except Exception as err:  # noqa: BLE001
        failed(5, "number benchmarks", err)
    try:
        s = google_benchmark("store_bench")
        save = in_ms(s["SaveBoxOfThreeKeys"], "real_time")
        write = in_ms(s["WriteSameBytesAndFsync"], "real_time")
        row(3, "save a box of 3 keys vs write same bytes + fsync", save * 1000, write * 1000, "us", 2.0)
    except Exception as err:  # noqa: BLE001
        failed(3, "store benchmarks", err)
    try:
        p = google_benchmark("particles_bench")
        f = p["FireSteadyStateUpdateAndDraw"]
        note(f"fire alone in steady state: {f.get('living', 0):.1f} particles alive, "
             f"{in_ms(f) * 1000:.1f} us CPU a frame for the facility's own update and draw calls")
    except Exception as err:  # noqa: BLE001
        failed(9, "particle benchmarks", err)


# ---- the table ----

def fmt(v):
    if v != v:
        return "n/a"
    return f"{v:.3f}" if abs(v) < 100 else f"{v:.1f}"


def table():
    lines = [f"{'issue':>5}  {'figure':72} {'ours':>9} {'against':>9} {'unit':>4} {'ratio':>7} {'target':>9}  verdict"]
    for issue, what, ours, against, unit, ratio, target, verdict in sorted(ROWS, key=lambda r: r[0]):
        lines.append(f"{issue:>5}  {what:72} {fmt(ours):>9} {fmt(against):>9} {unit:>4} "
                     f"{('n/a' if ratio != ratio else f'{ratio:.2f}'):>7} {target:>9}  {verdict}")
    return "\n".join(lines)


def main():
    for binary in (ZORBEL, REFERENCE, DRIVER):
        if not os.path.exists(binary):
            print(f"bench: {binary} is missing; build the release preset first (bench/run does)")
            return 1
    started = time.monotonic()
    print(f"bench: {RUNS} runs of each figure; build {BUILD}", flush=True)
    with tempfile.TemporaryDirectory() as tmp, Display() as display:
        DISPLAY_ENV["DISPLAY"] = display.name
        env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        only = os.environ.get("BENCH_ONLY", "")
        steps = [(2, "first frames", lambda: measure_first_frame(env, os.path.join(tmp, "data"))),
                 (4, "frame costs", lambda: measure_frames(env)),
                 (14, "instructions per frame (callgrind)", lambda: measure_instructions(env))]
        if os.path.exists(TUXMATH):
            steps.append((10, "window runs at the menu", lambda: measure_menu(env, tmp)))
            if shutil.which("xdotool"):
                steps.append((10, "window runs in a game", lambda: measure_game(env, tmp)))
            else:
                failed(10, "window runs in a game", "xdotool is not installed")
        else:
            failed(10, "window runs beside TuxMath", "tuxmath is not installed")
        if os.environ.get("BENCH_WEB", "1") != "0":
            steps.append((21, "the browser build beside the native program", lambda: measure_web(env)))
        if only == "web":
            steps = steps[-1:]
        for issue, name, step in steps:
            print(f"bench: {name}", flush=True)
            try:
                step()
            except Exception as err:  # noqa: BLE001
                failed(issue, name, err)
    if only != "web":
        print("bench: in-process benchmarks", flush=True)
        measure_benchmarks()

    text = table()
    print()
    print(text)
    print()
    print(f"bench: {time.monotonic() - started:.0f} s")
    with open(os.path.join(BUILD, "bench-table.txt"), "w") as f:
        f.write(text + "\n\n" + "\n".join(NOTES) + "\n")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
