#include "base/xtbl.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "base/file_bytes.h"
#include "base/mempool_virtual.h"
#include "base/message.h"
#include "base/say_once.h"

namespace {

// Each open table parses into a virtual pool of its own slot. A closed table's pool keeps its
// address space and its committed pages for the next table, so that opening tables one after
// another touches no fresh page; xtbl_trim gives the pages back.
struct open_table {
  virtual_mempool pool;
  const xml_node* table = nullptr;
  unsigned serial = 0;
  bool in_use = false;
  char file[256] = {};  // the file it was read from ("" for text in memory), for messages
};

std::mutex g_tables_lock;
open_table g_tables[XTBL_MAX_OPEN];
unsigned g_next_serial = 1;

open_table* take_slot() {
  std::lock_guard<std::mutex> hold(g_tables_lock);
  for (open_table& slot : g_tables) {
    if (slot.in_use) continue;
    if (!slot.pool.created()) {
      if (!slot.pool.create("xtbl temp pool", XTBL_TEMP_POOL_SIZE)) break;
      slot.pool.set_keep_pages(true);
    }
    slot.serial = g_next_serial++;
    slot.in_use = true;
    return &slot;
  }
  msg_set("No free temporary pool for another table.");
  return nullptr;
}

void give_back(open_table* slot) {
  std::lock_guard<std::mutex> hold(g_tables_lock);
  slot->pool.reset();
  slot->table = nullptr;
  slot->file[0] = 0;
  slot->serial = 0;
  slot->in_use = false;
}

// Puts `headline` above the reason the lower layers left in the message buffer.
void report_open_failure(const char* headline) {
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("%s\n%s", headline, reason);
}

// The "Table" element is either the root or a child of it.
const xml_node* find_table(const xml_node* root) {
  if (root && strcasecmp(root->name, "Table") == 0) return root;
  const xml_node* table = xml_find_child(root, "Table");
  if (!table && root) msg_set("No \"Table\" element.");
  return table;
}

// Parses a file (or, when `file_name` is null, `text`) into a fresh slot. A missing file is
// silent when `quiet_missing`.
xml_node* open_table_from(const char* file_name, const char* text, bool quiet_missing) {
  char headline[512];
  if (file_name) {
    snprintf(headline, sizeof headline, "The table file \"%s\" is missing or invalid.", file_name);
  } else {
    snprintf(headline, sizeof headline, "The table file is missing or invalid.");
  }
  open_table* slot = take_slot();
  if (!slot) {
    report_open_failure(headline);
    return nullptr;
  }
  const xml_node* root = nullptr;
  if (file_name) {
    char* bytes = nullptr;
    size_t size = 0;
    file_bytes_result read = xml_load_file_bytes(file_name, &slot->pool, &bytes, &size);
    if (read == file_bytes_result::missing && quiet_missing) {
      // A table the game runs without: its absence is no failure, so no reason is left.
      msg_clear();
      give_back(slot);
      return nullptr;
    }
    if (read == file_bytes_result::ok) root = xml_parse_buffer(bytes, size, &slot->pool, file_name);
  } else {
    root = xml_parse_text(text, &slot->pool);
  }
  const xml_node* table = root ? find_table(root) : nullptr;
  if (!table) {
    report_open_failure(headline);
    give_back(slot);
    return nullptr;
  }
  slot->table = table;
  snprintf(slot->file, sizeof slot->file, "%s", file_name ? file_name : "");
  return const_cast<xml_node*>(table);
}

const char* skip_blanks(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  return text;
}

// True when an exponent ("e5", "E-3") starts at `p`.
bool exponent_at(const char* p) {
  if (*p != 'e' && *p != 'E') return false;
  ++p;
  if (*p == '-' || *p == '+') ++p;
  return *p >= '0' && *p <= '9';
}

// Optional '-', then decimal or 0x hexadecimal digits up to the first foreign character. False
// when no digit was read or the magnitude needs more than 32 bits; *hex tells which was read.
bool parse_integer(const char* text, bool* negative, uint32_t* magnitude, bool* hex) {
  const char* p = skip_blanks(text);
  *negative = *p == '-';
  p += *negative;
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2]))) {
    base = 16;
    p += 2;
  }
  uint64_t value = 0;
  const char* start = p;
  for (;; ++p) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<unsigned>(*p - '0');
    } else if (base == 16 && isxdigit(static_cast<unsigned char>(*p))) {
      digit = static_cast<unsigned>((*p | 0x20) - 'a' + 10);
    } else {
      break;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return false;
  }
  *magnitude = static_cast<uint32_t>(value);
  *hex = base == 16;
  // "1e39" is a float's notation; reading its "1" would take a different number.
  return p != start && (base == 16 || !exponent_at(p));
}

