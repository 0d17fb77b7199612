#include "rules/code_delete_logic.h"

#include <cstdint>

namespace veltra {
namespace {

constexpr std::string_view kProcedure = "Procedure";

}  // namespace

bool CodeDeleteLogic::Build(ReferenceResolver& resolver) {
  enabled_ = false;
  approach_ = resolver.List("Approach");
  if (approach_ == nullptr) return false;
  site_ = resolver.List("Site");
  if (site_ == nullptr) return false;
  enabled_ = true;
  return true;
}

bool CodeDeleteLogic::IsQualifier(std::string_view code) const {
  return !code.empty() && (InList(approach_, code) || InList(site_, code));
}

void CodeDeleteLogic::DeleteTriggeredCodes(std::size_t position, const TriggerMatch& match,
                                           Values& procedures) const {
  if (!enabled_) return;
  boost::dynamic_bitset<> marks(procedures.size());
  if (match.group != nullptr) MarkRuleCodes(position, match.group->gate, procedures, marks, true);
  if (match.entry != nullptr) MarkRuleCodes(position, match.entry->rules, procedures, marks, true);
  if (position < procedures.size()) {
    marks.set(position);
    for (std::size_t index = position + 1; index < procedures.size(); ++index) {
      const std::string& code = procedures[index];
      if (code.empty()) continue;
      if (!IsQualifier(code)) break;
      marks.set(index);
    }
  }
  for (std::size_t index = marks.find_first(); index != marks.npos;
       index = marks.find_next(index)) {
    procedures[index].clear();
  }
}

namespace {

// The marking walks of the rule types that select procedures. Positions count from 1.
class RuleMarker {
 public:
  RuleMarker(const CodeDeleteLogic& deleter, const Values& procedures,
             boost::dynamic_bitset<>& marks, bool coverQualifiers)
      : deleter_(deleter), procedures_(procedures), marks_(marks), cover_(coverQualifiers) {}

  void Mark(std::size_t position, const Rule& rule) {
    switch (rule.type) {
      case RuleType::kDataItemInList:
        MarkWindow(rule);
        break;
      case RuleType::kNestedDataItemInList:
        MarkNested(rule);
        break;
      case RuleType::kRelDataItemInList:
        MarkRelated(position, rule);
        break;
      case RuleType::kNextDataItemInList:
        MarkNext(position, rule);
        break;
      default:
        break;
    }
  }

 private:
  // The list codes of the window; with coverQualifiers a non-qualifier list code takes the
  // qualifier codes after it along, and the first other code after them ends the rule.
  void MarkWindow(const Rule& rule) {
    bool inRun = false;
    for (std::size_t index = 0; index < procedures_.size(); ++index) {
      const int64_t p = static_cast<int64_t>(index) + 1;
      const std::string& code = procedures_[index];
      if (p < rule.first) continue;
      if (inRun) {
        if (!deleter_.IsQualifier(code)) return;
        marks_.set(index);
        continue;
      }
      if (p > rule.last) return;
      if (!InList(rule.list, code)) continue;
      marks_.set(index);
      if (cover_ && !deleter_.IsQualifier(code)) inRun = true;
    }
  }

  // A level-1 code and the chain that follows it; a break loses the marks made since the last
  // break.
  void MarkNested(const Rule& rule) {
    boost::dynamic_bitset<> chain(marks_.size());
    int state = 1;
    for (std::size_t index = 0; index < procedures_.size(); ++index) {
      const int64_t p = static_cast<int64_t>(index) + 1;
      const std::string& code = procedures_[index];
      if (p < rule.first) continue;
      if (p > rule.last) break;
      int32_t level = 0;
      const bool listed = ListValue(rule.list, code, level);
      if (state == 2) {
        if (deleter_.IsQualifier(code)) {
          if (cover_ || (listed && level == 2)) chain.set(index);
        } else {
          chain.reset();
          state = 1;
        }
      }
      if (state == 1 && listed && level == 1) {
        chain.set(index);
        state = 2;
      }
      if (state > rule.threshold) break;
    }
    marks_ |= chain;
  }

  void MarkRelated(std::size_t position, const Rule& rule) {
    if (position >= procedures_.size()) return;
    for (std::size_t index = position + 1; index < procedures_.size(); ++index) {
      const std::string& code = procedures_[index];
      if (!deleter_.IsQualifier(code)) return;
      if (cover_ || InList(rule.list, code)) {
        marks_.set(index);
        return;
      }
    }
  }

  void MarkNext(std::size_t position, const Rule& rule) {
    if (position >= procedures_.size() || position + 1 == procedures_.size()) return;
    const std::size_t next = position + 1;
    if (cover_ || InList(rule.list, procedures_[next])) marks_.set(next);
  }

  const CodeDeleteLogic& deleter_;
  const Values& procedures_;
  boost::dynamic_bitset<>& marks_;
  bool cover_;
};

}  // namespace

void CodeDeleteLogic::MarkRuleCodes(std::size_t position, const RuleSet* ruleSet,
                                    const Values& procedures, boost::dynamic_bitset<>& marks,
                                    bool coverQualifiers) const {
  if (!enabled_ || ruleSet == nullptr) return;
  if (marks.size() < procedures.size()) marks.resize(procedures.size());
  RuleMarker marker(*this, procedures, marks, coverQualifiers);
  for (const Rule& rule : *ruleSet) {
    if (rule.dataItem == kProcedure) marker.Mark(position, rule);
  }
}

}  // namespace veltra
