/* A host written in C that prepares a reference set, then prepares again with folders and keys
 * that fail, and checks that the set prepared first answers every request as before; then that
 * a request over the size limit gets the malformed-request reply with a last error saying why.
 *   prepare_again_host GOOD_FOLDER [FAILING_FOLDER...]
 * Prints one line per failed check and exits 1 when any failed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "veltra/plugin.h"

enum { kRequests = 3, kReplySize = 1 << 16 };

static const char* const kRequestTexts[kRequests] = {
    "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Id\":\"1\",\"Diagnosis\":"
    "[\"A011\"],\"Procedure\":[\"P100\"]}]}}",
    "{\"Group\":\"NRD\",\"Spell\":{\"Id\":\"S2\",\"Episodes\":[{\"Id\":\"1\",\"RenalMod\":\"HD\"}]}"
    "}",
    "{\"Group\":\"ACC\",\"Spell\":{\"Id\":\"S3\",\"Episodes\":[{\"Id\":\"1\"}]}}"};

static char replies[kRequests][kReplySize];
static int failures = 0;

static void Fail(const char* what, const char* detail) {
  printf("prepare_again_host: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  ++failures;
}

/* Every request answers as it did after the first Prepare. */
static void ExpectSameReplies(const char* after) {
  static char reply[kReplySize];
  int i;
  for (i = 0; i < kRequests; ++i) {
    const int32_t length = CS_Process(0, kRequestTexts[i], reply, sizeof(reply));
    if (length <= 0 || length > kReplySize || strcmp(reply, replies[i]) != 0) {
      Fail("a reply changed", after);
    }
  }
}

static void ExpectRefusedPrepare(const char* folder, const char* what) {
  if (CS_Prepare(folder)) {
    Fail("a Prepare that should fail succeeded", what);
    return;
  }
  if (strstr(CS_LastError(), "the reference data prepared before stays in force") == NULL) {
    Fail("the last error does not say the earlier set stays", CS_LastError());
  }
  ExpectSameReplies(what);
}

static void ExpectRefusedRequest(void) {
  const size_t size = (size_t)256 * 1024 * 1024 + 16;
  char* request = malloc(size + 1);
  char reply[256];
  int32_t length;
  if (request == NULL) {
    Fail("no memory for the long request", NULL);
    return;
  }
  memset(request, ' ', size);
  memcpy(request, "{\"Group\":\"NRD\",\"Spell\":{}}", 26);
  request[size] = '\0';
  length = CS_Process(0, request, reply, sizeof(reply));
  free(request);
  if (length != 3 || strcmp(reply, "{}") != 0) Fail("a request over 256 MiB was grouped", reply);
  if (strstr(CS_LastError(), "longer than 256 MiB") == NULL) {
    Fail("the last error does not say why the request was refused", CS_LastError());
  }
  length = CS_Process(0, kRequestTexts[1], reply, sizeof(reply));
  if (length <= 3 || strstr(CS_LastError(), "longer than") != NULL) {
    Fail("the next request does not answer as before", CS_LastError());
  }
}

int main(int argc, char** argv) {
  int i;
  if (argc < 2) {
    fputs("usage: prepare_again_host GOOD_FOLDER [FAILING_FOLDER...]\n", stderr);
    return 2;
  }
  if (!CS_Prepare(NULL) && strstr(CS_LastError(), "no reference folder") == NULL) {
    Fail("a null folder is not refused by name", CS_LastError());
  }
  if (!CS_Prepare(argv[1])) {
    Fail("the good folder does not prepare", CS_LastError());
    return 1;
  }
  for (i = 0; i < kRequests; ++i) {
    if (CS_Process(0, kRequestTexts[i], replies[i], kReplySize) <= 0) Fail("no reply", NULL);
  }
  for (i = 2; i < argc; ++i) ExpectRefusedPrepare(argv[i], argv[i]);
  CS_SetReferenceDataKey("not the key", 11);
  ExpectRefusedPrepare(argv[1], "the good folder with a wrong key");
  ExpectRefusedPrepare(NULL, "a null folder");
  ExpectRefusedRequest();
  if (failures == 0)
    printf("prepare_again_host: %d failing folders, all replies unchanged\n", argc - 2);
  return failures == 0 ? 0 : 1;
}
