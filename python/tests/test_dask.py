"""veltra.dask on a real cluster: a scheduler and two worker processes started with Dask's own
command-line programs on 127.0.0.1, grouping generated activity whose spells straddle the parts,
against `veltra group`; a worker killed mid-run; input that Dask must refuse."""

from __future__ import annotations

import json
import os
import shutil
import signal
import subprocess
import threading
import time
from dataclasses import dataclass

import dask
import dask.dataframe as dd
import pandas as pd
import pytest

import veltra
import veltra.dask
from activity import write_activity
from conftest import PYTHON, veltra_command
from veltra.batch import read_text_csv

distributed = pytest.importorskip("distributed")

BLOCK = 1 << 20
ROWS = 200_000


@dataclass
class Cluster:
    client: object
    address: str
    work: object
    processes: list

    def start_worker(self, name: str, nanny: bool = True) -> subprocess.Popen:
        command = [shutil.which("dask") or "/usr/bin/dask", "worker", "--scheduler-file",
                   str(self.work / "scheduler.json"), "--nthreads", "1", "--host", "127.0.0.1",
                   "--no-dashboard", "--name", name,
                   "--local-directory", str(self.work / name)]
        if not nanny:
            command.append("--no-nanny")
        log = open(self.work / f"{name}.log", "wb")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process


def assert_same_rows(found: pd.DataFrame, wanted: pd.DataFrame):
    """Equal columns and cells (assert_frame_equal is slow on 200,000 rows of texts)."""
    found = found.reset_index(drop=True)
    wanted = wanted.reset_index(drop=True)
    assert list(found.columns) == list(wanted.columns)
    assert found.shape == wanted.shape
    assert found.equals(wanted), found.compare(wanted).head()


def wait_until(condition, seconds: float, what: str):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not happen within {seconds} s")
        time.sleep(0.05)


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    work = tmp_path_factory.mktemp("dask")
    log = open(work / "scheduler.log", "wb")
    scheduler = subprocess.Popen(
        [shutil.which("dask") or "/usr/bin/dask", "scheduler", "--host", "127.0.0.1", "--port",
         "0", "--no-dashboard", "--scheduler-file", str(work / "scheduler.json")],
        stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    cluster = Cluster(None, "", work, [scheduler])
    try:
        wait_until(lambda: (work / "scheduler.json").exists(), 60, "the scheduler's start")
        cluster.address = json.loads((work / "scheduler.json").read_text())["address"]
        for number in (1, 2):
            cluster.start_worker(f"worker-{number}")
        cluster.client = distributed.Client(cluster.address, timeout="30s")
        cluster.client.wait_for_workers(2, timeout=60)
        yield cluster
    finally:
        if cluster.client is not None:
            cluster.client.close()
        for process in cluster.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in cluster.processes:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)


@pytest.fixture(scope="module")
def activity(tmp_path_factory, demo_data):
    """The generated file, and what `veltra group` writes for it."""
    folder = tmp_path_factory.mktemp("activity")
    path = folder / "apc.csv"
    straddling = write_activity(path, ROWS, BLOCK)
    assert len(straddling) >= 10
    done = veltra_command("group", "--method", "APC", "--data", demo_data, "--no-progress",
                          str(path), "-o", str(folder / "expected.csv"), "--errors",
                          str(folder / "expected-errors.csv"))
    assert done.returncode == 0, done.stderr.decode()
    return path, folder / "expected.csv", folder / "expected-errors.csv"


def test_the_shell_command_groups_a_file_as_veltra_group(cluster, activity, demo_data, tmp_path):
    path, expected, expected_errors = activity
    done = subprocess.run(
        [PYTHON, "-m", "veltra.dask", "--scheduler", cluster.address, "--method", "APC",
         "--data", demo_data, "--blocksize", str(BLOCK), str(path), "-o", str(tmp_path / "out")],
        capture_output=True, timeout=300, check=False)
    assert done.returncode == 0, done.stderr.decode()
    assert b"rows read: 200" in done.stderr
    assert (tmp_path / "out/output.csv").read_bytes() == expected.read_bytes()
    assert (tmp_path / "out/errors.csv").read_bytes() == expected_errors.read_bytes()
    warnings = pd.read_csv(tmp_path / "out/warnings.csv")
    assert warnings["Message"].str.startswith("Note: not an item").sum() == 1  # reported once
    assert warnings["Message"].str.contains("more than the 87 episodes|publishes").sum() == 0
    assert not list((tmp_path / "out").glob("*.partial-*"))


