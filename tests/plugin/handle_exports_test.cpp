// The handle interface: the cases every platform runs (handle_checks.cpp) through the plug-in
// loaded as a host loads it, and the load failures that need tables edited before enciphering.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <string>

#include "plugin/handle_checks.h"
#include "plugin/reference_sets.h"
#include "refdata/fixture_variants.h"
#include "veltra/veltra.h"

namespace veltra::testing {
namespace {

TEST(HandleExports, TheCommonChecksPassThroughTheLoadedLibrary) {
  void* library = dlopen(PluginPath(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  HandleApi api;
  ASSERT_TRUE(ResolveHandleApi(api, [library](const char* name) { return dlsym(library, name); }));
  const HandleCheckFolders folders{CurrentSet(), NextSet(), kNextKey,
                                   FreshWorkFolder("handle-checks-" + std::to_string(getpid()))};
  for (const std::string& failure : RunHandleChecks(api, folders)) ADD_FAILURE() << failure;
  dlclose(library);
}

TEST(HandleExports, LoadFailuresNameTheFileTheLineAndTheItem) {
  const struct {
    const char* name;
    const char* fixture;
    Edit edit;
    veltra_status status;
    const char* mentions;
  } cases[] = {
      {"handle-list",
       "group-all",
       {"RuleDefs.csv", "Late,True,Age,,,,NoSuchList\n", true},
       VELTRA_ERROR_REFERENCE_DATA,
       "RuleDefs.csv.enc line 34: no list \"NoSuchList\" (InputRules - Rule list missing from list "
       "database)"},
      {"handle-trigger",
       "group-all",
       {"TriggerAndRulesToHrg.csv", "S9,ICD,A01,Window,H,,Nope,,\n", true},
       VELTRA_ERROR_REFERENCE_DATA,
       "TriggerAndRulesToHrg.csv.enc line 245: no rule set \"Window\" (ImportTriggers  - Rule "
       "missing from table)"},
      {"handle-trimpoint",
       "group-all",
       {"Trimpoint.csv", "XX01A,Label,,seven,1,1\n", true},
       VELTRA_ERROR_REFERENCE_DATA,
       "Trimpoint.csv.enc: row 87 holds a number"},
      {"handle-method",
       "modes-acc",
       {},
       VELTRA_ERROR_METHOD,
       "method APC could not be initialised"},
  };
  for (const auto& test : cases) {
    const std::vector<Edit> edits =
        test.edit.table.empty() ? std::vector<Edit>{} : std::vector<Edit>{test.edit};
    const std::string folder = Variant(test.fixture, test.name, edits);
    veltra_error err;
    EXPECT_EQ(veltra_open(folder.c_str(), nullptr, 0, &err), nullptr) << test.name;
    EXPECT_EQ(err.code, test.status) << test.name << ": " << err.message;
    EXPECT_NE(std::string(err.message).find(test.mentions), std::string::npos)
        << test.name << ": " << err.message;
  }
}

}  // namespace
}  // namespace veltra::testing
