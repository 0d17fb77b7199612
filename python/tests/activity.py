"""Generated admitted care activity for the Dask tests and benchmark: the spells of the demo
extract (data/demo/activity/apc-extract.csv) over and over, each copy with a SpellId of its own,
sorted by spell; with `straddle`, a spell of twelve rows is placed across every multiple of that
many bytes after the header, so that those boundaries fall inside a spell on purpose."""

from __future__ import annotations

from itertools import groupby
from pathlib import Path

EXTRACT = Path(__file__).resolve().parents[2] / "data/demo/activity/apc-extract.csv"
LONG_SPELL_ROWS = 12


def write_activity(path: Path, rows: int, straddle: int = 0) -> list[tuple[int, int]]:
    """Writes at least `rows` rows to `path`; returns the byte ranges of the straddling spells."""
    header, *lines = EXTRACT.read_text().splitlines()
    templates = [[line.split(",", 1)[1] for line in spell]
                 for _, spell in groupby((line for line in lines if line),
                                         key=lambda line: line.split(",", 1)[0])]
    longest = max(templates, key=len)
    long_episodes = [f"{index + 1},{longest[index % len(longest)].split(',', 1)[1]}"
                     for index in range(LONG_SPELL_ROWS)]
    long_length = sum(len(f"S0000000,{episode}\n") for episode in long_episodes)
    placed, written, number = [], 0, 0
    out = [header + "\n"]
    offset = len(out[0])
    boundary = offset + straddle if straddle else None
    while written < rows:
        number += 1
        spell_id = f"S{number:07d}"
        if boundary is not None and offset + long_length > boundary:
            long_spell = "".join(f"{spell_id},{episode}\n" for episode in long_episodes)
            placed.append((offset, offset + len(long_spell)))
            boundary += straddle
            text, count = long_spell, LONG_SPELL_ROWS
        else:
            episodes = templates[number % len(templates)]
            text, count = "".join(f"{spell_id},{episode}\n" for episode in episodes), len(episodes)
        out.append(text)
        offset += len(text)
        written += count
    path.write_text("".join(out))
    return placed
