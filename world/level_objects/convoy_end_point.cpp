/*
 * Holds placed convoy destinations in a fixed pool and moves their state to and from property
 * blocks. Reading looks up a convoy type by name, so the convoy table must already be loaded by
 * then; it next gathers the flags and settles a home district, and fails when the type or the
 * district cannot be resolved. Writing uses the same keys, so a point written out can be read
 * back. The install function hands the class and its pool to the level object registry.
 */
#include "world/level_objects/convoy_end_point.h"

#include <strings.h>

#include "base/message.h"
#include "world/districts.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/level_object_frame.h"
#include "world/prop_keys.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_convoy_end_point", CONVOY_END_POINT_TYPE,
                                                CONVOY_END_POINT_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_convoy_end_point, CONVOY_END_POINT_CAPACITY> g_pool("object_convoy_end_point");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

struct flag_key {
  const prop_key* key;
  uint32_t bit;
};
// Both directions loop over this table, so an entry added here is written and read alike. Only set
// bits are written, and an absent key reads as clear.
const flag_key FLAG_KEYS[] = {{&pk_activity_completed, CONVOY_END_ACTIVITY_COMPLETED},
                              {&pk_convoy_disabled, CONVOY_END_DISABLED},
                              {&pk_convoy_suspended, CONVOY_END_SUSPENDED}};

// Ignores case and returns the first match; districts without a name are passed over.
uint32_t district_named(const char* name) {
  for (int i = 0; i < district_count(); ++i) {
    const uint32_t d = district_at(i);
    const char* own = district_name(d);
    if (own && strcasecmp(own, name) == 0) return d;
  }
  return DISTRICT_NONE;
}

}  // namespace

void object_convoy_end_point::release() { g_pool.release(this); }
object_convoy_end_point* convoy_end_point_from_object(object* o) {
  return level_object_cast(o, g_pool, CONVOY_END_POINT_TYPE);
}

int object_convoy_end_point::get_save_kind() { return LEVEL_OBJECT_SAVE_PROPERTIES; }

bool object_convoy_end_point::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    bool ok = level_object_write_string(block, pk_convoy_type, definition ? definition->name : "") &&
              level_object_write_string(block, pk_home_district, district_name(home_district));
    for (const flag_key& f : FLAG_KEYS)
      if (end_flags & f.bit) ok = ok && level_object_write_bool(block, *f.key, true);
    return ok;
  }
  char name[64] = "";
  level_object_read_string(block, pk_convoy_type, name, sizeof name);
  definition = convoy_definition_find(name);
  if (!definition) {
    msg_set("convoy end point 0x%08x: no convoy definition \"%s\"", handle, name);
    return false;
  }
  end_flags = 0;
  for (const flag_key& f : FLAG_KEYS) {
    bool on = false;
    if (level_object_read_bool(block, *f.key, &on) && on) end_flags |= f.bit;
  }
  // The position decides only when no district name can be read. A name that matches nothing does
  // not fall back to the district under the point.
  char district[64];
  home_district = level_object_read_string(block, pk_home_district, district, sizeof district)
                      ? district_named(district)
                      : district_handle_at(position);
  if (!district_is_district(home_district)) {
    msg_set("convoy end point 0x%08x: no home district", handle);
    return false;
  }
  timestamp_set(timer, 0);
  return true;
}

bool convoy_end_point_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_convoy_end_point, CONVOY_END_POINT_CAPACITY>::BYTES);
}