template <typename T>
using parse_fn = bool (*)(const char*, T*);

thread_local xtbl_watch t_watch;

// The file of the open table whose parse memory holds `node`; "" when none does.
void file_of(const xml_node* node, char* out, size_t size) {
  out[0] = 0;
  std::lock_guard<std::mutex> hold(g_tables_lock);
  for (const open_table& slot : g_tables) {
    if (slot.in_use && slot.pool.contains(node)) {
      snprintf(out, size, "%s", slot.file[0] ? slot.file : "(text)");
      return;
    }
  }
}

// Without a watch the field is said in debug output, once per kind of problem, with its file,
// line and field; the reason stays in the message buffer for the caller.
void say_refused(const xml_node* owner, const xml_node* field) {
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  char file[256];
  file_of(field ? field : owner, file, sizeof file);
  say_once_like("table numbers", "The table \"%s\" (line %d): Field \"%s/%s\": %s; the default is kept", file,
                field   ? field->line
                : owner ? owner->line
                        : 0,
                owner ? owner->name : "", field ? field->name : "", reason);
  msg_set("%s", reason);
}

// Tells the thread's watcher that the field `field` of `owner` has a text that does not parse.
void refused(const xml_node* owner, const xml_node* field) {
  if (t_watch.refused)
    t_watch.refused(t_watch.context, owner, field);
  else
    say_refused(owner, field);
}

// The text of a required field, or null with the report of a missing or empty child.
const char* field_text(const xml_node* element, const char* name) {
  if (!element) {
    msg_set("Specified root does not exist.");
    return nullptr;
  }
  const xml_node* child = xml_find_child(element, name);
  if (!child) {
    msg_set("Attribute \"%s\" not found.\nAttribute \"%s\" could not be found.", name, name);
    return nullptr;
  }
  if (!child->text) msg_set("Attribute \"%s\" could not be found.", name);
  return child->text;
}

template <typename T>
bool read_field(T* out, const char* text, parse_fn<T> parse) {
  T value;
  if (!text || !parse(text, &value)) return false;
  *out = value;
  return true;
}

// The child `name` of `element` parsed into `out`. A missing child is reported only when
// `required`; a text that does not parse is reported and told to the watcher.
template <typename T>
bool read_child(T* out, const xml_node* element, const char* name, bool required, parse_fn<T> parse) {
  const char* text = required ? field_text(element, name) : xtbl_get_text(element, name);
  if (!text) return false;
  if (read_field<T>(out, text, parse)) return true;
  refused(element, xml_find_child(element, name));
  return false;
}

void copy_bounded(char* buffer, size_t size, const char* text) {
  if (size == 0) return;
  size_t length = strnlen(text, size - 1);
  memcpy(buffer, text, length);
  buffer[length] = 0;
}

bool read_xyz(float* out, const xml_node* vector, bool required) {
  static const char* const axes[3] = {"X", "Y", "Z"};
  float values[3];
  for (int i = 0; i < 3; ++i) {
    if (!read_child<float>(&values[i], vector, axes[i], required, xtbl_parse_float)) return false;
  }
  memcpy(out, values, sizeof values);
  return true;
}

}  // namespace

xml_node* xtbl_open(const char* file_name) { return open_table_from(file_name ? file_name : "", nullptr, false); }

bool xtbl_open_optional(const char* file_name, xml_node** out) {
  msg_clear();
  *out = open_table_from(file_name ? file_name : "", nullptr, true);
  return *out || !*thread_scratch_text();
}

xml_node* xtbl_open_text(const char* text) { return open_table_from(nullptr, text ? text : "", false); }

bool xtbl_dlc_file_name(char* out, size_t size, int package, const char* base_name) {
  if (package < 0 || package > 99 || !base_name) return false;
  int length = snprintf(out, size, "dlc%02d_%s", package, base_name);
  return length >= 0 && static_cast<size_t>(length) < size;
}

xml_node* xtbl_open_dlc(int package, const char* base_name) {
  char name[512];
  if (!xtbl_dlc_file_name(name, sizeof name, package, base_name)) return nullptr;
  return open_table_from(name, nullptr, true);
}

