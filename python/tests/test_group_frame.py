"""Grouper.group_frame and group_batch: byte for byte `veltra group`, and frames as analysts have
them (numbers, NaN, missing columns)."""

from __future__ import annotations

import numpy as np
import pandas as pd
import pytest

import veltra
from conftest import DEMO_CSVS, veltra_command
from veltra.batch import read_text_csv


def command_output(demo_data, path, method, tmp_path, *options):
    out, errors = tmp_path / "out.csv", tmp_path / "errors.csv"
    done = veltra_command("group", "--method", method, "--data", demo_data, "--no-progress",
                          *options, str(path), "-o", str(out), "--errors", str(errors))
    assert done.returncode in (0, 1), done.stderr.decode()
    return out.read_bytes(), errors.read_bytes()


@pytest.fixture(scope="module")
def grouper(demo_data):
    with veltra.Grouper(demo_data) as opened:
        yield opened


@pytest.mark.parametrize("path,method", DEMO_CSVS, ids=lambda value: getattr(value, "name", value))
def test_every_demo_csv_groups_as_veltra_group(grouper, demo_data, tmp_path, path, method):
    output, errors = command_output(demo_data, path, method, tmp_path)
    frame = pd.read_csv(path, dtype=str, keep_default_na=False)
    result = grouper.group_batch(frame, method, errors=True, threads=2)
    assert result.output == output
    assert result.errors == errors
    with pytest.warns(veltra.VeltraWarning, match="Note: not an item"):
        grouped = grouper.group_frame(frame, method)
    pd.testing.assert_frame_equal(grouped, read_text_csv(output))
    text = grouper.group_batch(path.read_bytes(), method)
    assert text.output == output and text.exit_code == 0


def test_numbers_and_nan_are_sent_as_the_text_of_the_file(grouper):
    path, method = DEMO_CSVS[0]
    text = pd.read_csv(path, dtype=str, keep_default_na=False)
    typed = pd.read_csv(path)  # numbers as int64, blank cells as NaN in float columns
    assert typed["Age"].dtype == np.int64 and typed["REHABILITATIONDAYS"].dtype == np.float64
    before = typed.copy()
    expected = grouper.group_frame(text, method, carry=["Note"])
    pd.testing.assert_frame_equal(grouper.group_frame(typed, method, carry=["Note"]), expected)
    pd.testing.assert_frame_equal(typed, before)  # the caller's frame is not changed


def test_bad_frames_give_clear_errors_or_the_commands_result(grouper):
    frame = pd.read_csv(DEMO_CSVS[0][0], dtype=str, keep_default_na=False).drop(columns="Note")
    with pytest.warns(veltra.VeltraWarning, match="SEX: an item APC requires"):
        out = grouper.group_frame(frame.drop(columns="SEX"), "APC")
    assert len(out) == len(frame)
    with pytest.raises(veltra.VeltraError, match="unknown method \"XYZ\".*APC"):
        grouper.group_frame(frame, "XYZ")
    with pytest.raises(veltra.VeltraError, match="--strict"):
        grouper.group_frame(frame.drop(columns="SEX"), "APC", strict=True)
    with pytest.raises(veltra.VeltraError, match="is empty"):
        grouper.group_frame(pd.DataFrame(), "APC")
    with pytest.raises(veltra.VeltraError, match="DataFrame"):
        grouper.group_frame([1, 2], "APC")
    empty = grouper.group_frame(frame.iloc[:0], "APC")
    assert list(empty.columns)[:3] == ["SpellId", "Id", "Success"] and empty.empty


def test_rejected_rows_come_back_with_their_lines(grouper):
    text = b"SpellId,Id,Age\nA,1,40\nB,1,50\nA,2,41\nC,1,\"broken\n"
    result = grouper.group_batch(text, "APC")
    assert result.exit_code == 1 and result.rows_rejected == 2
    found = result.warnings_frame().query("Line > 1")
    assert found["Line"].tolist() == [4, 5]
    assert found["Message"].str.contains("comes again after other rows|quoted cell").all()
