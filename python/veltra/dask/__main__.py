"""python3 -m veltra.dask: group CSV files on a Dask cluster, from the shell.

Exit codes: 0 every row grouped, 1 rows rejected or the run failed, 2 a usage error.
"""

from __future__ import annotations

import argparse
import os
import sys

from ..errors import VeltraError

_DESCRIPTION = """\
Groups activity CSV files (one row per episode, sorted by spell) on a Dask cluster, as
`veltra group` does on one machine, and writes OUT/output.csv (the output rows, as veltra group
-o writes them), OUT/errors.csv (as --errors) and OUT/warnings.csv (warnings and rejected rows,
with file and line). The reference folder is shipped to the workers; the input files must be
readable by the workers at the same paths. Without --scheduler, a cluster of local worker
processes (one thread each) is started for the run."""


def _arguments(argv):
    parser = argparse.ArgumentParser(prog="python3 -m veltra.dask", description=_DESCRIPTION,
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog="Exit codes: 0 every row grouped, 1 rows rejected "
                                            "or the run failed, 2 a usage error.")
    parser.add_argument("inputs", nargs="+", metavar="INPUT.csv",
                        help="input CSV files, grouped in order as one stream")
    parser.add_argument("--method", required=True, help="grouping method (APC, NAC, EM, ...)")
    parser.add_argument("--data", required=True, metavar="DIR/", help="reference data folder")
    parser.add_argument("-o", "--output", required=True, metavar="OUT/",
                        help="folder for output.csv, errors.csv and warnings.csv")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the scheduler to use, e.g. tcp://10.0.0.5:8786 (default: a local "
                             "cluster)")
    parser.add_argument("--workers", type=int, default=0,
                        help="local worker processes without --scheduler (default: one per core)")
    parser.add_argument("--carry", action="append", default=[], metavar="NAME,...",
                        help="columns to carry to the output without a warning")
    parser.add_argument("--library", help="path of libveltra_1718.so on the workers")
    parser.add_argument("--blocksize", type=int, help="bytes of input per part")
    parser.add_argument("--no-progress", action="store_true",
                        help="never show the progress bar (shown only on a terminal)")
    return parser.parse_args(argv)


def main(argv=None) -> int:
    options = _arguments(argv)
    from distributed import Client, LocalCluster

    from . import group_csv

    carry = [name for names in options.carry for name in names.split(",") if name]
    cluster = None
    try:
        if options.scheduler:
            client = Client(options.scheduler, timeout="30s")
        else:
            workers = options.workers or os.cpu_count() or 1
            cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                   dashboard_address=None)
            client = Client(cluster)
    except (OSError, TimeoutError) as error:
        print(f"veltra.dask: cannot reach the scheduler {options.scheduler}: {error}",
              file=sys.stderr)
        return 1
    try:
        result = group_csv(options.inputs, options.method, options.data, options.output,
                           client, library=options.library, carry=carry or None,
                           blocksize=options.blocksize,
                           progress=False if options.no_progress else None)
    except VeltraError as error:
        print(f"veltra.dask: {error}", file=sys.stderr)
        return 1
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print(f"rows read: {result.rows_read} = {result.rows_written} written + "
          f"{result.rows_rejected} rejected; {result.spells_grouped} spells grouped",
          file=sys.stderr)
    if result.warning_count:
        count = result.warning_count
        print(f"{count} warning{'' if count == 1 else 's'}, each with its file and line, in "
              f"{result.warnings}", file=sys.stderr)
    return 1 if result.rows_rejected else 0


if __name__ == "__main__":
    sys.exit(main())
