#include "game/world_level_wiring.h"

#include "app/level_flow.h"
#include "destruction/chunk_file.h"
#include "destruction/chunk_registry.h"
#include "destruction/object_mover.h"
#include "physics/collision_model.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "physics/terrain_bodies.h"
#include "world/level/impact_effects.h"
#include "world/level/level_physics_hooks.h"
#include "world/level/level_start.h"
#include "world/level/saved_world.h"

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

}  // namespace

void world_level_wiring_install_hooks() {
  level_physics_hooks_install({physkit_packfile_load, shape_registry_release, physics_terrain_body_create,
                               physics_static_object_body_create, physics_body_mark_ground, physkit_rigid_body_release,
                               terrain_height_at, chunk_of_name});
  impact_effect_hooks_get().mover_override = object_mover_impact_override;
}

bool world_level_wiring_install() {
  world_level_wiring_install_hooks();
  return true;
}
