#!/usr/bin/env python3
"""The from-JSON commands timed whole, beside what they are measured against.

    bench/from_json_commands.py [BUILD_DIR] [--runs N] [--check-targets] [--zarv PATH]

BUILD_DIR (default build/release, configured with -DZARV_BUILD_BENCH=ON)
holds tools/zarv, bench/zarv-bench-inputs, bench/zarv_saves_bench and
bench/zarv_dungeon_bench. For the large dungeon and savegame of the two
benchmarks (written by zarv-bench-inputs), this script:

  1. converts each file to JSON and back with the zarv command and fails
     unless every command succeeds and gives back the file byte for byte;
  2. measures the CPU time (user + system, from the kernel's accounting of
     each finished child) of `zarv GROUP to-json` and `zarv GROUP from-json`,
     the median of N runs;
  3. runs the in-process conversion (BM_JsonToSave, BM_JsonToDungeon) in the
     same run and takes the median CPU time of N repetitions;
  4. prints the ratios: whole from-json command to in-process conversion
     (target 3x; shown also less the start-up, the CPU time of
     `zarv --version`), and from-json command to to-json command (target
     1.3x).

A failed conversion always fails the script; with --check-targets a missed
target fails it too.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

WHOLE_COMMAND_TARGET = 3.0
FROM_TO_TARGET = 1.3

# group, input file, in-process benchmark (binary, name)
CASES = [
    ("save", "large-save.dat", ("zarv_saves_bench", "BM_JsonToSave")),
    ("dungeon", "large-dungeon.dat", ("zarv_dungeon_bench", "BM_JsonToDungeon")),
]


class Failed(Exception):
    pass


def cpu_seconds(argv):
    """Runs argv to completion; its CPU time (user + system) in seconds."""
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    stderr = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise Failed(f"{' '.join(map(str, argv))} exited with {process.returncode}: {stderr.strip()}")
    return usage.ru_utime + usage.ru_stime


def median_cpu(argv, runs):
    return statistics.median(cpu_seconds(argv) for _ in range(runs))


def in_process_cpu(bench_dir, binary, name, runs):
    """The median CPU time of one iteration of a Google Benchmark, in seconds.

    The allocator is told to keep freed memory, so that every iteration
    works in memory already mapped, as a host converting file after file
    does: the figure is the conversion's own work. (Left to itself, glibc
    maps and unmaps each buffer of several megabytes afresh, and which
    iterations pay for that depends on what ran before.)"""
    argv = [bench_dir / binary, f"--benchmark_filter=^{name}$", f"--benchmark_repetitions={runs}",
            "--benchmark_format=json", "--benchmark_report_aggregates_only=true"]
    environment = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.mmap_threshold=4294967295:"
                                                  "glibc.malloc.trim_threshold=4294967295")
    result = subprocess.run(argv, capture_output=True, text=True, env=environment)
    if result.returncode != 0:
        raise Failed(f"{binary} exited with {result.returncode}: {result.stderr.strip()}")
    for run in json.loads(result.stdout)["benchmarks"]:
        if run.get("aggregate_name") == "median":
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
            return run["cpu_time"] * scale
    raise Failed(f"{binary} reported no median for {name}")


def check_round_trip(zarv, group, original, work):
    """Converts `original` to JSON and back; fails unless the bytes come back."""
    document = work / f"{group}.json"
    back = work / f"{group}.back.dat"
    for argv in ([zarv, group, "to-json", original, "-o", document], [zarv, group, "from-json", document, "-o", back]):
        cpu_seconds(argv)
    if back.read_bytes() != original.read_bytes():
        raise Failed(f"zarv {group} from-json did not give back {original.name} byte for byte")
    return document, back


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?", default="build/release", type=Path)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--check-targets", action="store_true")
    parser.add_argument("--zarv", type=Path, help="the command to time (default: BUILD_DIR/tools/zarv)")
    args = parser.parse_args()
    zarv = args.zarv or args.build_dir / "tools" / "zarv"
    bench_dir = args.build_dir / "bench"

    missed = []
    with tempfile.TemporaryDirectory(prefix="zarv-from-json-bench-") as folder:
        work = Path(folder)
        subprocess.run([bench_dir / "zarv-bench-inputs", work], check=True, stdout=subprocess.DEVNULL)
        start_up = median_cpu([zarv, "--version"], args.runs)
        print(f"start-up (zarv --version): {start_up * 1e3:.2f}ms CPU")
        print(f"{'command':<14} {'to-json':>10} {'from-json':>10} {'in-process':>10} "
              f"{'from/in-process':>16} {'less start-up':>14} {'from/to':>8}")
        for group, name, (binary, benchmark) in CASES:
            original = work / name
            document, back = check_round_trip(zarv, group, original, work)
            to_json = median_cpu([zarv, group, "to-json", original, "-o", work / "again.json"], args.runs)
            from_json = median_cpu([zarv, group, "from-json", document, "-o", back], args.runs)
            if back.read_bytes() != original.read_bytes():
                raise Failed(f"zarv {group} from-json changed its output between runs")
            in_process = in_process_cpu(bench_dir, binary, benchmark, args.runs)
            whole_ratio = from_json / in_process
            from_to_ratio = from_json / to_json
            past_start_up = (from_json - start_up) / in_process
            print(f"{'zarv ' + group:<14} {to_json * 1e3:>8.2f}ms {from_json * 1e3:>8.2f}ms "
                  f"{in_process * 1e3:>8.2f}ms {whole_ratio:>15.2f}x {past_start_up:>13.2f}x {from_to_ratio:>7.2f}x")
            if whole_ratio > WHOLE_COMMAND_TARGET:
                missed.append(f"{group} from-json: {whole_ratio:.2f}x the in-process conversion "
                              f"(target {WHOLE_COMMAND_TARGET}x)")
            if from_to_ratio > FROM_TO_TARGET:
                missed.append(f"{group} from-json: {from_to_ratio:.2f}x its to-json command (target {FROM_TO_TARGET}x)")
    for line in missed:
        print(f"target missed: {line}")
    return 1 if missed and args.check_targets else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (Failed, subprocess.CalledProcessError) as e:
        print(f"from_json_commands: {e}", file=sys.stderr)
        sys.exit(1)
