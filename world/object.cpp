/*
 * Gives a world object its default behaviour and keeps the links between objects consistent. Three
 * structures meet here: the parent and child ring, two tie rings per owner (constraints and
 * dependents) and the spatial index entry. A new transform flows from the object to its box and
 * index entry, then to the physics body, and ends with a dirty mark. on_destroy takes down both
 * tie rings, while detach_all deals with contacts, parent and children.
 */
#include "world/object.h"

#include "app/stream2.h"
#include "world/object_attach.h"
#include "world/object_body_hooks.h"
#include "world/object_moved.h"
#include "world/object_names.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

object_handle g_local_player = OBJECT_HANDLE_NONE;

bool is_identity(const matrix33& m) {
  float values[9], identity[9];
  matrix33_copy_to(m, values);
  matrix33_copy_to(matrix33(), identity);
  for (int i = 0; i < 9; ++i)
    if (values[i] != identity[i]) return false;
  return true;
}

// A material property of the body; the program-wide default when it has none, 0xff without a body.
uint8_t body_material(body_handle which, int key) {
  if (which == BODY_NONE) return 0xff;
  return object_body_hooks_get().material(which, key);
}

object*& tie_head(object* owner, object_tie_kind kind) {
  return kind == OBJECT_TIE_CONSTRAINT ? owner->first_constraint : owner->first_dependent;
}

void destroy_ring(object* head) {
  if (!head) return;
  // A member may leave the ring while it is destroyed: count first and keep the next one in hand.
  int count = 0;
  object* member = head;
  do {
    ++count;
    member = member->tie_next;
  } while (member && member != head);
  member = head;
  for (int i = 0; i < count && member; ++i) {
    object* next = member->tie_next;
    object_destroy(member, &world_main(), false);
    member = next;
  }
}

}  // namespace

object::object() = default;

// An object deleted while it waits on the moved-objects list leaves it (no dangling entry).
object::~object() {
  if (in_moved_list) objects_moved_forget(this);
}

void object::get_world_bbox(vector3* min, vector3* max) {
  *min = world_box.min;
  *max = world_box.max;
}

void object::get_local_bbox(vector3* min, vector3* max) {
  *min = world_box.min - position;
  *max = world_box.max - position;
}

bool object::is_dead() { return false; }

// An unrotated object is written as a position alone, anything else as a full transform. Reading
// mirrors that: a position key resets the orientation to identity, and the transform key is tried
// only when the position is absent. An empty name writes nothing and still counts as success.
bool object::serialize_prop_block(prop_block* block, bool read) {
  if (!read) {
    if (is_identity(orientation)) {
      float xyz[3] = {position.x, position.y, position.z};
      if (!prop_block_set_value(block, pk_just_pos.hash, xyz, sizeof xyz)) return false;
    } else if (!prop_block_set_transform(block, pk_op, position, orientation)) {
      return false;
    }
    const char* name = object_get_name(this);
    return !name[0] || prop_block_add_string(name, block, pk_display_name);
  }
  if (prop_block_get_vector(pk_just_pos, &position, block))
    orientation = matrix33();
  else
    prop_block_get_transform(pk_op, block, &position, &orientation);
  if (const char* name = prop_block_get_text(pk_display_name, block)) object_set_name(this, name);
  properties_read = 0xff;
  object_mark_moved(this, true);
  return true;
}

int object::get_save_kind() { return SAVE_KIND_KEEP; }

bool object::stream_in_out(bool in) {
  if (!in && has_flag_a(OBJECT_A_REMOVE_ON_STREAM_OUT)) object_destroy(this, &world_main(), false);
  return true;
}

void object::detach_all() {
  if (handle == OBJECT_HANDLE_NONE) return;
  object_body_hooks_get().contacts_drop(this);
  if (parent_handle != OBJECT_HANDLE_NONE) object_detach_from_parent(this);
  // The child count is taken once and bounds the loop, so it ends even if a child stays first in
  // the ring.
  for (int n = object_child_count(this); n > 0 && first_child; --n) {
    object* child = first_child;
    // A child whose parent handle names another object is still taken out of this ring.
    if (!object_detach_child(child, this)) object_child_ring_remove(this, child);
  }
}

