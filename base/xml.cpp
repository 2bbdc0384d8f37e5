#include "base/xml.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <pugixml.hpp>
#include <strings.h>
#include <vector>

#include "base/file_bytes.h"
#include "base/mempool.h"
#include "base/message.h"

namespace {

// The parser's own memory. It takes its node pages one by one and gives them all back when a
// document ends; handing those pages to the general heap makes it return them to the system, so
// every parse would fault the same pages in again. Freed blocks of up to PARSE_CACHE_LIMIT bytes
// are kept instead, by size in steps of PARSE_CACHE_STEP, until xml_trim.
constexpr size_t PARSE_CACHE_STEP = 4096;
constexpr size_t PARSE_CACHE_LIMIT = 64 * 1024;
constexpr size_t PARSE_CACHE_CLASSES = PARSE_CACHE_LIMIT / PARSE_CACHE_STEP;
constexpr size_t PARSE_BLOCK_HEADER = 16;  // keeps the block's class; the data stays 16-aligned

struct parse_cache {
  std::mutex lock;
  void* free_blocks[PARSE_CACHE_CLASSES] = {};  // each links to the next through its first word
};

parse_cache& cache() {
  static parse_cache* shared = new parse_cache;  // lives to the end: documents may outlive statics
  return *shared;
}

// Class 1..PARSE_CACHE_CLASSES for kept sizes, 0 for blocks that go straight to the heap.
size_t size_class(size_t size) {
  size_t steps = (size + PARSE_CACHE_STEP - 1) / PARSE_CACHE_STEP;
  return steps <= PARSE_CACHE_CLASSES ? steps : 0;
}

void* parse_allocate(size_t size) {
  size_t kind = size > SIZE_MAX - PARSE_BLOCK_HEADER - PARSE_CACHE_STEP ? 0 : size_class(size);
  void* block = nullptr;
  if (kind) {
    parse_cache& c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    block = c.free_blocks[kind - 1];
    if (block) c.free_blocks[kind - 1] = *static_cast<void**>(block);
  }
  if (!block) {
    if (size > SIZE_MAX - PARSE_BLOCK_HEADER) return nullptr;
    block = malloc(PARSE_BLOCK_HEADER + (kind ? kind * PARSE_CACHE_STEP : size));
    if (!block) return nullptr;
  }
  *static_cast<size_t*>(block) = kind;
  return static_cast<uint8_t*>(block) + PARSE_BLOCK_HEADER;
}

void parse_deallocate(void* data) {
  if (!data) return;
  void* block = static_cast<uint8_t*>(data) - PARSE_BLOCK_HEADER;
  size_t kind = *static_cast<size_t*>(block);
  if (!kind) {
    free(block);
    return;
  }
  parse_cache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  *static_cast<void**>(block) = c.free_blocks[kind - 1];
  c.free_blocks[kind - 1] = block;
}

// Installed before main, so that no block of the parser predates the hooks, and again checked
// before each parse in case a static constructor elsewhere parses first.
bool install_parse_memory() {
  static const bool installed = [] {
    pugi::set_memory_management_functions(parse_allocate, parse_deallocate);
    return true;
  }();
  return installed;
}

[[maybe_unused]] const bool PARSE_MEMORY_INSTALLED = install_parse_memory();

// Character data is trimmed and kept as it stands (entities are decoded here); a fragment
// parse keeps text outside the root so that it can be refused.
constexpr unsigned PARSE_OPTIONS = pugi::parse_cdata | pugi::parse_eol | pugi::parse_trim_pcdata | pugi::parse_fragment;

// Where the lines end, as they were before parsing (the parser rewrites text in place): one bit
// per byte. Elements are asked for in text order, so counting goes on from the last query.
struct line_map {
  std::vector<uint64_t> newline_bits;
  size_t word = 0;
  int lines_before_word = 0;
};

struct parse_context {
  char* buffer;
  size_t size;
  mempool_base* pool;
  const char* source;
  mutable line_map lines;
};

void map_lines(parse_context& ctx) {
  ctx.lines.newline_bits.assign(ctx.size / 64 + 1, 0);
  for (const char* p = ctx.buffer; p && (p = static_cast<const char*>(memchr(p, '\n', ctx.size - (p - ctx.buffer))));
       ++p) {
    size_t at = static_cast<size_t>(p - ctx.buffer);
    ctx.lines.newline_bits[at / 64] |= uint64_t{1} << (at % 64);
  }
}

// The line (from 1) of a byte of the text; 0 when the offset is unknown.
int line_at(const parse_context& ctx, ptrdiff_t offset) {
  if (offset < 0 || static_cast<size_t>(offset) > ctx.size) return 0;
  line_map& m = ctx.lines;
  size_t at = static_cast<size_t>(offset);
  if (at / 64 < m.word) {
    m.word = 0;
    m.lines_before_word = 0;
  }
  for (; m.word < at / 64; ++m.word) m.lines_before_word += std::popcount(m.newline_bits[m.word]);
  uint64_t below = (uint64_t{1} << (at % 64)) - 1;
  return 1 + m.lines_before_word + std::popcount(m.newline_bits[m.word] & below);
}

xml_node* parse_error(const parse_context& ctx, ptrdiff_t offset, const char* reason) {
  int line = line_at(ctx, offset);
  if (ctx.source) {
    msg_set("%s (line %d): %s", ctx.source, line, reason);
  } else {
    msg_set("(line %d): %s", line, reason);
  }
  return nullptr;
}

bool in_buffer(const parse_context& ctx, const char* text) {
  return text >= ctx.buffer && text <= ctx.buffer + ctx.size;
}

// Texts the parser kept in our buffer are used in place; anything else is copied into the pool.
char* keep_text(const parse_context& ctx, const char* text) {
  if (in_buffer(ctx, text)) return const_cast<char*>(text);
  size_t length = strlen(text);
  char* copy = static_cast<char*>(ctx.pool->allocate(length + 1, 1));
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "&#N;" or "&#xN;" at `p` (after the '#'); 0 when malformed or out of range.
uint32_t char_reference(const char* p, const char** end) {
  int base = 10;
  if (*p == 'x' || *p == 'X') {
    base = 16;
    ++p;
  }
  uint32_t code = 0;
  const char* start = p;
  for (int digit; (digit = hex_digit(*p)) >= 0 && digit < base; ++p) {
    code = code * base + digit;
    if (code > 0x10FFFF) return 0;
  }
  if (p == start || *p != ';') return 0;
  *end = p + 1;
  return code;
}

char* put_utf8(char* out, uint32_t code) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | code >> 6);
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | code >> 12);
    *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | code >> 18);
    *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
    *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// Decodes entities in place (the text only shrinks). Returns the first bad '&', or null.
