"""Runs the commands of a measure and times them: wall time, and the peak resident set and CPU
time of each process (the process itself, without the server it talks to).

The peak RSS comes from GNU time (/usr/bin/time), not from our own wait4: a child forked from
this Python process would start its count from the interpreter's resident set.
"""

import statistics
import subprocess
import time
from dataclasses import dataclass

GNU_TIME = "/usr/bin/time"


@dataclass
class Step:
    argv: list
    stdout_path: str = None  # the step's standard output goes to this file


@dataclass
class Outcome:
    seconds: float
    peak_rss_mb: float  # the largest of the steps
    cpu_seconds: float  # user and system time of the steps' processes
    status: int  # the first non-zero exit status, else 0
    stderr: str  # of the step that failed, else of the last one


def _run_one(step, env, cwd, log_path):
    out = open(step.stdout_path, "wb") if step.stdout_path else open(log_path + ".out", "wb")
    err = open(log_path + ".err", "w+b")
    usage_path = log_path + ".usage"
    argv = [GNU_TIME, "-f", "%M %U %S", "-o", usage_path, "--"] + step.argv
    try:
        start = time.perf_counter()
        status = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                env=env, cwd=cwd).returncode
        seconds = time.perf_counter() - start
        err.seek(0)
        text = err.read().decode("utf-8", "replace")
        with open(usage_path) as usage:
            # GNU time writes "Command exited with non-zero status N" first when it did.
            kilobytes, user, system = usage.read().split()[-3:]
        return seconds, int(kilobytes) / 1024.0, float(user) + float(system), status, text
    finally:
        out.close()
        err.close()


def run_steps(steps, env, cwd, log_path):
    """Runs the steps one after the other and stops at the first that fails."""
    total, peak, cpu, last_err = 0.0, 0.0, 0.0, ""
    for step in steps:
        seconds, rss, step_cpu, status, err = _run_one(step, env, cwd, log_path)
        total += seconds
        peak = max(peak, rss)
        cpu += step_cpu
        last_err = err
        if status != 0:
            return Outcome(total, peak, cpu, status, err)
    return Outcome(total, peak, cpu, 0, last_err)


@dataclass
class Series:
    """The timed runs of one side of a measure, the warm-up left out."""
    seconds: list
    peak_rss_mb: float
    cpu_seconds: list  # the client processes' CPU time in each run

    @property
    def median(self):
        return statistics.median(self.seconds)

    @property
    def median_cpu(self):
        return statistics.median(self.cpu_seconds)


def repeat(runs, prepare, run, check):
    """One warm-up and then `runs` timed runs. Before each run prepare() sets the stage outside
    the timing; run() returns an Outcome; check(outcome) raises when the run moved the data
    wrong, and is called after every run, the warm-up too."""
    seconds, peak, cpu = [], 0.0, []
    for i in range(runs + 1):
        prepare()
        outcome = run()
        check(outcome)
        if i > 0:
            seconds.append(outcome.seconds)
            cpu.append(outcome.cpu_seconds)
            peak = max(peak, outcome.peak_rss_mb)
    return Series(seconds, peak, cpu)
