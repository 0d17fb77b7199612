#include "plugin/handle_checks.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace veltra::testing {
namespace {

namespace fs = std::filesystem;

// Its spell trimpoint is 9 with the current tables and 4 with the next ones.
constexpr std::string_view kRequest =
    R"({"Group":"APC","Spell":{"Id":"APC-CT-CONTRAST","Episodes":[{"Id":"1","Age":"45",)"
    R"("SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"21","DISDEST":"19","DISMETH":"1",)"
    R"("MAINSPEF":"100","TRETSPEF":"100","EpiDur":"2","Diagnosis":["g101"],)"
    R"("Procedure":["D111","A751","R211","R981"]}]}})";

class Checks {
 public:
  Checks(const HandleApi& api, const HandleCheckFolders& folders) : api_(api), folders_(folders) {}

  void Expect(bool holds, const std::string& what) {
    if (!holds) failures_.push_back(what);
  }
  std::vector<std::string> failures() const { return failures_; }

  veltra_grouper* OpenCurrent() { return api_.open(folders_.current.c_str(), nullptr, 0, nullptr); }
  veltra_grouper* OpenNext() {
    return api_.open(folders_.next.c_str(), folders_.nextKey.data(), folders_.nextKey.size(),
                     nullptr);
  }

  // The whole reply, by the size-query rule: a first call with no buffer, a second that fits.
  std::string Reply(const veltra_grouper* g, std::string_view request) {
    const int64_t needed = api_.process(g, request.data(), request.size(), nullptr, 0);
    if (needed <= 0) return std::to_string(needed) + " (an error, no reply)";
    std::vector<char> buffer(static_cast<std::size_t>(needed));
    const int64_t again =
        api_.process(g, request.data(), request.size(), buffer.data(), buffer.size());
    Expect(again == needed, "a buffer of the size needed holds the reply");
    return std::string(buffer.data());
  }
  std::string Schema(const veltra_grouper* g) {
    std::vector<char> buffer(static_cast<std::size_t>(api_.schema(g, nullptr, 0)));
    api_.schema(g, buffer.data(), buffer.size());
    return std::string(buffer.data());
  }
  std::string CsReply(std::string_view request) {
    std::vector<char> buffer(1 << 16);
    const std::string text(request);
    api_.csProcess(0, text.c_str(), buffer.data(), buffer.size());
    return std::string(buffer.data());
  }
  std::string CsSchema() {
    std::vector<char> buffer(static_cast<std::size_t>(api_.csSchema(nullptr, 0)) + 1);
    api_.csSchema(buffer.data(), buffer.size());
    return std::string(buffer.data());
  }

  void TwoSetsAtOnce();
  void RepliesMatchTheExports();
  void BufferRule();
  void RequestText();
  void BadOpens();
  void BadHandles();
  void Options();
  void Texts();
  void Explain();

 private:
  const HandleApi& api_;
  const HandleCheckFolders& folders_;
  std::vector<std::string> failures_;
};

void Checks::TwoSetsAtOnce() {
  const std::size_t before = api_.openGroupers();
  veltra_grouper* current = OpenCurrent();
  veltra_grouper* next = OpenNext();
  Expect(current != nullptr && next != nullptr, "both reference sets open");
  Expect(api_.openGroupers() == before + 2, "two more groupers are open");
  const std::string a = Reply(current, kRequest);
  const std::string b = Reply(next, kRequest);
  Expect(a.find(R"("SpellTrimpoint":"9")") != std::string::npos, "current set: " + a);
  Expect(b.find(R"("SpellTrimpoint":"4")") != std::string::npos, "next set: " + b);
  Expect(Reply(current, kRequest) == a, "the current set answers as before after the next opened");
  Expect(api_.close(current) == VELTRA_OK, "closing the current set");
  Expect(Reply(next, kRequest) == b, "the next set answers as before after the current closed");
  Expect(api_.close(next) == VELTRA_OK, "closing the next set");
  Expect(api_.openGroupers() == before, "no grouper is left open");
}

void Checks::RepliesMatchTheExports() {
  veltra_grouper* current = OpenCurrent();
  veltra_grouper* next = OpenNext();
  const std::string_view requests[] = {
      kRequest, R"({"Group":"RENAL","Spell":{"Episodes":[{"Id":"1"}]}})", "{}", "not json"};
  Expect(api_.prepare(folders_.current.c_str()), "CS_Prepare on the current set");
  for (std::string_view request : requests) {
    Expect(Reply(current, request) == CsReply(request),
           "same reply as CS_Process: " + std::string(request));
  }
  Expect(Schema(current) == CsSchema(), "same schema as CS_GetSchema");
  api_.setKey(folders_.nextKey.data(), folders_.nextKey.size());
  Expect(api_.prepare(folders_.next.c_str()), "CS_Prepare on the next set with its key");
  Expect(Reply(next, kRequest) == CsReply(kRequest), "next set: same reply as CS_Process");
  api_.close(current);
  api_.close(next);
}

