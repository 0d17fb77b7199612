"""Batch grouping through the batch engine's C interface: CSV text in, CSV text out.

The column rules, spells, limits and output of ``veltra group`` live in the C++ engine; this module
only hands it texts and reads back what it wrote. A pandas DataFrame is sent as the CSV text that
``DataFrame.to_csv`` writes, each cell as text: numbers as they read (a column of whole numbers
that pandas holds as floats because of a blank cell is written without ".0"), NaN and None as blank.
"""

from __future__ import annotations

import ctypes
import io
from dataclasses import dataclass
from typing import Sequence

import pandas as pd

from . import _library
from .errors import VeltraError

WARNING_COLUMNS = ["File", "Line", "LastLine", "Message"]


@dataclass(frozen=True)
class BatchText:
    """One input of a run: CSV text (a header row, then rows), with the name messages give it.

    ``lines_before``: for a piece cut from a longer file, the lines of that file between its
    header and the piece's first row, so that lines are numbered as in the whole file.
    """

    text: bytes
    name: str | None = None
    lines_before: int = 0


@dataclass(frozen=True)
class BatchResult:
    """What one run wrote, as ``veltra group`` writes it.

    ``exit_code`` is the command's: 0 every row grouped, 1 rows rejected or the run failed (then
    ``failure`` says why), 2 refused (strict). ``output`` and ``errors`` are the CSV texts of the
    output and the errors file; ``warnings`` a CSV with the columns File, Line, LastLine, Message,
    one row per warning (a rejected row is one of them).
    """

    exit_code: int
    failure: str
    output: bytes
    errors: bytes
    warnings: bytes
    rows_read: int
    rows_written: int
    rows_rejected: int
    spells_grouped: int
    episodes_grouped: int

    def output_frame(self) -> pd.DataFrame:
        """The output rows, every cell as text."""
        return read_text_csv(self.output)

    def errors_frame(self) -> pd.DataFrame:
        """The rows of the errors file (when the run was asked for it), every cell as text."""
        return read_text_csv(self.errors)

    def warnings_frame(self) -> pd.DataFrame:
        """The warnings: File and Message as text, Line and LastLine as numbers."""
        return read_warnings(self.warnings)


def read_text_csv(text: bytes) -> pd.DataFrame:
    """A CSV text as a frame of texts: nothing converted, blank cells as empty texts."""
    if not text:
        return pd.DataFrame()
    return pd.read_csv(io.BytesIO(text), dtype=str, keep_default_na=False, na_filter=False,
                       encoding="utf-8", encoding_errors="surrogateescape")


def read_warnings(text: bytes) -> pd.DataFrame:
    frame = read_text_csv(text)
    if frame.empty:
        frame = pd.DataFrame({name: pd.Series(dtype=str) for name in WARNING_COLUMNS})
    return frame.astype({"Line": "int64", "LastLine": "int64"})


def frame_to_csv(frame: pd.DataFrame) -> bytes:
    """The CSV text the engine is given for `frame` (the caller's frame is not changed)."""
    converted = frame.copy(deep=False)
    converted.columns = [str(name) for name in frame.columns]
    for position in range(converted.shape[1]):
        column = converted.iloc[:, position]
        if pd.api.types.is_float_dtype(column.dtype):
            values = column.dropna()
            if (values.eq(values.round()) & values.abs().lt(2.0 ** 53)).all():
                converted.isetitem(position, column.astype("Int64"))
    text = converted.to_csv(index=False, lineterminator="\n", na_rep="")
    return text.encode("utf-8", errors="surrogateescape")


