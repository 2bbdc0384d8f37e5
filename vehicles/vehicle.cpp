#include "vehicles/vehicle.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/hash.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "effects/object_effect.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/mesh.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_periphery.h"
#include "vehicles/vehicle_population_hooks.h"
#include "vehicles/vehicle_update.h"
#include "world/materials.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr const char* MARS_ROVER = "MarsRover1";
constexpr float GROUND_RAY_LENGTH = 150.0f;
constexpr float GROUND_RAY_RAISE = 300.0f;
constexpr float GROUND_TILT_LIMIT = 0.017453f;
constexpr int PLACEMENT_QUERY_MAX = 13;
constexpr float OFF_SCREEN_BOX_SCALE = 1.25f;
constexpr float OVERTURN_SPEED = 1.0f;
constexpr float OVERTURN_UP_Y = 0.2f;

vector3 unit_box_min() { return {-0.5f, -0.5f, -0.5f}; }
vector3 unit_box_max() { return {0.5f, 0.5f, 0.5f}; }

bool mesh_box(const vehicle* v, vector3* min, vector3* max) {
  if (!v->model_present || !v->model.mesh) return false;
  *min = v->model.box_min;
  *max = v->model.box_max;
  return true;
}

// The box carried into the world by a transform (its eight corners).
void box_to_world(const vector3& min, const vector3& max, const vector3& position, const matrix33& orientation,
                  vector3* out_min, vector3* out_max) {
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
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i].name_crc == crc && --*n == 0) return static_cast<int>(i);
  return -1;
}

// A prop point of the part or, depth first, of its children: the part's index and the point's.
bool part_prop_nth(const vehicle* v, int part, uint32_t crc, int* n, int* out_part, int* out_point, int depth = 0) {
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

bool accept_blocker(object* obj, uint32_t, void* user) {
  vehicle* v = static_cast<vehicle*>(user);
  if (obj == v) return false;
  const human* h = obj->type == OBJECT_TYPE_HUMAN ? human_from_handle(obj->handle) : nullptr;
  return !h || !human_is_in_vehicle(h, v);
}

bool ground_below(const vector3& from, const vector3& to, vector3* hit, vector3* normal) {
  physics_ray_request request;
  request.from = from;
  request.to = to;
  request.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  if (!physics_ray_cast(&request, &hits)) return false;
  *hit = hits[0].position;
  *normal = hits[0].normal;
  return true;
}

}  // namespace

vehicle::vehicle() {
  critical_section_init(&damage_queue_lock);
  critical_section_init(&parts_lock);
  for (object_handle& h : seat_occupants) h = OBJECT_HANDLE_NONE;
  for (object_handle& h : exhaust_effects) h = OBJECT_HANDLE_NONE;
  for (object_handle& h : exhaust_burst_effects) h = OBJECT_HANDLE_NONE;
  for (int32_t& o : part_nav_obstacles) o = -1;
  for (object_handle& h : cover_nodes) h = OBJECT_HANDLE_NONE;
  for (object_handle& h : model.debris) h = OBJECT_HANDLE_NONE;
}

vehicle::~vehicle() {
  VEHICLE_PERIPHERY.dents_release(this, true);
  critical_section_delete(&parts_lock);
  critical_section_delete(&damage_queue_lock);
}

vehicle* vehicle_from_object(object* obj) {
  return obj && obj->type == OBJECT_TYPE_VEHICLE ? static_cast<vehicle*>(obj) : nullptr;
}

vehicle* vehicle_from_handle(object_handle handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : vehicle_from_object(object_from_handle(handle));
}

// ---- boxes ----

void vehicle::get_local_bbox(vector3* min, vector3* max) {
  if (!mesh_box(this, min, max)) {
    *min = unit_box_min();
    *max = unit_box_max();
  }
}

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

