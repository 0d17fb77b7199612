// A watcher of a batch run that sees every spell the run groups, with its reply, without a second
// pass over the input: what the report and compare gather. Spell runs on the worker thread that
// grouped the spell (one call at a time per worker, several workers at once), and keeps what it
// finds in the chunk's result (`ChunkResult::observed`); Take runs on the writing thread, once per
// chunk, in input order, as the chunk is written. Start runs once, before any spell, with the
// layout of the input's header and the number of groupers (`worker` in Spell is below it: a piece
// grouped again on the writing thread has a grouper of its own); Warning with every warning of
// the run, on the reading thread.
#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <string>

namespace veltra::tool {

struct BatchLayout;
class BatchListener;
struct BatchWarning;
struct ChunkResult;
struct MethodSchema;
struct SpellRows;

// What an observer keeps of one chunk, carried in its ChunkResult to Take.
class ObservedChunk {
 public:
  virtual ~ObservedChunk() = default;
};

class SpellObserver {
 public:
  virtual ~SpellObserver() = default;
  // False, with `failure` saying why, stops the run before any spell is grouped (exit 1).
  // Warnings about the input go to `listener`.
  virtual bool Start(const BatchLayout& layout, const MethodSchema& schema, int threads,
                     BatchListener& listener, std::string& failure) = 0;
  // `request` is the request document the spell was grouped with.
  virtual void Spell(int worker, const SpellRows& spell, const std::string& request,
                     const rapidjson::Value& reply, ChunkResult& result) = 0;
  virtual void Take(ChunkResult& result) = 0;
  virtual void Warning(const BatchWarning& warning) { (void)warning; }
};

}  // namespace veltra::tool
