#include "batch/piece_feed.h"

#include <algorithm>

namespace veltra::tool {
namespace {

constexpr std::size_t kFirstPieceBytes = std::size_t{32} << 10;
constexpr std::size_t kLastPieceBytes = std::size_t{64} << 10;
constexpr uint64_t kSmallerRounds = 4;  // the first pieces: 32, 64, 128 and 256 KiB

// The size the next piece aims at, after `pieces` pieces and with `bytesLeft` bytes of the input
// left to cut (0: not known).
std::size_t PieceTarget(std::size_t pieceBytes, int threads, uint64_t pieces, uint64_t bytesLeft) {
  std::size_t target = pieceBytes;
  const uint64_t round = pieces / static_cast<uint64_t>(threads);
  if (round < kSmallerRounds) target = std::min(target, kFirstPieceBytes << round);
  if (bytesLeft > 0) {
    const uint64_t share =
        std::max<uint64_t>(bytesLeft / (2 * static_cast<uint64_t>(threads)), kLastPieceBytes);
    target = static_cast<std::size_t>(std::min<uint64_t>(target, share));
  }
  return target;
}

}  // namespace

void PieceFeed::KeepText(std::string& text) {
  if (text.capacity() == 0 || text.capacity() > 2 * settings_.targetBytes) return;
  std::lock_guard<std::mutex> lock(spareMutex_);
  if (spareTexts_.size() < static_cast<std::size_t>(threads_) * 3) {
    spareTexts_.push_back(std::move(text));
  }
}

void PieceFeed::TakeText(std::string& text) {
  std::lock_guard<std::mutex> lock(spareMutex_);
  if (spareTexts_.empty()) return;
  text = std::move(spareTexts_.back());
  spareTexts_.pop_back();
}

bool PieceFeed::Cut(std::FILE* input, uint64_t inputBytes, std::string unread, uint64_t firstLine,
                    BatchPipeline& pipeline, TextPiece& rest) {
  RowChunker chunker(input, std::move(unread), firstLine, settings_);
  uint64_t pieces = 0;
  bool noCut = false;
  pipeline.Drain([&](BatchChunk& chunk) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    const uint64_t cut = bytesBefore_ + chunker.handedOut();
    chunker.SetTargetBytes(PieceTarget(settings_.targetBytes, threads_, pieces,
                                       inputBytes > cut ? inputBytes - cut : 0));
    TakeText(rest.text);
    const RowChunker::Status status = chunker.Next(rest);
    if (status == RowChunker::Status::kEnd) return false;
    if (status == RowChunker::Status::kNoCut) {
      noCut = true;
      return false;
    }
    chunk.text = std::move(rest.text);
    chunk.firstLine = rest.firstLine;
    ++pieces;
    return true;
  });
  return noCut;
}

}  // namespace veltra::tool
