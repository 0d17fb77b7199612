"""veltra.Grouper: the replies of `veltra process`, several sets at once, and its errors."""

from __future__ import annotations

import json
import shutil

import pytest

import veltra
from conftest import SOURCE, veltra_command


def demo_requests():
    for path in sorted((SOURCE / "data/demo/activity").glob("*.jsonl")):
        yield from (line for line in path.read_text().splitlines() if line.strip())


def test_replies_equal_those_of_veltra_process(demo_data):
    requests = list(demo_requests())
    done = veltra_command("process", "--data", demo_data, stdin="\n".join(requests).encode())
    assert done.returncode == 0, done.stderr.decode()
    expected = done.stdout.decode().splitlines()
    assert len(expected) == len(requests) > 40
    with veltra.Grouper(demo_data) as grouper:
        for request, reply in zip(requests, expected):
            assert grouper.group(json.loads(request)) == json.loads(reply)
            assert json.loads(grouper.group_json(request)) == json.loads(reply)


def test_schema_is_that_of_veltra_schema(demo_data):
    done = veltra_command("schema", "--data", demo_data)
    with veltra.Grouper(demo_data) as grouper:
        assert grouper.schema() == json.loads(done.stdout)
        assert [t["File"] for t in grouper.table_counts()["Tables"]][0].endswith(".csv.enc")


def test_several_sets_are_open_at_once(demo_data, tmp_path):
    plain = tmp_path / "next-plain"
    shutil.copytree(SOURCE / "tests/fixtures/group-all", plain)
    shutil.copy(SOURCE / "tests/fixtures/handle-next/Trimpoint.csv", plain)
    current = tmp_path / "current"
    for source, target in ((SOURCE / "tests/fixtures/group-all", current), (plain, tmp_path / "next")):
        assert veltra_command("refdata", "encrypt", "--force", f"{source}/", f"{target}/").returncode == 0
    request = next(r for r in (SOURCE / "data/demo/activity/apc.jsonl").read_text().splitlines()
                   if "APC-HIP-LONG-STAY" in r)
    with veltra.Grouper(current) as this_year, veltra.Grouper(tmp_path / "next") as next_year:
        first = this_year.group(json.loads(request))
        second = next_year.group(json.loads(request))
        assert first["SpellTrimpoint"] != second["SpellTrimpoint"]
        assert this_year.group(json.loads(request)) == first


def test_a_closed_grouper_is_an_error(demo_data):
    grouper = veltra.Grouper(demo_data)
    grouper.close()
    grouper.close()
    assert grouper.closed
    for call in (lambda: grouper.group({"Group": "NRD"}), grouper.schema,
                 lambda: grouper.group_json("{}")):
        with pytest.raises(veltra.VeltraError, match="closed"):
            call()


def test_errors_carry_the_message_of_the_plugin(tmp_path, demo_data):
    with pytest.raises(veltra.VeltraError) as missing:
        veltra.Grouper(tmp_path / "nowhere")
    assert missing.value.code == 3 and "nowhere" in str(missing.value)
    shutil.copytree(demo_data, tmp_path / "partial")
    (tmp_path / "partial" / "Lists.csv.enc").unlink()
    with pytest.raises(veltra.VeltraError, match="Lists.csv.enc") as file_missing:
        veltra.Grouper(tmp_path / "partial")
    assert file_missing.value.code == 4
    with pytest.raises(veltra.VeltraError) as wrong_key:
        veltra.Grouper(demo_data, key="not the key")
    assert wrong_key.value.code == 5 and "not the key" not in str(wrong_key.value)
    with veltra.Grouper(demo_data) as grouper:
        assert grouper.group_json("not json") == "{}"


def test_the_library_is_found_or_the_places_tried_are_named(tmp_path, monkeypatch, demo_data):
    with pytest.raises(veltra.VeltraError, match=f"{tmp_path}/libveltra_1718.so .no such file"):
        veltra.Grouper(demo_data, library=tmp_path)
    monkeypatch.setenv("VELTRA_LIBRARY", str(tmp_path / "lib.so"))
    with pytest.raises(veltra.VeltraError, match="VELTRA_LIBRARY"):
        veltra.Grouper(demo_data)
    monkeypatch.delenv("VELTRA_LIBRARY")
    from veltra import _library

    places, _ = _library._candidates(None)
    assert places[0].endswith("veltra/libveltra_1718.so")
    assert places[-1] == "libveltra_1718.so"  # the system's library path, last
