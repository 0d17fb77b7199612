/* A host written in C: the public headers compile as C99 and the exports and the handle
 * interface answer through them. */
#include <stdio.h>
#include <string.h>

#include "veltra/veltra.h"

int main(void) {
  PluginInfo info;
  char reply[512];
  int32_t length;
  if (Info(&info) != &info || info.versionMajor != 1 || info.versionMinor != 2) return 1;
  if (strcmp(CS_PluginName(), "Veltra_1718") != 0 || GetVersion() != 11) return 1;
  length = CS_Process(0, "{\"Group\":\"X\",\"Spell\":{}}", reply, sizeof(reply));
  if (length <= 0 || (size_t)length > sizeof(reply) || reply[length - 1] != '\0') return 1;
  if (strncmp(reply, "{\"Success\":false", 16) != 0) return 1;
  if (veltra_open_groupers() != 0 || veltra_close(NULL) != VELTRA_OK) return 1;
  if (veltra_open("/no/such/folder/", NULL, 0, NULL) != NULL) return 1;
  if (veltra_process(NULL, "{}", 2, reply, sizeof(reply)) != -VELTRA_ERROR_HANDLE) return 1;
  puts("c host: ok");
  return 0;
}
