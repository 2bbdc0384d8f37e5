// Constraints over Bullet's joints: ball and socket (point to point), hinge and limited hinge
// (hinge, with friction as a motor towards 0), prismatic (slider, turning locked) and ragdoll (cone
// twist, the kit's asymmetric limits made symmetric by turning the frames). Each keeps its frames
// in the bodies' own frames; the Bullet joint is built from them and rebuilt on rebinding.

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_constraint.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

struct kit_constraint_record {
  kit_constraint_id id = KIT_NO_CONSTRAINT;
  kit_world* world = nullptr;
  kit_object_id body[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};
  kit_constraint_info info;
  btTransform frame[2];  // the joint frame in each body's own frame (world space for no body)
  btTypedConstraint* bullet = nullptr;
};

namespace {

constexpr uint32_t INDEX_BITS = 20;
constexpr uint32_t INDEX_MASK = (1u << INDEX_BITS) - 1;

struct slot {
  kit_constraint_record* record = nullptr;
  uint16_t generation = 0;
};
slot slots[KIT_CONSTRAINT_CAPACITY];

kit_constraint_record* lookup(kit_constraint_id id) {
  int index = int(id & INDEX_MASK) - 1;
  if (index < 0 || index >= KIT_CONSTRAINT_CAPACITY) return nullptr;
  const slot& s = slots[index];
  return s.record && s.generation == (id >> INDEX_BITS) ? s.record : nullptr;
}

bool take_slot(kit_constraint_record* r) {
  for (int i = 0; i < KIT_CONSTRAINT_CAPACITY; ++i) {
    if (slots[i].record) continue;
    slots[i].generation = uint16_t(slots[i].generation + 1 >= 4096 ? 1 : slots[i].generation + 1);
    slots[i].record = r;
    r->id = (uint32_t(slots[i].generation) << INDEX_BITS) | uint32_t(i + 1);
    return true;
  }
  return kit_fail("all %d constraints are in use", KIT_CONSTRAINT_CAPACITY);
}

void free_slot(kit_constraint_record* r) {
  int index = int(r->id & INDEX_MASK) - 1;
  if (index >= 0 && index < KIT_CONSTRAINT_CAPACITY && slots[index].record == r) slots[index].record = nullptr;
}

btRigidBody& rigid_of(kit_object_id id) {
  kit_body* b = kit_body_lookup(id);
  return b ? *b->rigid : btTypedConstraint::getFixedBody();
}

// The joint frame in Bullet's body frame (the principal frame) from the kit's body frame.
btTransform bullet_frame(const kit_constraint_record* r, int side) {
  const kit_body* b = kit_body_lookup(r->body[side]);
  return b ? b->principal_inverse * r->frame[side] : r->frame[side];
}

btTransform body_frame(kit_object_id id) {
  const kit_body* b = kit_body_lookup(id);
  return b ? kit_body_frame(b) : btTransform::getIdentity();
}

btMatrix3x3 turn_about_x(btScalar angle) { return btMatrix3x3(btQuaternion(btVector3(1, 0, 0), angle)); }

// The joint frame in world space: x along the axis, y towards the plane axis.
bool world_frame(const kit_constraint_info& info, btTransform* out) {
  btVector3 x = bt_vec(info.axis), y = bt_vec(info.plane_axis);
  if (x.length2() < 1e-12f) return kit_fail("a constraint axis must not be zero");
  x.normalize();
  y -= x * x.dot(y);
  if (y.length2() < 1e-8f) y = btFabs(x.x()) < 0.9f ? btVector3(1, 0, 0).cross(x) : btVector3(0, 1, 0).cross(x);
  y.normalize();
  btVector3 z = x.cross(y);
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  *out = btTransform(basis, bt_vec(info.pivot));
  return true;
}

// Bullet's hinges turn about z: the frame's x axis becomes z.
btTransform hinge_frame(const btTransform& f) {
  const btMatrix3x3& m = f.getBasis();
  btVector3 x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2);
  return btTransform(btMatrix3x3(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z()), f.getOrigin());
}

