#include "game/world_level_wiring.h"

#include "app/level_flow.h"
#include "destruction/chunk_file.h"
#include "destruction/chunk_registry.h"
#include "destruction/object_mover.h"
#include "physics/collision_model.h"
#include "physics/physics_world_state.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "physics/terrain_bodies.h"
#include "physics/world_border.h"
#include "world/level/impact_effects.h"
#include "world/level/level_physics_hooks.h"
#include "world/level/level_services.h"
#include "world/level/level_start.h"
#include "world/level/saved_world.h"
#include "world/level_objects/zone_object.h"

static_assert(LEVEL_COLLISION_BLOCK_HEADER_SIZE == COLLISION_MODEL_HEADER_SIZE,
              "the level reads the collision-model block header the physics layer parses");

namespace {

// The chunk registry's record of that name, as the level reads it.
bool chunk_of_name(const char* name, level_chunk* out) {
  const chunk_record* chunk = chunk_find_by_name(name);
  if (!chunk) return false;
  out->mesh = chunk->mesh;
  out->material_map = chunk->material_map;
  out->static_shape = chunk->static_shape;
  out->pieces.resize(chunk->general_object_count);
  for (uint32_t i = 0; i < chunk->general_object_count; ++i) {
    const chunk_general_object& piece = chunk->general_objects[i];
    out->pieces[i] = {piece.submesh, piece.body_a, piece.body_b};
  }
  return true;
}

// The zone objects' fall-through volumes as tokens the zone object keeps: the kit's id plus one, so
// that 0 stays "none" (the kit's ids start at 0).
uint64_t floor_phantom_create(const vector3& min, const vector3& max) {
  const kit_object_id id = game_aabb_phantom_create(min, max);
  return id == KIT_NO_OBJECT ? 0 : uint64_t{id} + 1;
}
kit_object_id phantom_of(uint64_t token) { return token ? static_cast<kit_object_id>(token - 1) : KIT_NO_OBJECT; }
void floor_phantom_move(uint64_t token, const vector3& min, const vector3& max) {
  game_aabb_phantom_move(phantom_of(token), min, max);
}
void floor_phantom_release(uint64_t token) { game_aabb_phantom_release(phantom_of(token)); }

// The zone object's creation runs the level's terrain steps; its floor phantoms are the physics
// layer's fall-through volumes inside the physics world's box.
void zone_object_wiring_install() {
  zone_object_hooks& zone = zone_object_hooks_get();
  zone.terrain_set_up = obj_zone_terrain_set_up;
  zone.floor_phantom_create = floor_phantom_create;
  zone.floor_phantom_move = floor_phantom_move;
  zone.floor_phantom_release = floor_phantom_release;
  zone.world_box = physics_world_get_extents;
}

}  // namespace

void world_level_wiring_install_hooks() {
  level_physics_hooks_install({physkit_packfile_load, shape_registry_release, physics_terrain_body_create,
                               physics_static_object_body_create, physics_body_mark_ground, physkit_rigid_body_release,
                               terrain_height_at, chunk_of_name, shape_registry_reference});
  zone_object_wiring_install();
  impact_effect_hooks_get().mover_override = object_mover_impact_override;
}

bool world_level_wiring_install() {
  world_level_wiring_install_hooks();
  return true;
}
