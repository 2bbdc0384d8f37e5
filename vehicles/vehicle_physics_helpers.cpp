/*
 * Gives the physics code of the vehicles a gravity-cancelling action, a nearest-hit ray collector,
 * new filter groups and a render flag switch. The action comes in an add and remove pair: removal
 * takes it out of the world before deleting it, and a refused add deletes it at once.
 */
#include "vehicles/vehicle_physics_helpers.h"

#include "base/message.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_world.h"
#include "render/resources/scene_entity.h"

namespace {
constexpr int KEY_PATH_LEVELS = 7;
constexpr uint16_t RENDER_FLAG_8 = 0x100;
}  // namespace

void vehicle_antigravity::apply(kit_world* world, float step_length) {
  kit_body_activate(body_);
  kit_constant_acceleration_action::apply(world, step_length);
}

kit_action* vehicle_antigravity::clone(kit_object_id body) const {
  return new vehicle_antigravity(body, acceleration());
}

vehicle_antigravity* vehicle_antigravity_add(kit_world* world, kit_object_id body) {
  const kit_vec3 g = kit_world_gravity(world);
  // Gravity is read once, here: the action keeps this acceleration when the world's gravity
  // changes later.
  auto* action = new vehicle_antigravity(body, kit_vec3{-g.x, -g.y, -g.z});
  if (!kit_world_add_action(world, action)) {
    delete action;
    msg_set("the anti-gravity action was refused for body %u", body);
    return nullptr;
  }
  return action;
}

void vehicle_antigravity_remove(kit_world* world, vehicle_antigravity* action) {
  if (!action) return;
  kit_world_remove_action(world, action);
  delete action;
}

void physkit_closest_ray_hit_collector::add_hit(const kit_ray_hit& h) {
  // Of two hits at the same fraction the first stays, and a hit at exactly 1 is not taken.
  if (h.fraction >= fraction) return;
  hit = h;
  root = h.root;
  fraction = h.fraction;
  early_out_fraction = h.fraction;
  shape_key = KIT_KEY_NONE;
  for (int i = 0; i < KEY_PATH_LEVELS; ++i) {
    if (h.path.keys[i] == KIT_KEY_NONE) break;
    // Looks one key ahead: keys 5, 9, empty give 9, while an empty first key or eight filled ones
    // leave no shape key.
    if (h.path.keys[i + 1] == KIT_KEY_NONE) {
      shape_key = h.path.keys[i];
      break;
    }
  }
  second_key = KIT_KEY_NONE;
}

void physkit_closest_ray_hit_collector::reset() { *this = physkit_closest_ray_hit_collector{}; }

uint32_t physics_next_system_group() { return physkit_game_filter_new_group(); }

void render_instance_set_flag8(rl_scene_entity* instance, bool on) {
  if (!instance) return;
  instance->set_flags(on ? static_cast<uint16_t>(instance->flags | RENDER_FLAG_8)
                         : static_cast<uint16_t>(instance->flags & ~RENDER_FLAG_8));
}
