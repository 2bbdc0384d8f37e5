/*
 * Packs zero-terminated texts end to end in a buffer the caller owns, with used_ marking where the
 * next one goes. Returned pointers hold until a reset, release or attach lets later texts
 * overwrite them.
 */
#include "base/string_pool.h"

#include <strings.h>

#include <cstring>

#include "base/message.h"

string_pool::string_pool(const char* name) {
  if (name) strncpy(name_, name, sizeof name_ - 1);
}

void string_pool::attach(void* buffer, size_t size, const char* name) {
  name_[0] = 0;
  if (name) strncpy(name_, name, sizeof name_ - 1);
  buffer_ = static_cast<char*>(buffer);
  size_ = buffer ? size : 0;
  reset();
}

void string_pool::reset() {
  used_ = 0;
  count_ = 0;
  mark_used_ = 0;
  mark_count_ = 0;
}

const char* string_pool::intern(const char* text) {
  if (!text) return nullptr;
  // Steps from text to text by length plus terminator: "ab" then "cde" start at 0 and 3. The cost
  // grows with the pool.
  for (size_t offset = 0; offset < used_; offset += strlen(buffer_ + offset) + 1)
    if (strcasecmp(buffer_ + offset, text) == 0) return buffer_ + offset;
  return add(text);
}

const char* string_pool::add(const char* text) {
  if (!text) return nullptr;
  size_t length = strlen(text) + 1;
  // used_ never exceeds size_, so the subtraction cannot wrap.
  if (length > size_ - used_) {
    msg_set("string_pool \"%s\" is full (%zu of %zu bytes used)", name_, used_, size_);
    return nullptr;
  }
  char* copy = buffer_ + used_;
  memcpy(copy, text, length);
  used_ += length;
  ++count_;
  return copy;
}

void string_pool::get_mark() {
  mark_used_ = used_;
  mark_count_ = count_;
}

void string_pool::release_to_saved_mark() {
  used_ = mark_used_;
  count_ = mark_count_;
}