void vehicle::get_bbox_with_parts(vector3* out_min, vector3* out_max) {
  if (!mesh_box(this, out_min, out_max)) {
    *out_min = info ? info->spawn_box_min : unit_box_min();
    *out_max = info ? info->spawn_box_max : unit_box_max();
    return;
  }
  for (uint32_t i = 0; i < model.part_count; ++i) {
    const vehicle_part& part = model.parts[i];
    if (part.flags & VEHICLE_PART_DETACHED) continue;
    vector3 min, max, part_min, part_max;
    vehicle_part_get_local_bbox(this, &part, &min, &max);
    box_to_world(min, max, part.rest_position, part.rest_orientation, &part_min, &part_max);
    *out_min = {std::min(out_min->x, part_min.x), std::min(out_min->y, part_min.y), std::min(out_min->z, part_min.z)};
    *out_max = {std::max(out_max->x, part_max.x), std::max(out_max->y, part_max.y), std::max(out_max->z, part_max.z)};
  }
}

// ---- the property block ----

bool vehicle::serialize_prop_block(prop_block* block, bool read) {
  vehicle_ai_hooks& ai = vehicle_ai_hooks_get();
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
  if (!object::serialize_prop_block(block, true)) return false;
  properties_read = 0xff;
  // The object layer starts over.
  const uint8_t freeze_pending = spawn_flags & VEH_SPAWN_FREEZE_PENDING;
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
  engine_sound = started_engine_sound = horn_sound = passby_sound = -1;
  damage_queue_count = collision_damage_total = dent_count = 0;
  // Flags and placement requests.
  veh_flags = 0;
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
  if (row < 0 || row >= vehicle_table_count()) {
    msg_set("vehicle: no vehicle row for the object");
    return false;
  }
  vehicle_info* found = &vehicle_table_records()[row];
  if (!found->stream_container || !vehicle_row_usable(this, found)) {
    msg_set("vehicle: the row \"%s\" has no stream container", found->name ? found->name : "");
    return false;
  }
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
  contact = vehicle_contact_state{};
  contact.collision_damage_scale = info->collision_damage_scale;
  contact.vehicle_damage_scale = info->vehicle_damage_scale;
  contact.hit_points = hit_points;
  if (info->name && strcmp(info->name, MARS_ROVER) == 0)
    veh_flags |= VEH_F_NO_DAMAGE | VEH_F_PLAYER_LOCKED | VEH_F_RIDERS_HELD;
  // The AI driving record, the occupants and the spawn speed.
  ai_drive.initial_speed = 0.0f;
  prop_block_get_value(pk_initial_speed.hash, block, &ai_drive.initial_speed, sizeof ai_drive.initial_speed);
  ai.drive_init(this, &ai_drive);
  vehicle_object_hooks_get().interaction_reset(this);
  nav_obstacle = ai.nav_obstacle_register(handle, -1);
  object_set_stream_container(info->stream_container, 0, this);
  if (spawn_flags & VEH_SPAWN_FREEZE_PENDING) {
    vehicle_set_frozen(this, true);
    spawn_flags &= static_cast<uint8_t>(~VEH_SPAWN_FREEZE_PENDING);
  }
  return true;
}

// ---- removal ----

void vehicle::detach_all() {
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
  veh_flags |= VEH_F_BEING_DESTROYED;
  hooks.dead_riders_despawn(this);
  hooks.debris_destroy(this);
  audio_services_get().voice_lines_cancel(this);
  stop_engine(false, true);
}

// ---- moving ----

void vehicle::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  object::set_transform(new_position, new_orientation, move_body);
  if (!move_body || !model_present) return;
  for (uint32_t i = 0; i < model.part_count; ++i) {
    vehicle_part& part = model.parts[i];
    if (part.body == BODY_NONE) continue;
    matrix33 o;
    matrix33_multiply(o, part.rest_orientation, orientation);
    const vector3 p = vector3_to_world(part.rest_position, position, orientation);
    vehicle_part_set_world_transform(o, &part, this, p);
    physkit_body_set_transform(part.body, p, o);
  }
  vehicle_object_hooks_get().turrets_place(this);
  if (veh_flags & VEH_F_OCCUPIED) vehicle_object_hooks_get().occupants_reseat_teleport(this);
}

// ---- tags ----

