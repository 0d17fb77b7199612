"""The worker plugin that ships a reference folder to every worker and opens one grouper there.

The client reads the folder's enciphered files once; Dask sends the plugin to every worker of the
cluster, and to workers that join later. Each worker process writes the files into a folder of
its own local directory and opens one Grouper from it, which every task on that worker shares: a
worker needs the Veltra package and library installed, not the reference folder nor a shared file
system. The key (when one is given rather than left to the workers' key setting) travels with the
plugin in memory and is never written or shown.
"""

from __future__ import annotations

import hashlib
import os

from distributed import WorkerPlugin, get_worker

from ..errors import VeltraError
from ..grouper import Grouper


class ReferenceData(WorkerPlugin):
    """The reference files of one folder, and on a worker the grouper opened from them."""

    def __init__(self, data_dir: str | os.PathLike, key: str | bytes | None = None,
                 library: str | os.PathLike | None = None):
        folder = os.fspath(data_dir)
        if not os.path.isdir(folder):
            raise VeltraError(f"the reference folder {folder} does not exist or is not a folder", 3)
        names = sorted(name for name in os.listdir(folder)
                       if name.endswith(".enc") and os.path.isfile(os.path.join(folder, name)))
        if not names:
            raise VeltraError(f"the reference folder {folder} holds no reference files (*.enc)", 4)
        self.files = {}
        digest = hashlib.sha256()
        for name in names:
            with open(os.path.join(folder, name), "rb") as file:
                data = file.read()
            self.files[name] = data
            digest.update(name.encode() + b"\0" + len(data).to_bytes(8, "little") + data)
        self.name = "veltra-" + digest.hexdigest()[:20]
        self.data_dir = folder
        self.library = os.fspath(library) if library is not None else None
        self._key = key
        self.grouper: Grouper | None = None
        self.failure = ""

    def __repr__(self) -> str:
        return f"<veltra ReferenceData {self.name} from {self.data_dir!r}>"

    def setup(self, worker) -> None:
        folder = os.path.join(worker.local_directory, self.name)
        try:
            os.makedirs(folder, exist_ok=True)
            for name, data in self.files.items():
                temporary = os.path.join(folder, f".{name}.{os.getpid()}")
                with open(temporary, "wb") as file:
                    file.write(data)
                os.replace(temporary, os.path.join(folder, name))
            self.grouper = Grouper(folder + os.sep, key=self._key, library=self.library)
        except (OSError, VeltraError) as error:
            self.failure = f"worker {worker.address}: {error}"
            raise VeltraError(self.failure, getattr(error, "code", 0)) from None
        finally:
            self.files = {}

    def teardown(self, worker) -> None:
        if self.grouper is not None:
            self.grouper.close()
            self.grouper = None


def worker_grouper(name: str) -> Grouper:
    """The grouper the plugin `name` opened on the worker running the current task."""
    plugin = get_worker().plugins.get(name)
    if plugin is None:
        raise VeltraError(f"the reference data {name} is not registered on this worker")
    if plugin.grouper is None:
        raise VeltraError(plugin.failure or f"the reference data {name} could not be opened")
    return plugin.grouper
