"""Batch grouping on Dask against `veltra group`: a generated admitted care file of
VELTRA_BENCH_DASK_ROWS rows (default 1,000,000; the demo extract's spells over and over, see
python/tests/activity.py) grouped file to file by veltra.dask.group_csv on local clusters of 1, 2
and 4 worker processes of one thread each, and by `veltra group --threads 1`, both writing the
output and the errors file. Each figure is the best of VELTRA_BENCH_DASK_REPETITIONS runs
(default 3; the runs of the command and of the three clusters take turns), timed from the call to
the files in place (planning, grouping, writing), after a run that registers the reference data
on each cluster. Every output is checked against the command's, byte for byte. For scale, the
machine's own: four `veltra group --threads 1` processes at once, each on a quarter of the file,
against one of them alone.

Writes one Markdown row per figure to VELTRA_BENCH_SUMMARY (or prints them). Run by scripts/bench:
    /usr/bin/python3 bench/dask_group_bench.py BUILD
"""

from __future__ import annotations

import contextlib
import filecmp
import os
import subprocess
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(SOURCE / "python"), str(SOURCE / "python/tests")]


def timed(run) -> float:
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def quarters(activity: Path, work: Path) -> list[Path]:
    """The file cut into four files of a quarter of its rows each, between spells."""
    header, *rows = activity.read_text().splitlines(keepends=True)
    paths, start = [], 0
    for number in range(1, 5):
        end = len(rows) * number // 4
        while 0 < end < len(rows) and rows[end].split(",", 1)[0] == rows[end - 1].split(",", 1)[0]:
            end += 1
        path = work / f"quarter-{number}.csv"
        path.write_text(header + "".join(rows[start:end]))
        paths.append(path)
        start = end
    return paths


def machine_scaling(command: list[str], parts: list[Path], repetitions: int) -> float:
    """The share of one process's speed that each of four processes at once keeps."""
    def run(paths):
        processes = [subprocess.Popen(command + [str(path), "-o", os.devnull],
                                      stderr=subprocess.DEVNULL) for path in paths]
        if any(process.wait() != 0 for process in processes):
            raise SystemExit("dask bench: veltra group failed")
    alone = min(timed(lambda: run(parts[:1])) for _ in range(repetitions))
    together = min(timed(lambda: run(parts)) for _ in range(repetitions))
    return alone / together


def main() -> int:
    build = Path(sys.argv[1] if len(sys.argv) > 1 else SOURCE / "build").resolve()
    os.environ["VELTRA_LIBRARY"] = str(build / "libveltra_1718.so")
    os.environ["PYTHONPATH"] = str(SOURCE / "python")
    from distributed import Client, LocalCluster

    import veltra.dask
    from activity import write_activity

    rows = int(float(os.environ.get("VELTRA_BENCH_DASK_ROWS", 1_000_000)))
    repetitions = max(1, int(os.environ.get("VELTRA_BENCH_DASK_REPETITIONS", 3)))
    work = build / "bench/dask"
    work.mkdir(parents=True, exist_ok=True)
    data = work / "data"
    subprocess.run([str(build / "veltra"), "refdata", "encrypt", "--force",
                    f"{SOURCE}/data/demo/reference/", f"{data}/"], check=True,
                   stdout=subprocess.DEVNULL)
    activity = work / f"apc-{rows}.csv"
    if not activity.exists():
        write_activity(activity, rows)
    written = sum(1 for _ in activity.open("rb")) - 1
    expected = work / "expected.csv"
    command = [str(build / "veltra"), "group", "--method", "APC", "--data", f"{data}/",
               "--carry", "Note", "--threads", "1", "--no-progress", str(activity), "-o",
               str(expected), "--errors", str(work / "expected-errors.csv")]
    small = work / "warm-up.csv"
    write_activity(small, 1000)
    with contextlib.ExitStack() as stack:
        # The three clusters live side by side (idle ones cost nothing) so that each repetition
        # times the command and every cluster one after the other: a change in the machine's
        # load touches them all.
        clients = {}
        for workers in (1, 2, 4):
            cluster = stack.enter_context(LocalCluster(n_workers=workers, threads_per_worker=1,
                                                       processes=True, dashboard_address=None))
            clients[workers] = stack.enter_context(Client(cluster))
            veltra.dask.group_csv([str(small)], "APC", data, work / "warm-up", clients[workers],
                                  carry=["Note"], progress=False)
        times = {name: [] for name in ("command", 1, 2, 4)}
        for _ in range(repetitions):
            times["command"].append(timed(lambda: subprocess.run(
                command, check=True, stderr=subprocess.DEVNULL)))
            for workers, client in clients.items():
                out = work / f"out-{workers}"
                times[workers].append(timed(lambda: veltra.dask.group_csv(
                    [str(activity)], "APC", data, out, client, carry=["Note"], progress=False)))
                if not filecmp.cmp(out / "output.csv", expected, shallow=False):
                    print(f"dask bench: the output of {workers} workers differs from veltra "
                          "group's", file=sys.stderr)
                    return 1
    single = min(times["command"])
    rates = {workers: written / min(times[workers]) for workers in (1, 2, 4)}
    command_rate = written / single
    scaling = machine_scaling(command[:command.index(str(activity))], quarters(activity, work),
                              repetitions)
    cores = os.cpu_count() or 1
    lines = [f"| Dask, 1 worker of 1 thread ({written} APC rows, file to file) | "
             f"{rates[1]:.0f} rows/s | veltra group --threads 1: {command_rate:.0f} rows/s | "
             f"{rates[1] / command_rate:.2f} | at least 0.7 | "
             f"{'met' if rates[1] / command_rate >= 0.7 else 'missed'} |"]
    for workers in (2, 4):
        speedup = rates[workers] / rates[1]
        per_worker = speedup / workers
        verdict = ("not applicable (more workers than cores)" if workers > cores
                   else "met" if per_worker >= 0.8 else "missed")
        lines.append(f"| Dask, {workers} workers of 1 thread ({written} APC rows) | "
                     f"{rates[workers]:.0f} rows/s | 1 worker {rates[1]:.0f} rows/s | "
                     f"{speedup:.2f}x speed-up, {per_worker:.2f} per worker | at least 0.8 per "
                     f"worker | {verdict} |")
    lines.append(f"| Machine: 4 veltra group --threads 1 at once, a quarter of the file each | "
                 f"{scaling:.2f} of one alone, per process | 1 process alone | {scaling:.2f} | "
                 f"none (what the machine allows the 4-worker figure) | measured |")
    summary = os.environ.get("VELTRA_BENCH_SUMMARY")
    if summary:
        with open(summary, "a") as file:
            file.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
