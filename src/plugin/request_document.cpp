#include "plugin/request_document.h"

#include <cstring>

namespace veltra {
namespace {

const rapidjson::Value* FindMember(const rapidjson::Value& object, std::string_view name) {
  for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
    if (TextOf(member->name) == name) return &member->value;
  }
  return nullptr;
}

bool IsEpisodesMember(std::string_view name) { return name.substr(0, 8) == "Episodes"; }

// String members become single-valued items, arrays multi-valued items of their string
// elements; every other kind of value is ignored.
void ReadItems(const rapidjson::Value& object, DataRecord& record) {
  for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
    std::string_view name = TextOf(member->name);
    const rapidjson::Value& value = member->value;
    if (value.IsString()) {
      record.SetItem(name, TextOf(value));
    } else if (value.IsArray()) {
      Values& values = record.Array(name);
      values.reserve(values.size() + value.Size());
      for (const rapidjson::Value& element : value.GetArray()) {
        if (element.IsString()) values.emplace_back(TextOf(element));
      }
    }
  }
}

bool CheckEpisodeMembers(const rapidjson::Value& spell, std::size_t& episodeCount) {
  episodeCount = 0;
  for (auto member = spell.MemberBegin(); member != spell.MemberEnd(); ++member) {
    if (!IsEpisodesMember(TextOf(member->name))) continue;
    if (!member->value.IsArray()) return false;
    for (const rapidjson::Value& episode : member->value.GetArray()) {
      if (!episode.IsObject()) return false;
    }
    episodeCount += member->value.Size();
  }
  return true;
}

}  // namespace

bool ReadGroupingRequest(const rapidjson::Value& root, GroupingRequest& request,
                         SpellRecord& spell) {
  if (!root.IsObject()) return false;
  const rapidjson::Value* group = FindMember(root, "Group");
  if (group == nullptr || !group->IsString()) return false;
  const rapidjson::Value* spellValue = FindMember(root, "Spell");
  if (spellValue == nullptr || !spellValue->IsObject()) return false;
  if (const rapidjson::Value* maxErrors = FindMember(root, "MaxErrors")) {
    // Accepted and not used: every error is always listed.
    if (!maxErrors->IsString() && !maxErrors->IsInt()) return false;
  }
  std::size_t episodeCount = 0;
  if (!CheckEpisodeMembers(*spellValue, episodeCount)) return false;

  request.group = TextOf(*group);
  const rapidjson::Value* extraSpell = FindMember(root, "ExtraSpellItems");
  request.extraSpellItems = extraSpell && extraSpell->IsArray() ? extraSpell : nullptr;
  const rapidjson::Value* extraEpisode = FindMember(root, "ExtraEpisodeItems");
  request.extraEpisodeItems = extraEpisode && extraEpisode->IsArray() ? extraEpisode : nullptr;

  spell.episodes.reserve(episodeCount);
  for (auto member = spellValue->MemberBegin(); member != spellValue->MemberEnd(); ++member) {
    std::string_view name = TextOf(member->name);
    const rapidjson::Value& value = member->value;
    if (IsEpisodesMember(name)) {
      for (const rapidjson::Value& episode : value.GetArray()) {
        ReadItems(episode, spell.episodes.emplace_back());
      }
    } else if (value.IsString()) {
      spell.SetItem(name, TextOf(value));
    } else if (value.IsArray()) {
      Values& values = spell.Array(name);
      values.reserve(values.size() + value.Size());
      for (const rapidjson::Value& element : value.GetArray()) {
        if (element.IsString()) values.emplace_back(TextOf(element));
      }
    }
  }
  return true;
}

}  // namespace veltra
