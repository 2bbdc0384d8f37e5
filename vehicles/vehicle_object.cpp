/*
 * Implements the vehicle operations that reach down to its parts and out to the hook layers.
 * Reading the property block picks the table row and resets the vehicle's state; most later work
 * depends on that row and on the streamed model, and falls back to defaults while the model is
 * absent. Tags tie the rest together: a name is searched for once and becomes a number holding a
 * kind and indexes, which the transform methods turn back into a pose. Engine start and stop are
 * paired through one flag in veh_flags.
 */
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/hash.h"
#include "base/message.h"
#include "effects/object_effect.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_population_hooks.h"
#include "world/materials.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

// The vehicle's object operations that reach its parts and the slots above it: its boxes, its
// creation properties, detaching and destruction, moving, tags, pieces and hit materials, and the
// engine. The record, its bodies and its queries (vehicles/vehicle.h, vehicle.cpp) stay below them.

namespace {

constexpr const char* MARS_ROVER = "MarsRover1";

vector3 unit_box_min() { return {-0.5f, -0.5f, -0.5f}; }
vector3 unit_box_max() { return {0.5f, 0.5f, 0.5f}; }

// On false the outputs are left unwritten, so the caller has to fill in its own fallback.
bool mesh_box(const vehicle* v, vector3* min, vector3* max) {
  if (!v->model_present || !v->model.mesh) return false;
  *min = v->model.box_min;
  *max = v->model.box_max;
  return true;
}

// The box carried into the world by a transform (its eight corners).
void box_to_world(const vector3& min, const vector3& max, const vector3& position, const matrix33& orientation,
                  vector3* out_min, vector3* out_max) {
  // The low three bits of i choose the corner: 5 is binary 101, so it takes max.x, min.y and
  // max.z. The first corner seeds both results, so no starting value can widen the box.
  for (int i = 0; i < 8; ++i) {
    const vector3 corner{i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z};
    const vector3 p = vector3_to_world(corner, position, orientation);
    if (i == 0) {
      *out_min = *out_max = p;
      continue;
    }
    *out_min = {std::min(out_min->x, p.x), std::min(out_min->y, p.y), std::min(out_min->z, p.z)};
    *out_max = {std::max(out_max->x, p.x), std::max(out_max->y, p.y), std::max(out_max->z, p.z)};
  }
}

// The n-th point of that name in a list (n counted from 1 over every list searched), -1 none.
int nth_in(const std::vector<prop_point>& points, uint32_t crc, int* n) {
  // The counter drops only on a name match and is shared between lists. Asking for the third match
  // when this list holds two leaves n at 1, and the next list's first match is then the answer.
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i].name_crc == crc && --*n == 0) return static_cast<int>(i);
  return -1;
}

// A prop point of the part or, depth first, of its children: the part's index and the point's.
bool part_prop_nth(const vehicle* v, int part, uint32_t crc, int* n, int* out_part, int* out_point, int depth = 0) {
  // Child indexes come from the mesh data, so they are range checked here, and the depth limit
  // ends the recursion if children should ever refer back to a parent.
  if (part < 0 || static_cast<uint32_t>(part) >= v->model.part_count || depth > VEHICLE_MESH_MAX_PARTS) return false;
  const vehicle_mesh_part* def = v->model.parts[part].def;
  if (!def) return false;
  const int point = nth_in(def->prop_points, crc, n);
  if (point >= 0) {
    *out_part = part;
    *out_point = point;
    return true;
  }
  for (int32_t child : def->children)
    if (part_prop_nth(v, child, crc, n, out_part, out_point, depth + 1)) return true;
  return false;
}

}  // namespace

// ---- boxes ----

void vehicle::get_local_bbox(vector3* min, vector3* max) {
  if (!mesh_box(this, min, max)) {
    *min = unit_box_min();
    *max = unit_box_max();
  }
}

// The result is aligned to the world axes and encloses the turned box, so it can be larger than
// the vehicle: a square of side 1 turned by 45 degrees about the vertical spans about 1.41.
void vehicle::get_world_bbox(vector3* min, vector3* max) {
  vector3 local_min, local_max;
  if (mesh_box(this, &local_min, &local_max)) {
    box_to_world(local_min, local_max, position, orientation, min, max);
    return;
  }
  get_local_bbox(&local_min, &local_max);
  *min = position + local_min;
  *max = position + local_max;
}