// The limits with their stiffness (Bullet's bias factor) on a built hinge or cone-twist.
void apply_limits(const kit_constraint_info& i, btTypedConstraint* c) {
  btScalar bias = 0.3f * std::clamp(i.limit_stiffness, 0.0f, 1.0f);
  if (i.kind == KIT_CONSTRAINT_HINGE || i.kind == KIT_CONSTRAINT_LIMITED_HINGE) {
    if (i.kind == KIT_CONSTRAINT_LIMITED_HINGE || i.limited) {
      static_cast<btHingeConstraint*>(c)->setLimit(i.min_limit, i.max_limit, 1.0f, bias, 1.0f);
    }
  } else if (i.kind == KIT_CONSTRAINT_RAGDOLL) {
    float plane = (i.plane_max - i.plane_min) * 0.5f;
    static_cast<btConeTwistConstraint*>(c)->setLimit(i.cone_angle,
                                                     std::min(i.cone_angle, plane > 0.0f ? plane : i.cone_angle),
                                                     (i.twist_max - i.twist_min) * 0.5f, 0.9f, bias, 1.0f);
  }
}

btTypedConstraint* build(const kit_constraint_record* r) {
  const kit_constraint_info& i = r->info;
  btRigidBody& a = rigid_of(r->body[0]);
  btRigidBody& b = rigid_of(r->body[1]);
  btTransform fa = bullet_frame(r, 0), fb = bullet_frame(r, 1);
  switch (i.kind) {
    case KIT_CONSTRAINT_BALL_AND_SOCKET: return new btPoint2PointConstraint(a, b, fa.getOrigin(), fb.getOrigin());
    case KIT_CONSTRAINT_HINGE:
    case KIT_CONSTRAINT_LIMITED_HINGE: {
      auto* h = new btHingeConstraint(a, b, hinge_frame(fa), hinge_frame(fb));
      apply_limits(i, h);
      return h;
    }
    case KIT_CONSTRAINT_PRISMATIC: {
      auto* s = new btSliderConstraint(a, b, fa, fb, true);
      s->setLowerLinLimit(i.limited ? i.min_limit : 1.0f);
      s->setUpperLinLimit(i.limited ? i.max_limit : 0.0f);
      s->setLowerAngLimit(0.0f);
      s->setUpperAngLimit(0.0f);
      return s;
    }
    case KIT_CONSTRAINT_RAGDOLL: {
      // Symmetric twist about the middle of the kit's twist range; the cone tips no further
      // towards the plane axis than half the plane range allows.
      btTransform turned(fb.getBasis() * turn_about_x(-(i.twist_min + i.twist_max) * 0.5f), fb.getOrigin());
      auto* c = new btConeTwistConstraint(a, b, fa, turned);
      apply_limits(i, c);
      return c;
    }
    default: return nullptr;
  }
}

bool valid_kind(int kind) {
  return kind == KIT_CONSTRAINT_BALL_AND_SOCKET || kind == KIT_CONSTRAINT_HINGE ||
         kind == KIT_CONSTRAINT_LIMITED_HINGE || kind == KIT_CONSTRAINT_PRISMATIC || kind == KIT_CONSTRAINT_RAGDOLL;
}

bool usable_body(kit_world* w, kit_object_id id, bool may_be_none) {
  if (id == KIT_NO_OBJECT) return may_be_none;
  const kit_body* b = kit_body_lookup(id);
  return b && b->world == w;
}

void install(kit_constraint_record* r) {
  r->bullet = build(r);
  r->bullet->setOverrideNumSolverIterations(-1);
  kit_dynamics_bullet(r->world->dynamics)->addConstraint(r->bullet, false);
  rigid_of(r->body[0]).activate(true);
  if (r->body[1] != KIT_NO_OBJECT) rigid_of(r->body[1]).activate(true);
}

