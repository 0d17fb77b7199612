// The exported C functions and the out-of-line members of the exported IProcessor class.
#include <string>

#include "veltra/plugin.h"

#include "plugin/processor.h"

namespace {

constexpr const char* kPluginName = "Veltra_1718";
constexpr const char* kDescription = "Veltra 2017-18";
constexpr const char* kProtocolFormat = "JSON";
constexpr const char* kKind = "Processor";
constexpr int32_t kVersionMajor = 1;
constexpr int32_t kVersionMinor = 2;
constexpr int32_t kInterfaceVersion = 11;

}  // namespace

IProcessor::IProcessor() = default;
IProcessor::IProcessor(const IProcessor&) = default;
IProcessor::~IProcessor() = default;
IProcessor& IProcessor::operator=(const IProcessor&) = default;

extern "C" {

int32_t GetVersion(void) { return kInterfaceVersion; }

IProcessor* GetPlugin(void) { return &veltra::Processor::Instance(); }

PluginInfo* Info(PluginInfo* info) {
  if (info == nullptr) return nullptr;
  info->versionMajor = kVersionMajor;
  info->versionMinor = kVersionMinor;
  info->name = kPluginName;
  info->kind = kKind;
  info->protocolFormat = kProtocolFormat;
  info->description = kDescription;
  return info;
}

const char* CS_PluginName(void) { return kPluginName; }
int32_t CS_VersionMjr(void) { return kVersionMajor; }
int32_t CS_VersionMnr(void) { return kVersionMinor; }
const char* CS_ProtocolFormat(void) { return kProtocolFormat; }
const char* CS_Description(void) { return kDescription; }

int32_t CS_GetSchema(char* buffer, uint64_t capacity) {
  return veltra::Processor::Instance().GetSchema(buffer, capacity);
}

bool CS_Prepare(const char* dataFolder) {
  return veltra::Processor::Instance().Prepare(dataFolder);
}

int32_t CS_Process(uint32_t reserved, const char* request, char* reply, uint64_t replyCapacity) {
  return veltra::Processor::Instance().Process(reserved, request, reply, replyCapacity);
}

// Each thread reads its own copy, which no other thread's Prepare can change or free.
const char* CS_LastError(void) {
  thread_local std::string copy;
  copy = veltra::Processor::Instance().LastError();
  return copy.c_str();
}

void CS_SetReferenceDataKey(const char* key, size_t length) {
  veltra::Processor::Instance().SetReferenceDataKey(key == nullptr ? std::string_view()
                                                                   : std::string_view(key, length));
}

}  // extern "C"
