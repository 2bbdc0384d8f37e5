/*
 * Independent helpers for formatting, copying, searching and checking 8-bit text. The writers cut
 * what does not fit and return the length actually stored, not the length wanted. Letter case is
 * folded byte by byte for ASCII in the converters and the substring search. Only the digit
 * grouping keeps state, a per-thread ring of result buffers.
 */
#include "base/text.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Bytes outside 'A'..'Z' pass unchanged, so the bytes of multi-byte UTF-8 characters survive.
inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

constexpr int GROUPED_BUFFER_COUNT = 16;
constexpr size_t GROUPED_BUFFER_SIZE = 513;

}  // namespace

int str_snprintf(char* buffer, size_t size, const char* format, ...) {
  if (!buffer || size == 0) return 0;
  if (!format) {
    buffer[0] = 0;
    return 0;
  }
  va_list args;
  va_start(args, format);
  int wanted = vsnprintf(buffer, size, format, args);
  va_end(args);
  buffer[size - 1] = 0;
  if (wanted < 0) {
    buffer[0] = 0;
    return 0;
  }
  // vsnprintf reports the untruncated length; with size 8 and 12 characters wanted, this returns
  // the 7 that were stored.
  return static_cast<size_t>(wanted) < size ? wanted : static_cast<int>(size - 1);
}

size_t str_ncopy(char* destination, const char* source, size_t size) {
  if (!destination || size == 0) return 0;
  size_t n = 0;
  if (source) {
    while (n + 1 < size && source[n]) {
      destination[n] = source[n];
      ++n;
    }
  }
  destination[n] = 0;
  return n;
}

void str_to_lower(char* text) {
  for (char* p = text; p && *p; ++p) *p = lower_ascii(*p);
}

void str_to_upper(char* text) {
  for (char* p = text; p && *p; ++p) *p = upper_ascii(*p);
}

const char* str_find_nocase(const char* text, const char* word) {
  if (!text || !word) return nullptr;
  for (const char* start = text;; ++start) {
    size_t i = 0;
    while (word[i] && lower_ascii(start[i]) == lower_ascii(word[i])) ++i;
    // Tested before the end of the text, so an empty word matches even in an empty text. The inner
    // loop cannot run past the text, as its zero byte differs from a remaining word character.
    if (!word[i]) return start;
    if (!*start) return nullptr;
  }
}

char* str_find_nocase(char* text, const char* word) {
  // The cast to const selects the other overload; without it this function would call itself
  // forever.
  return const_cast<char*>(str_find_nocase(static_cast<const char*>(text), word));
}

int str_list_find_nocase(const char* const* names, int count, const char* name) {
  if (!names || !name) return -1;
  for (int i = 0; i < count; ++i) {
    if (names[i] && strcasecmp(names[i], name) == 0) return i;
  }
  return -1;
}

const char* format_count_grouped(uint64_t n) {
  thread_local char buffers[GROUPED_BUFFER_COUNT][GROUPED_BUFFER_SIZE];
  thread_local int next = 0;
  char* out = buffers[next];
  // The ring lets several results appear in one printf call; the 17th call on a thread overwrites
  // the first result.
  next = (next + 1) % GROUPED_BUFFER_COUNT;

  char digits[24];
  int count = snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(n));
  size_t o = 0;
  for (int i = 0; i < count; ++i) {
    // A comma goes in where the digits still to write are a multiple of three: 1234567 gets one at
    // i = 1 (6 left) and i = 4 (3 left). The i > 0 test stops 123456 from starting with a comma.
    if (i > 0 && (count - i) % 3 == 0) out[o++] = ',';
    out[o++] = digits[i];
  }
  out[o] = 0;
  return out;
}

long text_first_binary_byte(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') return static_cast<long>(i);
    if (b == 0x7f) return static_cast<long>(i);
    if (b < 0x80) continue;
    // A UTF-8 sequence: a lead byte of 2 to 4 bytes, then its continuation bytes.
    const size_t length = (b & 0xe0) == 0xc0 ? 2 : (b & 0xf0) == 0xe0 ? 3 : (b & 0xf8) == 0xf0 ? 4 : 0;
    // Length 0 means a stray continuation byte or an invalid lead; 0xc0 and 0xc1 could only start
    // overlong forms, and leads above 0xf4 exceed the Unicode range.
    if (length == 0 || b == 0xc0 || b == 0xc1 || b > 0xf4) return static_cast<long>(i);
    // A wrong continuation byte is reported at its own offset, a sequence cut off by the end at
    // its lead: 41 C3 28 gives 2, while 41 C3 alone gives 1.
    for (size_t k = 1; k < length; ++k)
      if (i + k >= size || (bytes[i + k] & 0xc0) != 0x80) return static_cast<long>(i + k < size ? i + k : i);
    i += length - 1;
  }
  return -1;
}
