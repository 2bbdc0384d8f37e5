#pragma once
// Parsed XML: a tree of elements, each with a name, its own character content, a first child
// and a next sibling. Attributes, comments, declarations and processing instructions are
// skipped. The nodes and their texts live in the pool the document was parsed into and stay
// valid until that pool is reset or released. Element names are compared without case.

#include <cstddef>
#include <cstdint>

class mempool_base;

struct xml_node {
  const char* name = "";
  const char* text = nullptr;  // first run of character data (trimmed, entities decoded); null when none
  xml_node* child = nullptr;
  xml_node* next = nullptr;
  int line = 0;  // the line of its start tag in the parsed text (from 1), for messages
};

// Deeper element nesting is refused as malformed.
constexpr int XML_MAX_DEPTH = 256;

// Reads and parses a whole file into `pool`; the root element or null. The reason is left in
// the thread's message: "File \"%s\" does not exist.", "File %s is 0 bytes!", "Failed to read
// entire file!", "Mempool \"%s\" not large enough!", or a parse error written as
// "<file> (line %d): %s" with "No data in XML file!", "Unclosed tag in XML file!",
// "Text outside of a tag!" and the like.
xml_node* xml_load_file(const char* path, mempool_base* pool);
// Parses XML text held in memory (copied into `pool`); null on a syntax error ("(line %d): %s").
xml_node* xml_parse_text(const char* text, mempool_base* pool);
// Parses `size` bytes at `buffer` in place; the buffer must hold a zero byte at [size] and
// outlive the nodes. `source` names the text in messages (may be null).
xml_node* xml_parse_buffer(char* buffer, size_t size, mempool_base* pool, const char* source);
// The parser keeps the working memory of finished parses for the next one; this gives it back.
void xml_trim();

// The node is named `name`, in any case (false for a null node).
bool xml_is_named(const xml_node* node, const char* name);
// First child named `name`, or null (also for a null node).
xml_node* xml_find_child(const xml_node* node, const char* name);
// Next sibling after `child` named `name`, or null. `parent` is accepted for callers that walk
// from the parent; a null child gives null.
xml_node* xml_find_next(const xml_node* parent, const xml_node* child, const char* name);
// Number of children named `name`; 0 for a null node.
int xml_count_children(const xml_node* node, const char* name);

// The node's text, or `fallback` when the node or its text is missing.
const char* xml_get_text(const xml_node* node, const char* fallback = nullptr);
// Integer text: decimal, or hexadecimal after "0x"; a leading zero never means octal. Reading stops
// at the first foreign character ("2.5" gives 2). `fallback` when missing, when no digit was read
// or when the number does not fit an int (never wrapped).
int xml_get_int(const xml_node* node, int fallback);
// Unsigned decimal text; `fallback` when missing, unreadable, negative or past 32 bits.
unsigned xml_get_uint(const xml_node* node, unsigned fallback);
// Decimal float text; `fallback` when missing, unreadable or not finite (NaN, infinities and
// numbers past the float range).
float xml_get_float(const xml_node* node, float fallback);
// "yes", "true" or "1" (any case) are true, any other text false; `fallback` when missing.
bool xml_get_bool(const xml_node* node, bool fallback);

// The named child read as above into `out`; `fallback` when the child is missing.
void xml_child_int(const xml_node* node, const char* name, int* out, int fallback);
void xml_child_float(const xml_node* node, const char* name, float* out, float fallback);
// Four floats separated by blanks or line breaks; `fallback` (four floats) when the child is
// missing, holds fewer than four numbers or one that is not finite.
void xml_child_vector4(const xml_node* node, const char* name, float* out, const float* fallback);

// Checked readers for fields whose bad value the caller skips or refuses. The text must be one
// number with only blanks around it. True with `out` written; else false, `out` untouched and
// "line N: <name> \"text\" ..." in the message buffer naming the element's line and name (the
// caller adds its file). Integers are decimal, or hexadecimal after "0x" only when `hex` is set;
// a value outside min..max is refused, never wrapped. Floats are decimal and must be finite.
bool xml_read_int(const xml_node* node, int32_t* out, int32_t min, int32_t max, bool hex);
bool xml_read_float(const xml_node* node, float* out);
// `count` floats separated by blanks or line breaks, each finite, nothing else.
bool xml_read_floats(const xml_node* node, float* out, int count);

// The same rules on plain text, for writers that take numbers apart themselves (no message):
// `count` finite floats with only blanks around them; one integer at the start of `text` (after
// blanks, hexadecimal after "0x" only when `hex`), *end following it, its magnitude capped far
// past 32 bits so that a range check still sees an overflow.
bool xml_text_floats(const char* text, float* out, int count);
bool xml_scan_int(const char* text, bool hex, int64_t* out, const char** end);
