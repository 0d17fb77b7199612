/* A host written in C: veltra/batch.h compiles as C99 and its functions answer through it. The
 * plug-in's path is the first argument. */
#include <stdio.h>
#include <string.h>

#include "veltra/batch.h"

int main(int argc, char** argv) {
  static const char text[] = "SpellId,Id\nA,1\nA,2\nB,1\n";
  veltra_batch_scan_options options = VELTRA_BATCH_SCAN_OPTIONS_INIT;
  veltra_batch_options run = VELTRA_BATCH_OPTIONS_INIT;
  veltra_batch_input input;
  veltra_batch_scan* scan = NULL;
  veltra_batch_result* result = NULL;
  veltra_batch_plugin* plugin;
  veltra_error error;
  if (argc < 2) return 1;
  if (veltra_batch_scan_text(text, strlen(text), &options, &scan) != VELTRA_OK) return 1;
  if (scan->header_size != 11 || scan->rows != 3 || scan->spell_count != 2) return 1;
  if (scan->cut != (int64_t)(strlen(text) - 4)) return 1;
  veltra_batch_scan_free(scan);
  plugin = veltra_batch_load(argv[1], &error);
  if (plugin == NULL || error.code != VELTRA_OK) return 1;
  input.name = NULL;
  input.text = text;
  input.len = strlen(text);
  input.lines_before = 0;
  run.method = "APC";
  if (veltra_batch_group(plugin, NULL, &input, 1, &run, &result) != VELTRA_ERROR_HANDLE) return 1;
  if (result != NULL) return 1;
  veltra_batch_release(plugin);
  puts("c batch host: ok");
  return 0;
}