// Starts from the mesh box and widens it by the parts, all in the vehicle's own space and with the
// parts at their rest poses. Without a mesh the row's spawn box stands in, or the unit box when
// there is no row yet.
void vehicle::get_bbox_with_parts(vector3* out_min, vector3* out_max) {
  if (!mesh_box(this, out_min, out_max)) {
    *out_min = info ? info->spawn_box_min : unit_box_min();
    *out_max = info ? info->spawn_box_max : unit_box_max();
    return;
  }
  for (uint32_t i = 0; i < model.part_count; ++i) {
    const vehicle_part& part = model.parts[i];
    // A part that has come off no longer belongs to the vehicle's extent. Turret components that
    // vehicle_create_turrets leaves unused carry the same flag and are skipped too.
    if (part.flags & VEHICLE_PART_DETACHED) continue;
    vector3 min, max, part_min, part_max;
    vehicle_part_get_local_bbox(this, &part, &min, &max);
    box_to_world(min, max, part.rest_position, part.rest_orientation, &part_min, &part_max);
    *out_min = {std::min(out_min->x, part_min.x), std::min(out_min->y, part_min.y), std::min(out_min->z, part_min.z)};
    *out_max = {std::max(out_max->x, part_max.x), std::max(out_max->y, part_max.y), std::max(out_max->z, part_max.z)};
  }
}

// A null vehicle, or one without a mesh, yields a box and a position of zeros, so the outputs are
// set in either case.
void vehicle_get_bbox_and_transform(vehicle* v, vector3* out_min, vector3* out_max, vector3* out_position,
                                    matrix33* out_orientation) {
  if (v && mesh_box(v, out_min, out_max)) {
    *out_position = v->position;
    *out_orientation = v->orientation;
    return;
  }
  *out_min = *out_max = *out_position = vector3{};
  *out_orientation = matrix33{};
}

// ---- the property block ----

