#pragma once
// The object name table: 2048 entries of at most 46 characters on a free and a used ring of
// 16-bit indices. An object's name index points into it; 0xffff (or any index past the table)
// reads as the empty name.

#include <cstdint>

class object;

constexpr int OBJECT_NAME_ENTRIES = 2048;
constexpr int OBJECT_NAME_MAX = 46;

// Links every entry into the free ring (all names are dropped).
void object_names_init();
const char* object_get_name(const object* obj);
// Releases the old entry; a non-empty text takes a free entry and keeps its first 46 characters.
// A full table leaves the object unnamed.
void object_set_name(object* obj, const char* text);
void object_name_release(object* obj);
int object_names_used();
