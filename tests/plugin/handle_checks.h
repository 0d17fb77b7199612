// The checks of the handle interface that run the same way on every platform: through function
// pointers that a host resolved itself (dlsym on Linux, GetProcAddress on Windows), against two
// reference folders prepared by the caller. Used by the Linux tests and by the Windows test host
// under Wine, so that both builds pass the same cases. Plain C++ with no test framework: each
// failed expectation becomes one line of text.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "veltra/veltra.h"

namespace veltra::testing {

struct HandleApi {
  veltra_open_fn open = nullptr;
  veltra_open_ex_fn openEx = nullptr;
  veltra_process_fn process = nullptr;
  veltra_explain_fn explain = nullptr;
  veltra_schema_fn schema = nullptr;
  veltra_table_counts_fn tableCounts = nullptr;
  veltra_close_fn close = nullptr;
  veltra_open_groupers_fn openGroupers = nullptr;
  veltra_version_fn version = nullptr;
  veltra_status_text_fn statusText = nullptr;
  CS_PrepareFn prepare = nullptr;
  CS_ProcessFn csProcess = nullptr;
  CS_GetSchemaFn csSchema = nullptr;
  CS_SetReferenceDataKeyFn setKey = nullptr;
};

// Resolves every member by its export name with `resolve(name)`; false when one is missing.
template <typename Resolve>
bool ResolveHandleApi(HandleApi& api, Resolve resolve) {
  auto take = [&resolve](auto& member, const char* name) {
    member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(resolve(name));
    return member != nullptr;
  };
  return take(api.open, "veltra_open") && take(api.openEx, "veltra_open_ex") &&
         take(api.process, "veltra_process") && take(api.explain, "veltra_explain") &&
         take(api.schema, "veltra_schema") && take(api.tableCounts, "veltra_table_counts") &&
         take(api.close, "veltra_close") && take(api.openGroupers, "veltra_open_groupers") &&
         take(api.version, "veltra_version") && take(api.statusText, "veltra_status_text") &&
         take(api.prepare, "CS_Prepare") && take(api.csProcess, "CS_Process") &&
         take(api.csSchema, "CS_GetSchema") && take(api.setKey, "CS_SetReferenceDataKey");
}

struct HandleCheckFolders {
  std::string current;  // a whole reference set enciphered with the default key
  std::string next;     // a different whole set (tests/fixtures/handle-next), enciphered with:
  std::string nextKey;
  std::string work;  // an empty scratch folder for the bad folders the checks make
};

// Runs every check; the failures, one line each (none when all passed).
std::vector<std::string> RunHandleChecks(const HandleApi& api, const HandleCheckFolders& folders);

}  // namespace veltra::testing
