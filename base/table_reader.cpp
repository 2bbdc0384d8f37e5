/*
 * Loads a whole table text into a temporary pool and walks it with one cursor, pos_. Both ways of
 * opening go through load(), which closes the previous text first and records a pool mark for
 * close() to release to. The reads skip blanks and comments before looking at the text. With
 * nothing loaded, the two consuming reads return false and at_end() answers true.
 */
#include "base/table_reader.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/file_bytes.h"
#include "base/mempool.h"
#include "base/message.h"

int table_reader::open(const char* file_name) { return load(file_name ? file_name : "", nullptr); }

int table_reader::open_text(const char* text) { return load("(text)", text ? text : ""); }

int table_reader::load(const char* file_name, const char* text) {
  // Must run before mark_ is overwritten below: it needs the old mark to give back the previous
  // text.
  close();
  snprintf(name_, sizeof name_, "%s", file_name);
  if (!pool_) {
    msg_set("Parse cannot open file %s: Corx temp mempool was not assigned", name_);
    return -1;
  }
  mark_ = pool_->get_mark();
  char* bytes = nullptr;
  size_t size = 0;
  file_bytes_result result = file_bytes_result::ok;
  if (text) {
    size = strlen(text);
    bytes = static_cast<char*>(pool_->allocate(size + 1, 1));
    // The terminator is copied too, because the strstr and strcspn scans run until a zero byte.
    if (bytes) memcpy(bytes, text, size + 1);
    result = bytes ? file_bytes_result::ok : file_bytes_result::no_room;
  } else {
    result = xml_load_file_bytes(file_name, pool_, &bytes, &size);
  }
  if (result == file_bytes_result::no_room)
    msg_set("Parse cannot open file %s: Corx temp mempool not large enough", name_);
  if (result != file_bytes_result::ok) return -1;
  text_ = bytes;
  size_ = size;
  pos_ = 0;
  return 0;
}

void table_reader::close() {
  // After a failed load or an earlier close text_ is null, so the pool is left alone.
  if (text_) pool_->release_to_mark(mark_);
  text_ = nullptr;
  size_ = 0;
  pos_ = 0;
}

void table_reader::skip_blanks() {
  // Repeats because blanks and comments can alternate; a line comment stops at its newline, which
  // the next round skips as a blank.
  for (;;) {
    while (pos_ < size_ && static_cast<unsigned char>(text_[pos_]) < '!') ++pos_;
    const char* p = text_ + pos_;
    if (size_ - pos_ >= 2 && p[0] == '/' && p[1] == '/') {
      const char* line_end = static_cast<const char*>(memchr(p, '\n', size_ - pos_));
      pos_ = line_end ? static_cast<size_t>(line_end - text_) : size_;
    } else if (size_ - pos_ >= 2 && p[0] == '/' && p[1] == '*') {
      const char* close = strstr(p + 2, "*/");
      pos_ = close ? static_cast<size_t>(close - text_) + 2 : size_;
    } else {
      return;
    }
  }
}

void table_reader::report_expected(const char* what) {
  int line = 1;
  for (size_t i = 0; i < pos_; ++i) line += text_[i] == '\n';
  const char* near = text_ + pos_;
  int shown = static_cast<int>(strcspn(near, "\r\n"));
  if (shown > 32) shown = 32;
  msg_set("%s (line %d): expected %s near \"%.*s\"", name_, line, what, shown, near);
}

bool table_reader::next_token(const char* keyword) {
  if (!text_) return false;
  skip_blanks();
  size_t length = strlen(keyword);
  // Matches a prefix, not a whole word: "name" accepts "names" and leaves the "s". After a
  // mismatch only blanks and comments have been passed, so another keyword can be tried.
  if (length > size_ - pos_ || strncasecmp(text_ + pos_, keyword, length) != 0) return false;
  pos_ += length;
  return true;
}

bool table_reader::at_end() {
  if (!text_) return true;
  skip_blanks();
  return pos_ == size_;
}

bool table_reader::quoted_string(char* buffer, int capacity, char open, char close) {
  if (!text_) return false;
  skip_blanks();
  if (pos_ == size_ || text_[pos_] != open) {
    report_expected("a string");
    return false;
  }
  size_t start = pos_ + 1;
  size_t end = start;
  while (end < size_ && text_[end] != close && text_[end] != '\n') ++end;
  if (end == size_ || text_[end] != close) {
    // Reported before pos_ moves, so the message quotes from the opening character.
    report_expected("a string terminator");
    pos_ = end;
    return false;
  }
  // The string is consumed before the size check, so reading continues after it even when it is
  // cut.
  pos_ = end + 1;
  size_t length = end - start;
  // One byte is for the terminator: with capacity 8, 7 characters fit, while 8 are cut to 7 and
  // reported.
  bool fits = capacity > 0 && length < static_cast<size_t>(capacity);
  if (capacity > 0) {
    size_t kept = fits ? length : static_cast<size_t>(capacity) - 1;
    memcpy(buffer, text_ + start, kept);
    buffer[kept] = 0;
  }
  if (!fits)
    msg_set("Not enough storage provided (%d)\nfor parsed C string (len=%d)", capacity, static_cast<int>(length));
  return fits;
}
