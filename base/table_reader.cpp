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
  close();
  snprintf(m_name, sizeof m_name, "%s", file_name);
  if (!m_pool) {
    msg_set("Parse cannot open file %s: Corx temp mempool was not assigned", m_name);
    return -1;
  }
  m_mark = m_pool->get_mark();
  char* bytes = nullptr;
  size_t size = 0;
  file_bytes_result result = file_bytes_result::ok;
  if (text) {
    size = strlen(text);
    bytes = static_cast<char*>(m_pool->allocate(size + 1, 1));
    if (bytes) memcpy(bytes, text, size + 1);
    result = bytes ? file_bytes_result::ok : file_bytes_result::no_room;
  } else {
    result = xml_load_file_bytes(file_name, m_pool, &bytes, &size);
  }
  if (result == file_bytes_result::no_room)
    msg_set("Parse cannot open file %s: Corx temp mempool not large enough", m_name);
  if (result != file_bytes_result::ok) return -1;
  m_text = bytes;
  m_size = size;
  m_pos = 0;
  return 0;
}

void table_reader::close() {
  if (m_text) m_pool->release_to_mark(m_mark);
  m_text = nullptr;
  m_size = 0;
  m_pos = 0;
}

void table_reader::skip_blanks() {
  for (;;) {
    while (m_pos < m_size && static_cast<unsigned char>(m_text[m_pos]) < '!') ++m_pos;
    const char* p = m_text + m_pos;
    if (m_size - m_pos >= 2 && p[0] == '/' && p[1] == '/') {
      const char* line_end = static_cast<const char*>(memchr(p, '\n', m_size - m_pos));
      m_pos = line_end ? static_cast<size_t>(line_end - m_text) : m_size;
    } else if (m_size - m_pos >= 2 && p[0] == '/' && p[1] == '*') {
      const char* close = strstr(p + 2, "*/");
      m_pos = close ? static_cast<size_t>(close - m_text) + 2 : m_size;
    } else {
      return;
    }
  }
}

void table_reader::report_expected(const char* what) {
  int line = 1;
  for (size_t i = 0; i < m_pos; ++i) line += m_text[i] == '\n';
  const char* near = m_text + m_pos;
  int shown = static_cast<int>(strcspn(near, "\r\n"));
  if (shown > 32) shown = 32;
  msg_set("%s (line %d): expected %s near \"%.*s\"", m_name, line, what, shown, near);
}

bool table_reader::next_token(const char* keyword) {
  if (!m_text) return false;
  skip_blanks();
  size_t length = strlen(keyword);
  if (length > m_size - m_pos || strncasecmp(m_text + m_pos, keyword, length) != 0) return false;
  m_pos += length;
  return true;
}

bool table_reader::at_end() {
  if (!m_text) return true;
  skip_blanks();
  return m_pos == m_size;
}

bool table_reader::quoted_string(char* buffer, int capacity, char open, char close) {
  if (!m_text) return false;
  skip_blanks();
  if (m_pos == m_size || m_text[m_pos] != open) {
    report_expected("a string");
    return false;
  }
  size_t start = m_pos + 1;
  size_t end = start;
  while (end < m_size && m_text[end] != close && m_text[end] != '\n') ++end;
  if (end == m_size || m_text[end] != close) {
    report_expected("a string terminator");
    m_pos = end;
    return false;
  }
  m_pos = end + 1;
  size_t length = end - start;
  bool fits = capacity > 0 && length < static_cast<size_t>(capacity);
  if (capacity > 0) {
    size_t kept = fits ? length : static_cast<size_t>(capacity) - 1;
    memcpy(buffer, m_text + start, kept);
    buffer[kept] = 0;
  }
  if (!fits)
    msg_set("Not enough storage provided (%d)\nfor parsed C string (len=%d)", capacity, static_cast<int>(length));
  return fits;
}
