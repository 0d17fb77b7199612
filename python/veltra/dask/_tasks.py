"""The functions Dask runs on the workers: reading files to plan their parts, and grouping a part.

Every function is pure given its arguments and the files it reads, so Dask may run it again on
another worker when one dies; a part grouped twice gives the same result, and only one is kept.
"""

from __future__ import annotations

import os
from dataclasses import dataclass

import numpy as np
import pandas as pd

from .. import batch
from ..errors import VeltraError
from ._plugin import worker_grouper

_WINDOW = 64 * 1024
_HEADER_LIMIT = 1 << 20  # as the batch's limit of one row


@dataclass(frozen=True)
class FileInfo:
    path: str
    size: int
    header: bytes  # the header row, with what precedes it (a byte order mark, blank lines)


@dataclass(frozen=True)
class BlockScan:
    start: int
    end: int
    lines: int
    rows: int


@dataclass(frozen=True)
class Piece:
    """Bytes start..end of a file, whose first row is `lines_before` lines after its header."""

    path: str
    header: bytes
    start: int
    end: int
    lines_before: int


@dataclass(frozen=True)
class Part:
    """One part to group: pieces of files, or rows of frames, read in order as one stream.

    The rows of frames come as the `frames` argument of group_part (so that Dask hands over the
    partitions they are cut from): their first row is on line `frame_rows_before` + 2.
    """

    index: int
    pieces: tuple = ()
    first_header: tuple | None = None  # (path, header): a first input the headers must match
    spells_before: int = 0
    header_files: frozenset = frozenset()  # the files whose header warnings this part reports
    frame_rows_before: int = 0


@dataclass(frozen=True)
class PartResult:
    output_header: bytes
    output: bytes  # the rows, without the header
    errors_header: bytes
    errors: bytes
    warnings: pd.DataFrame
    rows_read: int
    rows_written: int
    rows_rejected: int
    spells_grouped: int


def _read(path: str, start: int, end: int) -> bytes:
    with open(path, "rb") as file:
        file.seek(start)
        return file.read(max(end - start, 0))


def describe_files(name: str, paths: list[str]) -> list[FileInfo]:
    """The size and header row of each file."""
    plugin = worker_grouper(name)._plugin
    infos = []
    for path in paths:
        try:
            size = os.path.getsize(path)
        except OSError as error:
            raise VeltraError(f"cannot read {path}: {error.strerror}", 4) from None
        window = min(size, _WINDOW)
        while True:
            scan = batch.scan(plugin, _read(path, 0, window), at_end=window >= size)
            if scan.header_size or window >= min(size, _HEADER_LIMIT + _WINDOW):
                break
            window = min(size, window * 4)
        infos.append(FileInfo(path, size, _read(path, 0, scan.header_size)))
    return infos


def _find_cut(plugin, info: FileInfo, nominal: int) -> int:
    """The first place after the first row that starts at or after `nominal` where a spell
    starts; the end of the file when there is none."""
    window = _WINDOW
    while True:
        end = min(info.size, nominal - 1 + window)
        scan = batch.scan(plugin, _read(info.path, nominal - 1, end), header=info.header,
                          mid_line=True, at_end=end >= info.size)
        if scan.cut >= 0:
            return nominal - 1 + scan.cut
        if end >= info.size:
            return info.size
        window *= 4


def scan_block(name: str, info: FileInfo, nominal_start: int, nominal_end: int):
    """Where a block of a file begins and ends (between spells), what it holds, and its Spells
    (lines counted from the block's first line as 1)."""
    plugin = worker_grouper(name)._plugin
    header_end = len(info.header)
    start = header_end if nominal_start <= header_end else _find_cut(plugin, info, nominal_start)
    end = info.size if nominal_end >= info.size else _find_cut(plugin, info, nominal_end)
    if end <= start:
        return BlockScan(start, start, 0, 0), Spells.none()
    scan = batch.scan(plugin, _read(info.path, start, end), header=info.header,
                      at_end=end >= info.size)
    return BlockScan(start, end, scan.lines, scan.rows), Spells(scan.spell_hashes,
                                                                 scan.spell_lines)


@dataclass(frozen=True)
class Spells:
    """The distinct SpellIds of a part as 64-bit hashes, with the line of each one's first row."""

    hashes: np.ndarray
    lines: np.ndarray

    @staticmethod
    def none() -> "Spells":
        return Spells(np.zeros(0, np.uint64), np.zeros(0, np.int64))


def sorted_hashes(spells: Spells):
    """A leaf of merge_hashes: the hashes sorted, and no repeated one yet."""
    return np.sort(spells.hashes), None


