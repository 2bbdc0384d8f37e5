/*
 * Turns stored joint templates into physics joints between the bodies of two objects and keeps
 * them in step as objects stream, break or are replaced. Reading a block checks the template and
 * ties the constraint into its child's ring; build() then creates the joint through a replaceable
 * hook table, either at once or at stream-in. A motor creates no joint of its own: it is tied to
 * another constraint and drives that one's joint. The kit id and motor_added record what is in
 * force now, and remove_joint() undoes both.
 */
#include "world/level_objects/constraint.h"

#include <cmath>
#include <cstring>

#include "base/hook_table.h"
#include "base/message.h"
#include "world/level_objects/level_object_frame.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// With these defaults a joint is silently not made and build() still succeeds, whereas a motor is
// refused and its build() returns false.
kit_constraint_id no_create(body_handle, body_handle, const kit_constraint_info&) { return KIT_NO_CONSTRAINT; }
void no_remove(kit_constraint_id) {}
bool no_motor(kit_constraint_id, const kit_motor&) { return false; }
bool no_friction(kit_constraint_id, float) { return false; }
void no_activate(body_handle) {}
void no_release(object*) {}
// Items keep no mount record, so no body owner is an item with one.
bool no_item_mount(object*) { return false; }

constexpr constraint_object_hooks DEFAULT_HOOKS = {no_create,   no_remove,  no_motor,     no_friction,
                                                   no_activate, no_release, no_item_mount};
constraint_object_hooks g_hooks = DEFAULT_HOOKS;

constexpr level_object_class_info CLASS_INFO = {"constraint", CONSTRAINT_TYPE, CONSTRAINT_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<constraint_object, CONSTRAINT_CAPACITY> g_pool("constraint");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// The tail of the template: limits on / target velocity, minimum / force, maximum, friction, cone,
// twist, at bytes 124.. of the stored form (0.. of `rest`).
constexpr size_t TAIL_WORDS = 6;

// Rejects infinities and values that are not numbers; it does not test whether the axes form a
// proper rotation.
bool finite_frame(const matrix43& m) {
  const float values[12] = {m.orientation.right.x,
                            m.orientation.right.y,
                            m.orientation.right.z,
                            m.orientation.up.x,
                            m.orientation.up.y,
                            m.orientation.up.z,
                            m.orientation.forward.x,
                            m.orientation.forward.y,
                            m.orientation.forward.z,
                            m.position.x,
                            m.position.y,
                            m.position.z};
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }

// The body of an end: the alternative index's body when it names one, else the index's body when
// the index was given, else the main body.
body_handle end_body(object* o, int32_t index, int32_t alt_index) {
  // A constraint without a host object gets BODY_NONE here, and build() passes that on as the host
  // end of the joint.
  if (!o) return BODY_NONE;
  if (alt_index >= 0) {
    const body_handle alt = o->get_body(alt_index);
    if (alt != BODY_NONE) return alt;
  }
  if (index >= 0) {
    const body_handle part = o->get_body(index);
    // A part that has no body falls through to the object's main body, so a given index is a
    // preference, not a demand.
    if (part != BODY_NONE) return part;
  }
  return o->body;
}

bool usable(const object* o) { return o && !o->is_being_destroyed(); }

}  // namespace

HOOK_TABLE_DEFINE(constraint_object_hooks, g_hooks, DEFAULT_HOOKS);

constraint_values constraint_template_values(const constraint_template& t) {
  float words[TAIL_WORDS];
  memcpy(words, t.rest, sizeof words);
  constraint_values v;
  // The first word has two readings of the same four bytes: an integer switch for the limits, or a
  // motor's target velocity. Both are filled in, and the kind decides which one means something; a
  // velocity of 1.0 would read as the integer 1065353216.
  memcpy(&v.limits_on, &words[0], 4);
  v.target_velocity = words[0];
  v.min_limit = words[1];
  v.max_limit = words[2];
  v.friction = words[3];
  v.cone = words[4];
  v.twist = words[5];
  return v;
}

// The kind must already be set in the template, because it selects which meaning of the first word
// is stored.
void constraint_template_set_values(constraint_template* t, const constraint_values& v) {
  float words[TAIL_WORDS] = {0.0f, v.min_limit, v.max_limit, v.friction, v.cone, v.twist};
  if (t->kind == CONSTRAINT_KIND_MOTOR)
    words[0] = v.target_velocity;
  else
    memcpy(&words[0], &v.limits_on, 4);
  memcpy(t->rest, words, sizeof words);
}