void object::on_destroy() { object_destroy_dependents(this); }

// The local box is taken before the position changes, since it is derived from the old one. For an
// indexed object at x = 10 with a box from 9 to 11, a move to 20 gives offsets of -1 and 1 and a
// new box from 19 to 21. This shift does not turn the box with the orientation.
void object::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  vector3 local_min, local_max;
  get_local_bbox(&local_min, &local_max);
  position = new_position;
  orientation = new_orientation;
  if (spatial) {
    // The box travels with the object; classes with shapes answer their own box.
    world_box = {position + local_min, position + local_max};
    // world_box must already hold the shifted box here, because the base get_world_bbox simply
    // reads it back.
    get_world_bbox(&world_box.min, &world_box.max);
    spatial_index_move(spatial, world_box.min, world_box.max);
  }
  if (move_body && body != BODY_NONE) object_body_hooks_get().set_transform(body, position, orientation);
  object_mark_dirty(this, OBJECT_D_TRANSFORM_SET >> 1);
}

int object::find_tag(const char*) { return -1; }

void object::get_tag_transform(int, vector3* out_position, matrix33* out_orientation, const vector3*, const matrix33*) {
  *out_position = position;
  *out_orientation = orientation;
}

bool object::get_tag_local_transform(int, vector3* offset, matrix33* out_orientation) {
  *offset = vector3{};
  if (out_orientation) *out_orientation = matrix33();
  return false;
}

int object::query_zero() { return 0; }

void object::update_render() {}

bool object::set_highlight(int) { return false; }

bool object::clear_highlight() { return false; }

int object::find_piece(const vector3&, int) { return -1; }

bool object::is_valid_piece(int) { return true; }

float object::get_mass() { return object_body_hooks_get().mass(body); }

// The body that was hit decides, this object's own body is the fallback, and with neither the
// answer is 0xff.
uint8_t object::get_hit_material(uint32_t, int, body_handle hit_body) {
  return body_material(hit_body != BODY_NONE ? hit_body : body, BODY_PROPERTY_HIT_MATERIAL);
}

uint8_t object::get_hit_material_2(uint32_t, int, body_handle hit_body) {
  return body_material(hit_body != BODY_NONE ? hit_body : body, BODY_PROPERTY_HIT_MATERIAL_2);
}

float object::get_class_factor() { return 1.5f; }

void object::on_contact(object*, float, const contact_record*) {}

bool object::take_hit(object_handle, float, const vector3*, const vector3*, object_handle, int, int) { return true; }

void object::on_parent_event(int) {}

bool object::can_stream_out() { return true; }

body_handle object::get_body(int index) { return index == 0 ? body : BODY_NONE; }

int object::get_body_index(body_handle which) { return which == body ? 0 : -1; }

// Works out the index flags afresh from the object's state, so they go stale if its parent or
// attachment changes without a new call. Attaching hides chaining: an object with both gets only
// SPATIAL_FLAG_ATTACHES of the two.
void object_refresh_spatial(object* obj, bool chaining) {
  if (chaining && obj->class_mode() == 0)
    obj->flags_c |= OBJECT_C_CHAINING;
  else
    obj->flags_c &= static_cast<uint8_t>(~OBJECT_C_CHAINING);
  if (!obj->spatial) return;
  uint32_t flags = 0;
  if (obj->has_flag_d(OBJECT_D_ATTACHES))
    flags |= SPATIAL_FLAG_ATTACHES;
  else if (obj->has_flag_c(OBJECT_C_CHAINING))
    flags |= SPATIAL_FLAG_CHAINS;
  if (obj->parent_handle == OBJECT_HANDLE_NONE) flags |= SPATIAL_FLAG_ROOT;
  if (obj->type == OBJECT_TYPE_ZONE) flags |= SPATIAL_FLAG_ZONE_OBJECT;
  obj->spatial = spatial_index_set_flags(obj->spatial, flags);
}