bool xtbl_open_package_optional(int package, const char* base_name, xml_node** out) {
  if (package < 0) return xtbl_open_optional(base_name, out);
  msg_clear();
  *out = xtbl_open_dlc(package, base_name);
  return *out || !*thread_scratch_text();
}

void xtbl_close(const xml_node* table) {
  open_table* chosen = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_tables_lock);
    for (open_table& slot : g_tables) {
      if (!slot.in_use) continue;
      bool match = table ? slot.table == table : !chosen || slot.serial > chosen->serial;
      if (match) chosen = &slot;
    }
  }
  if (chosen) give_back(chosen);
}

void xtbl_trim() {
  std::lock_guard<std::mutex> hold(g_tables_lock);
  for (open_table& slot : g_tables) {
    if (!slot.in_use) slot.pool.trim();
  }
  xml_trim();
}

int xtbl_open_count() {
  std::lock_guard<std::mutex> hold(g_tables_lock);
  int count = 0;
  for (const open_table& slot : g_tables) count += slot.in_use;
  return count;
}

xtbl_watch xtbl_set_watch(xtbl_watch watch) {
  xtbl_watch previous = t_watch;
  t_watch = watch;
  return previous;
}

xtbl_watch xtbl_current_watch() { return t_watch; }

void xtbl_tell_watch(const xml_node* owner, const xml_node* field) { refused(owner, field); }

xml_node* xtbl_find(const xml_node* element, const char* name) { return xml_find_child(element, name); }

xml_node* xtbl_get_required(const xml_node* element, const char* name) {
  xml_node* child = xml_find_child(element, name);
  if (!child) msg_set("Could not find required attribute %s:%s.", element ? element->name : "(null root)", name);
  return child;
}

const char* xtbl_get_required_text(const xml_node* element, const char* name) {
  if (!element) {
    msg_set("Specified root does not exist.");
    return nullptr;
  }
  const xml_node* child = xtbl_get_required(element, name);
  if (child && !child->text) msg_set("Attribute \"%s\" contains no text.", name);
  return child ? child->text : nullptr;
}

const char* xtbl_get_text(const xml_node* element, const char* name) {
  return xml_get_text(xml_find_child(element, name));
}

const char* xtbl_get_filename(const xml_node* element) { return xtbl_get_text(element, "Filename"); }

const char* xtbl_get_required_filename(const xml_node* element, const char* name) {
  const xml_node* child = xtbl_get_required(element, name);
  return child ? xtbl_get_required_text(child, "Filename") : nullptr;
}

bool xtbl_parse_int(const char* text, int32_t* out) {
  bool negative = false, hex = false;
  uint32_t magnitude = 0;
  // A decimal number must fit the signed range; hexadecimal text is a 32-bit pattern.
  bool read = parse_integer(text, &negative, &magnitude, &hex);
  uint32_t limit = negative ? 0x80000000u : hex ? 0xFFFFFFFFu : 0x7FFFFFFFu;
  if (!read || magnitude > limit) {
    msg_set("Could not parse \"%s\" into an integer.", text);
    *out = 0;
    return false;
  }
  *out = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}

bool xtbl_parse_uint(const char* text, uint32_t* out) {
  bool negative = false, hex = false;
  uint32_t magnitude = 0;
  if (!parse_integer(text, &negative, &magnitude, &hex) || negative) {
    msg_set("Could not parse \"%s\" into an integer.", text);
    *out = 0;
    return false;
  }
  *out = magnitude;
  return true;
}

bool xtbl_parse_float(const char* text, float* out) {
  const char* start = skip_blanks(text);
  const char* p = start + (*start == '-');
  size_t digits = strspn(p, "0123456789");
  p += digits;
  if (*p == '.') {
    size_t fraction = strspn(p + 1, "0123456789");
    digits += fraction;
    p += 1 + fraction;
  }
  if (digits > 0 && exponent_at(p)) {
    p += 1 + (p[1] == '-' || p[1] == '+');
    p += strspn(p, "0123456789");
  }
  // Only plain decimal notation is accepted; "0x.." must not slip through as 0.
  char number[64];
  size_t length = static_cast<size_t>(p - start);
  if (digits == 0 || *p == 'x' || *p == 'X' || length >= sizeof number) {
    msg_set("Could not convert \"%s\" to a float.", text);
    *out = 0.0f;
    return false;
  }
  memcpy(number, start, length);
  number[length] = 0;
  float value = strtof(number, nullptr);
  if (!std::isfinite(value)) {
    msg_set("Could not convert \"%s\" to a float: it is out of range.", text);
    *out = 0.0f;
    return false;
  }
  *out = value;
  return true;
}

