#!/usr/bin/env bash
# The speed targets of parallaxor-stereogram and rlekit ps, all measured in
# one run: each figure (a ratio of two whole-process measurements, or a peak
# memory) beside its target, as one Markdown table.
#   bench/speed_targets.sh [build folder]      (default: build-bench/, built by run-table.sh)
# Settings: RUNS (default 5), the runs of each timing, the best taken (the
# two sides of a ratio are run in turn, so that both see the same load);
# A0_RUNS (default 3) for the A0 poster; PS_KERNEL, the tight PostScript
# kernel to compare `rlekit ps` with (default: shared/perf/ps_kernel.cpp
# beside the repository, else /work/shared/perf/ps_kernel.cpp).
# Times are wall times of the whole process started by posix_spawn, the best
# of RUNS (the kinds of dots against black and white also give the medians
# and their ratio, for a figure near its limit); peak memory is the child's
# maximum resident set from wait4, both taken by bench/startup/run_measured.c
# (a small process, so that what the child was before exec adds nothing to
# its peak);
# instructions are counted by valgrind (lackey).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
tool=$build/tools/parallaxor-stereogram/parallaxor-stereogram
rlekit=$build/tools/rlekit/rlekit
for bin in "$tool" "$rlekit"; do
  [ -x "$bin" ] || { echo "speed_targets.sh: build $(basename "$bin") in $build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -O2 -o "$work/spawn_timer" "$root/bench/startup/spawn_timer.c"
cc -O2 -o "$work/run_measured" "$root/bench/startup/run_measured.c"
cc -O2 -static -o "$work/hello" "$root/bench/startup/hello.c"
kernel_src=${PS_KERNEL:-}
if [ -z "$kernel_src" ]; then
  for c in "$root/../shared/perf/ps_kernel.cpp" /work/shared/perf/ps_kernel.cpp; do
    [ -f "$c" ] && { kernel_src=$c; break; }
  done
fi
kernel=
if [ -n "$kernel_src" ] && [ -f "$kernel_src" ] && command -v valgrind >/dev/null; then
  c++ -O2 -o "$work/ps_kernel" "$kernel_src" && kernel=$work/ps_kernel
fi
# PAMSTEREOGRAM names the yardstick's command; set empty, its rows are skipped.
pam=${PAMSTEREOGRAM-$(command -v pamstereogram || true)}

python3 - "$work" "$tool" "$rlekit" "$root" "${RUNS:-5}" "${A0_RUNS:-3}" "$kernel" "$pam" <<'PY'
import math, os, re, random, statistics, struct, subprocess, sys, time, zlib

work, tool, rlekit, root, runs, a0_runs, kernel, pam = sys.argv[1:9]
runs, a0_runs = int(runs), int(a0_runs)
cores = os.cpu_count() or 1

# --- inputs -------------------------------------------------------------------
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

def waves_rows(w, h):
    """Smooth waves, 8-bit: a row's base shifted by the row's own term."""
    base = bytes(int(63.5 + 63.5 * math.sin(x * 2 * math.pi / (w / 3.1))) for x in range(w))
    tables = {}
    for y in range(h):
        b = int(64 + 64 * math.cos(y * 2 * math.pi / (h / 4.3)))
        t = tables.get(b)
        if t is None:
            t = tables[b] = bytes(min(255, i + b) for i in range(256))
        yield base.translate(t)

def write_png(path, w, h, rows, colour=False):
    raw = b"".join(b"\0" + r for r in rows)
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 2 if colour else 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

def write_pgm(path, w, h, rows):
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h))
        for r in rows:
            f.write(r)

A4W, A4H = 2480, 3508
a4png = os.path.join(work, "a4.png")
write_png(a4png, A4W, A4H, waves_rows(A4W, A4H))
a4pgm = os.path.join(work, "a4.pgm")
write_pgm(a4pgm, A4W, A4H, waves_rows(A4W, A4H))
half = os.path.join(work, "half.png")
write_png(half, 1240, 1754, waves_rows(1240, 1754))
small = os.path.join(work, "small.png")
write_png(small, 512, 512, waves_rows(512, 512))
rnd = random.Random(1)
texture = os.path.join(work, "texture.png")
write_png(texture, 256, 256, (bytes(rnd.randrange(256) for _ in range(256 * 3)) for _ in range(256)), colour=True)
out = os.path.join(work, "out.png")