int vehicle_find_tag_nth(vehicle* v, const char* name, int n) {
  if (!v || !v->model_present || !v->model.mesh || !name || !*name || n < 1) return -1;
  const uint32_t crc = name_crc(name);
  const int point = nth_in(v->model.mesh->prop_points, crc, &n);
  if (point >= 0) return vehicle_tag_make(VEHICLE_TAG_PROP, 0, point);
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

int vehicle_find_part_prop_point(vehicle* v, int part, const char* name) {
  if (!v || !v->model_present || !name) return -1;
  int n = 1, found_part = -1, found_point = -1;
  if (!part_prop_nth(v, part, name_crc(name), &n, &found_part, &found_point)) return -1;
  return vehicle_tag_make(VEHICLE_TAG_PART_PROP, found_part, found_point);
}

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
  const vector3& base_p = base_position ? *base_position : position;
  const matrix33& base_o = base_orientation ? *base_orientation : orientation;
  *out_position = vector3_to_world(local, base_p, base_o);
  if (out_orientation) matrix33_multiply(*out_orientation, o, base_o);
}

// ---- shapes, materials and bodies ----

int vehicle::find_piece(const vector3& point, int) {
  if (!model_present) return -1;
  for (uint32_t i = 0; i < model.part_count; ++i)
    if (model.parts[i].def && vehicle_part_distance_sq_to_point(point, &model.parts[i], this) <= 0.01f)
      return vehicle_part_first_shape_key(this, &model.parts[i]);
  return -1;
}

bool vehicle::is_valid_piece(int index) {
  if (subtype == VEHICLE_SUBTYPE_WALKER) return true;
  if (index < 0 || body == BODY_NONE) return false;
  const kit_shape* list = physkit_shape_get_list(body);
  return list && kit_shape_child_count(list) >= index;
}

float vehicle::get_mass() { return physkit_body_get_mass(body); }

uint8_t vehicle::get_hit_material(uint32_t shape_key, int hint, body_handle hit_body) {
  if (model_present && shape_key != 0xffffffffu) {
    const int part = vehicle_part_of_shape_key(this, static_cast<int>(shape_key));
    if (part >= 0) return static_cast<uint8_t>(vehicle_part_material_id(&model.parts[part]));
  }
  return object::get_hit_material(shape_key, hint, hit_body);
}

uint8_t vehicle::get_hit_material_2(uint32_t shape_key, int hint, body_handle hit_body) {
  return material_effect_index(get_hit_material(shape_key, hint, hit_body));
}

float vehicle::get_class_factor() { return info ? info->energy_scale : object::get_class_factor(); }

body_handle vehicle::get_body(int index) {
  if (index == 0) return body;
  if (!model_present || index < 1 || static_cast<uint32_t>(index - 1) >= model.part_count) return BODY_NONE;
  return model.parts[index - 1].body;
}

int vehicle::get_body_index(body_handle which) {
  if (which == BODY_NONE || which == 0) return -1;
  if (which == body) return 0;
  if (!model_present) return -1;
  for (uint32_t i = 0; i < model.part_count; ++i)
    if (model.parts[i].body == which) return static_cast<int>(i) + 1;
  return -1;
}

void vehicle::update_render() {
  vehicle_render_sync(this);
  object::update_render();
}

// ---- the engine ----

