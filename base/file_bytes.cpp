/*
 * Opens a named file, takes its size and reads it whole into one pool block, leaving a message on
 * failure; *data and *size are written only on success.
 */
#include "base/file_bytes.h"

#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"

file_bytes_result xml_load_file_bytes(const char* name, mempool_base* pool, char** data, size_t* size) {
  cfile* file = name ? cf_open(name, "rb") : nullptr;
  if (!file) {
    msg_set("File \"%s\" does not exist.", name ? name : "(null)");
    return file_bytes_result::missing;
  }
  size_t length = cf_get_size(file);
  // Stays as the answer for an empty file and for a short read.
  file_bytes_result result = file_bytes_result::failed;
  char* bytes = nullptr;
  if (length == 0) {
    msg_set("File %s is 0 bytes!", name);
  } else if (!(bytes = static_cast<char*>(pool->allocate(length + 1, 1)))) {
    msg_set("Mempool \"%s\" not large enough!", pool->name());
    result = file_bytes_result::no_room;
  } else if (cf_read(bytes, length, file) != length) {
    msg_set("Failed to read entire file!");
  } else {
    // Fills the extra byte that length + 1 reserved.
    bytes[length] = 0;
    *data = bytes;
    *size = length;
    result = file_bytes_result::ok;
  }
  cf_close(file);
  return result;
}