void uninstall(kit_constraint_record* r) {
  kit_dynamics_bullet(r->world->dynamics)->removeConstraint(r->bullet);
  delete r->bullet;
  r->bullet = nullptr;
}

void destroy(kit_constraint_record* r) {
  kit_world* w = r->world;
  kit_constraint_id id = r->id;
  uninstall(r);
  w->constraints.erase(std::find(w->constraints.begin(), w->constraints.end(), r));
  free_slot(r);
  kit_delete(r);
  kit_world_notify(w, [&](kit_world_listener* l) { l->constraint_removed(w, id); });
}

bool changeable(kit_constraint_record* r, kit_constraint_id id) {
  if (!r) return kit_fail("constraint %08x is stale", id);
  if (r->world->stepping || r->world->lock_depth > 0) return kit_fail("constraints cannot change during the step");
  return true;
}

// Motors and friction as Bullet's per-step impulses.
void drive(kit_constraint_record* r, float step) {
  const kit_constraint_info& i = r->info;
  bool motor = i.motor.on;
  float target = motor ? i.motor.target_velocity : 0.0f;
  float force = motor ? i.motor.max_force : i.max_friction;
  if (i.kind == KIT_CONSTRAINT_HINGE || i.kind == KIT_CONSTRAINT_LIMITED_HINGE) {
    static_cast<btHingeConstraint*>(r->bullet)->enableAngularMotor(motor || force > 0.0f, target, force * step);
  } else if (i.kind == KIT_CONSTRAINT_PRISMATIC) {
    auto* s = static_cast<btSliderConstraint*>(r->bullet);
    s->setPoweredLinMotor(motor || force > 0.0f);
    s->setTargetLinMotorVelocity(target);
    s->setMaxLinMotorForce(force);
  }
  if (i.breaking_threshold > 0.0f) r->bullet->setBreakingImpulseThreshold(i.breaking_threshold * step);
}

void scale_moments(kit_body* b, const btVector3& moments) {
  b->principal_moments = moments;
  btMatrix3x3 axes = b->principal.getBasis();
  btMatrix3x3 diagonal(moments.x(), 0, 0, 0, moments.y(), 0, 0, 0, moments.z());
  b->inertia = kit_from_bt(axes * diagonal * axes.transpose());
  if (kit_motion_is_dynamic(b->motion_type)) {
    b->rigid->setMassProps(b->mass, moments);
    b->rigid->updateInertiaTensor();
  }
}

}  // namespace

kit_constraint_id kit_constraint_create(kit_world* world, kit_object_id a, kit_object_id b,
                                        const kit_constraint_info& info) {
  if (!world) return kit_fail("no world"), KIT_NO_CONSTRAINT;
  if (world->stepping || world->lock_depth > 0)
    return kit_fail("constraints cannot be made during the step"), KIT_NO_CONSTRAINT;
  if (!valid_kind(info.kind)) return kit_fail("unknown constraint kind %d", info.kind), KIT_NO_CONSTRAINT;
  if (!usable_body(world, a, false) || !usable_body(world, b, true) || a == b) {
    return kit_fail("constraint bodies %08x and %08x must be two bodies of this world", a, b), KIT_NO_CONSTRAINT;
  }
  if (!kit_vec3_is_finite(info.pivot) || !std::isfinite(info.breaking_threshold)) {
    return kit_fail("a constraint pivot must be finite"), KIT_NO_CONSTRAINT;
  }
  btTransform joint;
  if (!world_frame(info, &joint)) return KIT_NO_CONSTRAINT;
  kit_constraint_record* r = kit_new<kit_constraint_record>();
  if (!take_slot(r)) {
    kit_delete(r);
    return KIT_NO_CONSTRAINT;
  }
  r->world = world;
  r->body[0] = a;
  r->body[1] = b;
  r->info = info;
  r->frame[0] = body_frame(a).inverse() * joint;
  r->frame[1] = body_frame(b).inverse() * joint;
  install(r);
  world->constraints.push_back(r);
  kit_constraint_id id = r->id;
  kit_world_notify(world, [&](kit_world_listener* l) { l->constraint_added(world, id); });
  return id;
}

