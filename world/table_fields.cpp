/*
 * Reads single fields of a parsed table record and turns failures into notes instead of giving up
 * the record. Numbers go down one path: find the child's text, parse it, check the range where
 * there is one, and only then write the caller's variable, which is how a default survives a bad
 * field. The optional and required readers differ only in the flag they pass down that path. Where
 * a reader words its own reason, it sets the message first and notes it at once, so nothing may
 * come between the two calls.
 */
#include "world/table_fields.h"

#include <cstdio>
#include <cstring>

#include "app/table_check.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"

namespace {

// The child's text for a number: null, with the child noted when it has no text, or nothing
// noted when it is missing and optional.
const char* number_text(const xml_node* record, const char* name, bool required, table_problems& problems) {
  const xml_node* child = xtbl_find(record, name);
  if (!child) {
    if (required) {
      // Called again only for the message it leaves about the missing child.
      xtbl_get_required(record, name);
      problems.note(record);
    }
    return nullptr;
  }
  // An empty child is noted even when the field is optional; only an absent child counts as left
  // out.
  if (!child->text) {
    msg_set("Attribute \"%s\" contains no text.", name);
    problems.note(child);
  }
  return child->text;
}

// The parsed number of the child into `value`; a text that does not parse is noted.
template <typename T>
bool parse_number(T* value, const xml_node* record, const char* name, bool required, table_problems& problems,
                  bool (*parse)(const char*, T*)) {
  const char* text = number_text(record, name, required, problems);
  if (!text) return false;
  if (parse(text, value)) return true;
  // The parser's reason lies in the thread's message text, which msg_set is about to rewrite, so
  // it is copied out before it becomes an argument.
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("Field \"%s/%s\": %s", record->name, name, reason);
  problems.note(xtbl_find(record, name));
  return false;
}

bool read_int(int32_t* out, const xml_node* record, const char* name, bool required, table_problems& problems,
              int32_t min, int32_t max) {
  // A local takes the parsed number so that a refused one never reaches the caller: with limits
  // 0..255, a text of 300 is noted and `out` keeps its old value.
  int32_t value;
  if (!parse_number(&value, record, name, required, problems, xtbl_parse_int)) return false;
  if (value < min || value > max) {
    msg_set("\"%s\" %d is outside %d..%d.", name, value, min, max);
    problems.note(xtbl_find(record, name));
    return false;
  }
  *out = value;
  return true;
}

bool read_float(float* out, const xml_node* record, const char* name, bool required, table_problems& problems,
                float min, float max) {
  float value;
  if (!parse_number(&value, record, name, required, problems, xtbl_parse_float)) return false;
  if (value < min || value > max) {
    msg_set("\"%s\" %s is outside %g..%g.", name, xtbl_get_text(record, name), min, max);
    problems.note(xtbl_find(record, name));
    return false;
  }
  *out = value;
  return true;
}

bool read_bool(bool* out, const xml_node* record, const char* name, bool required, table_problems& problems) {
  bool value;
  if (!parse_number(&value, record, name, required, problems, xtbl_parse_bool)) return false;
  *out = value;
  return true;
}

}  // namespace

const char* table_text(const xml_node* record, const char* name) { return xtbl_get_text(record, name); }

bool table_name(char* buffer, size_t size, const xml_node* record, const char* name, table_problems& problems) {
  const char* text = xtbl_get_required_text(record, name);
  if (!text) {
    problems.note(record);
    return false;
  }
  str_ncopy(buffer, text, size);
  // A length equal to `size` is already a cut, because the terminator needs a byte: with size 8,
  // seven characters fit and eight are noted.
  if (strlen(text) >= size) {
    msg_set("\"%s\" \"%s\" is longer than %zu characters; cut to \"%s\".", name, text, size - 1, buffer);
    problems.note(xtbl_find(record, name));
  }
  return true;
}

bool table_optional_int(int32_t* out, const xml_node* record, const char* name, table_problems& problems, int32_t min,
                        int32_t max) {
  return read_int(out, record, name, false, problems, min, max);
}

bool table_optional_float(float* out, const xml_node* record, const char* name, table_problems& problems, float min,
                          float max) {
  return read_float(out, record, name, false, problems, min, max);
}

bool table_optional_bool(bool* out, const xml_node* record, const char* name, table_problems& problems) {
  return read_bool(out, record, name, false, problems);
}

bool table_required_int(int32_t* out, const xml_node* record, const char* name, table_problems& problems, int32_t min,
                        int32_t max) {
  return read_int(out, record, name, true, problems, min, max);
}

bool table_required_float(float* out, const xml_node* record, const char* name, table_problems& problems, float min,
                          float max) {
  return read_float(out, record, name, true, problems, min, max);
}

bool table_required_bool(bool* out, const xml_node* record, const char* name, table_problems& problems) {
  return read_bool(out, record, name, true, problems);
}

const xml_node* table_required_child(const xml_node* record, const char* name, table_problems& problems) {
  const xml_node* child = xtbl_get_required(record, name);
  if (!child) problems.note(record);
  return child;
}
