/*
 * Takes objects out of the world when the kit reports them in a fall-through volume or leaving the
 * broad phase. Both listeners resolve the kit's id to its owning object and hand it to
 * physics_object_left_world, except that the fall-through listener deals with the player itself.
 * The two listener objects are static and shared by all volumes and worlds, so they keep no state
 * of their own.
 */
#include "physics/world_border.h"

#include "app/match_state.h"
#include "physics/character_hooks.h"
#include "physics/character_proxy.h"
#include "physics/collision_filter.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_ai_hooks.h"
#include "physics/physics_membership.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/object.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr uint8_t TYPE_HUMAN = 0;
constexpr uint8_t SUBTYPE_NPC = 2;

// While this is null, a player in a fall-through volume is killed, since no height can be found.
physics_terrain_height_fn g_terrain_height = nullptr;

void kill(object* human) { character_hooks_get().apply_damage(human, nullptr, -1.0f, 0, nullptr, HUMAN_DAMAGE_KILL); }

// The player falls through the world: back onto the terrain below, or dead where there is none.
void player_fell_through(object* player) {
  vector3 position = player->position;
  float height = 0.0f;
  if (!g_terrain_height || !g_terrain_height(position.x, position.z, &height)) {
    kill(player);
    return;
  }
  // Only the height changes; x and z stay those the terrain was asked about.
  position.y = height;
  player->set_transform(position, player->orientation, true);
  // The body stops where it was put: its controller's velocity and the human's are cleared.
  if (human_record* h = human_get(player)) {
    h->velocity = vector3{};
    if (h->controller) character_proxy_set_velocity(h->controller, vector3{});
  }
}

// Overlaps of a fall-through volume are never recorded; each one is handled as it starts.
class fall_through_listener : public kit_phantom_listener {
 public:
  bool collidable_added(kit_object_id, kit_object_id other) override {
    object* owner = physics_entity_owner(other);
    // When multi_object_left_world answers true, nothing more is done with the owner here.
    if (!owner || multi_object_left_world(owner)) return false;
    // The player is split off here because physics_object_left_world returns at once for it.
    if (owner->type == TYPE_HUMAN && owner->subtype == OBJECT_SUBTYPE_PLAYER) {
      player_fell_through(owner);
    } else {
      physics_object_left_world(owner);
    }
    return false;
  }
};

class border_listener : public kit_world_listener {
 public:
  void entity_left_broad_phase(kit_world*, kit_object_id body) override {
    // Without an owner the kit's own border handling (nothing) stands.
    object* owner = physics_entity_owner(body);
    if (!owner || multi_object_left_world(owner)) return;
    physics_object_left_world(owner);
  }
};

fall_through_listener g_fall_through;
border_listener g_border;

}  // namespace

kit_object_id game_aabb_phantom_create(const vector3& min, const vector3& max) {
  kit_object_id phantom =
      kit_phantom_create_aabb({min.x, min.y, min.z}, {max.x, max.y, max.z}, COLLISION_INFO_FALL_THROUGH, false);
  if (phantom == KIT_NO_OBJECT) return KIT_NO_OBJECT;
  // The listener goes on before the volume is queued, so no overlap can start unheard.
  kit_phantom_set_listener(phantom, &g_fall_through);
  physics_phantom_add(phantom);
  return phantom;
}

bool game_aabb_phantom_move(kit_object_id phantom, const vector3& min, const vector3& max) {
  if (phantom == KIT_NO_OBJECT) return false;
  return kit_phantom_set_aabb(phantom, {min.x, min.y, min.z}, {max.x, max.y, max.z});
}

void game_aabb_phantom_release(kit_object_id phantom) {
  if (phantom == KIT_NO_OBJECT) return;
  // The listener comes off first, since a queued removal leaves the volume in the world for a
  // while and it must not act on objects meanwhile.
  kit_phantom_set_listener(phantom, nullptr);
  if (kit_object_world(phantom))
    physics_phantom_remove(phantom, true);
  else
    physics_phantom_list_remove(phantom);
  // Last, because the calls above still use the phantom.
  kit_object_remove_reference(phantom);
}

void game_broad_phase_border_create(kit_world* world) {
  if (world) kit_world_add_listener(world, &g_border);
}

void game_broad_phase_border_remove(kit_world* world) {
  if (world) kit_world_remove_listener(world, &g_border);
}

void physics_object_left_world(object* obj) {
  // The is_being_destroyed test keeps a second report of the same object from starting another
  // destruction.
  if (!obj || obj->type == OBJECT_TYPE_ZONE || obj->is_being_destroyed()) return;
  if (obj->type == TYPE_HUMAN) {
    if (obj->subtype == OBJECT_SUBTYPE_PLAYER) return;
    kill(obj);
    if (obj->subtype == SUBTYPE_NPC) physics_ai_hooks_get().npc_reset(obj);
  }
  // The children first: destroying the object detaches them.
  object* child = obj->first_child;
  // The count is taken once and bounds the walk, whatever happens to the sibling chain meanwhile.
  for (int n = object_child_count(obj); n > 0 && child; --n) {
    // Read before the call, which may destroy the child and its links with it.
    object* next = child->next_sibling;
    physics_object_left_world(child);
    child = next;
  }
  object_destroy(obj, &world_main(), false);
}

void physics_fall_through_set_terrain_height(physics_terrain_height_fn fn) { g_terrain_height = fn; }
