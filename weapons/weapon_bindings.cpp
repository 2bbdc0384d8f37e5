/*
 * Maps object handles to weapon info records in one static table, searched from the front and
 * filled without gaps. Binding a handle again replaces its record in place, so a handle has at
 * most one entry. Clearing only resets the count.
 */
#include "weapons/weapon_bindings.h"

#include "weapons/weapon_table.h"

namespace {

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

bool weapon_record_bind(uint32_t handle, const weapon_info_record* info) {  // MINIMAL: handle bindings
  binding_table& t = table();
  if (!info) return false;
  // The search comes before the full check, so a handle that is already bound can be rebound even
  // with 256 entries in use.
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

const weapon_info* weapon_row_from_handle(uint32_t handle) {
  const weapon_info_record* bound = weapon_from_handle(handle);
  const weapon_info* row = bound ? weapon_info_get(bound->index) : nullptr;
  // The record's index alone is not enough: the addresses must match, so a record held outside the
  // table yields null.
  return row && static_cast<const weapon_info_record*>(row) == bound ? row : nullptr;
}
