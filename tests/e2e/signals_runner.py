#!/usr/bin/env python3
"""Runs the program in a tmux pane the way a shell with job control would,
without touching the terminal itself, and writes down what became of it.

    signals_runner.py RESULT_DIR PROGRAM [ARGS...]

The program gets its own process group in the foreground of the terminal, so
that SIGTSTP really stops it. The runner records `stty -g` before the start
(before), while the program is stopped (stopped-N) and after it ended
(after), the program's pid (pid) and how it ended (status: "exit N" or
"signal N"). A shell would repair the terminal after a program killed by a
signal; this runner deliberately does not, so a test sees exactly what the
program left. When done it stays alive, so the pane (and its alternate-screen
and cursor state) remains for inspection.
"""
import os
import resource
import signal
import subprocess
import sys
import time


def stty():
    return subprocess.run(["stty", "-g"], stdin=0, capture_output=True, text=True).stdout.strip()


def put(directory, name, text):
    tmp = os.path.join(directory, name + ".part")
    with open(tmp, "w") as f:
        f.write(text + "\n")
    os.rename(tmp, os.path.join(directory, name))


def main():
    out, cmd = sys.argv[1], sys.argv[2:]
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a crash signal leaves no core file
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    put(out, "before", stty())
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpgrp())
        # The program starts with every signal at its default, as from a
        # shell: Python itself ignores SIGPIPE and SIGXFSZ.
        for sig in (signal.SIGTTOU, signal.SIGINT, signal.SIGPIPE, signal.SIGXFSZ):
            signal.signal(sig, signal.SIG_DFL)
        os.execvp(cmd[0], cmd)
    try:
        os.setpgid(pid, pid)
    except OSError:
        pass  # the child got there first
    try:
        os.tcsetpgrp(0, pid)
    except OSError:
        pass
    put(out, "pid", str(pid))
    stops = 0
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            stops += 1
            put(out, "stopped-%d" % stops, stty())
            continue  # the test sends SIGCONT itself
        break
    os.tcsetpgrp(0, os.getpgrp())
    put(out, "after", stty())
    if os.WIFSIGNALED(status):
        put(out, "status", "signal %d" % os.WTERMSIG(status))
    else:
        put(out, "status", "exit %d" % os.WEXITSTATUS(status))
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
