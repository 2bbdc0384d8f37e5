#pragma once
// The animation tables' string pool: the names of action rows and animation sets and the texts
// of the trigger tables. A rebuild of the tables empties it.

#include <cstddef>

#include "base/string_pool.h"

constexpr size_t ANIM_TABLE_STRINGS_SIZE = 512u << 10;

string_pool& anim_table_strings();