bool constraint_template_check(const constraint_template& t) {
  if (t.kind < CONSTRAINT_KIND_NONE || t.kind > CONSTRAINT_KIND_LINK) {
    msg_set("constraint: kind %d is not a constraint kind", t.kind);
    return false;
  }
  const constraint_values v = constraint_template_values(t);
  const float limits[] = {t.limit, v.min_limit, v.max_limit, v.friction, v.cone, v.twist};
  bool finite = finite_frame(t.first_frame) && finite_frame(t.second_frame);
  for (float value : limits) finite = finite && std::isfinite(value);
  // The velocity is tested for motors alone. In other kinds that word is an integer, and a value
  // such as -1 has the bits of a float that is not a number, so testing it would reject a valid
  // template.
  if (t.kind == CONSTRAINT_KIND_MOTOR) finite = finite && std::isfinite(v.target_velocity);
  if (!finite) {
    msg_set("constraint: the template holds a frame, strength or limit that is not a finite number");
    return false;
  }
  return true;
}

void constraint_object::release() { g_pool.release(this); }

int constraint_object::get_save_kind() {
  return kind() == CONSTRAINT_KIND_LINK ? LEVEL_OBJECT_SAVE_NEVER : LEVEL_OBJECT_SAVE_REFERENCE;
}

void constraint_object::get_local_bbox(vector3* min, vector3* max) {
  *min = {-0.5f, -0.5f, -0.5f};
  *max = {0.5f, 0.5f, 0.5f};
}

void constraint_object::get_world_bbox(vector3* min, vector3* max) {
  // The unit box turned by the orientation: its half extent along each axis.
  const matrix33& m = orientation;
  // Turned by 45 degrees about the up axis, right.x and forward.x are both 0.707 in size, so the
  // half extent along x is 0.5 * 1.414 = 0.707, while along y it stays 0.5.
  const vector3 half{0.5f * (std::fabs(m.right.x) + std::fabs(m.up.x) + std::fabs(m.forward.x)),
                     0.5f * (std::fabs(m.right.y) + std::fabs(m.up.y) + std::fabs(m.forward.y)),
                     0.5f * (std::fabs(m.right.z) + std::fabs(m.up.z) + std::fabs(m.forward.z))};
  *min = position - half;
  *max = position + half;
}

