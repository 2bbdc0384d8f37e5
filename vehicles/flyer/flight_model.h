#pragma once
// The flyer's flight model. A kit action on the chassis body runs it inside every physics step:
// it caches the body's mass and centre of mass, carries the thrust frame into the world, turns the
// flyer's commands into the body's linear and angular velocity (translation, facing, tilt of the
// thrust axis) with impulses and velocity changes only, and cancels gravity while the engine is
// spooled up. Every limit scales with the flyer's urgency; a zero limit gives no acceleration.

#include "platform/physics/kit_action.h"
#include "world/body_handle.h"

class flyer;
struct vehicle_info;

// The signed acceleration that brings offset x (target minus current) to zero from rate v with
// speed limit vmax and acceleration limit amax over a step dt. 0 when amax is not above 0.
float flyer_approach_accel(float x, float v, float vmax, float amax, float dt);
// The estimated time to settle at offset x from rate v (a very large time without limits).
float flyer_turn_time(float x, float v, float vmax, float amax);

// Runs the flight model on the flyer's body for one step; every physics step calls it through
// the action, tests call it directly.
class flyer_control_action : public kit_action {
 public:
  flyer_control_action(kit_object_id body, flyer* owner) : kit_action(body), owner_(owner) {}
  void apply(kit_world* world, float step_length) override;
  kit_action* clone(kit_object_id body) const override;
  // The body left the world: the action forgets its flyer and goes.
  void body_removed(kit_world* world) override;
  flyer* owner() const { return owner_; }

 private:
  flyer* owner_;
};

// A control action on the flyer's chassis body, added to the physics world and kept in
// `control_action`; false (with a reason) without a body or when the world refuses it.
bool flyer_control_action_add(flyer* f);
// Takes the flyer's control action out of the world and deletes it.
void flyer_control_action_remove(flyer* f);

// Steps 1 and 2 of the physics step: the body woken, its mass and centre of mass cached, the
// thrust frame re-orthonormalised and carried into the world.
void flyer_cache_body(flyer* f);
// The whole physics step with the step's time dt: the cache, the flight model while the engine
// runs, and the gravity compensation.
void flyer_physics_step(flyer* f, float dt);
// The flight model's steps 1 to 10 (dt below 0: the frame time).
void flyer_flight_model(flyer* f, float dt);