bool kit_constraint_remove(kit_world* world, kit_constraint_id constraint) {
  kit_constraint_record* r = lookup(constraint);
  if (r && r->world == world && (world->stepping || world->lock_depth > 0)) {
    // Inside the step (a destruction pass run from its hooks) the joint stops holding at once and
    // leaves with the broken joints after the step.
    r->bullet->setEnabled(false);
    return true;
  }
  if (!changeable(r, constraint) || r->world != world)
    return kit_fail("constraint %08x is not in this world", constraint);
  destroy(r);
  return true;
}

bool kit_constraint_is_valid(kit_constraint_id constraint) { return lookup(constraint) != nullptr; }

int kit_constraint_kind(kit_constraint_id constraint) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return -1;
  return r->info.breaking_threshold > 0.0f ? KIT_CONSTRAINT_BREAKABLE : r->info.kind;
}

int kit_constraint_data_kind(kit_constraint_id constraint) {
  kit_constraint_record* r = lookup(constraint);
  return r ? r->info.kind : -1;
}

bool kit_constraint_bodies(kit_constraint_id constraint, kit_object_id* a, kit_object_id* b) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return false;
  *a = r->body[0];
  *b = r->body[1];
  return true;
}

int kit_world_constraint_count(const kit_world* world) { return world ? int(world->constraints.size()) : 0; }

bool kit_constraint_get_pivot_a(kit_constraint_id constraint, kit_vec3* pivot) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return kit_fail("constraint %08x is stale", constraint);
  *pivot = kit_from_bt(r->frame[0].getOrigin());
  return true;
}

bool kit_constraint_set_pivot_a(kit_constraint_id constraint, const kit_vec3& pivot) {
  kit_constraint_record* r = lookup(constraint);
  if (!changeable(r, constraint)) return false;
  if (!kit_vec3_is_finite(pivot)) return kit_fail("a pivot must be finite");
  r->frame[0].setOrigin(bt_vec(pivot));
  uninstall(r);
  install(r);
  return true;
}

bool kit_constraint_rebind(kit_constraint_id constraint, kit_object_id a, kit_object_id b) {
  kit_constraint_record* r = lookup(constraint);
  if (!changeable(r, constraint)) return false;
  if (!usable_body(r->world, a, false) || !usable_body(r->world, b, true) || a == b) {
    return kit_fail("constraint bodies %08x and %08x must be two bodies of its world", a, b);
  }
  uninstall(r);
  r->body[0] = a;
  r->body[1] = b;
  install(r);
  return true;
}

bool kit_constraint_set_motor(kit_constraint_id constraint, const kit_motor& motor) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return kit_fail("constraint %08x is stale", constraint);
  if (!std::isfinite(motor.target_velocity) || !(motor.max_force >= 0.0f)) return kit_fail("motor values out of range");
  r->info.motor = motor;
  return true;
}

bool kit_constraint_get_info(kit_constraint_id constraint, kit_constraint_info* out) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return kit_fail("constraint %08x is stale", constraint);
  *out = r->info;
  return true;
}

bool kit_constraint_set_friction(kit_constraint_id constraint, float max_friction) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return kit_fail("constraint %08x is stale", constraint);
  if (!(max_friction >= 0.0f) || !std::isfinite(max_friction)) return kit_fail("friction %g", max_friction);
  r->info.max_friction = max_friction;
  return true;
}

bool kit_constraint_set_limit_stiffness(kit_constraint_id constraint, float stiffness) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return kit_fail("constraint %08x is stale", constraint);
  if (!std::isfinite(stiffness)) return kit_fail("limit stiffness %g", stiffness);
  r->info.limit_stiffness = std::clamp(stiffness, 0.0f, 1.0f);
  apply_limits(r->info, r->bullet);
  return true;
}