bool constraint_object::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Indices are stored through the unsigned handle setter, so -1 (no index) goes out as
  // 0xffffffff.
  auto word = [](int32_t v) { return static_cast<uint32_t>(v); };
  if (!read) {
    return property_block_set_constraint_template(block, tmpl) &&
           property_block_set_handle(pk_host_handle, block, host) &&
           property_block_set_handle(pk_child_handle, block, child) &&
           property_block_set_handle(pk_host_index, block, word(host_index)) &&
           property_block_set_handle(pk_child_index, block, word(child_index)) &&
           property_block_set_handle(pk_host_hk_alt_index, block, word(host_alt_index)) &&
           property_block_set_handle(pk_child_hk_alt_index, block, word(child_alt_index));
  }
  // A block with no template is accepted: the template keeps the values set here and goes through
  // the same check as a stored one.
  constraint_template_init(&tmpl);
  if (const prop_record* r = prop_block_find(block, pk_template.hash);
      r && (prop_record_type(r) != PROP_TYPE_VALUE || prop_record_size(r) != CONSTRAINT_TEMPLATE_BYTES)) {
    msg_set("constraint: its template holds %d bytes, not %d", prop_record_size(r), CONSTRAINT_TEMPLATE_BYTES);
    return false;
  }
  property_block_get_constraint_template(block, &tmpl);
  if (!constraint_template_check(tmpl)) return false;
  uint32_t h = OBJECT_HANDLE_NONE, c = OBJECT_HANDLE_NONE;
  level_object_read_u32(block, pk_host_handle, &h);
  level_object_read_u32(block, pk_child_handle, &c);
  level_object_read_i32(block, pk_host_index, &host_index);
  level_object_read_i32(block, pk_child_index, &child_index);
  level_object_read_i32(block, pk_host_hk_alt_index, &host_alt_index);
  level_object_read_i32(block, pk_child_hk_alt_index, &child_alt_index);
  object* child_object = object_from_handle(c);
  object* host_object = object_from_handle(h);
  // A child is required, but a host is not.
  if (!child_object) {
    msg_set("constraint: its child %08x is no object", c);
    return false;
  }
  if (host_object == child_object) {
    msg_set("constraint: its child %08x is its own host", c);
    return false;
  }
  // A host handle that finds no object is stored as none, so build() treats the constraint as
  // having no host and does not destroy it for a lost end.
  host = host_object ? h : OBJECT_HANDLE_NONE;
  child = c;
  // An unset template links nothing.
  if (kind() == CONSTRAINT_KIND_NONE) return true;

  // The ring it joins: the child's, or for a motor the child's first constraint's.
  object* ring = child_object;
  // Tying the motor to the constraint it drives is what lets motor_of() and constraint_break()
  // find it from there.
  if (kind() == CONSTRAINT_KIND_MOTOR) {
    constraint_object* first = constraint_first_of(child_object);
    if (first) ring = first;
  }
  object* parent = object_from_handle(parent_handle);
  if (parent_handle != OBJECT_HANDLE_NONE && parent != ring) {
    msg_set("Constraint has an invalid parent assigned: 0x%x, should be 0x%x", parent_handle, ring->handle);
    return false;
  }
  // The tie is made after the last check that can fail, so a rejected block leaves nothing in the
  // child's ring.
  object_tie_add(ring, this, OBJECT_TIE_CONSTRAINT);
  // Its creator or its zone file makes it again: it is never part of a zone's state.
  flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  // Ends that are in the physics world already are joined now; the others when the constraint
  // streams in.
  if (kind() != CONSTRAINT_KIND_LINK && child_object->body != BODY_NONE) build();
  return true;
}

// The pivot is stored in the child's own space. An unturned child at (10, 0, 0) with the pivot (0,
// 1, 0) gives (10, 1, 0). Without the child, the stored offset comes back as it is.
vector3 constraint_object_world_pivot(const constraint_object* c) {
  object* ch = object_from_handle(c->child);
  return ch ? ch->position + vector3_rotated(c->tmpl.first_frame.position, ch->orientation)
            : c->tmpl.first_frame.position;
}

