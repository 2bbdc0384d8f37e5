#pragma once
// The explosion table: the definitions by name, unique id and index.
//
// MINIMAL: the explosion table is not built. Its definitions are only those handed to
// explosion_table_stand_in (the game's few, tests' own). The game installs these lookups in the
// world's effect hooks.

#include <cstdint>

#include "world/explosion_info.h"

// The definition named `name` (any case); null when there is none or the name is null.
const explosion_info* explosion_info_from_name(const char* name);
// The definition with that unique id; null for 255 and unknown ids.
const explosion_info* explosion_info_from_id(uint8_t id);
// Index of a definition of the table; -1 for null or anything else.
int explosion_definition_index(const explosion_info* info);
// The definition at that index of the table; null outside it.
const explosion_info* explosion_info_at(int index);

// Makes `infos` (kept by pointer, not copied) the definitions 0..count-1 of the stand-in table.
void explosion_table_stand_in(const explosion_info* infos, int count);
