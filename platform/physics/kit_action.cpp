/*
 * Keeps a world's list of borrowed actions and runs them on their bodies with the step length. The
 * list holds plain pointers: nothing here deletes an action, so its owner must keep it alive until
 * it is removed. Adding and removing are refused while the world steps or is locked, which keeps
 * the list steady while kit_actions_apply walks it.
 */
#include <algorithm>

#include "platform/physics/kit_action.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"

void kit_constant_acceleration_action::apply(kit_world*, float step_length) {
  kit_body* b = kit_body_lookup(body_);
  // A sleeping body is skipped, not woken, so a constant acceleration does not keep it from
  // resting.
  if (!b || !kit_motion_is_dynamic(b->motion_type) || !b->rigid->isActive()) return;
  // The velocity change of force x step over the mass.
  b->rigid->setLinearVelocity(b->rigid->getLinearVelocity() + bt_vec(acceleration_) * step_length);
}

kit_action* kit_constant_acceleration_action::clone(kit_object_id body) const {
  return new kit_constant_acceleration_action(body, acceleration_);
}

bool kit_world_add_action(kit_world* world, kit_action* action) {
  if (!world || !action) return kit_fail("no world or action");
  if (world->stepping || world->lock_depth > 0) return kit_fail("actions cannot be added during the step");
  kit_body* b = kit_body_lookup(action->body());
  if (!b || b->world != world) return kit_fail("the action's body %08x is not in this world", action->body());
  // A second entry would apply the same action twice in each step.
  if (std::find(world->actions.begin(), world->actions.end(), action) != world->actions.end()) {
    return kit_fail("the action is in the world already");
  }
  if (int(world->actions.size()) == KIT_ACTION_CAPACITY)
    return kit_fail("a world takes %d actions", KIT_ACTION_CAPACITY);
  world->actions.push_back(action);
  return true;
}

bool kit_world_remove_action(kit_world* world, kit_action* action) {
  if (!world) return false;
  if (world->stepping || world->lock_depth > 0) return kit_fail("actions cannot be removed during the step");
  auto it = std::find(world->actions.begin(), world->actions.end(), action);
  if (it == world->actions.end()) return kit_fail("the action is not in this world");
  world->actions.erase(it);
  return true;
}

int kit_world_remove_actions_of(kit_world* world, kit_object_id body) {
  // A refusal also answers 0, the same as a body without actions.
  if (!world || world->stepping || world->lock_depth > 0) return 0;
  size_t before = world->actions.size();
  // The remaining actions keep their order, and with it the order in which they run.
  world->actions.erase(std::remove_if(world->actions.begin(), world->actions.end(),
                                      [body](const kit_action* a) { return a->body() == body; }),
                       world->actions.end());
  return int(before - world->actions.size());
}

void kit_actions_apply(kit_world* world, float step_length) {
  for (size_t i = 0; i < world->actions.size(); ++i) world->actions[i]->apply(world, step_length);
}

void kit_actions_body_left(kit_world* world, kit_object_id body) {
  // The removal below forgets the pointers, so they are gathered first to be told afterwards. An
  // action's pointer is not used again after its body_removed call.
  kit_vector<kit_action*> gone;
  for (kit_action* a : world->actions) {
    if (a->body() == body) gone.push_back(a);
  }
  if (gone.empty()) return;
  kit_world_remove_actions_of(world, body);
  for (kit_action* a : gone) a->body_removed(world);
}