// Can end by destroying this constraint, so a caller must look at the result before using it
// further. True does not promise a joint: kinds that have none, and a child without a body, also
// return true.
bool constraint_object::build() {
  object* child_object = object_from_handle(child);
  object* host_object = object_from_handle(host);
  // A motor is not held to the host test, since the host it needs is that of the constraint it
  // drives.
  if (!usable(child_object) ||
      (host != OBJECT_HANDLE_NONE && kind() != CONSTRAINT_KIND_MOTOR && !usable(host_object))) {
    msg_set("constraint: an end is gone");
    object_destroy(this, &world_main(), false);
    return false;
  }
  // Any joint or motor already in force is dropped first, so building again never leaves two.
  remove_joint();
  const constraint_values v = constraint_template_values(tmpl);
  if (kind() == CONSTRAINT_KIND_MOTOR) {
    constraint_object* first = constraint_first_of(child_object);
    // A motor's child may be the joint constraint itself instead of the object it holds; a
    // constraint with no ring of its own is then taken directly.
    if (!first && child_object->type == CONSTRAINT_TYPE) first = constraint_object_of(child_object);
    // The driven constraint must have its joint already, so it has to be built before its motor.
    if (!first || first->kind() == CONSTRAINT_KIND_MOTOR || first->kit == KIT_NO_CONSTRAINT) {
      msg_set("constraint: the motor's child has no joint to drive");
      return false;
    }
    kit_motor motor;
    motor.on = true;
    motor.target_velocity = v.target_velocity;
    // For a motor, the slot that holds the minimum limit in other kinds holds the force.
    motor.max_force = CONSTRAINT_MOTOR_FORCE_SCALE * v.min_limit;
    if (!g_hooks.set_motor(first->kit, motor)) return false;
    // Set once the hook has accepted the motor, so remove_joint() does not switch off one that was
    // refused.
    motor_added = true;
    if (object* owner = object_from_handle(first->host)) g_hooks.activate(owner->body);
    g_hooks.activate(child_object->body);
    return true;
  }
  if (kind() < CONSTRAINT_KIND_BALL || kind() > CONSTRAINT_KIND_RAGDOLL) return true;

  const vector3 pivot = constraint_object_world_pivot(this);
  matrix33 frame;
  // Combining the stored frame with the child's orientation gives the joint axes in world space,
  // to match the world-space pivot.
  matrix33_multiply(frame, tmpl.first_frame.orientation, child_object->orientation);
  position = pivot;
  kit_constraint_info info;
  info.pivot = kv(pivot);
  info.axis = kv(frame.right);
  info.plane_axis = kv(frame.forward);
  // Zero and negative strengths are both passed on as 0.
  info.breaking_threshold = tmpl.limit > 0.0f ? tmpl.limit : 0.0f;
  switch (kind()) {
    case CONSTRAINT_KIND_BALL: info.kind = KIT_CONSTRAINT_BALL_AND_SOCKET; break;
    case CONSTRAINT_KIND_HINGE:
      // The limits are forwarded only when the switch is on; a plain hinge gets zeros whatever the
      // template holds. The sliding kind below is limited in every case.
      info.kind = v.limits_on ? KIT_CONSTRAINT_LIMITED_HINGE : KIT_CONSTRAINT_HINGE;
      info.limited = v.limits_on != 0;
      info.min_limit = v.limits_on ? v.min_limit : 0.0f;
      info.max_limit = v.limits_on ? v.max_limit : 0.0f;
      break;
    case CONSTRAINT_KIND_PRISMATIC:
      info.kind = KIT_CONSTRAINT_PRISMATIC;
      info.limited = true;
      info.min_limit = v.min_limit;
      info.max_limit = v.max_limit;
      break;
    default:
      info.kind = KIT_CONSTRAINT_RAGDOLL;
      info.cone_angle = v.cone;
      // One stored angle gives a symmetric range: a twist of 0.5 allows -0.5 to 0.5.
      info.twist_min = -v.twist;
      info.twist_max = v.twist;
      break;
  }
  const body_handle child_body = end_body(child_object, child_index, child_alt_index);
  const body_handle host_body = end_body(host_object, host_index, host_alt_index);
  // No joint is made yet, and the kit id stays empty, so a later stream-in tries again.
  if (child_body == BODY_NONE) return true;
  kit = g_hooks.create(child_body, host_body, info);
  // Friction is set for hinges and sliders alone, and just when it is above zero.
  if (kit != KIT_NO_CONSTRAINT && (kind() == CONSTRAINT_KIND_HINGE || kind() == CONSTRAINT_KIND_PRISMATIC) &&
      v.friction > 0.0f)
    g_hooks.set_friction(kit, v.friction);
  return true;
}

// Does nothing when neither a joint nor a motor is in force, so it can be called freely before a
// rebuild, at stream-out and on destruction.
void constraint_object::remove_joint() {
  if (motor_added) {
    motor_added = false;
    object* child_object = object_from_handle(child);
    constraint_object* first = child_object ? constraint_first_of(child_object) : nullptr;
    // The driven joint belongs to another constraint and must stay, so the motor is switched off
    // with default settings and the joint is not removed.
    if (first && first != this && first->kit != KIT_NO_CONSTRAINT) g_hooks.set_motor(first->kit, kit_motor{});
  }
  const kit_constraint_id held = kit;
  // The id is cleared before the hook runs. If the removal were reported back through
  // constraint_object_kit_removed, this constraint would no longer match and would not be
  // destroyed.
  kit = KIT_NO_CONSTRAINT;
  if (held != KIT_NO_CONSTRAINT) g_hooks.remove(held);
}

bool constraint_object::stream_in_out(bool in) {
  if (!in) {
    remove_joint();
    return object::stream_in_out(false);
  }
  if (kind() == CONSTRAINT_KIND_NONE || kind() == CONSTRAINT_KIND_LINK) return true;
  // The joint may have been made already while the block was read, in which case there is nothing
  // left to do.
  if (kit != KIT_NO_CONSTRAINT || motor_added) return true;
  // For a motor, success also requires that the motor was really added.
  return build() && (kind() != CONSTRAINT_KIND_MOTOR || motor_added);
}

