#pragma once
// Small pieces of the vehicles that work directly on the physics kit: the action that holds a body
// up against gravity (a walker's walking body), the ray collector that keeps the closest hit with
// its root body and shape key, the counter that hands out collision groups, and a render flag.

#include <cstdint>

#include "platform/physics/kit_action.h"
#include "platform/physics/kit_query.h"

class rl_scene_entity;
struct kit_world;

// Mass x acceleration on its body every step, waking it first: with the opposite of the world's
// gravity as acceleration the body floats whatever its mass. The creator owns the action.
class vehicle_antigravity : public kit_constant_acceleration_action {
 public:
  vehicle_antigravity(kit_object_id body, const kit_vec3& acceleration)
      : kit_constant_acceleration_action(body, acceleration) {}
  void apply(kit_world* world, float step_length) override;
  kit_action* clone(kit_object_id body) const override;
};

// An action cancelling the world's gravity on the body, added to the world; null (with a reason)
// when the world refuses it. Give it back with vehicle_antigravity_remove.
vehicle_antigravity* vehicle_antigravity_add(kit_world* world, kit_object_id body);
void vehicle_antigravity_remove(kit_world* world, vehicle_antigravity* action);

// Keeps the hit of the smallest fraction: its record, its root body and the shape key, which is
// the deepest entry of the hit's key path (at most seven levels) before an empty one.
class physkit_closest_ray_hit_collector : public kit_ray_collector {
 public:
  void add_hit(const kit_ray_hit& hit) override;
  void reset();
  bool has_hit() const { return root != KIT_NO_OBJECT; }
  kit_ray_hit hit;
  kit_object_id root = KIT_NO_OBJECT;
  float fraction = 1.0f;
  uint32_t shape_key = KIT_KEY_NONE;
  uint32_t second_key = KIT_KEY_NONE;
};

// The next collision system group for a human or a vehicle's chassis: 11 after 65535.
uint32_t physics_next_system_group();

// Sets or clears bit 8 of the instance's flag word.
void render_instance_set_flag8(rl_scene_entity* instance, bool on);
