/*
 * Hashes a whole buffer in one MD5 init, update and final pass.
 */
#include "base/digest.h"

#include <md5.h>

void save_digest(uint8_t out[SAVE_DIGEST_SIZE], const void* data, size_t size) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, static_cast<const uint8_t*>(data), size);
  MD5Final(out, &ctx);
}