void constraint_object::detach_all() {
  object_tie_remove(this);
  object::detach_all();
}

void constraint_object::on_destroy() {
  // Must come while the child handle is still set, because switching off a motor finds the driven
  // joint through the child.
  remove_joint();
  object::on_destroy();
  // It leaves the child's ring at once, so the child is free the moment it is told.
  object_tie_remove(this);
  object* loose = object_from_handle(child);
  child = OBJECT_HANDLE_NONE;
  // Losing a motor does not free the child, as the joint that holds it is still there, so the hook
  // is not told.
  if (loose && kind() != CONSTRAINT_KIND_MOTOR) g_hooks.child_released(loose);
}

constraint_object* constraint_object_of(object* o) { return level_object_cast(o, g_pool, CONSTRAINT_TYPE); }

constraint_object* constraint_object_from_handle(object_handle handle) {
  return constraint_object_of(object_from_handle(handle));
}

// Returns the first match in pool order. Links and motors count too, unlike in
// constraint_first_of.
constraint_object* constraint_object_holding(object_handle child) {
  if (child == OBJECT_HANDLE_NONE) return nullptr;
  for (constraint_object* c = g_pool.first(); c; c = g_pool.next(c))
    if (c->child == child && c->type == CONSTRAINT_TYPE && !c->is_being_destroyed() &&
        c->kind() != CONSTRAINT_KIND_NONE)
      return c;
  return nullptr;
}

// The ties form a ring, so the walk ends when it is back at its start or meets a null link. Motors
// are passed over, which makes the result a constraint that can own a joint.
constraint_object* constraint_first_of(object* child) {
  if (!child || !child->first_constraint) return nullptr;
  object* member = child->first_constraint;
  do {
    if (constraint_object* c = constraint_object_of(member); c && c->kind() != CONSTRAINT_KIND_MOTOR) return c;
    member = member->tie_next;
  } while (member && member != child->first_constraint);
  return nullptr;
}

void constraint_object_kit_removed(kit_constraint_id kit) {
  if (kit == KIT_NO_CONSTRAINT) return;
  for (constraint_object* c = g_pool.first(); c; c = g_pool.next(c)) {
    if (c->kit != kit || c->type != CONSTRAINT_TYPE) continue;
    // The physics side has already dropped the joint. Clearing the id first keeps on_destroy()
    // from asking for its removal a second time.
    c->kit = KIT_NO_CONSTRAINT;
    object_destroy(c, &world_main(), false);
    return;
  }
}

void constraint_host_destroyed(object* host) {
  // Without the handle test, an object with an empty handle would match every constraint that has
  // no host.
  if (!host || host->handle == OBJECT_HANDLE_NONE) return;
  for (constraint_object* c = g_pool.first(); c; c = g_pool.next(c))
    if (c->type == CONSTRAINT_TYPE && c->host == host->handle && !c->is_being_destroyed())
      object_destroy(c, &world_main(), false);
}

// Moves one end of the constraint to another object and builds the joint again. False means the
// constraint was not there to use or could not be kept working, and on several of those paths it
// has been destroyed.
bool constraint_break(constraint_object* c, bool host_side, object* body_owner, object* old_object, object* new_object,
                      body_handle new_body) {
  if (!c || c->is_being_destroyed()) return false;
  world& w = world_main();
  if (old_object != new_object || !old_object || !new_object) c->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  // An explicitly given body wins; otherwise the new object's main body is used.
  const body_handle body = new_body != BODY_NONE ? new_body : (new_object ? new_object->body : BODY_NONE);
  if (!new_object || body == BODY_NONE) {
    object_destroy(c, &w, false);
    msg_set("constraint: the new end has no body");
    return false;
  }
  if (host_side) {
    // A motor driving this joint goes with the old joint.
    if (c->first_constraint) {
      if (constraint_object* motor = constraint_object_of(c->first_constraint);
          motor && motor->kind() == CONSTRAINT_KIND_MOTOR)
        object_destroy(motor, &w, false);
    }
    if (body_owner && g_hooks.item_mount_broken(body_owner)) {
      object_destroy(c, &w, false);
      msg_set("constraint: the item's mount broke");
      return false;
    }
    c->host = new_object->handle;
    // A link has no joint to rebuild, so changing the handle is enough.
    if (c->kind() == CONSTRAINT_KIND_LINK) return true;
    c->remove_joint();
    // Clearing the part index and storing the alternative one makes end_body() return the chosen
    // body. If that body has no index, the object's main body is used.
    c->host_index = -1;
    c->host_alt_index = new_object->get_body_index(body);
  } else {
    // The child side also has to change rings, because constraint_first_of() finds constraints
    // through the child's ring; changing the handle alone would leave the constraint listed under
    // the old child.
    object_tie_remove(c);
    object_tie_add(new_object, c, OBJECT_TIE_CONSTRAINT);
    c->child = new_object->handle;
    c->remove_joint();
    c->child_index = -1;
    c->child_alt_index = new_object->get_body_index(body);
  }
  if (c->kind() == CONSTRAINT_KIND_NONE || c->kind() == CONSTRAINT_KIND_LINK) return true;
  if (!c->build()) return false;
  if (c->is_being_destroyed()) msg_set("constraint: it went while its joint was rebuilt");
  return !c->is_being_destroyed();
}