bool vehicle::serialize_prop_block(prop_block* block, bool read) {
  vehicle_ai_hooks& ai = vehicle_ai_hooks_get();
  // Writing is not a pure read of the vehicle: after storing the values it also gives up the
  // navigation obstacles and the path. The count and the handle are reset along with them, so
  // detach_all does not release the same obstacles again.
  if (!read) {
    if (!object::serialize_prop_block(block, false) ||
        !prop_block_set_value(block, pk_initial_speed.hash, &ai_drive.initial_speed, sizeof ai_drive.initial_speed))
      return false;
    for (uint32_t i = 0; i < part_nav_obstacle_count; ++i) ai.nav_obstacle_unregister(part_nav_obstacles[i]);
    part_nav_obstacle_count = 0;
    ai.nav_obstacle_unregister(nav_obstacle);
    nav_obstacle = -1;
    ai.path_release(this);
    return true;
  }
  // The base object has to be read first, since the spawn pose is copied from position and
  // orientation further down.
  if (!object::serialize_prop_block(block, true)) return false;
  properties_read = 0xff;
  // The object layer starts over.
  const uint8_t freeze_pending = spawn_flags & VEH_SPAWN_FREEZE_PENDING;
  // The freeze request made before this read was saved above; it is the one spawn flag that
  // survives the wipe, and it is put back once the row is known to be usable.
  spawn_flags = 0;
  spawn_position = position;
  spawn_orientation = orientation;
  linear_velocity = angular_velocity = vector3{};
  speed = previous_speed = 0.0f;
  timestamp_set(launch_window, 0);
  timestamp_set(launch_end, 0);
  launch_recover = timestamp{};
  impulse_divisor = 1.0f;
  ignore_impulses = scale_impulses = 0;
  nav_obstacle = -1;
  killer_handle = OBJECT_HANDLE_NONE;
  // Here -1 stands for no sound; start_engine and engine_sound_settled test for it.
  engine_sound = started_engine_sound = horn_sound = passby_sound = -1;
  damage_queue_count = collision_damage_total = dent_count = 0;
  // Flags and placement requests.
  veh_flags = 0;
  // The result of this read is not checked, which is why the flags are zeroed beforehand.
  prop_block_get_buffer(pk_veh_flags, block, &veh_flags, sizeof veh_flags);
  uint8_t at_ground = 0;
  if (prop_block_get_value(pk_pos_at_ground.hash, block, &at_ground, 1) && at_ground)
    spawn_flags |= VEH_SPAWN_POS_AT_GROUND;
  move_at_stream_flags = 0;
  prop_block_get_buffer(pk_move_at_stream_flags, block, &move_at_stream_flags, sizeof move_at_stream_flags);
  // The row: "type" (an index) wins over "vehicle_type" (a name).
  int32_t row = -1;
  if (!prop_block_get_value(pk_type.hash, block, &row, sizeof row)) {
    const char* name = prop_block_get_text(pk_vehicle_type, block);
    row = name ? vehicle_info_index_by_name(name) : -1;
  }
  // Catches a block without either property, an unknown name, and an index outside the table
  // before the table is indexed.
  if (row < 0 || row >= vehicle_table_count()) {
    msg_set("vehicle: no vehicle row for the object");
    return false;
  }
  vehicle_info* found = &vehicle_table_records()[row];
  if (!found->stream_container || !vehicle_row_usable(this, found)) {
    msg_set("vehicle: the row \"%s\" has no stream container", found->name ? found->name : "");
    return false;
  }
  // Set only after the row has passed its checks, so a refused block leaves info as it was.
  // Everything below reads info without a null test.
  info = found;
  // The vehicle keeps its type in memory while it lives (whoever made it).
  vehicle_population_hooks_get().spawn_resource_keep(info->spawn_resource_index);
  spawn_flags |= freeze_pending;
  // Hit points, seats, attachments, killer, driver, timers and fades.
  max_hit_points = hit_points = static_cast<int32_t>(info->max_hitpoints);
  hit_points_locked = 0;
  smoke_effect = fire_effect = corpse_smoke_effect = OBJECT_HANDLE_NONE;
  for (object_handle& h : seat_occupants) h = OBJECT_HANDLE_NONE;
  attachment_count = 0;
  for (vehicle_attachment& a : attachments) a = vehicle_attachment{};
  killer_weapon = nullptr;
  driver_handle = OBJECT_HANDLE_NONE;
  driver_team = -1;
  driver_left_time = stimulus_time = wreck_check_time = wreck_expire_time = fire_start_time = timestamp{};
  fade_start = timestamp{};
  fade_duration = 0;
  // This wipes the whole contact state, so the scales and hit points have to be copied in after
  // it.
  contact = vehicle_contact_state{};
  contact.collision_damage_scale = info->collision_damage_scale;
  contact.vehicle_damage_scale = info->vehicle_damage_scale;
  contact.hit_points = hit_points;
  // The flags are added after the block's own flags were read, so a block cannot leave them out
  // for this row.
  if (info->name && strcmp(info->name, MARS_ROVER) == 0)
    veh_flags |= VEH_F_NO_DAMAGE | VEH_F_PLAYER_LOCKED | VEH_F_RIDERS_HELD;
  // The AI driving record, the occupants and the spawn speed.
  ai_drive.initial_speed = 0.0f;
  prop_block_get_value(pk_initial_speed.hash, block, &ai_drive.initial_speed, sizeof ai_drive.initial_speed);
  // Comes after the initial speed is in ai_drive, so the driving layer starts from a record that
  // already holds it.
  ai.drive_init(this, &ai_drive);
  vehicle_object_hooks_get().interaction_reset(this);
  nav_obstacle = ai.nav_obstacle_register(handle, -1);
  object_set_stream_container(info->stream_container, 0, this);
  // Freezing waits until the row, the hit points and the stream container are in place. The
  // request is then cleared because it has been carried out.
  if (spawn_flags & VEH_SPAWN_FREEZE_PENDING) {
    vehicle_set_frozen(this, true);
    spawn_flags &= static_cast<uint8_t>(~VEH_SPAWN_FREEZE_PENDING);
  }
  return true;
}

// ---- removal ----

void vehicle::detach_all() {
  // Takes the vehicle out of the layers that refer to it, and lets the base object detach last,
  // while the vehicle's own links are already gone. Obstacle handles and counts are reset as they
  // are released, so a second call finds none of the part obstacles left.
  vehicle_object_hooks& hooks = vehicle_object_hooks_get();
  vehicle_ai_hooks& ai = vehicle_ai_hooks_get();
  hooks.cover_nodes_destroy(this);
  stop_engine(false, false);
  hooks.interaction_release(this);
  ai.drive_release(this, &ai_drive);
  ai.nav_obstacle_unregister(nav_obstacle);
  nav_obstacle = -1;
  for (uint32_t i = 0; i < part_nav_obstacle_count; ++i) ai.nav_obstacle_unregister(part_nav_obstacles[i]);
  part_nav_obstacle_count = 0;
  ai.path_release(this);
  object::detach_all();
}