// For every capacity the result is the size of the whole reply with its NUL; a short buffer
// holds the reply's start and a NUL, and bytes beyond the capacity are never touched.
void Checks::BufferRule() {
  veltra_grouper* g = OpenCurrent();
  const std::string whole = Reply(g, kRequest);
  const int64_t needed = static_cast<int64_t>(whole.size() + 1);
  const std::size_t capacities[] = {
      0, 1, 2, 255, whole.size() - 1, whole.size(), whole.size() + 1, whole.size() + 2};
  for (std::size_t capacity : capacities) {
    std::vector<char> buffer(capacity + 8, '#');
    const int64_t result =
        api_.process(g, kRequest.data(), kRequest.size(), buffer.data(), capacity);
    const std::string label = "capacity " + std::to_string(capacity) + ": ";
    Expect(result == needed, label + "result " + std::to_string(result));
    if (capacity > 0) {
      const std::size_t kept = std::min(capacity - 1, whole.size());
      Expect(std::string(buffer.data()) == whole.substr(0, kept), label + "the reply's start");
    }
    Expect(std::string(buffer.data() + capacity, 8) == "########", label + "nothing beyond");
  }
  Expect(api_.process(g, kRequest.data(), kRequest.size(), nullptr, 4096) == needed,
         "a null buffer with a capacity only asks the size");
  const int64_t schema = api_.schema(g, nullptr, 0);
  Expect(schema > 1000 && static_cast<std::size_t>(schema) == Schema(g).size() + 1,
         "the schema's size with its NUL");
  const int64_t counts = api_.tableCounts(g, nullptr, 0);
  std::vector<char> text(static_cast<std::size_t>(counts > 0 ? counts : 1));
  api_.tableCounts(g, text.data(), text.size());
  Expect(std::string(text.data())
             .starts_with(R"({"Tables":[{"File":"ValidationLists.csv.enc","Entries":{"lists":)"),
         std::string("table counts: ") + text.data());
  api_.close(g);
}

// The request is taken by its length, and a NUL byte ends it as it ends a C string.
void Checks::RequestText() {
  veltra_grouper* g = OpenCurrent();
  const std::string expected = Reply(g, kRequest);
  const std::string followed = std::string(kRequest) + "trailing bytes that are not JSON";
  Expect(Reply(g, std::string_view(followed.data(), kRequest.size())) == expected,
         "only len bytes are read");
  const std::string withNul = std::string(kRequest) + std::string(1, '\0') + "more";
  Expect(Reply(g, withNul) == expected, "a NUL byte ends the request");
  Expect(Reply(g, std::string_view(kRequest.data(), kRequest.size() - 1)) == "{}",
         "a request cut short is malformed");
  Expect(api_.process(g, nullptr, 0, nullptr, 0) == 3, "a null request is the empty text");
  Expect(api_.process(g, nullptr, 5, nullptr, 0) == -VELTRA_ERROR_ARGUMENT,
         "a null request with a length");
  api_.close(g);
}

// The files of a reference folder into a new one.
void CopyFolder(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
}

