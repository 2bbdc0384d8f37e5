#include "game/physics_wiring.h"

#include "app/level_flow.h"
#include "destruction/collision_requests.h"
#include "destruction/destruction_queue.h"
#include "destruction/general_mover.h"
#include "destruction/material_effect_requests.h"
#include "physics/collision_damage.h"
#include "physics/contact_listeners.h"
#include "physics/physics_hooks.h"
#include "physics/physics_world.h"
#include "world/spatial_index.h"

namespace {

constexpr uint8_t TYPE_MOVER = 2;
constexpr uint8_t SUBTYPE_GENERAL_MOVER = 0;

bool is_general_mover(const object* o) { return o && o->type == TYPE_MOVER && o->subtype == SUBTYPE_GENERAL_MOVER; }

// The general movers keep their level-object state; buildings keep theirs in the mover base.
const level_object_state* general_mover_state(object* mover) {
  return is_general_mover(mover) ? static_cast<general_mover*>(mover)->state : nullptr;
}

// A general mover a projectile passed through is destroyed by its own state pass.
void general_mover_destroy_mark(object* mover) {
  if (is_general_mover(mover)) static_cast<general_mover*>(mover)->gm_flags |= GM_DESTROY;
}

// The material impact effect of an item's or a mover's contact after the step.
void impact_effect(const contact_record& record) { contact_impact_effect(record); }

}  // namespace

void physics_wiring_install_hooks() {
  physics_world_hooks world{};
  world.spatial_partitions_create = spatial_index_level_start;
  world.spatial_partitions_release = spatial_index_level_end;
  world.spatial_pair_buffers_free = spatial_index_release_pairs;
  world.spatial_pair_buffers_release_empty = spatial_index_release_empty_pairs;
  world.post_collide = destruction_queue_process;
  physics_world_hooks_install(&world);
  collision_damage_hooks damage = collision_damage_hooks_get();
  damage.impact_effect = impact_effect;
  damage.mover_state = general_mover_state;
  damage.shatter_request = collision_shatter_request;
  damage.mover_destroy_mark = general_mover_destroy_mark;
  collision_damage_hooks_install(damage);
}

bool physics_wiring_install() {
  if (!physics_world_register()) return false;
  level_world flow = level_world_get();
  flow.physics_level_start = physics_level_start;
  flow.physics_level_end = physics_level_end;
  level_world_install(flow);
  contact_listeners_install();
  physics_collision_damage_install();
  collision_requests_install();
  const general_mover_vehicle_queries queries = {credited_destroyer, crushing_vehicle};
  general_mover_vehicle_queries_install(&queries);
  physics_wiring_install_hooks();
  return true;
}