const char* decode_entities(char* text) {
  static const struct {
    const char* name;
    char value;
  } named[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
  char* out = text;
  for (const char* p = text; *p;) {
    if (*p != '&') {
      *out++ = *p++;
      continue;
    }
    const char* bad = p++;
    if (*p == '#') {
      const char* end = nullptr;
      uint32_t code = char_reference(p + 1, &end);
      if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return bad;
      out = put_utf8(out, code);
      p = end;
      continue;
    }
    bool found = false;
    for (const auto& entity : named) {
      size_t length = strlen(entity.name);
      if (strncmp(p, entity.name, length) == 0) {
        *out++ = entity.value;
        p += length;
        found = true;
        break;
      }
    }
    if (!found) return bad;
  }
  *out = 0;
  return nullptr;
}

// Checks and decodes a run of character data; the first run becomes the element's text.
bool take_text(const parse_context& ctx, xml_node* out, pugi::xml_node data) {
  char* text = keep_text(ctx, data.value());
  if (!text) {
    msg_set("Mempool \"%s\" not large enough!", ctx.pool->name());
    return false;
  }
  if (data.type() == pugi::node_pcdata) {
    if (const char* bad = decode_entities(text)) {
      parse_error(ctx, in_buffer(ctx, bad) ? bad - ctx.buffer : -1, "Bad entity in XML file!");
      return false;
    }
  }
  if (!out->text) out->text = text;
  return true;
}

xml_node* make_node(const parse_context& ctx, pugi::xml_node source) {
  void* memory = ctx.pool->allocate(sizeof(xml_node), alignof(xml_node));
  char* name = memory ? keep_text(ctx, source.name()) : nullptr;
  if (!name) {
    msg_set("Mempool \"%s\" not large enough!", ctx.pool->name());
    return nullptr;
  }
  xml_node* node = new (memory) xml_node;
  node->name = name;
  node->line = line_at(ctx, source.offset_debug());
  return node;
}

// Copies the element tree into pool records without recursion; deeper nesting than
// XML_MAX_DEPTH is refused so that no reader of the tree can run out of stack.
xml_node* convert_tree(const parse_context& ctx, pugi::xml_node top) {
  struct frame {
    pugi::xml_node source;
    xml_node* node;
    xml_node* last_child;
  };
  frame stack[XML_MAX_DEPTH];
  xml_node* root = make_node(ctx, top);
  if (!root) return nullptr;
  int depth = 0;
  stack[0] = {top, root, nullptr};
  pugi::xml_node cursor = top.first_child();
  for (;;) {
    for (; cursor; cursor = cursor.next_sibling()) {
      frame& parent = stack[depth];
      pugi::xml_node_type type = cursor.type();
      if (type == pugi::node_pcdata || type == pugi::node_cdata) {
        if (!take_text(ctx, parent.node, cursor)) return nullptr;
      }
      if (type != pugi::node_element) continue;
      if (depth + 1 == XML_MAX_DEPTH) return parse_error(ctx, cursor.offset_debug(), "Nesting too deep in XML file!");
      xml_node* node = make_node(ctx, cursor);
      if (!node) return nullptr;
      (parent.last_child ? parent.last_child->next : parent.node->child) = node;
      parent.last_child = node;
      stack[++depth] = {cursor, node, nullptr};
      break;
    }
    if (cursor) {
      cursor = cursor.first_child();
      continue;
    }
    if (depth == 0) return root;
    cursor = stack[depth--].source.next_sibling();
  }
}

}  // namespace

