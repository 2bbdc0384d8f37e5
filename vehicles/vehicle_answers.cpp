/*
 * Answers queries about a vehicle for callers that mostly hold an object pointer or a handle: it
 * is turned into a vehicle first, and a failed lookup gives a neutral value such as -1,
 * `BODY_NONE` or false. Lookups come in two strengths. Identity, team and main body need the
 * object to be a vehicle, while queries that read the model's parts, child shapes or tag
 * transforms also need the model to be present, through `streamed` and `part_of`.
 */
#include "vehicles/vehicle_answers.h"

#include "characters/player_update.h"
#include "characters/vehicle_services.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_shape.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_tweaks.h"
#include "weapons/turret_rig.h"

namespace {

// Null stands both for an object that is no vehicle and for a vehicle without its model, so one
// test covers both before `model` is read.
vehicle* streamed(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  return v && v->model_present ? v : nullptr;
}

// Valid parts run from 0 to part_count - 1: with 6 parts, 5 gives the last and 6 or -1 gives null.
// The result points into the model's own array, not to a copy.
vehicle_part* part_of(object* obj, int part) {
  vehicle* v = streamed(obj);
  return v && part >= 0 && static_cast<uint32_t>(part) < v->model.part_count ? &v->model.parts[part] : nullptr;
}

}  // namespace

bool vehicle_answer_is_active(const object* obj) {
  const vehicle* v = vehicle_from_object(const_cast<object*>(obj));
  return v && v->model_present;
}

uint32_t vehicle_answer_main_body(const object* obj) {
  const vehicle* v = vehicle_from_object(const_cast<object*>(obj));
  return v ? v->body : BODY_NONE;
}

// `out` is left untouched when this returns false, so read it after a true result.
bool vehicle_answer_fade(object_handle handle, human_vehicle_fade* out) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v || !(v->veh_flags & (VEH_F_FADING_IN | VEH_F_FADING_OUT))) return false;
  out->running = true;
  out->value = vehicle_fade_alpha(v);
  out->fading_in = (v->veh_flags & VEH_F_FADING_IN) != 0;
  out->keep = (v->veh_flags & VEH_F_FADE_THEN_HIDE) != 0;
  // The flags can outlast the duration: a fade of 1000 ms begun 1200 ms ago gives -200 here,
  // reported as 0.
  const int32_t left = v->fade_duration - timestamp_time_since(v->fade_start);
  out->time_left_ms = left > 0 ? left : 0;
  return true;
}

// The key serves as a child index into the body's list shape, so it is checked against the child
// count before the filter info is read.
int vehicle_answer_part_layer(object* obj, uint32_t shape_key) {
  vehicle* v = streamed(obj);
  const kit_shape* list = v ? physkit_shape_get_list(v->body) : nullptr;
  if (!list || shape_key >= static_cast<uint32_t>(kit_shape_child_count(list))) return -1;
  return static_cast<int>(collision_filter_layer(kit_shape_list_child_filter_info(list, static_cast<int>(shape_key))));
}

// The cast turns -1 into 4294967295, so test for that value and not for a negative one.
uint32_t vehicle_answer_shape_property(const object* obj, uint32_t shape_key) {
  return static_cast<uint32_t>(vehicle_answer_part_layer(const_cast<object*>(obj), shape_key));
}

int vehicle_answer_team(object* obj) {
  const vehicle* v = vehicle_from_object(obj);
  return v && v->info ? v->info->default_team : -1;
}

int vehicle_answer_object_team(const object* obj) {
  return vehicle_get_team(vehicle_from_object(const_cast<object*>(obj)));
}

int vehicle_answer_class(object* obj) {
  const vehicle* v = vehicle_from_object(obj);
  return v && v->info ? v->info->special_vehicle_type : SPECIAL_VEHICLE_NONE;
}

bool vehicle_answer_player_aboard(const vehicle* v) { return v && player_list_has_vehicle(v->handle); }

int vehicle_answer_part_count(object* obj) {
  vehicle* v = streamed(obj);
  return v ? static_cast<int>(v->model.part_count) : 0;
}

// All three fields come from the part's definition, so a part without one fails and leaves `out`
// alone. Any kind but the turret component is reported as 0.
bool vehicle_answer_part_info(object* obj, int part, turret_vehicle_part* out) {
  const vehicle_part* p = part_of(obj, part);
  if (!p || !p->def) return false;
  out->kind = p->def->kind == vehicle_part_kind_hash(VEHICLE_PART_TURRET_COMPONENT) ? TURRET_VEHICLE_PART_TURRET : 0;
  out->name = p->def->name;
  out->parent = p->def->parent;
  return true;
}

body_handle vehicle_answer_part_body(object* obj, int part) {
  const vehicle_part* p = part_of(obj, part);
  return p ? p->body : BODY_NONE;
}

body_handle vehicle_answer_body(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  return v ? v->body : BODY_NONE;
}

int vehicle_answer_find_part_tag(object* obj, int part, const char* name) {
  return vehicle_find_part_prop_point(vehicle_from_object(obj), part, name);
}

// The object merely gates the answer: the part index is worked out from the tag alone.
int vehicle_answer_tag_part(object* obj, int tag) {
  return vehicle_from_object(obj) ? vehicle_part_index_of_tag(tag) : -1;
}

bool vehicle_answer_tag_transform(object* obj, int tag, vector3* position, matrix33* orientation) {
  vehicle* v = streamed(obj);
  vector3 local;
  // This call is made for its yes or no. Its position goes into a throwaway, and the caller's
  // position is filled by the next call.
  if (!v || !v->get_tag_local_transform(tag, &local, orientation)) return false;
  v->get_tag_transform(tag, position, orientation, nullptr, nullptr);
  return true;
}

bool vehicle_answer_tag_local_transform(object* obj, int tag, vector3* position, matrix33* orientation) {
  vehicle* v = streamed(obj);
  return v && v->get_tag_local_transform(tag, position, orientation);
}

int vehicle_answer_subtype(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  return v ? v->subtype : -1;
}

bool vehicle_answer_is_tank(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  return v && vehicle_is_tank(v->info);
}

bool vehicle_answer_is_min_jetter(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  return v && vehicle_is_min_jetter(v->info);
}
