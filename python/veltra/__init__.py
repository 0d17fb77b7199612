"""Veltra for Python: the grouper through its C interfaces, with ctypes (no compiled extension).

    import veltra
    with veltra.Grouper("/data/2018/") as grouper:
        reply = grouper.group({"Group": "NRD", "Spell": {...}})
        output = grouper.group_frame(frame, "APC")

``veltra.dask`` spreads batch grouping over a Dask cluster.
"""

from .batch import BatchResult, BatchText
from .errors import VeltraError, VeltraWarning
from .grouper import Grouper

__all__ = ["Grouper", "VeltraError", "VeltraWarning", "BatchResult", "BatchText",
           "library_version"]
__version__ = "1.3.0"


def library_version(library=None) -> str:
    """The release of the plug-in library that ``library`` (or the usual search) finds."""
    from . import _library

    return _library.find_plugin(library).handle.veltra_version().decode()
