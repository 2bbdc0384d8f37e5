#pragma once
// The ".xtbl" data tables: XML files whose "Table" element holds one child per record, each
// record a set of field elements read by name (without case). Every reader that fails leaves
// its reason in the thread's message buffer and leaves its output untouched.
//
// Readers take (out, element, name). A table is parsed into a temporary pool that stays held
// until xtbl_close.

#include <cstddef>
#include <cstdint>

#include "base/xml.h"

// Tables open at once; a further xtbl_open is refused. A closed table's parse memory stays
// committed for the next table until xtbl_trim.
constexpr int XTBL_MAX_OPEN = 16;
// Parse memory of one table (file bytes plus node records).
constexpr size_t XTBL_TEMP_POOL_SIZE = 64u << 20;

// The "Table" element of the file, or null with "The table file \"%s\" is missing or invalid."
// (a second line gives the reason).
xml_node* xtbl_open(const char* file_name);
// A table the game runs without: true with *out null when the file does not exist, true with
// its "Table" element when it parses, false with xtbl_open's report when it exists and does not.
bool xtbl_open_optional(const char* file_name, xml_node** out);
// The same for table text in memory; null with "The table file is missing or invalid.".
xml_node* xtbl_open_text(const char* text);
// Opens the downloadable-content variant "dlc%02d_%s" of `base_name` for package `package`
// (0..99). Null without a report when the variant does not exist; a damaged one is reported
// like xtbl_open.
xml_node* xtbl_open_dlc(int package, const char* base_name);
// The base table (package < 0) or package `package`'s "dlcNN_" variant, as xtbl_open_optional: true
// with *out null when that file does not exist, false with the report when it exists and does not
// parse.
bool xtbl_open_package_optional(int package, const char* base_name, xml_node** out);
// Writes "dlc%02d_%s" into `out`; false when it does not fit or the package is out of range.
bool xtbl_dlc_file_name(char* out, size_t size, int package, const char* base_name);
// Releases the temporary pool of the table whose "Table" element is `table`, or of the table
// opened last when `table` is null. Every element of that table becomes invalid.
void xtbl_close(const xml_node* table = nullptr);
// Gives back the parse memory of every closed table and the parser's kept memory.
void xtbl_trim();
// Tables whose temporary pool is still held.
int xtbl_open_count();

// A lenient table reader keeps a default where a field does not parse; so that such a field is
// never taken silently, the reader sets a watch on its thread for the length of the load. Every
// xtbl_read_* / xtbl_try_read_* (and xtbl_read_float_list) that meets a present field whose text
// does not parse calls `refused` with the field's owner and the field (the reason is in the
// message buffer). A missing field is never told. Without a watch such a field is said in debug
// output ("The table \"FILE\" (line N): Field \"OWNER/FIELD\": REASON; the default is kept", once
// per kind of problem), so that no table number is taken silently.
struct xtbl_watch {
  void (*refused)(void* context, const xml_node* owner, const xml_node* field) = nullptr;
  void* context = nullptr;
};
// Sets the thread's watch; returns the one it replaces (to be put back when the load ends).
xtbl_watch xtbl_set_watch(xtbl_watch watch);
xtbl_watch xtbl_current_watch();
// Tells the watch about a field a reader parsed by hand (xtbl_parse_*) and refused.
void xtbl_tell_watch(const xml_node* owner, const xml_node* field);

// Child lookups. xtbl_find is silent; xtbl_get_required reports
// "Could not find required attribute %s:%s." (parent name, or "(null root)").
xml_node* xtbl_find(const xml_node* element, const char* name);
xml_node* xtbl_get_required(const xml_node* element, const char* name);
// Text of the named child. The required form reports "Specified root does not exist.", a
// missing child as above, or "Attribute \"%s\" contains no text."; the other is silent.
const char* xtbl_get_required_text(const xml_node* element, const char* name);
const char* xtbl_get_text(const xml_node* element, const char* name);
// Text of the "Filename" child of `element` (silent), or of the child `name` (required).
const char* xtbl_get_filename(const xml_node* element);
const char* xtbl_get_required_filename(const xml_node* element, const char* name);

// Text parsers: true and the value, or false, 0 / false and a report.
// Integers: optional '-', decimal or "0x"/"0X" hexadecimal; reading stops at the first foreign
// character. A decimal number must fit the field's range (never wrapped); hexadecimal text is a
// 32-bit pattern (0xFFFFFFFF reads as -1 into a signed field). No digit, or a number that does not
// fit: "Could not parse \"%s\" into an integer.". Floats: optional '-', integer part, optional
// fraction, optional exponent ("1.5e3"); anything else (hex text included): "Could not convert \"%s\"
// to a float."; a number past the float range ("1e39"): "Could not convert \"%s\" to a float: it is
// out of range.". A decimal integer followed by an exponent is refused, never read as its digits. Booleans:
// "true"/"yes", "false"/"no" (any case); else "\"%s\" is not a Boolean value.".
bool xtbl_parse_int(const char* text, int32_t* out);
bool xtbl_parse_uint(const char* text, uint32_t* out);
bool xtbl_parse_float(const char* text, float* out);
bool xtbl_parse_bool(const char* text, bool* out);

// Required fields: a missing child or a bad value is reported and `out` is left alone.
bool xtbl_read_int(int32_t* out, const xml_node* element, const char* name);
bool xtbl_read_uint(uint32_t* out, const xml_node* element, const char* name);
bool xtbl_read_float(float* out, const xml_node* element, const char* name);
bool xtbl_read_bool(bool* out, const xml_node* element, const char* name);
// Children "X", "Y", "Z" of the child `name` (of `element` itself when `name` is null) into
// out[0..2]; all three or nothing is written.
bool xtbl_read_vector(float* out, const xml_node* element, const char* name);
// Optional fields: true, and `out` written, only when the child exists, has text and parses.
bool xtbl_try_read_int(int32_t* out, const xml_node* element, const char* name);
bool xtbl_try_read_uint(uint32_t* out, const xml_node* element, const char* name);
bool xtbl_try_read_float(float* out, const xml_node* element, const char* name);
bool xtbl_try_read_bool(bool* out, const xml_node* element, const char* name);
bool xtbl_try_read_vector(float* out, const xml_node* element, const char* name);

// The child's text cut to size - 1 characters and terminated. A missing child is reported
// ("Attribute \"%s\" not found." then "Attribute \"%s\" could not be found."), a child without
// text with the second line; the buffer is left unchanged. The try form is silent.
bool xtbl_read_string(char* buffer, size_t size, const xml_node* element, const char* name);
bool xtbl_try_read_string(char* buffer, size_t size, const xml_node* element, const char* name);
// Texts of the "Element" children into `capacity` strings of `width` bytes each; the count.
int xtbl_read_string_list(const xml_node* element, char* array, size_t width, int capacity);
// "Element" children parsed as floats into out[0 .. capacity - 1]; the count read.
int xtbl_read_float_list(float* out, int capacity, const xml_node* element);

// OR of bit i for each "Flag" child whose text equals names[i] (any case; at most 32 names).
// Unknown names are reported ("\"%s\" is not a valid flag name!") unless `quiet`.
uint32_t xtbl_read_flags(const xml_node* element, const char* const* names, int count, bool quiet);
// Index of the element's text among `names` (any case), or -1 with
// "\"%s\" is not a valid type string!".
int xtbl_read_type(const xml_node* element, const char* const* names, int count);
