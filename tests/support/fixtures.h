// Test support: reference data fixtures are plain CSV folders under tests/fixtures/<name>/ (the
// seven tables as ".csv" files). EncipheredFixture runs our own `veltra refdata encrypt` on such a
// folder, once per test program, and returns the enciphered folder with its trailing separator,
// ready for CS_Prepare.
#pragma once

#include <string>
#include <string_view>

namespace veltra::testing {

// Folder of the enciphered copy of tests/fixtures/<name>/, ending in "/".
std::string EncipheredFixture(const std::string& name);

// Enciphers any folder of plain CSV files into a fresh folder under the test work area and returns
// it with its trailing "/".
std::string EncipherFolder(const std::string& plainFolder, const std::string& workName);

// A fresh, empty folder under the test work area, ending in "/".
std::string FreshWorkFolder(const std::string& workName);

// The whole of a file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

// `text` as one word of a shell command, whatever it holds.
std::string Quote(const std::string& text);

// Runs a shell command; returns its exit status and, when given, what it printed on stdout.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Groups one request through CS_Process with a large buffer and returns the reply text.
std::string ProcessRequest(std::string_view request);

inline const char* ToolPath() { return VELTRA_TOOL_PATH; }
inline const char* PluginPath() { return VELTRA_PLUGIN_PATH; }
inline const char* SourceDir() { return VELTRA_SOURCE_DIR; }

}  // namespace veltra::testing