void Checks::BadOpens() {
  const std::string& work = folders_.work;
  const std::string missingFile = work + "missing-file/";
  CopyFolder(folders_.current, missingFile);
  fs::remove(missingFile + "Code.csv.enc");
  const std::string folderAsFile = work + "folder-as-file/";
  CopyFolder(folders_.current, folderAsFile);
  fs::remove(folderAsFile + "Lists.csv.enc");
  fs::create_directory(folderAsFile + "Lists.csv.enc");
  const std::string plainFile = work + "plain-file/";
  CopyFolder(folders_.current, plainFile);
  std::ofstream(plainFile + "Lists.csv.enc", std::ios::binary | std::ios::trunc)
      << "ICD,A011,1\nICD,A012,1\nICD,A013,1\nICD,A014,1\nAge,0,1\nAge,1,1\nAge,2,1\n"
         "Approach,1,1\nApproach,2,1\nSite,1,1\nSite,2,1\nCC,A01,1\nCC,A02,1\nCC,A03,1\n"
         "Procedure,P01,1\nProcedure,P02,1\nProcedure,P03,1\nProcedure,P04,1\n";
  const std::string notAFolder = missingFile + "Lists.csv.enc";
  const std::string secret = "a key nobody should see 4711";

  const struct {
    const char* name;
    const char* folder;
    const char* key;  // null: the key setting
    std::size_t keyLength;
    veltra_status status;
    std::string mentions;
  } cases[] = {
      {"null folder", nullptr, nullptr, 0, VELTRA_ERROR_ARGUMENT, "no reference folder"},
      {"empty folder", "", nullptr, 0, VELTRA_ERROR_ARGUMENT, "no reference folder"},
      {"missing folder", "/no/such/veltra/folder/", nullptr, 0, VELTRA_ERROR_FOLDER,
       "does not exist"},
      {"file as folder", notAFolder.c_str(), nullptr, 0, VELTRA_ERROR_FOLDER, "is not a folder"},
      {"missing file", missingFile.c_str(), nullptr, 0, VELTRA_ERROR_FILE,
       "Code.csv.enc in " + missingFile + " does not exist"},
      {"folder in place of a file", folderAsFile.c_str(), nullptr, 0, VELTRA_ERROR_FILE,
       "Lists.csv.enc in " + folderAsFile + " is a folder"},
      {"file that is not a reference file", plainFile.c_str(), nullptr, 0,
       VELTRA_ERROR_NOT_REFERENCE, "Lists.csv.enc in " + plainFile + " does not decipher"},
      {"wrong key", folders_.current.c_str(), secret.c_str(), secret.size(), VELTRA_ERROR_KEY,
       "the key is wrong"},
      {"empty key", folders_.current.c_str(), "", 0, VELTRA_ERROR_KEY, "key is empty"},
      {"the next set without its key", folders_.next.c_str(), nullptr, 0, VELTRA_ERROR_KEY,
       "the key is wrong"},
  };
  const std::size_t before = api_.openGroupers();
  for (const auto& test : cases) {
    veltra_error err;
    std::memset(&err, 'x', sizeof(err));
    veltra_grouper* g = api_.open(test.folder, test.key, test.keyLength, &err);
    const std::string message(err.message, strnlen(err.message, sizeof(err.message)));
    Expect(g == nullptr, std::string(test.name) + ": no grouper");
    Expect(err.code == test.status,
           std::string(test.name) + ": status " + std::to_string(err.code) + " " + message);
    Expect(message.size() < sizeof(err.message), std::string(test.name) + ": message ends");
    Expect(message.find(test.mentions) != std::string::npos,
           std::string(test.name) + ": message " + message);
    Expect(message.find(secret) == std::string::npos, std::string(test.name) + ": key shown");
    Expect(api_.open(test.folder, test.key, test.keyLength, nullptr) == nullptr,
           std::string(test.name) + ": also without an error record");
  }
  Expect(api_.openGroupers() == before, "failed opens leave no grouper open");

  // A folder given without its separator gets one.
  std::string bare = folders_.current;
  bare.pop_back();
  veltra_error err;
  veltra_grouper* g = api_.open(bare.c_str(), nullptr, 0, &err);
  Expect(g != nullptr && err.code == VELTRA_OK && err.message[0] == '\0',
         std::string("a folder without its separator: ") + err.message);
  api_.close(g);
}

void Checks::BadHandles() {
  veltra_grouper* closed = OpenCurrent();
  api_.close(closed);
  struct {
    char bytes[64] = {};
  } stranger;
  auto* neverOpened = reinterpret_cast<veltra_grouper*>(&stranger);
  veltra_grouper* open = OpenCurrent();
  auto* inside = reinterpret_cast<veltra_grouper*>(reinterpret_cast<char*>(open) + 1);
  const struct {
    const char* name;
    veltra_grouper* handle;
  } cases[] = {{"null", nullptr},
               {"closed", closed},
               {"never opened", neverOpened},
               {"inside an open one", inside}};
  char buffer[512];
  for (const auto& test : cases) {
    const std::string name = test.name;
    Expect(api_.process(test.handle, kRequest.data(), kRequest.size(), buffer, sizeof(buffer)) ==
               -VELTRA_ERROR_HANDLE,
           name + ": process");
    Expect(api_.process(test.handle, nullptr, 3, buffer, sizeof(buffer)) == -VELTRA_ERROR_HANDLE,
           name + ": process with a bad request too");
    Expect(api_.schema(test.handle, buffer, sizeof(buffer)) == -VELTRA_ERROR_HANDLE,
           name + ": schema");
    Expect(api_.tableCounts(test.handle, nullptr, 0) == -VELTRA_ERROR_HANDLE,
           name + ": table counts");
    if (test.handle != nullptr) {
      Expect(api_.close(test.handle) == VELTRA_ERROR_HANDLE, name + ": close");
    }
  }
  Expect(api_.close(nullptr) == VELTRA_OK, "closing null does nothing");
  Expect(Reply(open, kRequest).starts_with(R"({"Success":true)"), "the open one still groups");
  api_.close(open);
}

