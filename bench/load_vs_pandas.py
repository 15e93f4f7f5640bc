#!/usr/bin/python3
"""Loads one generated 1,000,000-record, 40-column text log with the ground station's loader
and with pandas.read_csv(sep='\\t', engine='c'), and prints both times and their ratio.

Usage: bench/load_vs_pandas.py [build folder, default build/dev]
Needs the bench_log_file program of that build and pandas (Debian: apt-get install
python3-pandas, for Debian's /usr/bin/python3); without pandas it says so and exits 0.
The log (about 280 MB) is made once in a temporary folder and removed at the end. Both
loaders are timed on a machine that may be busy: the ratio is only as steady as its load.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import pandas
except ImportError:
    print("skipped: pandas is missing (apt-get install python3-pandas)")
    sys.exit(0)

build = sys.argv[1] if len(sys.argv) > 1 else "build/dev"
program = os.path.join(build, "bench", "bench_log_file")
if not os.access(program, os.X_OK):
    sys.exit(f"{program} is missing: build the target bench_log_file first")

folder = tempfile.mkdtemp(prefix="qbrgs-pandas-")
try:
    environment = dict(os.environ, QBRGS_BENCH_LOG_DIR=folder)
    # The benchmark program makes the file before it times anything, so it is in the page
    # cache for pandas too.
    path = os.path.join(folder, "large.log")

    def ours():
        out = subprocess.run([program, "--benchmark_filter=BM_Load", "--benchmark_repetitions=3",
                              "--benchmark_report_aggregates_only=true"],
                             env=environment, check=True, capture_output=True, text=True).stdout
        line = next(l for l in out.splitlines() if l.startswith("BM_Load") and "_median" in l)
        return float(re.split(r"\s+", line)[1]) / 1000.0, line

    def theirs():
        best = None
        for _ in range(3):
            start = time.perf_counter()
            frame = pandas.read_csv(path, sep="\t", engine="c")
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
            del frame
        return best

    ours_seconds, line = ours()
    pandas_seconds = theirs()
    print(f"file: {os.path.getsize(path) / 1e6:.0f} MB")
    print(line)
    print(f"ours (median of 3): {ours_seconds:.3f} s")
    print(f"pandas.read_csv C engine (best of 3): {pandas_seconds:.3f} s")
    print(f"ratio pandas / ours: {pandas_seconds / ours_seconds:.1f}x")
finally:
    shutil.rmtree(folder)