// Matches on either end, motors and links included. A result equal to the capacity may mean that
// further matches were left out.
int constraints_linked_to(object_handle o, constraint_object** out, int capacity) {
  if (o == OBJECT_HANDLE_NONE || !out) return 0;
  int count = 0;
  for (constraint_object* c = g_pool.first(); c && count < capacity; c = g_pool.next(c))
    if (c->type == CONSTRAINT_TYPE && !c->is_being_destroyed() && c->kind() != CONSTRAINT_KIND_NONE &&
        (c->host == o || c->child == o))
      out[count++] = c;
  return count;
}

bool constraint_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<constraint_object, CONSTRAINT_CAPACITY>::BYTES);
}

int constraints_used() { return g_pool.used(); }

constraint_object_hooks& constraint_object_hooks_get() { return g_hooks; }
void constraint_object_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

object_handle constraint_linked_object(object* tie, int* kind) {
  constraint_object* c = constraint_object_of(tie);
  *kind = c ? c->kind() : -1;
  if (!c) return OBJECT_HANDLE_NONE;
  // Gives the opposite end as seen from the ring's owner: the child if the owner is the host,
  // otherwise the host.
  return c->tie_owner && c->tie_owner->handle == c->host ? c->child : c->host;
}

bool constraint_first_pivot(object* o, vector3* out) {
  constraint_object* c = constraint_first_of(o);
  if (!c) return false;
  *out = constraint_object_world_pivot(c);
  return true;
}

namespace {

// The motor constraint driving the object's first constraint, or null.
constraint_object* motor_of(object* o) {
  constraint_object* first = constraint_first_of(o);
  // Looks only at the head of the first constraint's own ring, and the motor must be in force, not
  // merely tied there.
  constraint_object* motor = first ? constraint_object_of(first->first_constraint) : nullptr;
  return motor && motor->kind() == CONSTRAINT_KIND_MOTOR && motor->motor_added ? motor : nullptr;
}

}  // namespace

bool constraint_motor_running(object* o) { return motor_of(o) != nullptr; }

void constraint_motor_off(object* o) {
  // The motor constraint survives with motor_added cleared, so a later stream-in can start it
  // again.
  if (constraint_object* motor = motor_of(o)) motor->remove_joint();
}

void constraint_attachments_follow(object* building, object* to, const uint16_t* pieces, int count) {
  if (!building || building == to || building->handle == OBJECT_HANDLE_NONE) return;
  for (constraint_object* c = g_pool.first(); c;) {
    // The next entry is fetched first, because the current constraint may be destroyed in this
    // pass.
    constraint_object* next = g_pool.next(c);
    bool on_piece = false;
    // With pieces 3 and 7, a host index of 7 matches on the second try. An unset index of -1 never
    // matches, since the piece numbers are unsigned.
    for (int i = 0; i < count && !on_piece; ++i) on_piece = c->host_index == pieces[i];
    if (c->type == CONSTRAINT_TYPE && !c->is_being_destroyed() && c->host == building->handle && on_piece) {
      // A removed piece takes its joints with it.
      if (to)
        constraint_break(c, true, to, building, to, BODY_NONE);
      else
        object_destroy(c, &world_main(), false);
    }
    c = next;
  }
}
