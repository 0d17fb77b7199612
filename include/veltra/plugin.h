/* The host interface of the Veltra grouper plug-in (Veltra_1718).
 *
 * A host loads the library, points it at a folder of reference files with CS_Prepare and then
 * hands it one JSON request document at a time with CS_Process; CS_GetSchema describes the
 * grouping methods. The C functions below are the portable interface; the C++ class IProcessor
 * (reached through GetPlugin) reaches the same processor and follows the compiler's C++ ABI.
 * These exports drive one reference set per process; veltra/veltra.h opens any number of them.
 * The documents are described member by member in docs/protocol.md.
 *
 * Threads: every export may be called from any thread at any time. CS_Process and CS_GetSchema
 * may run on any number of threads at once. CS_Prepare calls are taken one at a time; a
 * CS_Process or CS_GetSchema that overlaps a CS_Prepare finishes on the reference set it started
 * with, and calls that start after CS_Prepare returned use the set CS_Prepare put in force.
 *
 * Buffers: CS_Process and CS_GetSchema write a NUL-terminated document into the caller's buffer.
 * When it fits they return its length plus one; when it does not fit they store the first
 * capacity-1 characters and a NUL and return the document's full length without its NUL, which
 * is never less than the capacity. A result below the capacity therefore means the buffer holds
 * the whole document. A result equal to the capacity comes both from a document that filled the
 * buffer exactly with its NUL and from a document of exactly capacity bytes that was cut, and the
 * two cannot be told apart: take any result not below the capacity as "too small" and call again
 * with a buffer of at least result + 1 bytes. (The veltra_* functions have no such case.)
 * CS_Process needs a buffer of at least 256 bytes and returns 0 otherwise, writing nothing.
 * CS_GetSchema with a null buffer or a capacity of 0 writes nothing and returns the schema's
 * length.
 *
 * Texts: every text the exports return is a constant with static lifetime, except CS_LastError
 * (see there); the host never frees any of them.
 */
#ifndef VELTRA_PLUGIN_H
#define VELTRA_PLUGIN_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#if defined(VELTRA_BUILDING_PLUGIN)
#define VELTRA_EXPORT __declspec(dllexport)
#else
#define VELTRA_EXPORT __declspec(dllimport)
#endif
#else
#define VELTRA_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by Info. All texts are constants with static lifetime. */
typedef struct PluginInfo {
  int32_t versionMajor;
  int32_t versionMinor;
  const char* name;
  const char* kind;
  const char* protocolFormat;
  const char* description;
} PluginInfo;

#ifdef __cplusplus
class IProcessor;
#else
typedef struct IProcessor IProcessor;
#endif

/* On Windows, GetVersion is also a function of kernel32 (and of windows.h): the header leaves it
 * undeclared there and the import library leaves it out, so that a host reaches the plug-in's
 * with GetProcAddress(library, "GetVersion") and a GetVersionFn. */
#if !defined(_WIN32) || defined(VELTRA_BUILDING_PLUGIN)
VELTRA_EXPORT int32_t GetVersion(void);
#endif
VELTRA_EXPORT IProcessor* GetPlugin(void);
VELTRA_EXPORT PluginInfo* Info(PluginInfo* info);
VELTRA_EXPORT const char* CS_PluginName(void);
VELTRA_EXPORT int32_t CS_VersionMjr(void);
VELTRA_EXPORT int32_t CS_VersionMnr(void);
VELTRA_EXPORT const char* CS_ProtocolFormat(void);
VELTRA_EXPORT const char* CS_Description(void);
VELTRA_EXPORT int32_t CS_GetSchema(char* buffer, uint64_t capacity);
/* Loads the reference files of `dataFolder` (the folder text followed directly by each file name,
 * so end it with its separator) and puts the set in force when every file loaded and every method
 * initialised. A CS_Prepare that fails returns false and leaves the set in force answering as
 * before; only until a CS_Prepare has succeeded is a set whose tables loaded but some of whose
 * methods did not put in force (its other methods group). A null folder is refused. */
VELTRA_EXPORT bool CS_Prepare(const char* dataFolder);
/* Groups one NUL-terminated request document. A request longer than 256 MiB, one that is not
 * UTF-8, and one whose reply would be longer than the result can tell get the reply "{}" (the
 * first and the last with CS_LastError saying why). */
VELTRA_EXPORT int32_t CS_Process(uint32_t reserved, const char* request, char* reply,
                                 uint64_t replyCapacity);

/* Why the calling thread's last CS_Process was refused for its size, when it was; else why the
 * last CS_Prepare of the process failed, as one line of text naming the file and the system's
 * reason (a load error's own text comes last); empty after a success or before any CS_Prepare.
 * The text is the calling thread's own copy: it stays valid, unchanged, until the same thread
 * calls CS_LastError again or ends, whatever other threads do meanwhile. It never contains the
 * key. */
VELTRA_EXPORT const char* CS_LastError(void);

/* Sets the key that deciphers the reference files, for every later CS_Prepare. It wins over the
 * environment (the key file VELTRA_REFERENCE_DATA_KEY_FILE names, else the variable
 * VELTRA_REFERENCE_DATA_KEY); without any of them, the shipped default is used.
 * The key is copied; a length of 0 (or a null key) sets an empty key, which CS_Prepare refuses. */
VELTRA_EXPORT void CS_SetReferenceDataKey(const char* key, size_t length);

/* The exports as a host resolves them with dlsym or GetProcAddress. */
typedef int32_t (*GetVersionFn)(void);
typedef IProcessor* (*GetPluginFn)(void);
typedef PluginInfo* (*InfoFn)(PluginInfo* info);
typedef const char* (*CS_PluginNameFn)(void);
typedef int32_t (*CS_VersionMjrFn)(void);
typedef int32_t (*CS_VersionMnrFn)(void);
typedef const char* (*CS_ProtocolFormatFn)(void);
typedef const char* (*CS_DescriptionFn)(void);
typedef int32_t (*CS_GetSchemaFn)(char* buffer, uint64_t capacity);
typedef bool (*CS_PrepareFn)(const char* dataFolder);
typedef int32_t (*CS_ProcessFn)(uint32_t reserved, const char* request, char* reply,
                                uint64_t replyCapacity);
typedef const char* (*CS_LastErrorFn)(void);
typedef void (*CS_SetReferenceDataKeyFn)(const char* key, size_t length);

#ifdef __cplusplus
}

/* The processor as a C++ object. Slots 1 to 3 behave exactly as CS_Process, CS_GetSchema and
 * CS_Prepare. The object belongs to the library; a host never deletes it. */
class VELTRA_EXPORT IProcessor {
 public:
  IProcessor();
  IProcessor(const IProcessor& other);
  virtual ~IProcessor();
  IProcessor& operator=(const IProcessor& other);

  virtual int32_t Process(uint32_t reserved, const char* request, char* reply,
                          uint64_t replyCapacity) = 0;
  virtual int32_t GetSchema(char* buffer, uint64_t capacity) = 0;
  virtual bool Prepare(const char* dataFolder) = 0;
};
#endif

#endif /* VELTRA_PLUGIN_H */
