#!/usr/bin/env python3
"""Fails when a program's memory grows with the number of calls it makes.

    flat-memory.py [--expect TEXT] [--bound-kib K] [--small N] [--large N] -- COMMAND...

COMMAND holds {N} where the number of calls goes (an example's --repeat {N}). It runs
once with the small count (20,000: enough for a runtime's heap, mono's, to reach its
working size) and once with the large one; each run must exit with status 1 (not
sent) and print TEXT, when given, as its last line. The verdict compares the peak resident
memory of the two runs (the kernel's count for the process and what it waited for,
Wine's loader included): a program that keeps every outcome text grows by about
126 bytes a call, 10 MB over 80,000 calls; one that gives them back stays within
the bound. No clock is read.
"""
import argparse
import resource
import subprocess
import sys


def peak_kib(command):
    """Runs command in a process of its own and returns (its output, its peak KiB)."""
    probe = ("import resource, subprocess, sys\n"
             "run = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE)\n"
             "sys.stderr.buffer.write(run.stdout)\n"
             "print(run.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    run = subprocess.run([sys.executable, "-c", probe] + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         check=True)
    status, peak = run.stdout.decode().split()
    return int(status), run.stderr.decode("utf-8", "replace").replace("\r", ""), int(peak)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expect")
    parser.add_argument("--bound-kib", type=int, default=4096)
    parser.add_argument("--small", type=int, default=20000)
    parser.add_argument("--large", type=int, default=100000)
    parser.add_argument("command", nargs="+")
    arguments = parser.parse_args()
    peaks = {}
    for count in (arguments.small, arguments.large):
        command = [part.replace("{N}", str(count)) for part in arguments.command]
        status, output, peaks[count] = peak_kib(command)
        last = output.rstrip("\n").split("\n")[-1]
        print(f"{count} calls: exit status {status}, last line {last!r}, peak resident {peaks[count]} KiB")
        if status != 1 or (arguments.expect is not None and last != arguments.expect):
            print(f"FAILED: expected exit status 1 and {arguments.expect!r}")
            return 1
    growth = peaks[arguments.large] - peaks[arguments.small]
    print(f"growth over {arguments.large - arguments.small} more calls: {growth} KiB (bound {arguments.bound_kib} KiB)")
    if growth > arguments.bound_kib:
        print("FAILED: memory grows with the calls")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
