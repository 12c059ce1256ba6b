// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded before libzip (LD_PRELOAD), this zip_close fails as libzip's
// own does when memory runs out while the archive is written: the error
// set on the archive, -1 returned, the archive left open for zip_discard.

#include <zip.h>

extern "C" int zip_close(zip_t* archive) {
  zip_error_set(zip_get_error(archive), ZIP_ER_MEMORY, 0);
  return -1;
}
