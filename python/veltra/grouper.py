"""A grouper: one reference set opened with the plug-in's handle interface (veltra/veltra.h)."""

from __future__ import annotations

import ctypes
import json
import os
import warnings
from typing import Any, Sequence

import pandas as pd

from . import _library, batch
from .errors import VeltraError, VeltraWarning

_SHOWN_WARNINGS = 10


class Grouper:
    """One prepared reference set; several may be open at once, in one process or thread.

    ``data_dir`` is the folder of the seven enciphered reference files. ``key`` deciphers them
    (text or bytes); None takes the key setting of the process (the environment variable
    VELTRA_REFERENCE_DATA_KEY, else the shipped key). ``library`` is the path of
    libveltra_1718.so (or its folder); None finds it as ``veltra._library`` says. The key is
    never kept, shown or written.

    A grouper may be used from several threads at once; ``close`` must not overlap another call.
    """

    def __init__(self, data_dir: str | os.PathLike, key: str | bytes | None = None,
                 library: str | os.PathLike | None = None):
        self._plugin = _library.find_plugin(library)
        self._handle = None
        folder = os.fsencode(os.fspath(data_dir))
        secret = key.encode() if isinstance(key, str) else key
        error = _library.ErrorStruct()
        handle = self._plugin.handle.veltra_open(folder, secret, len(secret) if secret else 0,
                                                 ctypes.byref(error))
        if not handle:
            raise VeltraError(error.message.decode("utf-8", errors="replace"), error.code)
        self._handle = handle
        self.data_dir = os.fspath(data_dir)

    @property
    def library(self) -> str:
        """The path of the plug-in this grouper belongs to."""
        return self._plugin.path

    @property
    def closed(self) -> bool:
        return self._handle is None

    def close(self) -> None:
        """Ends the grouper and frees its tables; closing it again does nothing."""
        if self._handle is not None:
            handle, self._handle = self._handle, None
            self._plugin.handle.veltra_close(handle)

    def __enter__(self) -> "Grouper":
        return self

    def __exit__(self, *exception) -> None:
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:  # the interpreter may be shutting down
            pass

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<veltra.Grouper {self.data_dir!r} ({state})>"

    def _open_handle(self) -> int:
        if self._handle is None:
            raise VeltraError("the grouper is closed", 2)
        return self._handle

    def _document(self, produce) -> bytes:
        """Calls `produce(buffer, capacity)` until the document fits; raises on a status."""
        capacity = 64 * 1024
        while True:
            buffer = ctypes.create_string_buffer(capacity)
            needed = produce(buffer, capacity)
            if needed < 0:
                raise VeltraError(self._plugin.status_text(-needed), -needed)
            if needed <= capacity:
                return buffer.raw[:needed - 1]
            capacity = needed

    def group_json(self, text: str | bytes) -> str:
        """Groups one request document (JSON text) and returns the reply document."""
        handle = self._open_handle()
        request = text.encode("utf-8", errors="surrogateescape") if isinstance(text, str) else text
        reply = self._document(lambda buffer, capacity: self._plugin.handle.veltra_process(
            handle, request, len(request), buffer, capacity))
        return reply.decode("utf-8", errors="surrogateescape")

    def group(self, request: dict) -> dict:
        """Groups one request, given and returned as the JSON documents' dictionaries."""
        return json.loads(self.group_json(json.dumps(request, ensure_ascii=False)))

    def schema(self) -> dict:
        """The schema document of the grouper's methods."""
        handle = self._open_handle()
        text = self._document(lambda buffer, capacity: self._plugin.handle.veltra_schema(
            handle, buffer, capacity))
        return json.loads(text.decode("utf-8", errors="surrogateescape"))

    def table_counts(self) -> dict:
        """How many entries each reference table holds."""
        handle = self._open_handle()
        text = self._document(lambda buffer, capacity: self._plugin.handle.veltra_table_counts(
            handle, buffer, capacity))
        return json.loads(text.decode())

    def group_batch(self, data: pd.DataFrame | bytes | str | Sequence[batch.BatchText],
                    method: str, *, carry: Sequence[str] | None = None, strict: bool = False,
                    unsorted: bool = False, threads: int = 0, errors: bool = False,
                    separator: str | None = None, max_spell_rows: int | None = None,
                    **piece: Any) -> batch.BatchResult:
        """Groups activity as ``veltra group`` does and returns everything the run wrote.

        ``data``: a DataFrame (in the columns of ``veltra group``; named "dataframe" in
        messages, its rows on lines 2, 3, ... as in its CSV text), one CSV text, or several
        BatchText read in order as one stream. The options are those of the command
        (``carry`` the --carry names, ``errors`` asks for the errors file, ``threads`` 0: one
        per core). A run that fails for a reason of the data is a result with ``failure`` set;
        a closed grouper or a wrong argument raises VeltraError.
        """
        handle = self._open_handle()
        if isinstance(data, pd.DataFrame):
            inputs = [batch.BatchText(batch.frame_to_csv(data), "dataframe")]
        elif isinstance(data, (bytes, bytearray, memoryview)):
            inputs = [batch.BatchText(bytes(data))]
        elif isinstance(data, str):
            inputs = [batch.BatchText(data.encode("utf-8", errors="surrogateescape"))]
        else:
            inputs = list(data)
        return batch.run(self._plugin, handle, inputs, method, carry=carry, strict=strict,
                         unsorted=unsorted, threads=threads, errors=errors,
                         separator=separator, max_spell_rows=max_spell_rows, **piece)

    def group_frame(self, frame: pd.DataFrame, method: str, *,
                    carry: Sequence[str] | None = None, strict: bool = False,
                    unsorted: bool = False, threads: int = 0) -> pd.DataFrame:
        """Groups a DataFrame of activity, one row per episode, in the columns of ``veltra
        group``; returns a new frame of exactly the command's output rows and columns, every
        cell as text. Warnings (columns that are not items, rejected rows with their lines)
        are issued as VeltraWarning; a run that cannot start (an unknown method, strict
        refusing the header, no columns) raises VeltraError with the engine's message.
        """
        if not isinstance(frame, pd.DataFrame):
            raise VeltraError(f"group_frame takes a pandas DataFrame, not {type(frame).__name__}")
        result = self.group_batch(frame, method, carry=carry, strict=strict, unsorted=unsorted,
                                  threads=threads)
        if result.failure:
            raise VeltraError(result.failure)
        _warn(result.warnings_frame())
        return result.output_frame()


def _warn(found: pd.DataFrame) -> None:
    """Issues the first warnings of a run, then one that counts the rest."""
    for row in found.head(_SHOWN_WARNINGS).itertuples(index=False):
        where = f"line {row.Line}: " if row.Line > 0 else ""
        warnings.warn(f"{row.File}: {where}{row.Message}", VeltraWarning, stacklevel=3)
    if len(found) > _SHOWN_WARNINGS:
        warnings.warn(f"{len(found) - _SHOWN_WARNINGS} more warnings; Grouper.group_batch "
                      "returns them all (warnings_frame)", VeltraWarning, stacklevel=3)