xml_node* xml_parse_buffer(char* buffer, size_t size, mempool_base* pool, const char* source) {
  parse_context ctx{buffer, size, pool, source, {}};
  install_parse_memory();
  map_lines(ctx);
  pugi::xml_document document;
  // The terminating zero is handed over too, so the parser never overwrites the last byte.
  pugi::xml_parse_result result = document.load_buffer_inplace(buffer, size + 1, PARSE_OPTIONS, pugi::encoding_utf8);
  if (result.status == pugi::status_end_element_mismatch)
    return parse_error(ctx, result.offset, "Unclosed tag in XML file!");
  if (!result) return parse_error(ctx, result.offset, result.description());
  pugi::xml_node top;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      return parse_error(ctx, node.offset_debug(), "Text outside of a tag!");
    }
    if (node.type() != pugi::node_element) continue;
    if (top) return parse_error(ctx, node.offset_debug(), "More than one root element in XML file!");
    top = node;
  }
  if (!top) return parse_error(ctx, static_cast<ptrdiff_t>(size), "No data in XML file!");
  return convert_tree(ctx, top);
}

xml_node* xml_load_file(const char* path, mempool_base* pool) {
  char* bytes = nullptr;
  size_t size = 0;
  if (xml_load_file_bytes(path, pool, &bytes, &size) != file_bytes_result::ok) return nullptr;
  return xml_parse_buffer(bytes, size, pool, path);
}