// A ring is circular and doubly linked, with head->tie_previous as its tail, so appending needs no
// walk: adding C to A, B links B to C and C to A. A member carries one set of links, hence the
// refusal when it already has an owner.
bool object_tie_add(object* owner, object* member, object_tie_kind kind) {
  if (!owner || !member || owner == member || member->tie_owner) return false;
  object*& head = tie_head(owner, kind);
  if (!head) {
    member->tie_next = member->tie_previous = member;
    head = member;
  } else {
    member->tie_next = head;
    member->tie_previous = head->tie_previous;
    head->tie_previous->tie_next = member;
    head->tie_previous = member;
  }
  member->tie_owner = owner;
  return true;
}

void object_tie_remove(object* member) {
  object* owner = member->tie_owner;
  if (!owner) return;
  // The member does not record which ring it is in, so both heads are checked. A removed head
  // passes to the next member, or to null when it was alone.
  for (object_tie_kind kind : {OBJECT_TIE_CONSTRAINT, OBJECT_TIE_DEPENDENT}) {
    object*& head = tie_head(owner, kind);
    if (head == member) head = member->tie_next == member ? nullptr : member->tie_next;
  }
  member->tie_next->tie_previous = member->tie_previous;
  member->tie_previous->tie_next = member->tie_next;
  member->tie_owner = member->tie_next = member->tie_previous = nullptr;
}

void object_destroy_dependents(object* obj) {
  destroy_ring(obj->first_constraint);
  destroy_ring(obj->first_dependent);
  constraint_host_destroyed(obj);
}

// An object that is not streamed in is destroyed at once. A streamed-in one only gets the flags,
// and the base stream_in_out destroys it when it goes out.
void object_remove(object* obj) {
  obj->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE | OBJECT_A_REMOVE_ON_STREAM_OUT;
  if (!obj->is_streamed_in()) object_destroy(obj, &world_main(), false);
}

// One container per object: a second is refused. Priority is raised only while the load is neither
// requested nor finished.
bool object_set_stream_container(stream2_container* container, uint8_t priority, object* obj) {
  if (!container || obj->container) return false;
  obj->container = container;
  if (!obj->has_flag_b(OBJECT_B_LOAD_REQUESTED) && !obj->is_streamed_in())
    stream2_container_raise_priority(container, priority);
  return true;
}

// Setting needs no parent or a marked one, and clearing waits until no child is marked. So mark
// from the root down and clear from the leaves up; a refused request is silent.
void object_set_world_level(object* obj, bool on) {
  if (on) {
    object* parent = object_from_handle(&world_main(), obj->parent_handle);
    if (obj->parent_handle == OBJECT_HANDLE_NONE || (parent && parent->has_flag_b(OBJECT_B_WORLD_LEVEL)))
      obj->flags_b |= OBJECT_B_WORLD_LEVEL;
    return;
  }
  object* child = obj->first_child;
  for (int n = object_child_count(obj); n > 0; --n, child = child->next_sibling)
    if (child->has_flag_b(OBJECT_B_WORLD_LEVEL)) return;
  obj->flags_b &= static_cast<uint8_t>(~OBJECT_B_WORLD_LEVEL);
}

bool object_is_player(const object* obj) { return obj && obj->subtype == OBJECT_SUBTYPE_PLAYER; }

bool handle_is_player(object_handle handle) { return object_is_player(object_from_handle(handle)); }

bool object_is_local_player(const object* obj) {
  // The test against OBJECT_HANDLE_NONE matters because g_local_player starts with that value;
  // without it, an object with no handle would pass as the local player.
  return obj && obj->handle != OBJECT_HANDLE_NONE && obj->handle == g_local_player;
}

bool handle_is_local_player(object_handle handle) { return object_is_local_player(object_from_handle(handle)); }

void local_player_set_handle(object_handle handle) { g_local_player = handle; }

object_handle local_player_handle() { return g_local_player; }
