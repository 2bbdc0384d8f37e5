#pragma once
// The explosion table: "explosions.xtbl" read once at start-up into 79 fixed rows, extended by
// each content package's "dlcNN_explosions.xtbl". A row says how far a blast reaches, how much it
// damages and pushes, what it does to buildings, which effects, decals, salvage and camera shake it
// makes. Rows are found by name (any case), unique id, index or address and never change after
// loading. Loaded and read on the main thread.

#include <cstdint>

#include "world/explosion_info.h"

struct table_problems;
struct xml_node;

constexpr int EXPLOSION_INFO_MAX = 79;

// -1: "explosions.xtbl", the rows replacing any loaded; 0 or more: that content package's table,
// appended (a package without one is no failure). False with a reason naming the file when the
// table is missing or damaged. Rows with problems are kept as far as they read (the problems go
// to the debug output); rows past the 79th are refused.
bool explosion_table_load(int index);
// The same from a parsed table (`label` names the file in messages); appends.
bool explosion_table_read(const xml_node* table, const char* label);
// Fills one row from one "Explosion" element; false when the row cannot be kept (no name).
// Problems met on the way are noted in `problems`.
bool explosion_info_read(explosion_info* row, const xml_node* element, table_problems& problems);
// The material-effect entries name destruction materials, whose table loads after this one:
// resolves every row's entries again once it is there.
void explosion_table_resolve_materials();
// Forgets every row (tests, shut-down).
void explosion_table_reset();
int explosion_info_count();

// The first row named `name` (any case); null when there is none or the name is null.
const explosion_info* explosion_info_from_name(const char* name);
// Its index, -1 when none.
int explosion_info_index(const char* name);
// The first row whose unique id is `id`; null for 255 and unknown ids.
const explosion_info* explosion_info_from_id(uint8_t id);
// Index of a row given by its address; -1 for null or anything outside the loaded rows.
int explosion_info_index_of(const explosion_info* info);
// The row at that index; null outside the table.
const explosion_info* explosion_info_at(int index);

// Tests: makes `infos` (kept by pointer, not copied) rows 0..count-1 in place of the loaded table;
// null or 0 goes back to the loaded rows.
void explosion_table_stand_in(const explosion_info* infos, int count);

// Registers the table check of the explosion table (effects' registry).
bool explosion_table_check_register();
