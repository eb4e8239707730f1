#!/usr/bin/env bash
# Figures of the terminal front-end, measured on the real binary in a
# pseudo-terminal of 80 x 25:
#   - time from start to the complete title screen with the main menu
#     (the drive key "c" typed ahead), with the picture probe answered as a
#     terminal without pictures would, and with PARALLAXOR_GRAPHICS=none;
#   - bytes written to the terminal by one move of the menu bar (Down);
#   - CPU used while the program idles at the menu for 5 seconds, and
#     while the (blinking) exit question is up for 5 seconds.
# Usage: scripts/measure-terminal.sh [build folder]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bin=$build/src/parallaxor
[ -x "$bin" ] || { echo "no program at $bin; build it first" >&2; exit 1; }

exec python3 - "$bin" <<'PY'
import fcntl, os, pty, select, struct, sys, termios, time

BIN = sys.argv[1]
QUIET = 0.15  # seconds without output that count as "drawn"


def spawn(extra_env):
    env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "PARALLAXOR_GRAPHICS")}
    env.update(PARALLAXOR_FRONTEND="terminal", TERM="xterm-256color", **extra_env)
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir("/tmp")
        os.execve(BIN, [BIN], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.write(fd, b"c")  # the drive, typed ahead
    return pid, fd, start


def read_until_quiet(fd, answer_probe=False, want=None, limit=5.0):
    """Reads output until QUIET seconds pass without any (and want was seen).
    Returns the bytes and the time of the last byte."""
    data = b""
    last = time.monotonic()
    end = last + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], QUIET)
        if not r:
            if want is None or want in data:
                break
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
        last = time.monotonic()
        if answer_probe and b"\x1b[c" in chunk:
            os.write(fd, b"\x1b[?62;22c")  # a VT220-class terminal without sixel
    return data, last


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def idle_cpu(pid, fd, what):
    t0, c0 = time.monotonic(), cpu_ticks(pid)
    out, _ = read_until_quiet(fd, limit=5.0, want=b"never")
    t1, c1 = time.monotonic(), cpu_ticks(pid)
    hz = os.sysconf("SC_CLK_TCK")
    print(f"CPU {what} for {t1 - t0:.1f} s: "
          f"{100.0 * (c1 - c0) / hz / (t1 - t0):.2f} % of one core "
          f"({c1 - c0} ticks of 1/{hz} s; {len(out)} bytes written meanwhile)")


def finish(pid, fd, measure=False):
    os.write(fd, b"\x1b[19~")  # F8: the exit question, which blinks
    if measure:
        idle_cpu(pid, fd, "with the blinking exit question up")
    else:
        read_until_quiet(fd, limit=0.5)
    os.write(fd, b"y")
    read_until_quiet(fd)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status)


# Start-up, twice: the probe answered at once, and no probe at all.
for label, env, answer in (("probe answered", {}, True),
                           ("PARALLAXOR_GRAPHICS=none", {"PARALLAXOR_GRAPHICS": "none"}, False)):
    pid, fd, start = spawn(env)
    data, last = read_until_quiet(fd, answer_probe=answer, want=b"Exit to Dos")
    if b"Exit to Dos" not in data:
        print(f"the menu did not appear ({label})", file=sys.stderr)
        sys.exit(1)
    print(f"start to title screen with menu ({label}): {(last - start) * 1000:.1f} ms")
    if label == "PARALLAXOR_GRAPHICS=none":
        os.write(fd, b"\x1b[B")
        moved, _ = read_until_quiet(fd)
        print(f"bytes written by one bar move: {len(moved)}")
        idle_cpu(pid, fd, "idling at the menu")
    code = finish(pid, fd, measure=(label == "PARALLAXOR_GRAPHICS=none"))
    if code != 0:
        print(f"exit code {code} ({label})", file=sys.stderr)
PY
