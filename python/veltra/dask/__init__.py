"""Batch grouping spread over a Dask cluster (``distributed``), as ``veltra group`` groups on one
machine: the same rows and columns, the same warnings, each spell grouped once.

    from distributed import Client
    import veltra.dask

    client = Client("tcp://scheduler:8786")
    result = veltra.dask.group(["2018-q1.csv", "2018-q2.csv"], "APC", "/data/2018/")
    veltra.dask.group_csv(["2018-q1.csv"], "APC", "/data/2018/", "out/")

The reference folder is read here and shipped to every worker once (ReferenceData, a worker
plugin), where one grouper per worker process is opened: the workers need the Veltra package and
library installed, and the input files at the same paths (a shared or copied folder), not the
reference folder. The input must be sorted by spell (the rows of a spell adjacent), as extracts
are; parts are cut between spells, and a spell found in two parts is refused.
"""

from __future__ import annotations

import os
import sys
import threading
import time
from dataclasses import dataclass
from typing import Sequence

import pandas as pd

from ..batch import WARNING_COLUMNS
from ..errors import VeltraError
from . import _plan, _tasks
from ._plugin import ReferenceData

__all__ = ["group", "group_csv", "GroupedFiles", "ReferenceData"]

_MIB = 1 << 20


@dataclass(frozen=True)
class GroupedFiles:
    """What group_csv wrote: the files, and the counts of the command's summary."""

    output: str
    errors: str
    warnings: str
    rows_read: int
    rows_written: int
    rows_rejected: int
    spells_grouped: int
    warning_count: int


def _client(client):
    if client is not None:
        return client
    from distributed import get_client

    try:
        return get_client()
    except ValueError:
        raise VeltraError("no Dask client: connect one first (distributed.Client(\"tcp://HOST:"
                          "8786\") for a cluster, Client(LocalCluster()) on this machine) or "
                          "give client=") from None


def _register(client, data_dir, key, library, timeout: float) -> str:
    """Registers the reference data on the cluster once; returns its plugin's name."""
    plugin = ReferenceData(data_dir, key=key, library=library)
    try:
        client.wait_for_workers(1, timeout=timeout)
    except TimeoutError:
        raise VeltraError(f"no Dask worker joined the scheduler within {timeout:.0f} s") from None
    registered = client.run_on_scheduler(
        lambda dask_scheduler, name=plugin.name: name in dask_scheduler.worker_plugins)
    if not registered:
        client.register_worker_plugin(plugin, name=plugin.name)
    return plugin.name


def _paths(inputs) -> list[str] | None:
    if isinstance(inputs, (str, os.PathLike)):
        return [os.fspath(inputs)]
    if isinstance(inputs, (list, tuple)) and all(isinstance(p, (str, os.PathLike)) for p in inputs):
        if not inputs:
            raise VeltraError("no input files to group")
        return [os.fspath(path) for path in inputs]
    return None


def _prepare(inputs, method, data_dir, client, key, library, carry, blocksize, errors,
             timeout):
    """The client, the plan and the delayed parts of one run."""
    import dask.dataframe as dd
    from dask import delayed

    client = _client(client)
    name = _register(client, data_dir, key, library, timeout)
    paths = _paths(inputs)
    if paths is not None:
        if blocksize is None:
            total = sum(os.path.getsize(path) for path in paths if os.path.exists(path))
            threads = sum(client.nthreads().values()) or 1
            blocksize = int(min(64 * _MIB, max(_MIB, total / (8 * threads))))
        plan = _plan.plan_files(client, name, paths, blocksize)
    elif isinstance(inputs, (dd.DataFrame, pd.DataFrame)):
        frame = inputs if isinstance(inputs, dd.DataFrame) else dd.from_pandas(
            inputs, npartitions=max(1, sum(client.nthreads().values())))
        plan = _plan.plan_frame(client, frame)
    else:
        raise VeltraError("veltra.dask groups CSV files (a path or a list of paths) or a "
                          f"DataFrame, not {type(inputs).__name__}")
    columns = client.submit(_tasks.output_columns, name, plan.header, method,
                            list(carry) if carry else None, pure=False)
    options = {"carry": list(carry) if carry else None, "errors": errors,
               "file_column": plan.file_column}
    grouped = [delayed(_tasks.group_part, pure=False)(name, part, method, options, frames)
               for part, frames in zip(plan.parts, plan.frames)]
    return client, grouped, columns, plan.check