def test_frames_group_as_veltra_group_with_their_problems(cluster, activity, demo_data):
    path, expected, _ = activity
    wanted = read_text_csv(expected.read_bytes())
    head = 30_000
    frame = pd.read_csv(path, dtype=str, keep_default_na=False, nrows=head)
    # 13 partitions of a frame: their first rows often continue the spell of the partition before.
    partitioned = dd.from_pandas(frame, npartitions=13)
    starts = [int(start) for start in partitioned.divisions[1:-1]]
    assert any(frame["SpellId"][start] == frame["SpellId"][start - 1] for start in starts)
    output, problems = veltra.dask.group(partitioned, "APC", demo_data, cluster.client,
                                         carry=["Note"], problems=True)
    grouped, found = dask.compute(output, problems)
    assert_same_rows(grouped, wanted.iloc[:head])
    assert found.empty
    lazy = veltra.dask.group([str(path)], "APC", demo_data, cluster.client, blocksize=BLOCK)
    assert lazy.npartitions >= 13
    assert_same_rows(lazy.compute(), wanted)


def test_a_spell_over_three_partitions_and_rows_without_spell_ids(cluster, demo_data, tmp_path):
    path = tmp_path / "apc.csv"
    write_activity(path, 3000, 20_000)
    frame = pd.read_csv(path, dtype=str, keep_default_na=False)
    long_spell = frame["SpellId"].value_counts().idxmax()
    first = int(frame.index[frame["SpellId"] == long_spell][0])
    # Partitions of 4 rows from inside the spell of 12 rows on: it spans three partitions or more.
    cuts = [0] + list(range(first + 1, first + 16, 4)) + [len(frame)]
    pieces = [frame.iloc[start:end] for start, end in zip(cuts, cuts[1:])]
    partitioned = dd.from_delayed([dask.delayed(piece) for piece in pieces], meta=frame.iloc[:0])
    with veltra.Grouper(demo_data) as grouper:
        wanted = grouper.group_frame(frame, "APC", carry=["Note"])
        grouped = veltra.dask.group(partitioned, "APC", demo_data, cluster.client,
                                    carry=["Note"]).compute()
        assert_same_rows(grouped, wanted)
    # Without a SpellId column every row is a spell, numbered through the parts as in the file.
    unnumbered = tmp_path / "unnumbered.csv"
    frame.drop(columns="SpellId").to_csv(unnumbered, index=False)
    expected = tmp_path / "expected.csv"
    assert veltra_command("group", "--method", "APC", "--data", demo_data, "--no-progress",
                          str(unnumbered), "-o", str(expected)).returncode == 0
    done = veltra.dask.group_csv([str(unnumbered)], "APC", demo_data, tmp_path / "out",
                                 cluster.client, blocksize=16_384)
    assert (tmp_path / "out/output.csv").read_bytes() == expected.read_bytes()
    assert done.rows_written == len(frame)


def test_input_dask_cannot_group_whole_is_refused_clearly(cluster, demo_data, tmp_path):
    unsorted = tmp_path / "unsorted.csv"
    rows = ["SpellId,Id,Age"] + [f"S{n},1,40" for n in range(4000)] + ["S7,2,41"]
    unsorted.write_text("\n".join(rows) + "\n")
    with pytest.raises(veltra.VeltraError, match="line 4002: the spell of this row came before, "
                                                 "on line 9"):
        veltra.dask.group_csv([str(unsorted)], "APC", demo_data, tmp_path / "out",
                              cluster.client, blocksize=4096)
    assert not (tmp_path / "out/output.csv").exists()
    with pytest.raises(veltra.VeltraError, match="unknown method \"XYZ\""):
        veltra.dask.group([str(unsorted)], "XYZ", demo_data, cluster.client)
    with pytest.raises(veltra.VeltraError, match="nowhere.csv"):
        veltra.dask.group_csv([str(tmp_path / "nowhere.csv")], "APC", demo_data, tmp_path,
                              cluster.client)
    with pytest.raises(veltra.VeltraError, match="reference folder"):
        veltra.dask.group([str(unsorted)], "APC", tmp_path / "no-data", cluster.client)


def test_a_worker_killed_mid_run_leaves_the_result_whole(cluster, activity, demo_data, tmp_path):
    path, expected, _ = activity
    doomed = cluster.start_worker("worker-doomed", nanny=False)
    cluster.client.wait_for_workers(3, timeout=60)
    address = next(address for address, worker in cluster.client.scheduler_info()["workers"].items()
                   if worker["name"] == "worker-doomed")
    outcome = {}

    def run():
        try:
            outcome["result"] = veltra.dask.group_csv([str(path)], "APC", demo_data,
                                                      tmp_path / "out", cluster.client,
                                                      blocksize=BLOCK // 4, progress=False)
        except BaseException as error:  # handed to the test's own thread
            outcome["error"] = error

    thread = threading.Thread(target=run)
    thread.start()
    wait_until(lambda: any(key.startswith("group_part") for key in
                           cluster.client.processing().get(address, ())), 120,
               "a part running on the doomed worker")
    os.killpg(doomed.pid, signal.SIGKILL)
    thread.join(timeout=240)
    assert not thread.is_alive(), "the run did not end after the worker died"
    assert "error" not in outcome, outcome.get("error")
    assert outcome["result"].rows_read == outcome["result"].rows_written >= ROWS
    assert (tmp_path / "out/output.csv").read_bytes() == expected.read_bytes()
