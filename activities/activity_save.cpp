// The activities' saved state, the saved world's section 5: the pending node, then each type's
// own record (the hold and block masks) in type order.
#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "base/cfile.h"
#include "base/message.h"
#include "world/level/saved_world.h"

namespace {

// What a refused load puts back: the masks and the pending node as they were.
struct masks_before {
  object_handle pending = OBJECT_HANDLE_NONE;
  uint32_t hold[ACTIVITY_TYPE_COUNT] = {};
  uint32_t block[ACTIVITY_TYPE_COUNT] = {};
};

}  // namespace

bool activity_save(cfile* file) {
  if (!cf_write_int(static_cast<int32_t>(activity_manager().pending_node), file)) return false;
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_table_entry(type);
    if (!a || !a->save_state(file)) return false;
  }
  return true;
}

bool activity_load(cfile* file) {
  masks_before before;
  before.pending = activity_manager().pending_node;
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    const activity_base* a = activity_table_entry(type);
    if (!a) return msg_set("activity table is not built"), false;
    before.hold[type] = a->s.hold_mask;
    before.block[type] = a->s.block_mask;
  }
  const object_handle pending = static_cast<object_handle>(cf_read_int(file));
  if (cf_get_error(file) != 0) return msg_set("saved activities end before the pending node"), false;
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    if (activity_table_entry(type)->load_state(file) && cf_get_error(file) == 0) continue;
    for (int t = 1; t < type; ++t) {
      activity_base* a = activity_table_entry(t);
      a->s.hold_mask = before.hold[t];
      a->s.block_mask = before.block[t];
    }
    return msg_set("saved activities end in the record of type %d (%s)", type, activity_type_name(type)), false;
  }
  activity_manager().pending_node = pending;
  return true;
}

void activity_save_install() { saved_world_section_install(ACTIVITY_SAVE_SECTION, activity_save, activity_load); }