void Checks::Options() {
  veltra_open_options options = VELTRA_OPEN_OPTIONS_INIT;
  options.key = folders_.nextKey.data();
  options.key_len = folders_.nextKey.size();
  veltra_error err;
  veltra_grouper* g = api_.openEx(folders_.next.c_str(), &options, &err);
  Expect(g != nullptr, std::string("options with the next key: ") + err.message);
  api_.close(g);

  g = api_.openEx(folders_.current.c_str(), nullptr, &err);
  Expect(g != nullptr, std::string("null options are the defaults: ") + err.message);
  api_.close(g);

  // A structure from a later header: unknown members that are zero are fine, others are not.
  struct Later {
    veltra_open_options known;
    uint64_t added;
  } later = {VELTRA_OPEN_OPTIONS_INIT, 0};
  later.known.size = sizeof(Later);
  g = api_.openEx(folders_.current.c_str(), &later.known, &err);
  Expect(g != nullptr, std::string("later options with zero members: ") + err.message);
  api_.close(g);
  later.added = 1;
  Expect(api_.openEx(folders_.current.c_str(), &later.known, &err) == nullptr &&
             err.code == VELTRA_ERROR_ARGUMENT,
         "later options with members set");
  options.size = sizeof(size_t);
  Expect(api_.openEx(folders_.current.c_str(), &options, &err) == nullptr &&
             err.code == VELTRA_ERROR_ARGUMENT,
         "options too small");
}

// veltra_explain gives veltra_process's reply and a trace, each by the buffer rule; a bad call
// gives its status through both.
void Checks::Explain() {
  veltra_grouper* g = OpenCurrent();
  const std::string reply = Reply(g, kRequest);
  int64_t traceSize = 0;
  const int64_t replySize =
      api_.explain(g, kRequest.data(), kRequest.size(), nullptr, 0, nullptr, 0, 0, &traceSize);
  Expect(replySize == static_cast<int64_t>(reply.size() + 1), "explain: the reply's size");
  Expect(traceSize > 1000, "explain: the trace's size " + std::to_string(traceSize));
  const std::size_t sizes[] = {0, 1, 100, static_cast<std::size_t>(traceSize > 0 ? traceSize : 1)};
  std::string whole;
  for (std::size_t capacity : sizes) {
    std::vector<char> replyBuffer(reply.size() + 1);
    std::vector<char> trace(capacity + 8, '#');
    int64_t size = 0;
    const int64_t result = api_.explain(g, kRequest.data(), kRequest.size(), replyBuffer.data(),
                                        replyBuffer.size(), trace.data(), capacity, 0, &size);
    const std::string label = "explain, trace capacity " + std::to_string(capacity) + ": ";
    Expect(result == replySize && std::string(replyBuffer.data()) == reply, label + "the reply");
    Expect(size == traceSize, label + "the trace's size");
    Expect(std::string(trace.data() + capacity, 8) == "########", label + "nothing beyond");
    if (capacity > 0) whole = std::string(trace.data());
  }
  Expect(whole.starts_with(R"({"Trace":{"Format":"VeltraTrace","Version":"1","Events":[)") &&
             whole.size() + 1 == static_cast<std::size_t>(traceSize),
         "explain: the whole trace");
  Expect(api_.explain(g, kRequest.data(), kRequest.size(), nullptr, 0, nullptr, 0, 0, nullptr) ==
             replySize,
         "explain without a trace size");
  int64_t refused = 0;
  Expect(api_.explain(nullptr, kRequest.data(), kRequest.size(), nullptr, 0, nullptr, 0, 0,
                      &refused) == -VELTRA_ERROR_HANDLE &&
             refused == -VELTRA_ERROR_HANDLE,
         "explain with no grouper");
  Expect(
      api_.explain(g, nullptr, 3, nullptr, 0, nullptr, 0, 0, &refused) == -VELTRA_ERROR_ARGUMENT &&
          refused == -VELTRA_ERROR_ARGUMENT,
      "explain with a null request and a length");
  api_.close(g);
}

void Checks::Texts() {
  Expect(std::string(api_.version()).find('.') != std::string::npos, "a version number");
  Expect(std::string(api_.statusText(VELTRA_ERROR_HANDLE)) == "not an open grouper",
         "the handle status text");
  Expect(std::string(api_.statusText(-1)) == "unknown status", "an unknown status");
}

}  // namespace

std::vector<std::string> RunHandleChecks(const HandleApi& api, const HandleCheckFolders& folders) {
  Checks checks(api, folders);
  checks.TwoSetsAtOnce();
  checks.RepliesMatchTheExports();
  checks.BufferRule();
  checks.RequestText();
  checks.BadOpens();
  checks.BadHandles();
  checks.Options();
  checks.Texts();
  checks.Explain();
  return checks.failures();
}

}  // namespace veltra::testing