void vehicle::on_destroy() {
  vehicle_object_hooks& hooks = vehicle_object_hooks_get();
  object::on_destroy();
  hooks.interaction_release(this);
  // Raised before the riders and the debris are dealt with, so code reached from those hooks can
  // tell that the vehicle is going away.
  veh_flags |= VEH_F_BEING_DESTROYED;
  hooks.dead_riders_despawn(this);
  hooks.debris_destroy(this);
  audio_services_get().voice_lines_cancel(this);
  // Does nothing if detach_all has already stopped the engine, because the running flag is then
  // clear.
  stop_engine(false, true);
}

// ---- moving ----

void vehicle::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  // The base call must come first: the loop below works from the members position and orientation,
  // not from the arguments.
  object::set_transform(new_position, new_orientation, move_body);
  // When the body is not to be moved, the parts, turrets and riders are not touched here either.
  if (!move_body || !model_present) return;
  for (uint32_t i = 0; i < model.part_count; ++i) {
    vehicle_part& part = model.parts[i];
    if (part.body == BODY_NONE) continue;
    matrix33 o;
    // The part's rest orientation is applied first and the vehicle's second, so the part turns
    // along with the vehicle. The operands cannot be swapped.
    matrix33_multiply(o, part.rest_orientation, orientation);
    const vector3 p = vector3_to_world(part.rest_position, position, orientation);
    vehicle_part_set_world_transform(o, &part, this, p);
    physkit_body_set_transform(part.body, p, o);
  }
  // Turrets and riders follow last, when the vehicle and its parts already stand in the new place.
  vehicle_object_hooks_get().turrets_place(this);
  if (veh_flags & VEH_F_OCCUPIED) vehicle_object_hooks_get().occupants_reseat_teleport(this);
}

// ---- tags ----

int vehicle_find_tag_nth(vehicle* v, const char* name, int n) {
  // Searches the mesh points, the part names, the part points and then the two point lists of the
  // lights, with n counting on through all of them. If a name occurs twice on the mesh and once on
  // a part, n = 3 gives the part's point. The tag stores indexes, so it holds only as long as the
  // model's lists keep their order. The result is -1 when there are fewer than n matches.
  if (!v || !v->model_present || !v->model.mesh || !name || !*name || n < 1) return -1;
  const uint32_t crc = name_crc(name);
  const int point = nth_in(v->model.mesh->prop_points, crc, &n);
  if (point >= 0) return vehicle_tag_make(VEHICLE_TAG_PROP, 0, point);
  // Part names are compared as text without regard to case, unlike the points, which are compared
  // by checksum. The count drops only after a match because && stops early.
  for (uint32_t i = 0; i < v->model.part_count; ++i)
    if (v->model.parts[i].def && strcasecmp(v->model.parts[i].def->name, name) == 0 && --n == 0)
      return vehicle_tag_make(VEHICLE_TAG_PART, static_cast<int>(i), 0);
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    const vehicle_mesh_part* def = v->model.parts[i].def;
    const int found = def ? nth_in(def->prop_points, crc, &n) : -1;
    if (found >= 0) return vehicle_tag_make(VEHICLE_TAG_PART_PROP, static_cast<int>(i), found);
  }
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    const prop_point_group* group = v->model.lights[i].group;
    const int found = group ? nth_in(group->points, crc, &n) : -1;
    if (found >= 0) return vehicle_tag_make(VEHICLE_TAG_LIGHT_POINT, static_cast<int>(i), found);
  }
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    const prop_point_group* group = v->model.lights[i].group;
    const int found = group ? nth_in(group->second_points, crc, &n) : -1;
    if (found >= 0) return vehicle_tag_make(VEHICLE_TAG_LIGHT_SECOND_POINT, static_cast<int>(i), found);
  }
  return -1;
}

int vehicle::find_tag(const char* name) { return vehicle_find_tag_nth(this, name, 1); }