void vehicle::start_engine(bool restart) {
  vehicle_object_hooks& hooks = vehicle_object_hooks_get();
  if (veh_flags & VEH_F_ENGINE_RUNNING) {
    if (restart && started_engine_sound != -1 && hooks.engine_sound_playing(started_engine_sound))
      engine_sound = started_engine_sound = hooks.engine_sounds_start(this, true);
    return;
  }
  engine_sound = started_engine_sound = hooks.engine_sounds_start(this, restart);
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

// ---- queries ----

void vehicle_get_chassis_velocity(vehicle* v, vector3* out) {
  *out = v && v->model_present && v->subtype != VEHICLE_SUBTYPE_WALKER ? physkit_body_get_linear_velocity(v->body)
         : v && v->model_present                                       ? v->linear_velocity
                                                                       : vector3{};
}

void vehicle_get_chassis_velocity_by_handle(object_handle handle, vector3* out) {
  *out = vector3{};
  if (vehicle* v = vehicle_from_handle(handle)) vehicle_get_chassis_velocity(v, out);
}

void vehicle_get_chassis_angular_velocity(vehicle* v, vector3* out) {
  *out = v && v->model_present && v->subtype != VEHICLE_SUBTYPE_WALKER ? physkit_body_get_angular_velocity(v->body)
                                                                       : vector3{};
}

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

bool object_is_off_screen(object* obj) {
  if (!obj) return true;
  // The scaled local box is tested in its own frame, tighter than its world box for a turned car.
  vector3 min, max;
  obj->get_local_bbox(&min, &max);
  return camera_frustum_test_obb(min * OFF_SCREEN_BOX_SCALE, max * OFF_SCREEN_BOX_SCALE, obj->position,
                                 obj->orientation);
}

bool vehicle_get_forward_speed(vehicle* v, float* out_speed) {
  *out_speed = 0.0f;
  if (!v || v->body == BODY_NONE) return false;
  vector3 position;
  matrix33 o;
  if (!physkit_body_get_transform(v->body, &position, &o)) return false;
  *out_speed = vector3_dot(physkit_body_get_linear_velocity(v->body), o.forward);
  return true;
}

bool vehicle_is_overturned(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  float forward = 0.0f;
  if (!v || !vehicle_get_forward_speed(v, &forward)) return false;
  return forward <= OVERTURN_SPEED && v->orientation.up.y < OVERTURN_UP_Y;
}

body_handle vehicle_get_chassis_body(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v ? v->body : BODY_NONE;
}

uint32_t vehicle_get_collision_filter_info(vehicle* v) { return physkit_body_get_filter_info(v ? v->body : BODY_NONE); }

uint32_t vehicle_get_collision_filter_info_at(vehicle* v, int body_index, uint32_t shape_key) {
  const int part = v ? vehicle_part_index_of_body_index(v, body_index) : -1;
  if (part < 0 || v->model.parts[part].body == BODY_NONE) return vehicle_get_collision_filter_info(v);
  const kit_shape* list = physkit_shape_get_list(v->model.parts[part].body);
  if (!list || kit_shape_child_count(list) == 0) return 0xffffffffu;
  return kit_shape_child_filter_info(list, shape_key);
}

int vehicle_get_seat_count(const vehicle* v) {
  return v && v->info && v->info->vehicle_interaction ? v->info->vehicle_interaction->seat_count : 1;
}

int vehicle_get_team(const vehicle* v) {
  if (!v) return -1;
  // The last driver's team stays with the vehicle after he leaves.
  if (v->driver_team != -1) return v->driver_team;
  return v->info ? v->info->default_team : -1;
}

int vehicle_part_index_of_body_index(const vehicle* v, int index) {
  return v && index >= 1 && static_cast<uint32_t>(index) <= v->model.part_count ? index - 1 : -1;
}

int vehicle_part_index_of_tag(int32_t tag) {
  const int kind = vehicle_tag_kind(tag);
  return tag != -1 && (kind == VEHICLE_TAG_PART || kind == VEHICLE_TAG_PART_PROP) ? vehicle_tag_index(tag) : -1;
}

void vehicle_set_no_damage(object_handle handle, bool on) {
  if (vehicle* v = vehicle_from_handle(handle))
    v->veh_flags = on ? v->veh_flags | VEH_F_NO_DAMAGE : v->veh_flags & ~VEH_F_NO_DAMAGE;
}

void vehicle_set_hit_points(object_handle handle, int32_t value) {
  if (vehicle* v = vehicle_from_handle(handle)) v->hit_points = value;
}

bool vehicle_get_horn(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v && (v->veh_flags & VEH_F_HORN);
}

void vehicle_set_impulses_ignored(vehicle* v, bool on) {
  if (v) v->ignore_impulses = on ? 1 : 0;
}

void vehicle_fade_in(vehicle* v, int32_t ms) {
  if (!v) return;
  v->veh_flags = (v->veh_flags | VEH_F_FADING_IN) & ~(VEH_F_FADING_OUT | VEH_F_FADE_THEN_HIDE);
  timestamp_set(v->fade_start, 0);
  v->fade_duration = ms;
}

float vehicle_fade_alpha(const vehicle* v) {
  if (!v || v->fade_duration <= 0) return 1.0f;
  const float elapsed = static_cast<float>(timestamp_time_since(v->fade_start));
  const float duration = static_cast<float>(v->fade_duration);
  if (v->veh_flags & VEH_F_FADING_IN) return elapsed < duration ? std::max(0.0f, elapsed / duration) : 1.0f;
  if ((v->veh_flags & VEH_F_FADING_OUT) && !(v->veh_flags & VEH_F_FADE_THEN_HIDE))
    return elapsed < duration ? 1.0f - std::max(0.0f, elapsed / duration) : 0.0f;
  return 1.0f;
}

vehicle_ai_drive* vehicle_get_ai_drive(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v ? &v->ai_drive : nullptr;
}

bool vehicle_placement_blocked(vehicle* v, const vector3& position, const matrix33& orientation) {
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  min = min - vector3{1.0f, 1.0f, 1.0f};  // down to a metre below the box
  max = max + vector3{1.0f, 0.0f, 1.0f};
  object_handle found[PLACEMENT_QUERY_MAX];
  return physics_query_obb(min, max, orientation, position, found, PLACEMENT_QUERY_MAX, COLLISION_INFO_OVERLAP_QUERY,
                           accept_blocker, v) > 0;
}

bool vehicle_place_on_ground(vehicle* v) {
  if (!v) return false;
  vector3 hit, normal;
  if (!ground_below(v->position, v->position - vector3{0.0f, GROUND_RAY_LENGTH, 0.0f}, &hit, &normal)) {
    const vector3 above = v->position + vector3{0.0f, GROUND_RAY_RAISE, 0.0f};
    if (!ground_below(above, above - vector3{0.0f, GROUND_RAY_RAISE + GROUND_RAY_LENGTH, 0.0f}, &hit, &normal))
      return false;
    normal = normal * -1.0f;
  }
  matrix33 o = v->orientation;
  const float tilt = std::acos(std::clamp(vector3_dot(normal, vector3{0.0f, 1.0f, 0.0f}), -1.0f, 1.0f));
  if (tilt > GROUND_TILT_LIMIT) {
    o.up = normal;
    matrix33_orthonormalize_safe(o);
  }
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  // The vehicle's lowest point stands on the ground.
  const vector3 target = hit - o.up * min.y;
  const vector3 below_centre = target - o.up * ((max.y - min.y) * 0.5f);
  vector3 check, check_normal;
  if (!ground_below(below_centre + vector3{0.0f, 2.0f, 0.0f}, below_centre - vector3{0.0f, GROUND_RAY_LENGTH, 0.0f},
                    &check, &check_normal) ||
      vehicle_placement_blocked(v, target, o))
    return false;
  v->set_transform(target, o, true);
  return true;
}

bool vehicle_get_drive_state(object_handle handle, vehicle_drive_state* state) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v || !state) return false;
  const uint32_t request = state->request;
  if (request & VEHICLE_DRIVE_POSITION) state->position = v->position;
  if (request & VEHICLE_DRIVE_ORIENTATION) state->orientation = v->orientation;
  if ((request & VEHICLE_DRIVE_STEERING_LIMITS) && v->info) {
    state->max_steering_angle = v->info->max_steering_angle;
    state->max_speed_steering = v->info->max_speed_steering;
  }
  if (request & VEHICLE_DRIVE_VELOCITY) {
    vector3 velocity;
    vehicle_get_chassis_velocity(v, &velocity);
    state->local_velocity = vector3_unrotated(velocity, v->orientation);
  }
  if (request & VEHICLE_DRIVE_SPEED) vehicle_get_forward_speed(v, &state->speed);
  if (request & VEHICLE_DRIVE_BOX) v->get_local_bbox(&state->box_min, &state->box_max);
  state->is_tank = vehicle_is_tank(v->info);
  return true;
}

void vehicle_stop_motion(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v || v->body == BODY_NONE) return;
  physkit_body_set_linear_velocity(v->body, vector3{});
  physkit_body_set_angular_velocity(v->body, vector3{});
}

void vehicle_set_fix_when_asleep(object_handle handle, bool on) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return;
  if (on) {
    v->veh_flags |= VEH_F_FIX_WHEN_ASLEEP;
    return;
  }
  v->veh_flags &= ~(VEH_F_FIX_WHEN_ASLEEP | VEH_F_FIXED);
  if (v->body == BODY_NONE) return;
  physkit_body_set_motion_type(v->body, KIT_MOTION_BOX_INERTIA);
  physkit_body_activate(v->body);
}

void vehicle_clear_interaction_flag(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  if (v && !(v->veh_flags & VEH_F_DESTROYED)) v->veh_flags &= ~VEH_F_OCCUPIED;
}
