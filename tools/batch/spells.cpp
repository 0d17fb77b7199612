#include "batch/spells.h"

#include <algorithm>
#include <string_view>

#include "batch/spell_places.h"

namespace veltra::tool {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Rows(uint64_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

}  // namespace

SpellAssembler::SpellAssembler(const BatchLayout& layout, SpellSettings settings, Submit submit,
                               Note note)
    : layout_(layout),
      settings_(std::move(settings)),
      submit_(std::move(submit)),
      note_(std::move(note)) {
  settings_.maxSpellRows = std::max<std::size_t>(settings_.maxSpellRows, 1);
  settings_.chunkRows = std::max<std::size_t>(settings_.chunkRows, 1);
  spellNumber_ = settings_.spellsBefore;
}

void SpellAssembler::Add(EpisodeRow&& row) {
  if (!layout_.spellIdColumn) {
    StartSpell(row, std::to_string(spellNumber_ + 1));
  } else if (const std::string& spellId = row.cells[*layout_.spellIdColumn];
             // A blank "SpellId" joins nothing: such a row is a spell of its own.
             !inSpell_ || spellId.empty() || spellId != spell_.spellId) {
    StartSpell(row, spellId);
  }
  spellPlace_.lastLine = row.line;
  spell_.rows.push_back(std::move(row));
  ++spellRowCount_;
  if (spellRowCount_ > settings_.maxSpellRows && spell_.rejection.empty()) {
    spell_.rejection = "spell " + Quoted(spell_.spellId) + " has more than " +
                       Rows(settings_.maxSpellRows) + ", the most one spell may have";
  }
  // A rejected spell is passed on in pieces so that one endless spell cannot fill memory.
  if (!spell_.rejection.empty() && spell_.rows.size() >= settings_.chunkRows) MoveSpellToChunk();
}

void SpellAssembler::StartSpell(EpisodeRow& row, std::string spellId) {
  EndSpell();
  inSpell_ = true;
  ++spellNumber_;
  spell_.spellId = std::move(spellId);
  spellPlace_ = {row.file, row.line, row.line};
  if (!layout_.spellIdColumn || spell_.spellId.empty()) return;
  const uint64_t key = std::hash<std::string_view>()(spell_.spellId);
  auto [at, added] = seen_.try_emplace(key, spellPlace_);
  if (added && earlierSpells_ != nullptr) {
    if (earlierSpells_->Find(key, earlier_)) {
      seen_.erase(at);
      comesBack_ = true;
    }
  } else if (!added) {
    comesBack_ = true;
    earlier_ = at->second;
  }
  if (!comesBack_) return;
  spell_.rejection = "spell " + Quoted(spell_.spellId) + " came before, on line " +
                     std::to_string(earlier_.firstLine) +
                     ", and the rows of one spell must be adjacent";
}

void SpellAssembler::EndSpell() {
  if (!inSpell_) return;
  const bool pastLimit = spellRowCount_ > static_cast<uint64_t>(std::max(settings_.maxEpisodes, 1));
  if (comesBack_ || pastLimit) NoteSpell();
  if (!comesBack_ && layout_.spellIdColumn && !spell_.spellId.empty()) {
    seen_[std::hash<std::string_view>()(spell_.spellId)].lastLine = spellPlace_.lastLine;
  }
  MoveSpellToChunk();
  inSpell_ = false;
  comesBack_ = false;
  spell_.rejection.clear();
  spellRowCount_ = 0;
}

void SpellAssembler::NoteSpell() {
  BatchNote note{spellPlace_.file, spellPlace_.firstLine, spellPlace_.lastLine, {}};
  const std::string spell = "spell " + Quoted(spell_.spellId);
  if (comesBack_) {
    note.text = spell + " comes again after other rows: its rows on line " +
                std::to_string(earlier_.firstLine) +
                (earlier_.lastLine != earlier_.firstLine
                     ? std::string(1, '-') + std::to_string(earlier_.lastLine)
                     : std::string()) +
                " were grouped without these, which are not grouped (sort the input by "
                "SpellId, or give --unsorted to group every spell whole)";
  } else if (spellRowCount_ > settings_.maxSpellRows) {
    note.text = spell + " has " + Rows(spellRowCount_) + ", more than the " +
                Rows(settings_.maxSpellRows) + " one spell may have; it is not grouped";
  } else {
    note.text = spell + " has " + Rows(spellRowCount_) + ", more than the " +
                std::to_string(settings_.maxEpisodes) + " episode" +
                (settings_.maxEpisodes == 1 ? "" : "s") + " method " + settings_.method +
                " publishes as its limit; it is grouped whole and the method decides";
  }
  note_(note);
}

void SpellAssembler::Reject(EpisodeRow&& row, std::string reason) {
  EndSpell();
  SpellRows rejected;
  if (layout_.spellIdColumn && *layout_.spellIdColumn < row.cells.size()) {
    rejected.spellId = row.cells[*layout_.spellIdColumn];
  }
  rejected.rejection = std::move(reason);
  rejected.rows.push_back(std::move(row));
  chunk_.rowCount += 1;
  chunk_.spells.push_back(std::move(rejected));
  if (chunk_.rowCount >= settings_.chunkRows) FlushChunk();
}

void SpellAssembler::MoveSpellToChunk() {
  if (spell_.rows.empty()) return;
  chunk_.rowCount += spell_.rows.size();
  SpellRows piece;
  piece.spellId = spell_.spellId;
  piece.rejection = spell_.rejection;
  piece.rows = std::move(spell_.rows);
  spell_.rows.clear();
  chunk_.spells.push_back(std::move(piece));
  if (chunk_.rowCount >= settings_.chunkRows) FlushChunk();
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

UnsortedSpells::UnsortedSpells(const BatchLayout& layout, SpellSettings settings, uint64_t maxBytes,
                               SpellAssembler::Submit submit, SpellAssembler::Note note)
    : layout_(layout),
      settings_(std::move(settings)),
      maxBytes_(maxBytes),
      submit_(std::move(submit)),
      note_(std::move(note)) {}

uint64_t UnsortedSpells::BytesOf(const CsvRow& cells) {
  uint64_t bytes = sizeof(EpisodeRow);
  for (const std::string& cell : cells) bytes += sizeof(std::string) + cell.size();
  return bytes;
}

bool UnsortedSpells::Add(EpisodeRow&& row) {
  bytes_ += BytesOf(row.cells);
  if (bytes_ > maxBytes_) return false;
  const std::string* spellId = layout_.spellIdColumn ? &row.cells[*layout_.spellIdColumn] : nullptr;
  if (spellId != nullptr && !spellId->empty()) {
    auto [at, added] = bySpellId_.try_emplace(*spellId, spells_.size());
    if (!added) {
      spells_[at->second].rows.push_back(std::move(row));
      return true;
    }
  }
  spells_.emplace_back();
  spells_.back().rows.push_back(std::move(row));
  return true;
}

void UnsortedSpells::Reject(EpisodeRow&& row, std::string reason) {
  bytes_ += BytesOf(row.cells);
  SpellRows rejected;
  rejected.rejection = std::move(reason);
  rejected.rows.push_back(std::move(row));
  spells_.push_back(std::move(rejected));
}

void UnsortedSpells::Finish() {
  bySpellId_.clear();
  // Each spell's rows now come one after the other, so the sorted assembler groups them whole.
  SpellAssembler assembler(layout_, settings_, submit_, note_);
  for (SpellRows& spell : spells_) {
    for (EpisodeRow& row : spell.rows) {
      if (spell.rejection.empty()) {
        assembler.Add(std::move(row));
      } else {
        assembler.Reject(std::move(row), spell.rejection);
      }
    }
    spell = SpellRows();
  }
  assembler.Finish();
}

}  // namespace veltra::tool