# --- measuring ------------------------------------------------------------------
def spawn(argv, stdout=os.devnull):
    """Wall time in seconds and peak memory in MB of one run, started by the
    small run_measured: a child spawned from this interpreter would count the
    interpreter's own memory in its peak."""
    res = subprocess.run([os.path.join(work, "run_measured"), stdout, *argv], capture_output=True, text=True)
    if res.returncode != 0:
        raise SystemExit("failed: " + " ".join(argv))
    t, kb = res.stdout.split()
    return float(t), int(kb) / 1024.0

def best(argv, n=runs):
    """Best wall time in seconds and highest peak memory in MB of n runs."""
    ts, mem = [], 0.0
    for _ in range(n):
        t, m = spawn(argv)
        ts.append(t)
        mem = max(mem, m)
    return min(ts), mem

def paired_runs(*argvs, n=runs):
    """Every run's time of each command and its highest peak memory, their
    runs taken in turn (a, b, a, b, ...): a ratio of two commands then
    compares them under the same conditions, not a quiet minute against a
    busy one."""
    ts = [[] for _ in argvs]
    mem = [0.0 for _ in argvs]
    for _ in range(n):
        for i, argv in enumerate(argvs):
            t, m = spawn(argv)
            ts[i].append(t)
            mem[i] = max(mem[i], m)
    return list(zip(ts, mem))

def paired(*argvs, n=runs):
    """best() of each command, their runs taken in turn."""
    return [(min(t), m) for t, m in paired_runs(*argvs, n=n)]

def ours(*args, threads=None, src=a4png):
    argv = [tool, src, "-o", out, "--seed", "1", "--quiet", *args]
    if threads is not None:
        argv += ["--threads", str(threads)]
    return argv

rows = []
def row(figure, measured, target, met, note):
    rows.append((figure, measured, target, "yes" if met else "**no**", note))

def ratio_row(figure, a, b, limit, note="", at_least=False):
    r = a / b
    row(figure, "%.2f" % r, ("at least %.2g" if at_least else "at most %.3g") % limit,
        r >= limit if at_least else r <= limit, note)
    return r

# Black and white against the other kinds of dots, A4 from the A4 map.
bw = {}
kinds = [
    ("colours:6", ["--dots", "colours:6"], (1.5, 1.5)),
    ("grey:8", ["--dots", "grey:8"], (1.3, 1.3)),
    ("anaglyph", ["--anaglyph", "red-cyan"], (2.0, 2.0)),
    ("texture", ["--texture", texture], (2.5, 2.0)),
    ("--oversample 4", ["--oversample", "4"], (4.5, 2.0)),
]
colour_mem = None
for name, args, limits in kinds:
    for t, limit in zip((1, cores), limits):
        (kind_ts, mem), (bw_ts, bw_mem_t) = paired_runs(ours(*args, threads=t), ours(threads=t))
        tm, base = min(kind_ts), (min(bw_ts), bw_mem_t)
        bw[t] = min(bw.get(t, base), base)
        # The medians beside the best: how far the figure stands from its
        # limit on a machine whose runs vary by tens of per cent.
        ratio_row("%s / black and white, A4, %s" % (name, "1 thread" if t == 1 else "%d threads" % t), tm, base[0],
                  limit, "%.0f ms / %.0f ms; medians %.0f / %.0f ms, %.2f" %
                  (tm * 1e3, base[0] * 1e3, statistics.median(kind_ts) * 1e3, statistics.median(bw_ts) * 1e3,
                   statistics.median(kind_ts) / statistics.median(bw_ts)))
        if name == "colours:6" and t == cores:
            colour_mem = mem

ratio_row("A4 all threads / 1 thread (whole command)", bw[cores][0], bw[1][0], 0.25,
          "%.0f ms / %.0f ms, from a %d x %d 8-bit PNG" % (bw[cores][0] * 1e3, bw[1][0] * 1e3, A4W, A4H))

a0 = ["--size", "19866x28087", "--dpi", "600"]
a0_all, a0_mem = best(ours(*a0, src=a4png), a0_runs)
a0_one, _ = best(ours(*a0, threads=1, src=a4png), a0_runs)
ratio_row("A0 600 DPI all threads / 1 thread", a0_all, a0_one, 0.10,
          "%.2f s / %.2f s, peak %.0f MB on all threads" % (a0_all, a0_one, a0_mem))