bool xtbl_parse_bool(const char* text, bool* out) {
  const char* word = skip_blanks(text);
  *out = strcasecmp(word, "true") == 0 || strcasecmp(word, "yes") == 0;
  if (*out || strcasecmp(word, "false") == 0 || strcasecmp(word, "no") == 0) return true;
  msg_set("\"%s\" is not a Boolean value.", text);
  return false;
}

bool xtbl_read_int(int32_t* out, const xml_node* element, const char* name) {
  return read_child<int32_t>(out, element, name, true, xtbl_parse_int);
}

bool xtbl_read_uint(uint32_t* out, const xml_node* element, const char* name) {
  return read_child<uint32_t>(out, element, name, true, xtbl_parse_uint);
}

bool xtbl_read_float(float* out, const xml_node* element, const char* name) {
  return read_child<float>(out, element, name, true, xtbl_parse_float);
}

bool xtbl_read_bool(bool* out, const xml_node* element, const char* name) {
  return read_child<bool>(out, element, name, true, xtbl_parse_bool);
}

bool xtbl_read_vector(float* out, const xml_node* element, const char* name) {
  const xml_node* vector = name ? xtbl_get_required(element, name) : element;
  if (!vector) return false;
  return read_xyz(out, vector, true);
}

bool xtbl_try_read_int(int32_t* out, const xml_node* element, const char* name) {
  return read_child<int32_t>(out, element, name, false, xtbl_parse_int);
}

bool xtbl_try_read_uint(uint32_t* out, const xml_node* element, const char* name) {
  return read_child<uint32_t>(out, element, name, false, xtbl_parse_uint);
}

bool xtbl_try_read_float(float* out, const xml_node* element, const char* name) {
  return read_child<float>(out, element, name, false, xtbl_parse_float);
}

bool xtbl_try_read_bool(bool* out, const xml_node* element, const char* name) {
  return read_child<bool>(out, element, name, false, xtbl_parse_bool);
}

bool xtbl_try_read_vector(float* out, const xml_node* element, const char* name) {
  const xml_node* vector = name ? xml_find_child(element, name) : element;
  return vector && read_xyz(out, vector, false);
}

bool xtbl_read_string(char* buffer, size_t size, const xml_node* element, const char* name) {
  const char* text = field_text(element, name);
  if (text) copy_bounded(buffer, size, text);
  return text != nullptr;
}

bool xtbl_try_read_string(char* buffer, size_t size, const xml_node* element, const char* name) {
  const char* text = xtbl_get_text(element, name);
  if (text) copy_bounded(buffer, size, text);
  return text != nullptr;
}

int xtbl_read_string_list(const xml_node* element, char* array, size_t width, int capacity) {
  int count = 0;
  for (const xml_node* item = xml_find_child(element, "Element"); item && count < capacity;
       item = xml_find_next(element, item, "Element")) {
    copy_bounded(array + static_cast<size_t>(count++) * width, width, xml_get_text(item, ""));
  }
  return count;
}

int xtbl_read_float_list(float* out, int capacity, const xml_node* element) {
  int count = 0;
  for (const xml_node* item = xml_find_child(element, "Element"); item && count < capacity;
       item = xml_find_next(element, item, "Element")) {
    // A bad entry is reported and stored as 0 so that later entries keep their index.
    if (!xtbl_parse_float(xml_get_text(item, ""), &out[count++])) refused(element, item);
  }
  return count;
}

uint32_t xtbl_read_flags(const xml_node* element, const char* const* names, int count, bool quiet) {
  if (count > 32) count = 32;
  uint32_t bits = 0;
  for (const xml_node* flag = xml_find_child(element, "Flag"); flag; flag = xml_find_next(element, flag, "Flag")) {
    const char* text = xml_get_text(flag, "");
    int index = 0;
    while (index < count && strcasecmp(names[index], text) != 0) ++index;
    if (index < count) {
      bits |= 1u << index;
    } else if (!quiet) {
      msg_set("\"%s\" is not a valid flag name!", text);
    }
  }
  return bits;
}

int xtbl_read_type(const xml_node* element, const char* const* names, int count) {
  const char* text = xml_get_text(element, "");
  for (int index = 0; index < count; ++index) {
    if (strcasecmp(names[index], text) == 0) return index;
  }
  msg_set("\"%s\" is not a valid type string!", text);
  return -1;
}
