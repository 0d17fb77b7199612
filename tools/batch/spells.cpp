#include "batch/spells.h"

#include <algorithm>

namespace veltra::tool {

SpellAssembler::SpellAssembler(const BatchLayout& layout, const std::string& method,
                               int32_t maxEpisodes, std::size_t chunkRows, Submit submit, Note note)
    : layout_(layout),
      method_(method),
      maxEpisodes_(static_cast<std::size_t>(std::max(maxEpisodes, 1))),
      chunkRows_(std::max<std::size_t>(chunkRows, 1)),
      submit_(std::move(submit)),
      note_(std::move(note)) {}

void SpellAssembler::Add(uint64_t line, CsvRow&& cells) {
  std::string spellId =
      layout_.spellIdColumn ? cells[*layout_.spellIdColumn] : std::to_string(spellNumber_ + 1);
  // A blank "SpellId" joins nothing: such a row is a spell of its own, not part of its neighbours'.
  const bool joinsBySpellId = layout_.spellIdColumn && !spellId.empty();
  if (!inSpell_ || !joinsBySpellId || spellId != spell_.spellId) {
    EndSpell();
    inSpell_ = true;
    ++spellNumber_;
    spell_.spellId = std::move(spellId);
    spellFirstLine_ = line;
  }
  spell_.rows.push_back({line, std::move(cells)});
  spellLastLine_ = line;
  ++spellRowCount_;
  if (spellRowCount_ > maxEpisodes_) spell_.refused = true;
  // A refused spell is passed on in pieces so that one endless spell cannot fill memory.
  if (spell_.refused && spell_.rows.size() >= chunkRows_) MoveSpellToChunk();
}

void SpellAssembler::EndSpell() {
  if (!inSpell_) return;
  if (spell_.refused) {
    note_("lines " + std::to_string(spellFirstLine_) + "-" + std::to_string(spellLastLine_) +
          ": spell \"" + spell_.spellId + "\" has " + std::to_string(spellRowCount_) +
          " rows, more than the " + std::to_string(maxEpisodes_) + " episode" +
          (maxEpisodes_ == 1 ? "" : "s") + " method " + method_ +
          " takes in one spell; it is not grouped");
  }
  MoveSpellToChunk();
  inSpell_ = false;
  spell_.refused = false;
  spellRowCount_ = 0;
}

void SpellAssembler::MoveSpellToChunk() {
  if (spell_.rows.empty()) return;
  chunk_.rowCount += spell_.rows.size();
  SpellRows piece;
  piece.spellId = spell_.spellId;
  piece.refused = spell_.refused;
  piece.rows = std::move(spell_.rows);
  spell_.rows.clear();
  chunk_.spells.push_back(std::move(piece));
  if (chunk_.rowCount >= chunkRows_) FlushChunk();
}

void SpellAssembler::FlushChunk() {
  if (chunk_.spells.empty()) return;
  submit_(std::move(chunk_));
  chunk_ = BatchChunk();
}

void SpellAssembler::Finish() {
  EndSpell();
  FlushChunk();
}

}  // namespace veltra::tool