def group(ddf_or_paths, method: str, data_dir: str | os.PathLike, client=None, *,
          key: str | bytes | None = None, library: str | os.PathLike | None = None,
          carry: Sequence[str] | None = None, blocksize: int | None = None,
          problems: bool = False, timeout: float = 60):
    """Groups CSV files (a path or a list, read in order as one stream) or a DataFrame (dask or
    pandas, in the columns of ``veltra group``) on the cluster of `client` (default: the
    current client). Returns a dask DataFrame of the output rows, every cell as text; with
    ``problems=True``, also a dask DataFrame of the warnings and rejected rows (File, Line,
    LastLine, Message): compute both at once (``dask.compute(output, problems)``) to group once.

    Planning (reading the files for where their spells start, or the frame's partitions for
    their first and last spells) runs now, on the workers: a missing file, an unknown method or
    a spell in two parts raises VeltraError here. ``key`` and ``library`` are those of Grouper,
    for the workers; ``blocksize`` the bytes of file per part (default: an eighth of the
    input per worker thread, between 1 and 64 MiB).
    """
    import dask.dataframe as dd
    from dask import delayed

    client, parts, columns, check = _prepare(ddf_or_paths, method, data_dir, client, key, library,
                                             carry, blocksize, False, timeout)
    check.wait()
    columns = columns.result()
    meta = pd.DataFrame({column: pd.Series(dtype=object) for column in columns})
    output = dd.from_delayed([delayed(_tasks.part_frame)(part, columns) for part in parts],
                             meta=meta, verify_meta=False)
    if not problems:
        return output
    warnings = pd.DataFrame({"File": pd.Series(dtype=object), "Line": pd.Series(dtype="int64"),
                             "LastLine": pd.Series(dtype="int64"),
                             "Message": pd.Series(dtype=object)})
    found = dd.from_delayed([delayed(_tasks.part_warnings)(part) for part in parts],
                            meta=warnings, verify_meta=False)
    return output, found


def _result(client, future, timeout: float):
    """The future's result; VeltraError when the cluster has had no worker for `timeout`
    seconds, rather than waiting for ever (Dask itself waits for workers to come back)."""
    alone_since = None
    while True:
        try:
            return future.result(timeout=2)
        except TimeoutError:
            if client.scheduler_info().get("workers"):
                alone_since = None
            elif alone_since is None:
                alone_since = time.monotonic()
            elif time.monotonic() - alone_since > timeout:
                raise VeltraError(f"no Dask worker has been left for {timeout:.0f} s; the run "
                                  "is stopped") from None


class _OutputFiles:
    """The three files of a run, written beside their names and put in place at the end."""

    def __init__(self, out_dir: str):
        os.makedirs(out_dir, exist_ok=True)
        self.paths = {kind: os.path.join(out_dir, f"{kind}.csv")
                      for kind in ("output", "errors", "warnings")}
        self.files = {kind: open(f"{path}.partial-{os.getpid()}", "wb")
                      for kind, path in self.paths.items()}

    def write(self, kind: str, data: bytes) -> None:
        self.files[kind].write(data)

    def commit(self) -> None:
        for kind, file in self.files.items():
            file.close()
            os.replace(file.name, self.paths[kind])

    def discard(self) -> None:
        for file in self.files.values():
            file.close()
            if os.path.exists(file.name):
                os.remove(file.name)


def group_csv(paths, method: str, data_dir: str | os.PathLike, out_dir: str | os.PathLike,
              client=None, *, key: str | bytes | None = None,
              library: str | os.PathLike | None = None, carry: Sequence[str] | None = None,
              blocksize: int | None = None, progress: bool | None = None,
              timeout: float = 60) -> GroupedFiles:
    """Groups CSV files on the cluster and writes, in `out_dir`, output.csv (byte for byte what
    ``veltra group -o`` writes), errors.csv (what ``--errors`` writes) and warnings.csv (the
    warnings and rejected rows, with File, Line, LastLine, Message). Each file is written beside
    its name and put in place at the end, so a failed run leaves no half-written file. The parts
    come back in input order, each as soon as it is ready; Dask's progress bar is shown when
    ``progress`` is set (default: when standard output is a terminal).
    """
    if _paths(paths) is None:
        raise VeltraError("group_csv groups CSV files: give a path or a list of paths")
    client, parts, columns, check = _prepare(paths, method, data_dir, client, key, library, carry,
                                             blocksize, True, timeout)
    futures = client.compute(parts)
    try:
        check.wait()  # while the parts are grouped
        columns.result()  # an unknown method, said once
    except BaseException:
        client.cancel(futures)
        raise
    bar = None
    if progress if progress is not None else sys.stdout.isatty():
        from distributed import progress as show_progress

        bar = threading.Thread(target=show_progress, args=(futures,), daemon=True)
        bar.start()
    files = _OutputFiles(os.fspath(out_dir))
    counts = {"read": 0, "written": 0, "rejected": 0, "spells": 0, "warnings": 0}
    try:
        files.write("warnings", (",".join(WARNING_COLUMNS) + "\n").encode())
        for number, future in enumerate(futures):
            part = _result(client, future, timeout)
            futures[number] = None
            if number == 0:
                files.write("output", part.output_header)
                files.write("errors", part.errors_header)
            files.write("output", part.output)
            files.write("errors", part.errors)
            files.write("warnings", part.warnings.to_csv(index=False, header=False,
                                                         lineterminator="\n").encode(
                                                             "utf-8", errors="surrogateescape"))
            counts["read"] += part.rows_read
            counts["written"] += part.rows_written
            counts["rejected"] += part.rows_rejected
            counts["spells"] += part.spells_grouped
            counts["warnings"] += len(part.warnings)
        files.commit()
    except BaseException:
        files.discard()
        client.cancel([future for future in futures if future is not None])
        raise
    if bar is not None:
        bar.join(timeout=5)
    return GroupedFiles(files.paths["output"], files.paths["errors"], files.paths["warnings"],
                        counts["read"], counts["written"], counts["rejected"], counts["spells"],
                        counts["warnings"])
