"""Planning, on the client: cutting the input into parts that never cut a spell.

Files are cut near every `blocksize` bytes, at the first place after that point where a spell
starts (found by the batch's own reader, on the workers), so the rows of a spell that straddle a
block boundary stay together without any shuffle. A frame keeps its partitions, except that the
first rows of a partition that continue the spell of the previous partition's last row move to
that partition. Every part is numbered as the whole input: lines from each file's header, spells
(for an input without a SpellId column) from the first. A SpellId found in two parts (input that
is not sorted by spell) is refused, naming both places, before any output is given (group_csv
checks while the parts are grouped).
"""

from __future__ import annotations

import operator
from dataclasses import dataclass

import numpy as np

from ..errors import VeltraError
from . import _tasks

_FAN_IN = 16


@dataclass
class Plan:
    parts: list  # Part, in input order
    frames: list  # for each part, the (partition, start, stop) slices it groups (frame input)
    header: bytes  # an input header for the output columns
    file_column: bool
    check: "SpellCheck"  # under way on the workers: wait() before trusting the parts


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
    scans = [client.submit(_tasks.scan_block, name, infos[index], start, end, pure=False)
             for index, start, end in blocks]
    spells = [client.submit(operator.getitem, scan, 1) for scan in scans]
    lines_before, spells_before = [], []

    def where(number: int, line: int) -> tuple[str, int]:
        info = infos[blocks[number][0]]
        return info.path, info.header.count(b"\n") + lines_before[number] + line

    check = SpellCheck(client, spells, [], where)
    found = client.gather([client.submit(operator.getitem, scan, 0) for scan in scans])
    file_lines, rows = {}, 0
    for (index, _, _), block in zip(blocks, found):
        lines_before.append(file_lines.get(index, 0))
        spells_before.append(rows)
        file_lines[index] = file_lines.get(index, 0) + block.lines
        rows += block.rows
    parts, reported = [], set()
    for number, ((index, _, _), block) in enumerate(zip(blocks, found)):
        info = infos[index]
        last_of_file = number + 1 == len(blocks) or blocks[number + 1][0] != index
        if block.end <= block.start and (index in reported or not last_of_file):
            continue  # nothing in it; a file's header is still read once
        first_of_file = index not in reported
        reported.add(index)
        parts.append(_tasks.Part(
            index=len(parts),
            pieces=(_tasks.Piece(info.path, info.header, block.start, block.end,
                                 lines_before[number]),),
            first_header=(infos[0].path, infos[0].header) if index > 0 else None,
            spells_before=spells_before[number],
            header_files=frozenset([info.path]) if first_of_file else frozenset()))
    return Plan(parts, [()] * len(parts), infos[0].header, len(paths) > 1, check)


def plan_frame(client, frame) -> Plan:
    """The parts of a dask DataFrame `frame` (its partitions are computed here once)."""
    from dask import delayed

    partitions = frame.to_delayed()
    metas = client.compute([delayed(_tasks.frame_meta)(part) for part in partitions])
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
                extras.append((meta.first_hash, number))
        if own_start < meta.length:
            contents[number].insert(0, (number, own_start, meta.length))
        previous = number

    def where(number: int, line: int) -> tuple[str, int]:
        return "dataframe", raw_before[number] + line

    check = SpellCheck(client, [client.submit(operator.getitem, meta, 1) for meta in metas],
                       extras, where)
    parts, frames, rows = [], [], 0
    for slices in contents:
        if not slices:
            continue
        parts.append(_tasks.Part(index=len(parts), spells_before=rows, frame_rows_before=rows,
                                     header_files=frozenset(["dataframe"]) if not parts
                                     else frozenset()))
        frames.append([(partitions[number], start, stop) for number, start, stop in slices])
        rows += sum(stop - start for _, start, stop in slices)
    if not parts:
        parts.append(_tasks.Part(index=0, header_files=frozenset(["dataframe"])))
        frames.append([(partitions[0], 0, 0)] if partitions else [])
    from ..batch import frame_to_csv

    return Plan(parts, frames, frame_to_csv(frame._meta), False, check)


class SpellCheck:
    """Whether one SpellId is in two parts, found on the workers while the caller goes on: the
    parts' hashes are merged in a tree (8 bytes a spell at its root). `spells`: futures of each
    part's Spells; `extras`: (hash, part) of SpellIds that start a part on its line 2 and are not
    among its Spells; `where(part, line)`: the file and line of a part's line."""

    def __init__(self, client, spells, extras, where):
        self.client, self.spells, self.extras, self.where = client, spells, extras, where
        level = [client.submit(_tasks.sorted_hashes, part) for part in spells]
        if extras:
            hashes = np.sort(np.array([spell_hash for spell_hash, _ in extras], dtype=np.uint64))
            level.append(client.scatter((hashes, None)))
        while len(level) > 1:
            level = [client.submit(_tasks.merge_hashes, *level[at:at + _FAN_IN])
                     for at in range(0, len(level), _FAN_IN)]
        self.repeated = client.submit(operator.getitem, level[0], 1)

    def wait(self) -> None:
        """Returns when no SpellId is in two parts; else raises VeltraError naming the first."""
        repeated = self.repeated.result()
        if repeated is None:
            return
        found = self.client.gather([self.client.submit(_tasks.lines_of, part, repeated)
                                    for part in self.spells])
        places = sorted([(number, line) for number, lines in enumerate(found) for line in lines]
                        + [(number, 2) for spell_hash, number in self.extras
                           if spell_hash == repeated])
        first_file, first_line = self.where(*places[0])
        again_file, again_line = self.where(*places[1])
        earlier = f"line {first_line}" + ("" if first_file == again_file else f" of {first_file}")
        raise VeltraError(
            f"{again_file}: line {again_line}: the spell of this row came before, on {earlier}, "
            "and the rows of one spell must be adjacent: sort the input by SpellId (veltra.dask "
            "never groups one spell in two parts; veltra group --unsorted groups such a file on "
            "one machine)")
