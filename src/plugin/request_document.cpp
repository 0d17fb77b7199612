#include "plugin/request_document.h"

#include <rapidjson/reader.h>

#include <cstdint>

namespace veltra {
namespace {

using rapidjson::SizeType;

bool IsEpisodesMember(std::string_view name) { return name.substr(0, 8) == "Episodes"; }

// Where the reader is in the request: between the members of a container, or before the value of
// a member (the container it returns to is then known from the place itself).
enum class Place {
  kRoot,               // before the root value
  kRootMembers,        // between the members of the root
  kGroup,              // before the first "Group" value
  kSpell,              // before the first "Spell" value
  kMaxErrors,          // before the first "MaxErrors" value
  kExtraSpellItems,    // before the first "ExtraSpellItems" value
  kExtraEpisodeItems,  // before the first "ExtraEpisodeItems" value
  kIgnored,            // before the value of any other root member
  kNames,              // in an "Extra...Items" array
  kSpellMembers,       // between the members of the spell
  kSpellItem,          // before the value of a spell member other than "Episodes..."
  kEpisodesValue,      // before the value of an "Episodes..." member
  kEpisodes,           // in an "Episodes..." array
  kEpisodeMembers,     // between the members of an episode
  kEpisodeItem,        // before the value of an episode member
  kItemValues,         // in the array of a multi-valued item
  kDone,               // after the root value
};

enum class Kind { kString, kInt32, kOther };

// The reader's handler. String members become single-valued items, arrays multi-valued items of
// their string elements; every other kind of item value is passed over. After a refusal it only
// lets the reader go on, so that a text which is not JSON is still told apart.
class RequestHandler {
 public:
  RequestHandler(GroupingRequest& request, SpellRecord& spell) : request_(request), spell_(spell) {}

  bool usable() const { return !refused_ && place_ == Place::kDone && sawGroup_ && sawSpell_; }
  std::size_t episodesRead() const { return episodesRead_; }

  bool Null() { return Scalar(Kind::kOther, {}); }
  bool Bool(bool) { return Scalar(Kind::kOther, {}); }
  bool Int(int) { return Scalar(Kind::kInt32, {}); }
  bool Uint(unsigned value) { return Scalar(value <= INT32_MAX ? Kind::kInt32 : Kind::kOther, {}); }
  bool Int64(int64_t value) {
    return Scalar(value >= INT32_MIN && value <= INT32_MAX ? Kind::kInt32 : Kind::kOther, {});
  }
  bool Uint64(uint64_t value) {
    return Scalar(value <= INT32_MAX ? Kind::kInt32 : Kind::kOther, {});
  }
  bool Double(double) { return Scalar(Kind::kOther, {}); }
  bool RawNumber(const char*, SizeType, bool) { return Scalar(Kind::kOther, {}); }
  bool String(const char* text, SizeType length, bool) {
    return Scalar(Kind::kString, std::string_view(text, length));
  }

  bool Key(const char* text, SizeType length, bool) {
    if (refused_ || skipDepth_ > 0) return true;
    const std::string_view name(text, length);
    switch (place_) {
      case Place::kRootMembers:
        place_ = RootMember(name);
        return true;
      case Place::kSpellMembers:
        if (IsEpisodesMember(name)) {
          place_ = Place::kEpisodesValue;
        } else {
          key_ = name;
          place_ = Place::kSpellItem;
        }
        return true;
      case Place::kEpisodeMembers:
        key_ = name;
        place_ = Place::kEpisodeItem;
        return true;
      default:
        return true;
    }
  }

  bool StartObject() {
    if (refused_) return true;
    if (skipDepth_ > 0) return Nest();
    switch (place_) {
      case Place::kRoot:
        place_ = Place::kRootMembers;
        return true;
      case Place::kSpell:
        place_ = Place::kSpellMembers;
        return true;
      case Place::kEpisodes:
        episode_ = episodesRead_ < spell_.episodes.size() ? &spell_.episodes[episodesRead_]
                                                          : &spell_.episodes.emplace_back();
        ++episodesRead_;
        place_ = Place::kEpisodeMembers;
        return true;
      case Place::kGroup:
      case Place::kMaxErrors:
      case Place::kEpisodesValue:
        return Refuse();
      default:
        return Skip();
    }
  }

  bool StartArray() {
    if (refused_) return true;
    if (skipDepth_ > 0) return Nest();
    switch (place_) {
      case Place::kExtraSpellItems:
        names_ = &request_.extraSpellItems;
        place_ = Place::kNames;
        return true;
      case Place::kExtraEpisodeItems:
        names_ = &request_.extraEpisodeItems;
        place_ = Place::kNames;
        return true;
      case Place::kSpellItem:
        values_ = &spell_.Array(key_);
        valuesOf_ = Place::kSpellMembers;
        place_ = Place::kItemValues;
        return true;
      case Place::kEpisodeItem:
        values_ = &episode_->Array(key_);
        valuesOf_ = Place::kEpisodeMembers;
        place_ = Place::kItemValues;
        return true;
      case Place::kEpisodesValue:
        place_ = Place::kEpisodes;
        return true;
      case Place::kRoot:
      case Place::kGroup:
      case Place::kSpell:
      case Place::kMaxErrors:
      case Place::kEpisodes:
        return Refuse();
      default:
        return Skip();
    }
  }

  bool EndObject(SizeType) {
    if (refused_) return true;
    if (skipDepth_ > 0) return Unnest();
    switch (place_) {
      case Place::kRootMembers:
        place_ = Place::kDone;
        return true;
      case Place::kSpellMembers:
        place_ = Place::kRootMembers;
        return true;
      case Place::kEpisodeMembers:
        place_ = Place::kEpisodes;
        return true;
      default:
        return true;
    }
  }

