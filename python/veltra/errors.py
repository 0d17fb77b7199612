"""The package's one exception type and its warning category."""

from __future__ import annotations


class VeltraError(Exception):
    """A failure of the Veltra library or of a run, carrying the library's own message.

    ``code`` is the ``veltra_status`` of the C interface when the failure came from it (for
    example 4, a reference file that is missing or cannot be read), else 0.
    """

    def __init__(self, message: str, code: int = 0):
        super().__init__(message)
        self.message = message
        self.code = code

    def __reduce__(self):
        # Dask sends a worker's errors to the client pickled: the code travels too.
        return VeltraError, (self.message, self.code)


class VeltraWarning(UserWarning):
    """A warning of the batch engine: a column that is not an item, a rejected row, ..."""