def run(plugin: _library.Plugin, grouper: int, inputs: Sequence[BatchText], method: str, *,
        carry: Sequence[str] | None = None, strict: bool = False, unsorted: bool = False,
        threads: int = 0, errors: bool = False, separator: str | None = None,
        max_spell_rows: int | None = None, file_column: bool = False,
        spells_before: int = 0) -> BatchResult:
    """One run of the engine over `inputs` with the open grouper `grouper`."""
    batch = _library.find_batch(plugin)
    if not inputs:
        raise VeltraError("no input to group")
    if not isinstance(method, str) or not method:
        raise VeltraError(f"the method is a name such as \"APC\", not {method!r}")
    if separator not in (None, ",", ";", "\t", "|"):
        raise VeltraError(f"the separator is one of , ; tab |, not {separator!r}")
    array = (_library.BatchInput * len(inputs))()
    keep = []
    for slot, item in zip(array, inputs):
        text = bytes(item.text)
        keep.append(text)
        slot.name = item.name.encode("utf-8", errors="surrogateescape") if item.name else None
        slot.text = ctypes.cast(ctypes.c_char_p(text), ctypes.c_void_p)
        slot.len = len(text)
        slot.lines_before = item.lines_before
    options = _library.BatchOptions(size=ctypes.sizeof(_library.BatchOptions))
    options.method = method.encode()
    options.threads = threads
    options.separator = separator.encode() if separator else b"\0"
    options.carry = ",".join(carry).encode() if carry else None
    options.strict = int(strict)
    options.unsorted = int(unsorted)
    options.max_spell_rows = max_spell_rows or 0
    options.errors = int(errors)
    options.file_column = int(file_column)
    options.spells_before = spells_before
    result = ctypes.POINTER(_library.BatchResult)()
    status = batch.handle.veltra_batch_group(batch.plugin, grouper, array, len(inputs),
                                             ctypes.byref(options), ctypes.byref(result))
    if status != 0:
        raise VeltraError(f"batch grouping failed: {plugin.status_text(status)}", status)
    try:
        out = result.contents
        return BatchResult(
            exit_code=out.exit_code,
            failure=out.failure.decode("utf-8", errors="replace"),
            output=ctypes.string_at(out.output, out.output_len),
            errors=ctypes.string_at(out.errors, out.errors_len),
            warnings=ctypes.string_at(out.warnings, out.warnings_len),
            rows_read=out.rows_read, rows_written=out.rows_written,
            rows_rejected=out.rows_rejected, spells_grouped=out.spells_grouped,
            episodes_grouped=out.episodes_grouped)
    finally:
        batch.handle.veltra_batch_free(result)


@dataclass(frozen=True)
class Scan:
    """What a piece of a CSV file holds (veltra_batch_scan of veltra/batch.h)."""

    header_size: int
    start: int
    cut: int
    lines: int
    rows: int
    spell_hashes: "object"  # numpy uint64 array
    spell_lines: "object"   # numpy uint64 array


def scan(plugin: _library.Plugin, text: bytes, *, header: bytes | None = None,
         separator: str | None = None, mid_line: bool = False, at_end: bool = False) -> Scan:
    """Reads `text` with the engine's reader: see veltra_batch_scan_text."""
    import numpy as np

    batch = _library.find_batch(plugin)
    options = _library.ScanOptions(size=ctypes.sizeof(_library.ScanOptions))
    header_bytes = bytes(header) if header is not None else None
    if header_bytes is not None:
        options.header = ctypes.cast(ctypes.c_char_p(header_bytes), ctypes.c_void_p)
        options.header_len = len(header_bytes)
    options.separator = separator.encode() if separator else b"\0"
    options.mid_line = int(mid_line)
    options.at_end = int(at_end)
    data = bytes(text)
    result = ctypes.POINTER(_library.ScanStruct)()
    status = batch.handle.veltra_batch_scan_text(ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p),
                                                 len(data), ctypes.byref(options),
                                                 ctypes.byref(result))
    if status != 0:
        raise VeltraError(f"reading the CSV text failed: {plugin.status_text(status)}", status)
    try:
        out = result.contents
        count = out.spell_count
        hashes = (np.ctypeslib.as_array(out.spell_hashes, (count,)).copy() if count
                  else np.zeros(0, np.uint64))
        lines = (np.ctypeslib.as_array(out.spell_lines, (count,)).copy() if count
                 else np.zeros(0, np.uint64))
        return Scan(out.header_size, out.start, out.cut, out.lines, out.rows, hashes, lines)
    finally:
        batch.handle.veltra_batch_scan_free(result)
