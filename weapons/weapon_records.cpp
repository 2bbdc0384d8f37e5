/*
 * Translates ammunition type names to values and back, and keeps a fixed table from weapon handles
 * to info records. Binding fills or overwrites a row, lookup scans the filled rows, and clearing
 * just sets the count to zero. The table stores the caller's pointers, so a bound record must
 * outlive its binding.
 */
#include "weapons/weapon_records.h"

#include <strings.h>

namespace {

// A name's position is its enum value: "thrown" at index 2 is AMMO_THROWN.
constexpr const char* AMMO_NAMES[AMMO_TYPE_COUNT] = {"bullet",      "projectile", "thrown", "melee",
                                                     "electricity", "repair",     "blanks", "flame"};
constexpr int BINDINGS = 256;

struct binding {
  uint32_t handle;
  const weapon_info_record* info;
};

struct binding_table {
  binding rows[BINDINGS] = {};
  int count = 0;
};

binding_table& table() {
  static binding_table instance;
  return instance;
}

}  // namespace

const char* const* ammo_type_names() { return AMMO_NAMES; }

int32_t ammo_type_from_name(const char* name) {
  if (!name) return AMMO_NONE;
  for (int32_t i = 0; i < AMMO_TYPE_COUNT; ++i)
    if (strcasecmp(name, AMMO_NAMES[i]) == 0) return i;
  return AMMO_NONE;
}

const char* ammo_type_name(int32_t type) { return type >= 0 && type < AMMO_TYPE_COUNT ? AMMO_NAMES[type] : nullptr; }

bool weapon_record_bind(uint32_t handle, const weapon_info_record* info) {  // MINIMAL: handle bindings
  binding_table& t = table();
  if (!info) return false;
  // A handle already bound is overwritten in place, so it keeps a single row and can be bound
  // again even when the table is full.
  for (int i = 0; i < t.count; ++i)
    if (t.rows[i].handle == handle) {
      t.rows[i].info = info;
      return true;
    }
  if (t.count == BINDINGS) return false;
  t.rows[t.count++] = {handle, info};
  return true;
}

void weapon_records_clear() { table().count = 0; }

const weapon_info_record* weapon_from_handle(uint32_t handle) {
  const binding_table& t = table();
  for (int i = 0; i < t.count; ++i)
    if (t.rows[i].handle == handle) return t.rows[i].info;
  return nullptr;
}
