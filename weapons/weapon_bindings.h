#pragma once
// The weapon info that each weapon object carries.

#include <cstdint>

struct weapon_info;
struct weapon_info_record;

// MINIMAL: weapons are not built: a weapon object's info is bound to its handle here (at most 256
// bindings; false when full or for a null info); the binding stays until cleared.
bool weapon_record_bind(uint32_t handle, const weapon_info_record* info);
void weapon_records_clear();
// The info of the weapon that the handle names; null when none is bound to it.
const weapon_info_record* weapon_from_handle(uint32_t handle);
// The weapon table row bound to the handle; null when none is bound or the bound record is not a
// row of the program's weapon table.
const weapon_info* weapon_row_from_handle(uint32_t handle);
