#!/usr/bin/env python3
"""Runs each command RUNS times, alternating between them, and prints the median and the least
CPU time (user + system, from the kernel's accounting of the child) of each, with its ratio to
the first command's median. Output of the commands is discarded.

    bench/cpu_median.py RUNS 'COMMAND 1' 'COMMAND 2' ...
"""
import os
import shlex
import statistics
import sys


def cpu_ms(argv):
    pid = os.fork()
    if pid == 0:
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, _, usage = os.wait4(pid, 0)
    return (usage.ru_utime + usage.ru_stime) * 1000.0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    runs = int(sys.argv[1])
    commands = sys.argv[2:]
    times = {c: [] for c in commands}
    for _ in range(runs):
        for c in commands:
            times[c].append(cpu_ms(shlex.split(c)))
    first = statistics.median(times[commands[0]])
    for c in commands:
        m = statistics.median(times[c])
        print(f"{m:8.1f} ms median {min(times[c]):8.1f} ms least  ratio {m / first:5.2f}  {c}")


if __name__ == "__main__":
    main()
