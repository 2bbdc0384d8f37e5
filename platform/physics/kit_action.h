#pragma once
// Actions: game code run on one body inside every step, before the solver (after post-collide).
// Bullet clears forces at the end of its step, so an action changes velocities or applies impulses
// (force x step length) to act within the step. The world borrows an action until it is removed;
// when its body leaves the world the action hears body_removed and is dropped.

#include "platform/physics/kit_types.h"

struct kit_world;

class kit_action {
 public:
  explicit kit_action(kit_object_id body) : body_(body) {}
  virtual ~kit_action() = default;
  virtual void apply(kit_world* world, float step_length) = 0;
  // A copy acting on another body; the caller owns it (delete).
  virtual kit_action* clone(kit_object_id body) const = 0;
  virtual void body_removed(kit_world* world) {}
  kit_object_id body() const { return body_; }

 protected:
  kit_object_id body_;
};

// Force = acceleration x mass on a dynamic body, every step.
class kit_constant_acceleration_action : public kit_action {
 public:
  kit_constant_acceleration_action(kit_object_id body, const kit_vec3& acceleration)
      : kit_action(body), acceleration_(acceleration) {}
  void apply(kit_world* world, float step_length) override;
  kit_action* clone(kit_object_id body) const override;
  const kit_vec3& acceleration() const { return acceleration_; }

 private:
  kit_vec3 acceleration_;
};

constexpr int KIT_ACTION_CAPACITY = 4096;
// Refused inside the step, for a body not in the world, or twice.
bool kit_world_add_action(kit_world* world, kit_action* action);
bool kit_world_remove_action(kit_world* world, kit_action* action);
// Removes every action of the body; how many went.
int kit_world_remove_actions_of(kit_world* world, kit_object_id body);
