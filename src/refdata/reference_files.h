// The names of the seven enciphered reference files, each the plain table's name followed by
// ".csv.enc", in the order they are loaded. Constants; part of the small reader library that the
// plug-in and the refdata command both link.
#pragma once

#include <array>
#include <string_view>

namespace veltra {

inline constexpr std::string_view kValidationListsFile = "ValidationLists.csv.enc";
inline constexpr std::string_view kListsFile = "Lists.csv.enc";
inline constexpr std::string_view kRuleDefsFile = "RuleDefs.csv.enc";
inline constexpr std::string_view kTriggersFile = "TriggerAndRulesToHrg.csv.enc";
inline constexpr std::string_view kCombinationFile = "Combination.csv.enc";
inline constexpr std::string_view kCodeFile = "Code.csv.enc";
inline constexpr std::string_view kTrimpointFile = "Trimpoint.csv.enc";

inline constexpr std::array<std::string_view, 7> kReferenceFiles = {
    kValidationListsFile, kListsFile, kRuleDefsFile, kTriggersFile,
    kCombinationFile,     kCodeFile,  kTrimpointFile};

// The ending every enciphered reference file has.
inline constexpr std::string_view kEncipheredSuffix = ".csv.enc";

}  // namespace veltra
