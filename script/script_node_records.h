#pragma once
// The saved records of script nodes: each node writes its kinds and its value, name, arguments and
// counts; a record read back becomes a new node from its pool. Every length and count read is
// checked against its limit and the bytes left: a record that does not fit is refused whole.

#include "script/script_values.h"

class script_node;
struct byte_reader;
struct byte_writer;
struct triggered_script;

// A saved string holds at most this many characters (a buffer of 1024 with its end).
constexpr int SCRIPT_SAVED_STRING_MAX = 1023;

// A string as its 16-bit length and characters; read back into `buffer` (SCRIPT_SAVED_STRING_MAX
// + 1 bytes), false with a reason when the length is beyond the limit or the bytes left.
void script_string_save(const char* text, byte_writer& out);
bool script_string_load(byte_reader& in, char* buffer);

bool script_node_save(script_node* node, byte_writer& out);
// A new node read from its record, its events owned by `owner`; null with a reason for an unknown
// node kind or atom name, a string too long, a count beyond what the stream holds or a full pool
// (every node taken for the record is given back).
script_node* script_node_load(byte_reader& in, triggered_script* owner);
// The number of nodes of a null-terminated array, then each node's record.
bool script_arguments_save(script_node* const* args, byte_writer& out);
// A new null-terminated array in the argument memory; null with a reason.
script_node** script_arguments_load(byte_reader& in, triggered_script* owner);
// A value by its kind: a number or flag as a float, a string as its length and characters, an
// object or enumerated index as one integer, a script point as two, an object list as its count
// and handles. False for a kind without a literal form.
bool script_value_save(int32_t kind, const script_value_word& value, byte_writer& out);
bool script_value_load(int32_t kind, script_value_word* value, byte_reader& in);
