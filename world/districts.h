#pragma once
// Districts of the territory as the time of day asks for them: the world's district list, each
// district's name, the district covering a position, and the territory's default district.
//
// missing: the world's district objects (level objects of type 32, read from the zone files). The
// districts are the records handed to district_stand_in_add; a cell may be given one with
// district_stand_in_set_cell, every other position answers the default district. Each keeps a
// district record (world/territories.h) whose morale and control start at half of 1000 and at 0 of
// 100, or, for the districts of the territory table, at the table's values.

#include <cstdint>

#include "base/vector.h"

struct district_info;

constexpr int DISTRICTS_MAX = 32;
constexpr uint32_t DISTRICT_NONE = 0xffffffffu;

// Adds a district (name may be null or empty); false when the table is full or the handle is none.
bool district_stand_in_add(uint32_t handle, const char* name, bool is_default);
// Makes `handle` the district of zone cell (column, row).
void district_stand_in_set_cell(int column, int row, uint32_t handle);
void district_stand_in_clear();
// Adds the districts of the territory's record in the territory table, in the table's order: each
// starts with the table's values (morale, control and their maxima, state, flags, liberation
// values) and covers the zone cells of its grid items. False, with a message, when the territory
// is not in the table or a district does not fit (those added before stay).
bool district_stand_in_add_territory(const char* territory);
// The districts of a level: the default district (outside every listed cell), then the
// territory's from the territory table. False, with a message, when the territory's could not be
// added; the default district is there whenever the table of districts had room.
bool districts_level_start(const char* territory);

int district_count();
uint32_t district_at(int index);
// The district's record of values (morale, control and their maxima); null for a handle that
// names no district.
district_info* district_record(uint32_t handle);
// True for a handle naming a district.
bool district_is_district(uint32_t handle);
// The district's name ("" when it has none); null for a handle that names no district.
const char* district_name(uint32_t handle);
// The district of that name (any case), DISTRICT_NONE for a null, empty or unknown name.
uint32_t district_from_name(const char* name);
uint32_t district_default_handle();
// The district's "allow_ambient_cough" property (set on the stand-in's records; off
// until set, and for a handle that names no district).
void district_stand_in_set_ambient_cough(uint32_t handle, bool allow);
bool district_allows_ambient_cough(uint32_t handle);
// The district's "liberated" property (set on the stand-in's records; off until set, and
// for a handle that names no district) and its "district_flags" byte (the table's flags, 0 for a
// handle that names no district; DISTRICT_ALLOW_* in world/territories.h).
void district_stand_in_set_liberated(uint32_t handle, bool liberated);
bool district_is_liberated(uint32_t handle);
// Whether the district covering the position is liberated (freed from the occupying army).
bool district_liberated_at(const vector3& position);
uint8_t district_flags_of(uint32_t handle);
// The district covering the position: its cell's district, else the default one.
uint32_t district_handle_at(const vector3& position);

// missing: the raider regions of the territory's zones (the streaming of the level names none yet);
// every position is outside one.
bool raider_region_contains(const vector3& position);