def merge_hashes(*nodes):
    """Merges sorted hash arrays of different parts; the second member is a hash found in two
    parts (the first one found), or None."""
    repeated = next((found for _, found in nodes if found is not None), None)
    if repeated is not None:
        return np.zeros(0, np.uint64), repeated
    merged = np.sort(np.concatenate([hashes for hashes, _ in nodes]), kind="stable")
    twice = np.flatnonzero(merged[1:] == merged[:-1])
    return merged, (int(merged[twice[0]]) if len(twice) else None)


def lines_of(spells: Spells, spell_hash: int) -> list[int]:
    """The lines where the spell of `spell_hash` starts in the part."""
    return [int(line) for line in spells.lines[spells.hashes == np.uint64(spell_hash)]]


def _strip_header(plugin, text: bytes) -> tuple[bytes, bytes]:
    if not text:
        return b"", b""
    size = batch.scan(plugin, text[:_HEADER_LIMIT + _WINDOW], at_end=True).header_size
    return text[:size], text[size:]


def group_part(name: str, part: Part, method: str, options: dict, frames=()) -> PartResult:
    """Groups one part with the worker's grouper; `frames`: (partition, start, stop) slices."""
    grouper = worker_grouper(name)
    inputs = []
    if part.first_header is not None:
        inputs.append(batch.BatchText(part.first_header[1], part.first_header[0]))
    for piece in part.pieces:
        text = piece.header + _read(piece.path, piece.start, piece.end)
        inputs.append(batch.BatchText(text, piece.path, piece.lines_before))
    if frames:
        frame = pd.concat([partition.iloc[start:stop] for partition, start, stop in frames])
        inputs.append(batch.BatchText(batch.frame_to_csv(frame), "dataframe",
                                      part.frame_rows_before))
    result = grouper.group_batch(inputs, method, carry=options.get("carry"), threads=1,
                                 errors=options.get("errors", False),
                                 file_column=options.get("file_column", False),
                                 spells_before=part.spells_before)
    if result.failure:
        raise VeltraError(result.failure)
    warnings = result.warnings_frame()
    about_header = warnings["Line"] <= 1
    keep = ~about_header | warnings["File"].isin(part.header_files)
    if part.index != 0:
        keep &= warnings["Line"] > 0
    output_header, output = _strip_header(grouper._plugin, result.output)
    errors_header, errors = _strip_header(grouper._plugin, result.errors)
    return PartResult(output_header, output, errors_header, errors,
                      warnings[keep].reset_index(drop=True), result.rows_read,
                      result.rows_written, result.rows_rejected, result.spells_grouped)


def output_columns(name: str, header: bytes, method: str, carry) -> list[str]:
    """The output columns for an input of `header`: the engine run on no rows."""
    grouper = worker_grouper(name)
    result = grouper.group_batch([batch.BatchText(header, "header")], method, carry=carry,
                                 threads=1)
    if result.failure:
        raise VeltraError(result.failure)
    return list(batch.read_text_csv(result.output).columns)


def part_frame(part: PartResult, columns: list[str]) -> pd.DataFrame:
    frame = batch.read_text_csv(part.output_header + part.output)
    return frame if len(frame.columns) else pd.DataFrame(columns=columns, dtype=object)


def part_warnings(part: PartResult) -> pd.DataFrame:
    return part.warnings


@dataclass(frozen=True)
class FrameMeta:
    """What planning needs of one partition of a frame (SpellIds as the engine reads them)."""

    length: int
    first: str  # the SpellId of the first row ("" without a SpellId column)
    head: int  # the rows of the first spell's run at the start
    last: str  # the SpellId of the last row
    first_hash: int
    head_again: bool  # the first row's SpellId comes again after its run


def frame_meta(frame: pd.DataFrame):
    """The FrameMeta of one partition and its Spells other than the first row's (lines counted
    from the partition's first row as 2)."""
    length = len(frame)
    if "SpellId" not in frame.columns or length == 0:
        return FrameMeta(length, "", min(length, 1), "", 0, False), Spells.none()
    column = frame.loc[:, ["SpellId"]].iloc[:, :1]
    ids = batch.read_text_csv(batch.frame_to_csv(column)).iloc[:, 0].reset_index(drop=True)
    first, last = ids.iloc[0], ids.iloc[-1]
    differs = ids.ne(first)
    head = 1 if first == "" else int(differs.idxmax()) if differs.any() else length
    rest = ids.iloc[head:]
    head_again = first != "" and bool(rest.eq(first).any())
    rest = rest[(rest != "") & (rest != first)]
    rest = rest[~rest.duplicated()]
    hashes = pd.util.hash_pandas_object(rest, index=False).to_numpy(np.uint64)
    lines = rest.index.to_numpy(np.int64) + 2
    first_hash = int(pd.util.hash_pandas_object(pd.Series([first]), index=False).iloc[0])
    return FrameMeta(length, first, head, last, first_hash, head_again), Spells(hashes, lines)
