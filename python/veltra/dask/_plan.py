"""Planning, on the client: cutting the input into parts that never cut a spell.

Files are cut near every `blocksize` bytes, at the first place after that point where a spell
starts (found by the batch's own reader, on the workers), so the rows of a spell that straddle a
block boundary stay together without any shuffle. A frame keeps its partitions, except that the
first rows of a partition that continue the spell of the previous partition's last row move to
that partition. Every part is numbered as the whole input: lines from each file's header, spells
(for an input without a SpellId column) from the first. A SpellId found in two parts (input that
is not sorted by spell) is refused before anything is grouped, naming both places.
"""

from __future__ import annotations

import operator
from dataclasses import dataclass, field

import numpy as np
import pandas as pd

from ..errors import VeltraError
from . import _tasks

_SPELL_META = pd.DataFrame({"hash": pd.Series(dtype=np.uint64),
                            "block": pd.Series(dtype=np.int64),
                            "line": pd.Series(dtype=np.int64)})


@dataclass
class Plan:
    specs: list  # PartSpec, in input order
    frames: list  # for each spec, the (partition, start, stop) slices it groups (frame input)
    header: bytes  # an input header for the output columns
    file_column: bool
    names: list = field(default_factory=list)  # the inputs as messages name them


def plan_files(client, name: str, paths: list[str], blocksize: int) -> Plan:
    infos = client.submit(_tasks.describe_files, name, paths, pure=False).result()
    for info in infos:
        if not info.header:
            raise VeltraError(f"{info.path} is empty: a header row is needed")
    blocks = []  # (file, nominal start, nominal end)
    for index, info in enumerate(infos):
        points = list(range(len(info.header), info.size, blocksize)) + [info.size]
        if len(points) == 1:
            points.append(info.size)
        blocks += [(index, start, end) for start, end in zip(points, points[1:])]
    scans = [client.submit(_tasks.scan_block, name, infos[index], start, end, number, pure=False)
             for number, (index, start, end) in enumerate(blocks)]
    found = client.gather([client.submit(operator.getitem, scan, 0) for scan in scans])
    lines_before, spells_before = [], []
    file_lines, rows = {}, 0
    for (index, _, _), block in zip(blocks, found):
        lines_before.append(file_lines.get(index, 0))
        spells_before.append(rows)
        file_lines[index] = file_lines.get(index, 0) + block.lines
        rows += block.rows

    def where(number: int, line: int) -> tuple[str, int]:
        info = infos[blocks[number][0]]
        return info.path, info.header.count(b"\n") + lines_before[number] + line

    check_spells(client, [client.submit(operator.getitem, scan, 1) for scan in scans], [], where)
    specs, reported = [], set()
    for number, ((index, _, _), block) in enumerate(zip(blocks, found)):
        info = infos[index]
        last_of_file = number + 1 == len(blocks) or blocks[number + 1][0] != index
        if block.end <= block.start and (index in reported or not last_of_file):
            continue  # nothing in it; a file's header is still read once
        first_of_file = index not in reported
        reported.add(index)
        specs.append(_tasks.PartSpec(
            index=len(specs),
            pieces=(_tasks.Piece(info.path, info.header, block.start, block.end,
                                 lines_before[number]),),
            first_header=(infos[0].path, infos[0].header) if index > 0 else None,
            spells_before=spells_before[number],
            header_files=frozenset([info.path]) if first_of_file else frozenset()))
    return Plan(specs, [()] * len(specs), infos[0].header, len(paths) > 1, list(paths))


def plan_frame(client, frame) -> Plan:
    """The parts of a dask DataFrame `frame` (its partitions are computed here once)."""
    from dask import delayed

    partitions = frame.to_delayed()
    metas = client.compute([delayed(_tasks.frame_meta)(part, number)
                            for number, part in enumerate(partitions)])
    found = client.gather([client.submit(operator.getitem, meta, 0) for meta in metas])
    contents = [[] for _ in found]  # the (partition, start, stop) slices each part groups
    extras, tail_owner, previous, raw_before, before = [], {}, None, [], 0
    for number, meta in enumerate(found):
        raw_before.append(before)
        before += meta.length
        if meta.length == 0:
            continue
        continues = previous is not None and meta.first != "" and meta.first == found[previous].last
        own_start = 0
        if continues:
            if meta.head_again:
                raise VeltraError(
                    f"dataframe: spell \"{meta.first}\" continues from one partition into the "
                    f"next (line {before - meta.length + 2}) and comes again later in it: the "
                    "rows of one spell must be adjacent; sort the frame by SpellId")
            target = tail_owner[previous]
            contents[target].append((number, 0, meta.head))
            own_start = meta.head
            tail_owner[number] = target if meta.head == meta.length else number
        else:
            tail_owner[number] = number
            if meta.first != "":
                extras.append((meta.first_hash, number, 2))
        if own_start < meta.length:
            contents[number].insert(0, (number, own_start, meta.length))
        previous = number

    def where(number: int, line: int) -> tuple[str, int]:
        return "dataframe", raw_before[number] + line

    check_spells(client, [client.submit(operator.getitem, meta, 1) for meta in metas], extras,
                 where)
    specs, frames, rows = [], [], 0
    for slices in contents:
        if not slices:
            continue
        specs.append(_tasks.PartSpec(index=len(specs), spells_before=rows, frame_rows_before=rows,
                                     header_files=frozenset(["dataframe"]) if not specs
                                     else frozenset()))
        frames.append([(partitions[number], start, stop) for number, start, stop in slices])
        rows += sum(stop - start for _, start, stop in slices)
    if not specs:
        specs.append(_tasks.PartSpec(index=0, header_files=frozenset(["dataframe"])))
        frames.append([(partitions[0], 0, 0)] if partitions else [])
    from ..batch import frame_to_csv

    return Plan(specs, frames, frame_to_csv(frame._meta), False, ["dataframe"])


def check_spells(client, spell_frames, extras, where) -> None:
    """Refuses input in which one SpellId is in two parts, naming the first such one."""
    import dask.dataframe as dd

    spells = dd.from_delayed(spell_frames, meta=_SPELL_META, verify_meta=False)
    if extras:
        added = pd.DataFrame(extras, columns=["hash", "block", "line"]).astype(_SPELL_META.dtypes)
        spells = dd.concat([spells, dd.from_pandas(added, npartitions=1)])
    counts = spells["hash"].value_counts(split_out=max(1, len(spell_frames) // 16))
    repeated = client.compute(counts[counts > 1]).result()
    if repeated.empty:
        return
    places = client.compute(spells[spells["hash"] == np.uint64(repeated.index[0])]).result()
    places = places.sort_values(["block", "line"])
    first_file, first_line = where(int(places["block"].iloc[0]), int(places["line"].iloc[0]))
    again_file, again_line = where(int(places["block"].iloc[1]), int(places["line"].iloc[1]))
    earlier = f"line {first_line}" + ("" if first_file == again_file else f" of {first_file}")
    raise VeltraError(
        f"{again_file}: line {again_line}: the spell of this row came before, on {earlier}, "
        "and the rows of one spell must be adjacent: sort the input by SpellId (veltra.dask "
        "never groups one spell in two parts; veltra group --unsorted groups such a file on one "
        "machine)")