// Looks only in the given part and the parts below it, and returns the first match there, so equal
// names elsewhere on the vehicle do not interfere.
int vehicle_find_part_prop_point(vehicle* v, int part, const char* name) {
  if (!v || !v->model_present || !name) return -1;
  int n = 1, found_part = -1, found_point = -1;
  if (!part_prop_nth(v, part, name_crc(name), &n, &found_part, &found_point)) return -1;
  return vehicle_tag_make(VEHICLE_TAG_PART_PROP, found_part, found_point);
}

// Works from the tag's kind in the vehicle's own space: a mesh point directly, a part through its
// rest pose, a light through the pose of the part it sits on. The indexes inside the tag are
// checked against the current lists, since a tag may be older than the model. A tag of no known
// kind returns false with a zero offset.
bool vehicle::get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) {
  matrix33 o;
  *offset = vector3{};
  const int kind = vehicle_tag_kind(tag), index = vehicle_tag_index(tag), point = vehicle_tag_point(tag);
  bool known = model_present && model.mesh && tag != -1;
  if (known && kind == VEHICLE_TAG_PROP && static_cast<size_t>(point) < model.mesh->prop_points.size()) {
    const matrix43& t = model.mesh->prop_points[static_cast<size_t>(point)].transform;
    *offset = t.position;
    o = t.orientation;
    // A dented point goes its byte's share of the way along its animation.
    const size_t i = static_cast<size_t>(point);
    if (i < VEHICLE_PROP_ANIMATIONS && prop_animation[i] && i < model.mesh->prop_animations.size()) {
      const prop_point_animation& a = model.mesh->prop_animations[i];
      // The byte runs from 0 for undented to 255 for the full animation: 51 gives 0.2, so the
      // point moves by a fifth of the animation's offset and turns by the same share.
      const float d = prop_animation[i] / 255.0f;
      *offset = t.position + a.offset * d;
      matrix33_multiply(o, vehicle_deform_turn(a.rotation, d), t.orientation);
    }
  } else if (known && (kind == VEHICLE_TAG_PART || kind == VEHICLE_TAG_PART_PROP) &&
             static_cast<uint32_t>(index) < model.part_count && model.parts[index].def) {
    const vehicle_part& part = model.parts[index];
    *offset = part.rest_position;
    o = part.rest_orientation;
    if (kind == VEHICLE_TAG_PART_PROP) {
      if (static_cast<size_t>(point) >= part.def->prop_points.size()) return false;
      // The point is given relative to its part, so it goes through the part's rest pose to reach
      // the vehicle's space.
      const matrix43& t = part.def->prop_points[static_cast<size_t>(point)].transform;
      *offset = vector3_to_world(t.position, part.rest_position, part.rest_orientation);
      matrix33_multiply(o, t.orientation, part.rest_orientation);
    }
  } else if (known && kind >= VEHICLE_TAG_LIGHT && kind <= VEHICLE_TAG_LIGHT_SECOND_POINT &&
             static_cast<uint32_t>(index) < model.light_count) {
    const vehicle_light& light = model.lights[index];
    // The light's frame: its part's pose (or the vehicle's), then its own point.
    vector3 frame_position;
    matrix33 frame;
    if (light.part >= 0 && static_cast<uint32_t>(light.part) < model.part_count) {
      frame_position = model.parts[light.part].rest_position;
      frame = model.parts[light.part].rest_orientation;
    }
    // A point glare has its own tag and no group, so its pose is that tag's. The call goes one
    // level deep, because the tags stored by vehicle_setup_lights_and_exhaust come from
    // vehicle_find_tag_nth, which does not produce this kind.
    if (kind == VEHICLE_TAG_LIGHT && light.tag != -1)
      return get_tag_local_transform(light.tag, offset, out_orientation);
    const std::vector<prop_point>* list = !light.group                      ? nullptr
                                          : kind == VEHICLE_TAG_LIGHT_POINT ? &light.group->points
                                                                            : &light.group->second_points;
    if (kind != VEHICLE_TAG_LIGHT && (!list || static_cast<size_t>(point) >= list->size())) return false;
    *offset = frame_position;
    o = frame;
    if (kind != VEHICLE_TAG_LIGHT) {
      const matrix43& t = (*list)[static_cast<size_t>(point)].transform;
      *offset = vector3_to_world(t.position, frame_position, frame);
      matrix33_multiply(o, t.orientation, frame);
    }
  } else {
    known = false;
  }
  if (out_orientation) *out_orientation = known ? o : matrix33{};
  if (!known) *offset = vector3{};
  return known;
}