counts = sorted({c for c in (cores // 2, (3 * cores) // 4, cores - 2, cores - 1, cores) if c >= 1})
timed = paired(*(ours(threads=c) for c in counts))
by_count = {c: timed[i][0] for i, c in enumerate(counts)}
top = min(by_count, key=by_count.get)
# The best count is then timed afresh beside the default, with more runs
# (the figure asks for 2 %, below one run's noise): the fastest of several
# counts, each the best of its runs, would be flattered by its own pick (the
# least of more samples) and make even the same count look slower.
(default, _), (best_count, _) = paired(ours(), ours(threads=top), n=max(4 * runs, 30))
ratio_row("default --threads / best thread count", default, best_count, 1.02,
          "%.0f ms / %.0f ms on %d threads (tried %s)" % (default * 1e3, best_count * 1e3, top,
                                                          ", ".join(map(str, counts))))

(big, _), (little, _) = paired(ours("--paper", "a4", src=half), ours("--paper", "a4", src=small))
ratio_row("A4 from a 1240 x 1754 PNG / from a 512 x 512 PNG, all threads", big, little, 1.15,
          "%.0f ms / %.0f ms" % (big * 1e3, little * 1e3))

def spawn_timer(*argv):
    res = subprocess.run([os.path.join(work, "spawn_timer"), "400", *argv], capture_output=True, text=True, check=True)
    b, med = map(float, res.stdout.split())
    return b, med
_, hello = spawn_timer(os.path.join(work, "hello"))
_, version = spawn_timer(tool, "--version")
ratio_row("--version / static hello-world (medians of 400)", version, hello, 2.5,
          "%.0f us / %.0f us" % (version, hello))

if pam:
    for t, limit in ((cores, 4), (1, 2)):
        (pam_t, _), (tm, _) = paired([pam, "-dpi", "300", a4pgm], ours(threads=t, src=a4pgm), n=max(3, runs // 2))
        ratio_row("pamstereogram -dpi 300 / ours, A4 from a PGM, ours on %s" %
                  ("1 thread" if t == 1 else "%d threads" % t), pam_t, tm, limit,
                  "%.0f ms / %.0f ms" % (pam_t * 1e3, tm * 1e3), at_least=True)
else:
    row("pamstereogram -dpi 300 / ours", "n/a", "at least 4 / 2", False, "skipped: pamstereogram not installed (netpbm) or PAMSTEREOGRAM empty")

bw_mem = max(best(ours(threads=t), 1)[1] for t in (1, cores))
row("peak memory, A4 from an A4 depth map, black and white", "%.1f MB" % bw_mem, "at most 16 MB", bw_mem <= 16,
    "highest of 1 and %d threads" % cores)
bw_all_mem = bw[cores][1]
ratio_row("colour (colours:6) peak memory / black and white, all threads", colour_mem, bw_all_mem, 2,
          "%.1f MB / %.1f MB" % (colour_mem, bw_all_mem))

def instructions(argv):
    res = subprocess.run(["valgrind", "--tool=lackey", "--basic-counts=yes", *argv], capture_output=True, text=True)
    if res.returncode != 0:
        raise SystemExit("failed under valgrind: " + " ".join(argv) + "\n" + res.stderr[-2000:])
    m = re.search(r"guest instrs:\s*([\d,]+)", res.stderr)
    return int(m.group(1).replace(",", ""))
if kernel:
    picture = os.path.join(root, "tests", "fixtures", "W01SPHER.RLE")
    ps_a, ps_b = os.path.join(work, "a.ps"), os.path.join(work, "b.ps")
    ours_i = instructions([rlekit, "ps", picture, "-o", ps_a])
    kern_i = instructions([kernel, picture, ps_b])
    ratio_row("rlekit ps instructions / the tight kernel (W01SPHER.RLE)", ours_i, kern_i, 1.15,
              "%.1f M / %.1f M instructions; %d / %d bytes of PostScript" %
              (ours_i / 1e6, kern_i / 1e6, os.path.getsize(ps_a), os.path.getsize(ps_b)))
else:
    row("rlekit ps instructions / the tight kernel", "n/a", "at most 1.15", False, "no kernel source or no valgrind")

print("| Figure | Measured | Target | Met | Measurements |")
print("|---|---|---|---|---|")
for r in rows:
    print("| %s | %s | %s | %s | %s |" % r)
print()
print("%d cores, load %.1f; best of %d runs (A0: %d)" % (cores, os.getloadavg()[0], runs, a0_runs))
PY