  bool EndArray(SizeType) {
    if (refused_) return true;
    if (skipDepth_ > 0) return Unnest();
    switch (place_) {
      case Place::kNames:
        place_ = Place::kRootMembers;
        return true;
      case Place::kEpisodes:
        place_ = Place::kSpellMembers;
        return true;
      case Place::kItemValues:
        place_ = valuesOf_;
        return true;
      default:
        return true;
    }
  }

 private:
  Place RootMember(std::string_view name) {
    if (name == "Group" && !sawGroup_) {
      sawGroup_ = true;
      return Place::kGroup;
    }
    if (name == "Spell" && !sawSpell_) {
      sawSpell_ = true;
      return Place::kSpell;
    }
    if (name == "MaxErrors" && !sawMaxErrors_) {
      sawMaxErrors_ = true;
      return Place::kMaxErrors;
    }
    if (name == "ExtraSpellItems" && !sawExtraSpellItems_) {
      sawExtraSpellItems_ = true;
      return Place::kExtraSpellItems;
    }
    if (name == "ExtraEpisodeItems" && !sawExtraEpisodeItems_) {
      sawExtraEpisodeItems_ = true;
      return Place::kExtraEpisodeItems;
    }
    return Place::kIgnored;
  }

  // A value that is neither an object nor an array.
  bool Scalar(Kind kind, std::string_view text) {
    if (refused_ || skipDepth_ > 0) return true;
    switch (place_) {
      case Place::kRoot:
      case Place::kSpell:
      case Place::kEpisodesValue:
      case Place::kEpisodes:
        return Refuse();
      case Place::kGroup:
        if (kind != Kind::kString) return Refuse();
        request_.group.assign(text);
        place_ = Place::kRootMembers;
        return true;
      case Place::kMaxErrors:
        // Accepted and not used: every error is always listed.
        if (kind == Kind::kOther) return Refuse();
        place_ = Place::kRootMembers;
        return true;
      case Place::kExtraSpellItems:
      case Place::kExtraEpisodeItems:
      case Place::kIgnored:
        place_ = Place::kRootMembers;
        return true;
      case Place::kNames:
        if (kind == Kind::kString) names_->emplace_back(text);
        return true;
      case Place::kSpellItem:
        if (kind == Kind::kString) spell_.SetItem(key_, text);
        place_ = Place::kSpellMembers;
        return true;
      case Place::kEpisodeItem:
        if (kind == Kind::kString) episode_->SetItem(key_, text);
        place_ = Place::kEpisodeMembers;
        return true;
      case Place::kItemValues:
        if (kind == Kind::kString) values_->emplace_back(text);
        return true;
      default:
        return true;
    }
  }

  bool Refuse() {
    refused_ = true;
    return true;
  }

  // Passes over the object or array just opened; where it ends, the reader is where the
  // container holding it left off (or, for a member's value, between that container's members).
  bool Skip() {
    skipDepth_ = 1;
    switch (place_) {
      case Place::kExtraSpellItems:
      case Place::kExtraEpisodeItems:
      case Place::kIgnored:
        resumeAt_ = Place::kRootMembers;
        break;
      case Place::kSpellItem:
        resumeAt_ = Place::kSpellMembers;
        break;
      case Place::kEpisodeItem:
        resumeAt_ = Place::kEpisodeMembers;
        break;
      default:
        resumeAt_ = place_;  // an element of an array: the array goes on
        break;
    }
    return true;
  }
  bool Nest() {
    ++skipDepth_;
    return true;
  }
  bool Unnest() {
    if (--skipDepth_ == 0) place_ = resumeAt_;
    return true;
  }

  GroupingRequest& request_;
  SpellRecord& spell_;
  Place place_ = Place::kRoot;
  bool refused_ = false;
  bool sawGroup_ = false;
  bool sawSpell_ = false;
  bool sawMaxErrors_ = false;
  bool sawExtraSpellItems_ = false;
  bool sawExtraEpisodeItems_ = false;
  std::size_t skipDepth_ = 0;
  Place resumeAt_ = Place::kRoot;
  std::string_view key_;  // the name of the member whose value comes next (in the text)
  DataRecord* episode_ = nullptr;
  std::size_t episodesRead_ = 0;
  Values* values_ = nullptr;
  Place valuesOf_ = Place::kSpellMembers;
  std::vector<std::string>* names_ = nullptr;
};

// The reader's stack (the nesting) takes its first kilobytes from a buffer on the caller's
// stack, so a request of ordinary size is read without the heap.
class StackReader {
 public:
  using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>,
                                          rapidjson::MemoryPoolAllocator<>>;
  // cppcheck-suppress uninitMemberVar ; buffer_ is the pool's storage, written before it is read
  StackReader() : pool_(buffer_, sizeof(buffer_)), reader_(&pool_, sizeof(buffer_) / 2) {}
  Reader& reader() { return reader_; }

 private:
  alignas(8) char buffer_[4 * 1024];
  rapidjson::MemoryPoolAllocator<> pool_;
  Reader reader_;
};

}  // namespace

RequestReading ReadGroupingRequest(char* text, GroupingRequest& request, SpellRecord& spell) {
  StackReader stackReader;
  RequestHandler handler(request, spell);
  rapidjson::InsituStringStream stream(text);
  stackReader.reader().Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag>(stream,
                                                                                           handler);
  if (spell.episodes.size() > handler.episodesRead()) spell.episodes.resize(handler.episodesRead());
  if (stackReader.reader().HasParseError()) return RequestReading::kNotJson;
  return handler.usable() ? RequestReading::kRead : RequestReading::kNotRequest;
}

}  // namespace veltra
