"""Finding and loading the two C libraries the package calls through ctypes.

The plug-in (libveltra_1718.so) is found from, in order: the ``library=`` argument, the
``VELTRA_LIBRARY`` environment variable, the package's own folder, then the installed location (the
library folder of the installation the package came with, then the system's library path). A
library given by argument or environment is the only one tried: a wrong path is an error, never a
silent fall back to another copy. The batch library (libveltra_batch.so) is the one beside the
plug-in that was loaded, and reaches that same plug-in (see include/veltra/batch.h).

Loaded libraries are kept for the life of the process (the dynamic loader keeps them anyway), one
per file; several groupers share them.
"""

from __future__ import annotations

import ctypes
import functools
import os
from ctypes import (POINTER, Structure, c_char, c_char_p, c_int32, c_int64, c_size_t,
                    c_uint64, c_void_p)

from .errors import VeltraError

PLUGIN_FILE = "libveltra_1718.so"
BATCH_FILE = "libveltra_batch.so"


class ErrorStruct(Structure):
    """veltra_error of veltra/veltra.h."""

    _fields_ = [("code", c_int32), ("message", c_char * 1024)]


class BatchInput(Structure):
    """veltra_batch_input of veltra/batch.h."""

    _fields_ = [("name", c_char_p), ("text", c_void_p), ("len", c_size_t),
                ("lines_before", c_uint64)]


class BatchOptions(Structure):
    """veltra_batch_options of veltra/batch.h."""

    _fields_ = [("size", c_size_t), ("method", c_char_p), ("threads", c_int32),
                ("separator", c_char), ("carry", c_char_p), ("strict", c_int32),
                ("unsorted", c_int32), ("unsorted_memory", c_uint64),
                ("max_spell_rows", c_uint64), ("errors", c_int32), ("file_column", c_int32),
                ("spells_before", c_uint64)]


class BatchResult(Structure):
    """veltra_batch_result of veltra/batch.h."""

    _fields_ = [("exit_code", c_int32), ("failure", c_char_p),
                ("output", c_void_p), ("output_len", c_size_t),
                ("errors", c_void_p), ("errors_len", c_size_t),
                ("warnings", c_void_p), ("warnings_len", c_size_t),
                ("rows_read", c_uint64), ("rows_written", c_uint64),
                ("rows_rejected", c_uint64), ("spells_grouped", c_uint64),
                ("episodes_grouped", c_uint64)]


class ScanOptions(Structure):
    """veltra_batch_scan_options of veltra/batch.h."""

    _fields_ = [("size", c_size_t), ("header", c_void_p), ("header_len", c_size_t),
                ("separator", c_char), ("mid_line", c_int32), ("at_end", c_int32)]


class ScanStruct(Structure):
    """veltra_batch_scan of veltra/batch.h."""

    _fields_ = [("header_size", c_size_t), ("start", c_size_t), ("cut", c_int64),
                ("lines", c_uint64), ("rows", c_uint64), ("spell_count", c_size_t),
                ("spell_hashes", POINTER(c_uint64)), ("spell_lines", POINTER(c_uint64))]


class _DlInfo(Structure):
    _fields_ = [("dli_fname", c_char_p), ("dli_fbase", c_void_p), ("dli_sname", c_char_p),
                ("dli_saddr", c_void_p)]


def _declare(function, result, *arguments):
    function.restype = result
    function.argtypes = list(arguments)


class Plugin:
    """The plug-in's handle interface, with the path of the file the loader actually opened."""

    def __init__(self, handle: ctypes.CDLL):
        self.handle = handle
        _declare(handle.veltra_open, c_void_p, c_char_p, c_char_p, c_size_t, POINTER(ErrorStruct))
        _declare(handle.veltra_process, c_int64, c_void_p, c_char_p, c_size_t, c_void_p, c_size_t)
        _declare(handle.veltra_schema, c_int64, c_void_p, c_void_p, c_size_t)
        _declare(handle.veltra_table_counts, c_int64, c_void_p, c_void_p, c_size_t)
        _declare(handle.veltra_close, c_int32, c_void_p)
        _declare(handle.veltra_open_groupers, c_size_t)
        _declare(handle.veltra_version, c_char_p)
        _declare(handle.veltra_status_text, c_char_p, c_int32)
        self.path = _loaded_path(handle.veltra_open)

    def status_text(self, status: int) -> str:
        return self.handle.veltra_status_text(status).decode()


