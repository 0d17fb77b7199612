/* An example host: opens two reference folders at once (this year's and next year's tables, say)
 * and groups the same request with each, printing both replies. Each set is a grouper of its
 * own; both stay open side by side and could be used from any number of threads.
 *
 * Usage: two_sets FOLDER_A/ FOLDER_B/
 * Both folders are opened with the key setting (VELTRA_REFERENCE_DATA_KEY, else the shipped key);
 * a host with a key per set passes it to veltra_open as key and key_len instead of NULL and 0.
 *
 * Build against an installation:  cmake -S examples -B build-example -DCMAKE_PREFIX_PATH=PREFIX
 * or:                             cc two_sets.c $(pkg-config --cflags --libs veltra)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <veltra/veltra.h>

static const char kRequest[] =
    "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"45\","
    "\"SEX\":\"1\",\"CLASSPAT\":\"1\",\"ADMISORC\":\"19\",\"ADMIMETH\":\"21\",\"DISDEST\":\"19\","
    "\"DISMETH\":\"1\",\"MAINSPEF\":\"100\",\"TRETSPEF\":\"100\",\"EpiDur\":\"2\","
    "\"Diagnosis\":[\"G101\"],\"Procedure\":[\"D111\",\"A751\",\"R211\",\"R981\"]}]}}";

/* The reply to `request`, in memory the caller frees; NULL on failure. A first call with a small
 * buffer usually fits; when it does not, the result says how large the buffer must be. */
static char* Group(const veltra_grouper* g, const char* request) {
  size_t capacity = 1024;
  char* reply = malloc(capacity);
  while (reply != NULL) {
    int64_t needed = veltra_process(g, request, strlen(request), reply, capacity);
    char* larger;
    if (needed < 0) {
      fprintf(stderr, "two_sets: %s\n", veltra_status_text((int32_t)-needed));
      break;
    }
    if ((size_t)needed <= capacity) return reply;
    capacity = (size_t)needed;
    larger = realloc(reply, capacity);
    if (larger == NULL) break;
    reply = larger;
  }
  free(reply);
  return NULL;
}

int main(int argc, char** argv) {
  veltra_grouper* sets[2] = {NULL, NULL};
  int failed = 0;
  int i;
  if (argc != 3) {
    fprintf(stderr, "usage: two_sets FOLDER_A/ FOLDER_B/\n");
    return 2;
  }
  for (i = 0; i < 2 && !failed; ++i) {
    veltra_error err;
    sets[i] = veltra_open(argv[1 + i], NULL, 0, &err);
    if (sets[i] == NULL) {
      fprintf(stderr, "two_sets: %s (%s)\n", err.message, veltra_status_text(err.code));
      failed = 1;
    }
  }
  if (!failed) printf("veltra %s, %zu groupers open\n", veltra_version(), veltra_open_groupers());
  for (i = 0; i < 2 && !failed; ++i) {
    char* reply = Group(sets[i], kRequest);
    if (reply == NULL) {
      failed = 1;
    } else {
      printf("%s\n%s\n", argv[1 + i], reply);
      free(reply);
    }
  }
  for (i = 0; i < 2; ++i) veltra_close(sets[i]);
  return failed;
}
