#pragma once
// File-name helpers. Data names use '\' or '/' separators and any case.

#include <cstddef>

// Copies `path` up to its last '.' (the whole path when it has no extension).
// False when the result did not fit (the buffer then holds a terminated prefix).
bool path_strip_extension(char* buffer, size_t size, const char* path);
// Writes `name` with `extension` ("anim" or ".anim"): an existing extension is replaced,
// or kept when `keep_existing` is set. False when the result does not fit.
bool path_set_extension(char* buffer, size_t size, const char* name, const char* extension, bool keep_existing);
// The text from the last '.', or "" when there is none or a separator follows it.
const char* path_get_extension(const char* path);
// The part after the last '\' or '/'.
const char* path_get_filename(const char* path);

// Index of "pc", "ps2", "ps3", "xbox", "xbox2" (any case), -1 when unknown.
int platform_index_by_name(const char* name);

// True for a relative name that stays inside its folder: not empty, no leading separator or
// drive letter, no "." or ".." component, no empty component.
bool path_is_safe_relative(const char* name);
// Case- and separator-blind comparison key: lower case, '\' for every separator.
// False when it does not fit.
bool path_make_key(char* out, size_t size, const char* name);
// Case-insensitive match of `name` against `pattern`, where '*' stands for any run of characters
// and either separator matches the other.
bool path_match_pattern(const char* name, const char* pattern);

// Replaces the token "<CSIDL_PERSONAL>" by the user's documents folder and creates every
// missing folder of the path. False when one cannot be created.
bool documents_path_create_folders(const char* path);