bool kit_constraint_set_hinge_limits(kit_constraint_id constraint, float min_limit, float max_limit) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return kit_fail("constraint %08x is stale", constraint);
  const bool hinge =
      r->info.kind == KIT_CONSTRAINT_LIMITED_HINGE || (r->info.kind == KIT_CONSTRAINT_HINGE && r->info.limited);
  if (!hinge) return kit_fail("constraint %08x is not a limited hinge", constraint);
  if (!std::isfinite(min_limit) || !std::isfinite(max_limit) || min_limit > max_limit)
    return kit_fail("hinge limits %g .. %g", min_limit, max_limit);
  r->info.min_limit = min_limit;
  r->info.max_limit = max_limit;
  apply_limits(r->info, r->bullet);
  return true;
}

float kit_constraint_position(kit_constraint_id constraint) {
  kit_constraint_record* r = lookup(constraint);
  if (!r) return 0.0f;
  if (r->info.kind == KIT_CONSTRAINT_HINGE || r->info.kind == KIT_CONSTRAINT_LIMITED_HINGE) {
    return static_cast<btHingeConstraint*>(r->bullet)->getHingeAngle();
  }
  if (r->info.kind == KIT_CONSTRAINT_PRISMATIC) {
    auto* s = static_cast<btSliderConstraint*>(r->bullet);
    s->calculateTransforms(s->getRigidBodyA().getCenterOfMassTransform(),
                           s->getRigidBodyB().getCenterOfMassTransform());
    return s->getLinearPos();
  }
  return 0.0f;
}

bool kit_constraint_tree_optimize_inertia(const kit_constraint_id* constraints, int count, float factor) {
  if (count < 0 || (count > 0 && !constraints) || !(factor >= 1.0f)) return kit_fail("bad constraint tree");
  for (int pass = 0; pass < 8; ++pass) {
    bool changed = false;
    for (int c = 0; c < count; ++c) {
      kit_constraint_record* r = lookup(constraints[c]);
      if (!r) continue;
      kit_body* a = kit_body_lookup(r->body[0]);
      kit_body* b = kit_body_lookup(r->body[1]);
      if (!a || !b) continue;
      btScalar ma = a->principal_moments[a->principal_moments.maxAxis()];
      btScalar mb = b->principal_moments[b->principal_moments.maxAxis()];
      kit_body* low = ma < mb ? a : b;
      btScalar floor = std::max(ma, mb) / factor;
      btVector3 m = low->principal_moments;
      if (m[m.maxAxis()] >= floor * 0.9999f) continue;
      m.setMax(btVector3(floor, floor, floor));
      scale_moments(low, m);
      changed = true;
    }
    if (!changed) break;
  }
  for (int c = 0; c < count; ++c) {
    kit_constraint_record* r = lookup(constraints[c]);
    for (int side = 0; r && side < 2; ++side) {
      kit_body* b = kit_body_lookup(r->body[side]);
      if (!b) continue;
      btVector3 m = b->principal_moments;
      btScalar floor = m[m.maxAxis()] / factor;
      if (m[m.minAxis()] >= floor) continue;
      m.setMax(btVector3(floor, floor, floor));
      scale_moments(b, m);
    }
  }
  return true;
}

void kit_constraints_before_solve(kit_world* world, float step_length) {
  for (kit_constraint_record* r : world->constraints) drive(r, step_length);
}

void kit_constraints_after_step(kit_world* world) {
  for (size_t i = world->constraints.size(); i-- > 0;) {
    if (i < world->constraints.size() && !world->constraints[i]->bullet->isEnabled()) destroy(world->constraints[i]);
  }
}

void kit_constraints_body_left(kit_world* world, kit_object_id body) {
  for (size_t i = world->constraints.size(); i-- > 0;) {
    kit_constraint_record* r = world->constraints[i];
    if (r->body[0] == body || r->body[1] == body) destroy(r);
  }
}

void kit_constraints_release(kit_world* world) {
  while (!world->constraints.empty()) destroy(world->constraints.back());
}
