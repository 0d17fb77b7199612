/* A host written in C: the public header compiles as C99 and the exports answer through it. */
#include <stdio.h>
#include <string.h>

#include "veltra/plugin.h"

int main(void) {
  PluginInfo info;
  char reply[512];
  int32_t length;
  if (Info(&info) != &info || info.versionMajor != 1 || info.versionMinor != 2) return 1;
  if (strcmp(CS_PluginName(), "Veltra_1718") != 0 || GetVersion() != 11) return 1;
  length = CS_Process(0, "{\"Group\":\"X\",\"Spell\":{}}", reply, sizeof(reply));
  if (length <= 0 || (size_t)length > sizeof(reply) || reply[length - 1] != '\0') return 1;
  if (strncmp(reply, "{\"Success\":false", 16) != 0) return 1;
  puts("c host: ok");
  return 0;
}