void vehicle::get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3* base_position,
                                const matrix33* base_orientation) {
  vector3 local;
  matrix33 o;
  get_tag_local_transform(tag, &local, &o);
  // A caller can give another base pose, to learn where the tag would lie if the vehicle stood
  // there. For tag -1 the local offset is zero, so the position is that of the base.
  const vector3& base_p = base_position ? *base_position : position;
  const matrix33& base_o = base_orientation ? *base_orientation : orientation;
  *out_position = vector3_to_world(local, base_p, base_o);
  if (out_orientation) matrix33_multiply(*out_orientation, o, base_o);
}

// ---- pieces and hit materials ----

int vehicle::find_piece(const vector3& point, int) {
  if (!model_present) return -1;
  // The distance is squared, so 0.01 accepts points up to 0.1 from a part. The first such part in
  // index order is taken, even if a later one is closer.
  for (uint32_t i = 0; i < model.part_count; ++i)
    if (model.parts[i].def && vehicle_part_distance_sq_to_point(point, &model.parts[i], this) <= 0.01f)
      return vehicle_part_first_shape_key(this, &model.parts[i]);
  return -1;
}

uint8_t vehicle::get_hit_material(uint32_t shape_key, int hint, body_handle hit_body) {
  // The key 0xffffffff means that no shape is known. That case, and a key belonging to none of the
  // parts, falls through to the object's own material.
  if (model_present && shape_key != 0xffffffffu) {
    const int part = vehicle_part_of_shape_key(this, static_cast<int>(shape_key));
    if (part >= 0) return static_cast<uint8_t>(vehicle_part_material_id(&model.parts[part]));
  }
  return object::get_hit_material(shape_key, hint, hit_body);
}

uint8_t vehicle::get_hit_material_2(uint32_t shape_key, int hint, body_handle hit_body) {
  return material_effect_index(get_hit_material(shape_key, hint, hit_body));
}

// ---- the engine ----

void vehicle::start_engine(bool restart) {
  vehicle_object_hooks& hooks = vehicle_object_hooks_get();
  // A running engine already has its effects, so at most the sound is started again, and only
  // while the previous start sound is still playing. Going on would overwrite the effect handles.
  if (veh_flags & VEH_F_ENGINE_RUNNING) {
    if (restart && started_engine_sound != -1 && hooks.engine_sound_playing(started_engine_sound))
      engine_sound = started_engine_sound = hooks.engine_sounds_start(this, true);
    return;
  }
  engine_sound = started_engine_sound = hooks.engine_sounds_start(this, restart);
  // Both effect rows are needed; with either missing the vehicle gets no exhaust effects at all.
  // The tags come from the row, so they have to be filled in at stream-in before the engine
  // starts.
  if (info && info->exhaust != -1 && info->exhaustburst != -1)
    for (int i = 0; i < VEHICLE_EXHAUST_POINTS; ++i) {
      if (info->exhaust_tags[i] == -1) continue;
      exhaust_effects[i] = effect_create_on_object_by_index(handle, info->exhaust, info->exhaust_tags[i], true,
                                                            OBJECT_HANDLE_NONE, 1.0f);
      exhaust_burst_effects[i] = effect_create_on_object_by_index(handle, info->exhaustburst, info->exhaust_tags[i],
                                                                  false, OBJECT_HANDLE_NONE, 1.0f);
    }
  hooks.shake_engine_start(this);
  veh_flags |= VEH_F_ENGINE_RUNNING;
}

// The early return lets several removal paths call this in turn. started_engine_sound is kept on
// purpose of later queries: engine_sound_settled still asks about it after the stop.
void vehicle::stop_engine(bool immediate, bool silent) {
  if (!(veh_flags & VEH_F_ENGINE_RUNNING)) return;
  vehicle_object_hooks_get().engine_sounds_stop(this, immediate, silent);
  engine_sound = -1;
  vehicle_exhaust_effects_stop(this);
  veh_flags &= ~VEH_F_ENGINE_RUNNING;
}

bool vehicle::engine_sound_settled() {
  return started_engine_sound == -1 || !vehicle_object_hooks_get().engine_sound_playing(started_engine_sound);
}