xml_node* xml_parse_text(const char* text, mempool_base* pool) {
  size_t size = text ? strlen(text) : 0;
  char* copy = static_cast<char*>(pool->allocate(size + 1, 1));
  if (!copy) {
    msg_set("Mempool \"%s\" not large enough!", pool->name());
    return nullptr;
  }
  if (size) memcpy(copy, text, size);
  copy[size] = 0;
  return xml_parse_buffer(copy, size, pool, nullptr);
}

void xml_trim() {
  parse_cache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  for (void*& head : c.free_blocks) {
    while (void* block = head) {
      head = *static_cast<void**>(block);
      free(block);
    }
  }
}

namespace {

uint8_t lower_ascii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Names compare without case (ASCII letters only, as strcasecmp in the C locale); inlined because
// lookups run once per field read.
bool same_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    uint8_t x = static_cast<uint8_t>(*a), y = static_cast<uint8_t>(*b);
    if (x != y && lower_ascii(x) != lower_ascii(y)) return false;
    if (!x) return true;
  }
}

xml_node* first_named(xml_node* node, const char* name) {
  while (node && !same_name(node->name, name)) node = node->next;
  return node;
}

}  // namespace

bool xml_is_named(const xml_node* node, const char* name) {
  return node && node->name && name && same_name(node->name, name);
}

xml_node* xml_find_child(const xml_node* node, const char* name) {
  return node ? first_named(node->child, name) : nullptr;
}

xml_node* xml_find_next(const xml_node* parent, const xml_node* child, const char* name) {
  return child ? first_named(child->next, name) : nullptr;
}

int xml_count_children(const xml_node* node, const char* name) {
  int count = 0;
  for (xml_node* child = xml_find_child(node, name); child; child = xml_find_next(node, child, name)) ++count;
  return count;
}

const char* xml_get_text(const xml_node* node, const char* fallback) {
  return node && node->text ? node->text : fallback;
}

namespace {

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return p;
}

// Magnitudes stop growing here: far past every field, so an overflow is still seen as one.
constexpr uint64_t MAGNITUDE_CAP = uint64_t{1} << 40;

// Blanks, an optional sign, then decimal digits, or hexadecimal ones after "0x" when `hex`. False
// when no digit was read; *end is the first character after the number.
bool scan_integer(const char* text, bool hex, int64_t* value, const char** end) {
  const char* p = skip_blanks(text);
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  unsigned base = 10;
  if (hex && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0) {
    base = 16;
    p += 2;
  }
  uint64_t magnitude = 0;
  const char* start = p;
  for (int digit; (digit = hex_digit(*p)) >= 0 && static_cast<unsigned>(digit) < base; ++p) {
    magnitude = magnitude * base + static_cast<unsigned>(digit);
    if (magnitude > MAGNITUDE_CAP) magnitude = MAGNITUDE_CAP;
  }
  if (p == start) return false;
  *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  *end = p;
  return true;
}

// A decimal float (no hexadecimal form); false when none was read. *end follows the number.
bool scan_float(const char* text, float* value, const char** end) {
  const char* p = skip_blanks(text);
  const char* digits = p + (*p == '-' || *p == '+');
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
  char* stop = nullptr;
  *value = strtof(p, &stop);
  if (stop == p) return false;
  *end = stop;
  return true;
}

bool at_text_end(const char* p) { return *skip_blanks(p) == 0; }

bool refuse_number(const xml_node* node, const char* problem) {
  const char* text = node && node->text ? node->text : "";
  msg_set("line %d: <%s> \"%s\" %s", node ? node->line : 0, node ? node->name : "", text, problem);
  return false;
}

}  // namespace

int xml_get_int(const xml_node* node, int fallback) {
  const char* text = xml_get_text(node);
  int64_t value = 0;
  const char* end = nullptr;
  if (!text || !scan_integer(text, true, &value, &end) || value < INT32_MIN || value > INT32_MAX) return fallback;
  return static_cast<int>(value);
}

