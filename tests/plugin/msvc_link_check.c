/* Linked the way an MSVC host links (clang in MSVC mode, lld-link, no C runtime) against the
 * import library veltra_1718.lib: the handle interface resolves through it and answers. Its entry
 * point returns 0 when it does. */
#include "veltra/veltra.h"

int veltra_link_check(void) {
  const char* version = veltra_version();
  if (version == 0 || version[0] == '\0') return 1;
  if (veltra_open_groupers() != 0 || veltra_close(0) != VELTRA_OK) return 1;
  return veltra_process(0, "{}", 2, 0, 0) == -VELTRA_ERROR_HANDLE ? 0 : 1;
}