class Batch:
    """The batch library, bound to one loaded plug-in."""

    def __init__(self, handle: ctypes.CDLL, plugin: Plugin):
        self.handle = handle
        _declare(handle.veltra_batch_load, c_void_p, c_char_p, POINTER(ErrorStruct))
        _declare(handle.veltra_batch_group, c_int32, c_void_p, c_void_p, POINTER(BatchInput),
                 c_size_t, POINTER(BatchOptions), POINTER(POINTER(BatchResult)))
        _declare(handle.veltra_batch_free, None, POINTER(BatchResult))
        _declare(handle.veltra_batch_scan_text, c_int32, c_void_p, c_size_t, POINTER(ScanOptions),
                 POINTER(POINTER(ScanStruct)))
        _declare(handle.veltra_batch_scan_free, None, POINTER(ScanStruct))
        error = ErrorStruct()
        self.plugin = handle.veltra_batch_load(os.fsencode(plugin.path), ctypes.byref(error))
        if not self.plugin:
            raise VeltraError(error.message.decode(errors="replace"), error.code)


def _loaded_path(function) -> str:
    """The file the dynamic loader opened for `function`'s library."""
    info = _DlInfo()
    libc = ctypes.CDLL(None)
    if not libc.dladdr(ctypes.cast(function, c_void_p), ctypes.byref(info)) or not info.dli_fname:
        raise VeltraError("cannot tell which file the Veltra library was loaded from")
    return os.path.realpath(os.fsdecode(info.dli_fname))


def _installed_folders() -> list[str]:
    """The library folder of the installation this package belongs to, when it was installed."""
    try:
        from ._installed import LIBRARY_FROM_PACKAGE
    except ImportError:
        return []
    here = os.path.dirname(os.path.abspath(__file__))
    return [os.path.normpath(os.path.join(here, LIBRARY_FROM_PACKAGE))]


def _candidates(library: str | os.PathLike | None) -> tuple[list[str], str]:
    """The places to try, in order, and how they were chosen."""
    if library is not None:
        path = os.fspath(library)
        return [os.path.join(path, PLUGIN_FILE) if os.path.isdir(path) else path], "library="
    environment = os.environ.get("VELTRA_LIBRARY")
    if environment:
        path = environment
        return [os.path.join(path, PLUGIN_FILE) if os.path.isdir(path) else path], \
            "VELTRA_LIBRARY"
    here = os.path.dirname(os.path.abspath(__file__))
    places = [os.path.join(here, PLUGIN_FILE)]
    places += [os.path.join(folder, PLUGIN_FILE) for folder in _installed_folders()]
    places.append(PLUGIN_FILE)  # the system's library path
    return places, ""


def find_plugin(library: str | os.PathLike | None = None) -> Plugin:
    """Loads the plug-in as the module's documentation says; VeltraError names every place tried."""
    places, chosen_by = _candidates(library)
    tried = []
    for place in places:
        shown = "the system's library path" if place == PLUGIN_FILE else place
        if place != PLUGIN_FILE and not os.path.exists(place):
            tried.append(f"{shown} (no such file)")
            continue
        try:
            return _load_plugin(os.path.abspath(place) if place != PLUGIN_FILE else place)
        except OSError as error:
            tried.append(f"{shown} ({error})")
    advice = (f"check {chosen_by}" if chosen_by else
              "give library= or set VELTRA_LIBRARY to the path of " + PLUGIN_FILE)
    raise VeltraError(f"cannot load the Veltra library {PLUGIN_FILE}; tried "
                      + "; ".join(tried) + f"; {advice}")


@functools.lru_cache(maxsize=None)
def _load_plugin(place: str) -> Plugin:
    return Plugin(ctypes.CDLL(place))


@functools.lru_cache(maxsize=None)
def find_batch(plugin: Plugin) -> Batch:
    """The batch library beside the plug-in, bound to it."""
    path = os.path.join(os.path.dirname(plugin.path), BATCH_FILE)
    if not os.path.exists(path):
        raise VeltraError(f"cannot load the Veltra batch library: {path} does not exist (it is "
                          f"installed beside {PLUGIN_FILE}, which was loaded from {plugin.path})")
    try:
        return Batch(ctypes.CDLL(path), plugin)
    except OSError as error:
        raise VeltraError(f"cannot load the Veltra batch library {path}: {error}") from None