unsigned xml_get_uint(const xml_node* node, unsigned fallback) {
  const char* text = xml_get_text(node);
  int64_t value = 0;
  const char* end = nullptr;
  if (!text || !scan_integer(text, false, &value, &end) || value < 0 || value > UINT32_MAX) return fallback;
  return static_cast<unsigned>(value);
}

float xml_get_float(const xml_node* node, float fallback) {
  const char* text = xml_get_text(node);
  float value = 0.0f;
  const char* end = nullptr;
  if (!text || !scan_float(text, &value, &end) || !std::isfinite(value)) return fallback;
  return value;
}

bool xml_get_bool(const xml_node* node, bool fallback) {
  const char* text = xml_get_text(node);
  if (!text) return fallback;
  return strcasecmp(text, "yes") == 0 || strcasecmp(text, "true") == 0 || strcmp(text, "1") == 0;
}

void xml_child_int(const xml_node* node, const char* name, int* out, int fallback) {
  *out = xml_get_int(xml_find_child(node, name), fallback);
}

void xml_child_float(const xml_node* node, const char* name, float* out, float fallback) {
  *out = xml_get_float(xml_find_child(node, name), fallback);
}

void xml_child_vector4(const xml_node* node, const char* name, float* out, const float* fallback) {
  const char* text = xml_get_text(xml_find_child(node, name));
  float values[4];
  for (int i = 0; i < 4 && text; ++i) {
    const char* end = nullptr;
    text = scan_float(text, &values[i], &end) && std::isfinite(values[i]) ? end : nullptr;
  }
  memcpy(out, text ? values : fallback, sizeof values);
}

bool xml_read_int(const xml_node* node, int32_t* out, int32_t min, int32_t max, bool hex) {
  if (!node || !node->text) return refuse_number(node, "has no number");
  int64_t value = 0;
  const char* end = nullptr;
  if (!scan_integer(node->text, hex, &value, &end) || !at_text_end(end))
    return refuse_number(node, hex ? "is not a decimal or 0x hexadecimal integer" : "is not a decimal integer");
  if (value < min || value > max) {
    char problem[64];
    snprintf(problem, sizeof problem, "is outside %d..%d", min, max);
    return refuse_number(node, problem);
  }
  *out = static_cast<int32_t>(value);
  return true;
}

bool xml_read_float(const xml_node* node, float* out) { return xml_read_floats(node, out, 1); }

bool xml_read_floats(const xml_node* node, float* out, int count) {
  if (!node || !node->text) return refuse_number(node, "has no number");
  float values[16];
  if (count < 1 || count > 16) return refuse_number(node, "asks for too many numbers");
  const char* p = node->text;
  for (int i = 0; i < count; ++i) {
    const char* end = nullptr;
    if (!scan_float(p, &values[i], &end)) {
      char problem[64];
      snprintf(problem, sizeof problem, "does not hold %d decimal number%s", count, count == 1 ? "" : "s");
      return refuse_number(node, problem);
    }
    if (!std::isfinite(values[i])) return refuse_number(node, "holds a number that is not finite");
    p = end;
  }
  if (!at_text_end(p)) return refuse_number(node, "has text after its numbers");
  memcpy(out, values, sizeof(float) * static_cast<size_t>(count));
  return true;
}

bool xml_text_floats(const char* text, float* out, int count) {
  if (!text) return false;
  for (int i = 0; i < count; ++i) {
    const char* end = nullptr;
    if (!scan_float(text, &out[i], &end) || !std::isfinite(out[i])) return false;
    text = end;
  }
  return at_text_end(text);
}

bool xml_scan_int(const char* text, bool hex, int64_t* out, const char** end) {
  return text && scan_integer(text, hex, out, end);
}
