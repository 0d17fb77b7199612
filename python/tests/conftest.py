"""Fixtures of the Python tests: the build (VELTRA_BUILD, default build/ of the source tree), the
veltra command, the demo reference data enciphered once per session, and the package on the path
of every process the tests start (Dask's workers among them)."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VELTRA_BUILD", SOURCE / "build")).resolve()
PYTHON = "/usr/bin/python3"

os.environ["VELTRA_LIBRARY"] = str(BUILD / "libveltra_1718.so")
os.environ["PYTHONPATH"] = os.pathsep.join(
    [str(SOURCE / "python")] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
sys.path.insert(0, str(SOURCE / "python"))

# The demo CSV files and the method each is grouped with.
DEMO_CSVS = [(SOURCE / "data/demo/activity/apc-extract.csv", "APC")] + [
    (SOURCE / "tests/fixtures/group-activity" / f"{method.lower()}.csv", method)
    for method in ("APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD")]


def veltra_command(*arguments: str, stdin: bytes | None = None) -> subprocess.CompletedProcess:
    return subprocess.run([str(BUILD / "veltra"), *arguments], input=stdin, capture_output=True,
                          check=False)


@pytest.fixture(scope="session")
def demo_data(tmp_path_factory) -> str:
    folder = tmp_path_factory.mktemp("demo-data")
    done = veltra_command("refdata", "encrypt", "--force", f"{SOURCE}/data/demo/reference/",
                          f"{folder}/")
    assert done.returncode == 0, done.stderr.decode()
    return f"{folder}/"
