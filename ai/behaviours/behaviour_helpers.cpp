/*
 * Resolves handles, filters what they name by type and hands back null when nothing fits. The
 * awareness walks share one caller-owned iterator. The next functions search from the current
 * entry on without leaving it, so a loop must continue with the matching advance function or it
 * gets the same object again.
 */
#include "ai/behaviours/behaviour_helpers.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "destruction/zvk_mover.h"
#include "vehicles/vehicle.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

bool npc_near_point(object_handle self, const vector3& point) {
  // Squared distances are compared, so no root is needed: offsets of 1 m and 1 m give 2.0 and
  // count, 1.5 m and 0.5 m give 2.5 and do not. Height is ignored.
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n))
    if (n->handle != self && vector3_distance_squared_xz(n->position, point) <= NPC_NEAR_POINT_SQUARED) return true;
  return false;
}

// ---- awareness list walks ----

namespace {

void step_past(awareness_iterator* it) {
  it->entry = it->entry ? ai_awareness_next_entry(it->awareness, it->entry) : nullptr;
}

}  // namespace

human* human_iter_begin(const npc_ai_info* info, int kind, awareness_iterator* it) {
  if (!it) return nullptr;
  *it = awareness_iterator{};
  // The iterator is already cleared here, so after a refused kind a later next or advance finds no
  // entry and returns null.
  if (!info || kind < 0 || kind >= AI_AWARENESS_KINDS) return nullptr;
  it->awareness = &info->awareness;
  it->entry = ai_awareness_head(it->awareness, kind);
  // Death is tested only in this loop; a caller that goes on with human_iter_advance must test it
  // itself.
  for (human* h = human_iter_next(it); h; h = human_iter_advance(it))
    if (!h->is_dead()) return h;
  return nullptr;
}

human* human_iter_next(awareness_iterator* it) {
  if (!it) return nullptr;
  it->found_human = nullptr;
  for (; it->entry; step_past(it)) {
    object* o = object_from_handle(it->entry->handle);
    if (o && o->type == OBJECT_TYPE_HUMAN) return it->found_human = static_cast<human*>(o);
  }
  return nullptr;
}

human* human_iter_advance(awareness_iterator* it) {
  if (!it) return nullptr;
  step_past(it);
  return human_iter_next(it);
}

vehicle* vehicle_iter_next(awareness_iterator* it) {
  if (!it) return nullptr;
  it->found_vehicle = nullptr;
  for (; it->entry; step_past(it))
    if (vehicle* v = vehicle_from_handle(it->entry->handle)) return it->found_vehicle = v;
  return nullptr;
}

vehicle* vehicle_iter_advance(awareness_iterator* it) {
  if (!it) return nullptr;
  step_past(it);
  return vehicle_iter_next(it);
}

// ---- objects ----

zvk_destroyable_shape* object_destroyable_data(object* obj) {
  // Type and subtype must both match before the cast to zvk_mover below is valid.
  if (!obj || obj->type != OBJECT_TYPE_MOVER || obj->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return nullptr;
  zvk_mover* mover = static_cast<zvk_mover*>(obj);
  return mover->shape_kind == 1 ? mover->shape : nullptr;
}

object* object_create_from_props(prop_block* block) {
  if (!block) return nullptr;
  // The zone that holds the block's position.
  vector3 position;
  matrix33 orientation;
  if (!prop_block_get_transform(pk_op, block, &position, &orientation)) return nullptr;
  world& w = world_main();
  return object_create(&w, object_type_id("projectile"), block, zone_from_position(&w, position), OBJECT_HANDLE_NONE);
}
