"""Timing commands, and the timings of one cell of the table."""

import statistics
import subprocess
import time

STEP_TIMEOUT = 1800  # seconds; a hung TeX run must not stall the whole benchmark


class StepFailed(Exception):
    pass


def timed(cmd, cwd, log, check=True, note="", env=None):
    """Runs cmd (in env, if given) with its output in log and returns (seconds of wall time,
    exit status). With check, an exit status other than 0 raises StepFailed; a timeout always
    does."""
    log.write(f"\n$ {' '.join(cmd)}{note}\n")
    log.flush()
    start = time.perf_counter()
    try:
        res = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log,
                             stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT, env=env)
    except subprocess.TimeoutExpired:
        raise StepFailed(f"{cmd[0]} timed out after {STEP_TIMEOUT} s")
    elapsed = time.perf_counter() - start
    if check and res.returncode != 0:
        raise StepFailed(f"`{' '.join(cmd)}` exited with {res.returncode}")
    return elapsed, res.returncode


class Cell:
    """The timings of one measured quantity at one size."""

    def __init__(self):
        self.times = []
        self.passes = []
        self.problems = []

    def add(self, seconds, passes, problem):
        self.times.append(seconds)
        if passes is not None and not problem:
            self.passes.append(passes)
        if problem:
            self.problems.append(problem)

    def median(self):
        return statistics.median(self.times) if self.times else None
