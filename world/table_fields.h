#pragma once
// Field readers of the world's and destruction's lenient tables: a field that is missing, does not
// parse or is out of range keeps the caller's default and is noted in the reader's problems (with
// the table reader's own message), and the reader goes on with the record.

#include <cfloat>
#include <cstddef>
#include <cstdint>

struct table_problems;
struct xml_node;

// The text of the child, or null when the child is missing or has no text (never noted).
const char* table_text(const xml_node* record, const char* name);

// Required text copied into `buffer` (at most size - 1 characters). A missing child or text is
// noted (false); a longer text is cut and noted (true).
bool table_name(char* buffer, size_t size, const xml_node* record, const char* name, table_problems& problems);

// Optional numbers: a missing child leaves `out` (false, nothing noted); a child that does not
// parse, or a number outside min..max, is noted and leaves `out` (the table reader refuses floats
// that are not finite).
bool table_optional_int(int32_t* out, const xml_node* record, const char* name, table_problems& problems,
                        int32_t min = INT32_MIN, int32_t max = INT32_MAX);
bool table_optional_float(float* out, const xml_node* record, const char* name, table_problems& problems,
                          float min = -FLT_MAX, float max = FLT_MAX);
bool table_optional_bool(bool* out, const xml_node* record, const char* name, table_problems& problems);
// Required numbers: as above, but a missing child is noted too.
bool table_required_int(int32_t* out, const xml_node* record, const char* name, table_problems& problems,
                        int32_t min = INT32_MIN, int32_t max = INT32_MAX);
bool table_required_float(float* out, const xml_node* record, const char* name, table_problems& problems,
                          float min = -FLT_MAX, float max = FLT_MAX);
bool table_required_bool(bool* out, const xml_node* record, const char* name, table_problems& problems);
// A required child element; a missing one is noted.
const xml_node* table_required_child(const xml_node* record, const char* name, table_problems& problems);
