// The vehicle's model layer: built when the vehicle streams in (parts, chassis body, lights,
// render instances) and dropped when it streams out; freezing, which needs the chassis body.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/calendar.h"
#include "base/message.h"
#include "effects/object_effect.h"
#include "physics/body_actions.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_action.h"
#include "platform/physics/kit_shape.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_dents.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_shards.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/object_moved.h"
#include "world/spawn_placement.h"
#include "world/world.h"

namespace {

// The first three layers are chosen by subtype for the chassis. The next two replace the chassis
// layer on the part shapes of an automobile that has a chassis collision part.
constexpr uint32_t LAYER_FLYER = 15;
constexpr uint32_t LAYER_AUTOMOBILE = 12;
constexpr uint32_t LAYER_OTHER = 9;
constexpr uint32_t LAYER_CHASSIS_COLLISION = 10;
constexpr uint32_t LAYER_PARTS = 11;
constexpr float CHASSIS_LINEAR_DAMPING = 0.01f;
constexpr float CHASSIS_ANGULAR_DAMPING = 0.05f;
constexpr float CHASSIS_FRICTION = 0.03f;
// Row names compared exactly, case included: stream-in makes this one ignore impulses, and the
// other one gets its rear wheels registered as navigation obstacles.
constexpr const char* MARS_ROVER = "MarsRover1";
constexpr const char* MAR_RAIDER = "mar_raider_1";
constexpr uint8_t RENDER_UPDATE_REQUEST = 1;

bool kind_is(const vehicle_part& part, int kind) { return vehicle_part_def_is(part.def, kind); }

// The parts drawn by the vehicle's own instance: not a wheel, not a tread part, not hidden.
bool drawn_with_vehicle(const vehicle_part& part) {
  // Detached and shattered parts still pass this test, so they keep an entry in the vehicle's
  // instance, built as not shown.
  return !vehicle_part_is_wheel(part.def) && !vehicle_part_is_tread(part.def) && !(part.flags & VEHICLE_PART_HIDDEN);
}

// Climbs the parent links from `part`; a part counts as inside its own subtree. A negative index
// or a part without a definition ends the climb with false, and the guard ends it even if the
// parent links form a loop.
bool in_subtree(const vehicle* v, int part, int root) {
  for (int guard = 0; part >= 0 && guard < VEHICLE_MESH_MAX_PARTS; ++guard) {
    if (part == root) return true;
    part = v->model.parts[part].def ? v->model.parts[part].def->parent : -1;
  }
  return false;
}

// Turns the mesh's inertia, stored for a mass of 1, into the body's: with a mass of 1500 each
// element is multiplied by 1500.
matrix33 scaled(const matrix33& m, float s) { return {m.right * s, m.up * s, m.forward * s}; }

// Widens the box in place to take in the box from `a` to `b`; a single point is passed as both.
void grow(vector3* min, vector3* max, const vector3& a, const vector3& b) {
  *min = {std::min(min->x, a.x), std::min(min->y, a.y), std::min(min->z, a.z)};
  *max = {std::max(max->x, b.x), std::max(max->y, b.y), std::max(max->z, b.z)};
}

// The render box: the chassis and every drawn part at rest, in the vehicle's frame.
void compute_box(vehicle* v) {
  // Starts from the chassis box, so the result is a valid box even when no part adds to it. Uses
  // the rest transforms, not the current pose, so it needs the parts initialised but no pose
  // update.
  vehicle_model& m = v->model;
  rl_mesh_get_submesh_bbox(m.mesh->mesh, m.mesh->chassis_submesh, &m.box_min, &m.box_max);
  for (uint32_t i = 0; i < m.part_count; ++i) {
    const vehicle_part& part = m.parts[i];
    if ((part.flags & VEHICLE_PART_HIDDEN) || !part.def || part.def->submesh < 0) continue;
    vector3 min, max;
    vehicle_part_get_local_bbox(v, &part, &min, &max);
    // The bits of `c` pick the corner: 5 (binary 101) gives max.x, min.y, max.z. All eight are
    // needed because the rest orientation may turn the part, and then its two extreme corners no
    // longer bound it.
    for (int c = 0; c < 8; ++c) {
      const vector3 corner{c & 1 ? max.x : min.x, c & 2 ? max.y : min.y, c & 4 ? max.z : min.z};
      const vector3 p = vector3_to_world(corner, part.rest_position, part.rest_orientation);
      grow(&m.box_min, &m.box_max, p, p);
    }
  }
}

// One list of the chassis's child shapes, then each part's own (placed at its rest transform), with
// the filter info of each child. The children and wrappers made here hold the caller's references.
struct chassis_shapes {
  // `children` and `infos` run in parallel: entry i of one belongs to entry i of the other, so
  // they must be pushed together.
  std::vector<kit_shape*> children;
  std::vector<collision_filter_info> infos;
  // The transform wrappers, which are this record's to release; shapes taken straight from the
  // registry are put in `children` alone and are not released here.
  std::vector<kit_shape*> made;
  ~chassis_shapes() {
    for (kit_shape* s : made) kit_shape_remove_reference(s);
  }
};

// Appends a shape's children, or the shape itself if it is not a list, up to `limit` and while the
// total is below KIT_LIST_CAPACITY; the rest is dropped without a message. A list of 5 with a
// limit of 3 adds its first 3. A null shape adds nothing, and a null `place` adds the children
// unwrapped, in the frame they already have.
void add_children(kit_shape* shape, int limit, const kit_transform* place, collision_filter_info info,
                  chassis_shapes* out) {
  if (!shape) return;
  const int count = kit_shape_type(shape) == KIT_SHAPE_LIST ? kit_shape_child_count(shape) : 1;
  for (int i = 0; i < count && i < limit && out->children.size() < KIT_LIST_CAPACITY; ++i) {
    kit_shape* child = kit_shape_type(shape) == KIT_SHAPE_LIST ? kit_shape_list_child(shape, i) : shape;
    if (place) {
      child = kit_shape_create_transform(child, *place);
      if (!child) continue;
      out->made.push_back(child);
    }
    out->children.push_back(child);
    out->infos.push_back(info);
  }
}

// Picks the filter info for a part's child shapes. Without a chassis collision part, or on another
// subtype, parts share the chassis's info. Otherwise that part and its descendants get layer 10
// and the others layer 11, with the chassis's group kept so the whole vehicle stays in one group.
collision_filter_info part_info(const vehicle* v, int part, collision_filter_info chassis) {
  if (v->subtype != VEHICLE_SUBTYPE_AUTOMOBILE || v->model.chassis_collision_part < 0) return chassis;
  const uint32_t layer = in_subtree(v, part, v->model.chassis_collision_part) ? LAYER_CHASSIS_COLLISION : LAYER_PARTS;
  return collision_filter_make(layer, collision_filter_group(chassis));
}

// Two entries and a light record for each group; false when the light records are full.
void add_group_entries(vehicle* v, const std::vector<prop_point_group>& groups, int part, const vector3& position,
                       const matrix33& orientation, std::vector<rl_part_description>* entries) {
  for (const prop_point_group& group : groups) {
    // The light record stores entry indices, so the pair must be pushed together and in this
    // order. With just the chassis in the list the first group gets 1 (on) and 2 (off), the next 3
    // and 4.
    const int on = static_cast<int>(entries->size());
    entries->push_back(vehicle_instance_entry(v, group.on_submesh(), position, orientation, true));
    entries->push_back(vehicle_instance_entry(v, group.off_submesh(), position, orientation, false));
    vehicle_light_add_mesh(v, &group, part, on, on + 1);
  }
}

// A mesh with morph data gets its morph instance, which holds the dents' weights; the render
// instance keeps the only reference and drops it when it is released. No free morph instance
// fails the render instance, as an exhausted instance pool does.
bool add_morph_instance(rl_deformable_mesh_instance* instance, const vehicle_mesh* mesh) {
  if (!mesh->morph) return true;
  rl_morph_instance* morph = rl_morph_instance_new();
  if (!morph) return false;
  morph->container = mesh->morph;
  instance->set_morph_instance(morph);
  return true;
}

// Collects the entries first and creates the instance from the finished list, so an entry's index
// here is its index in the instance. Entry 0 is the chassis, followed by its light groups, then
// each drawn part followed by its own groups. On failure `mesh_instance` stays null and nothing is
// left for stream-out to release.
bool build_render_instance(vehicle* v) {
  vehicle_model& m = v->model;
  std::vector<rl_part_description> entries;
  entries.push_back(vehicle_instance_entry(v, m.mesh->chassis_submesh, vector3{}, matrix33{}, true));
  add_group_entries(v, m.mesh->prop_groups, -1, vector3{}, matrix33{}, &entries);
  for (uint32_t i = 0; i < m.part_count; ++i) {
    vehicle_part& part = m.parts[i];
    if (!drawn_with_vehicle(part)) continue;
    // A detached or shattered part still takes an entry, which keeps its `instance_entry` valid,
    // but it starts hidden and without the in-instance flag.
    const bool shown = !(part.flags & (VEHICLE_PART_DETACHED | VEHICLE_PART_SHATTERED));
    if (shown) part.flags |= VEHICLE_PART_IN_VEHICLE_INSTANCE;
    part.instance_entry = static_cast<int16_t>(entries.size());
    entries.push_back(vehicle_instance_entry(v, part.def->submesh, part.rest_position, part.rest_orientation, shown));
    add_group_entries(v, part.def->prop_groups, static_cast<int>(i), part.rest_position, part.rest_orientation,
                      &entries);
  }
  if (vehicle_headlights_on(clock_hour))
    v->veh_flags |= VEH_F_HEADLIGHTS_ON;
  else
    v->veh_flags &= ~VEH_F_HEADLIGHTS_ON;
  timestamp_set(v->blink_time, VEHICLE_BLINK_DELAY_MS);
  rl_deformable_mesh_instance* instance = rl_deformable_mesh_instance::create();
  if (!instance) return false;
  if (!rl_compound_mesh_instance_init(instance, m.mesh->mesh, m.mesh->material_map, entries.data(),
                                      static_cast<int32_t>(entries.size())) ||
      !add_morph_instance(instance, m.mesh)) {
    // The instance is not yet stored in the model, so it has to be released here.
    instance->release();
    return false;
  }
  instance->set_position(v->position);
  instance->set_orientation(v->orientation);
  // Carries over a hidden state set while there was no instance, such as by a freeze during the
  // time the model was away.
  if (!v->visible) instance->set_visible(false);
  m.mesh_instance = instance;
  return true;
}

// Appends to the vehicle's obstacle list and stops when it is full. The count is not reset here;
// stream-out unregisters the handles and zeroes it, so the two must stay paired. Reads the part
// flags, so the parts must be initialised first.
void register_part_obstacles(vehicle* v) {
  vehicle_ai_hooks& ai = vehicle_ai_hooks_get();
  const bool raider = v->info->name && strcmp(v->info->name, MAR_RAIDER) == 0;
  for (uint32_t i = 0; i < v->model.part_count && v->part_nav_obstacle_count < VEHICLE_PART_OBSTACLES; ++i) {
    const vehicle_part& part = v->model.parts[i];
    if (!(part.flags & VEHICLE_PART_BLOCKS_NAVIGATION) && !(raider && kind_is(part, VEHICLE_PART_REAR_WHEEL))) continue;
    v->part_nav_obstacles[v->part_nav_obstacle_count++] = ai.nav_obstacle_register(v->handle, static_cast<int>(i));
  }
}

// Overwrites handles and pointers without releasing them, so it may run only when the model owns
// nothing. The mesh, the parts and their count are left alone; -1 means no such part or bone. A
// failed stream-in can then be undone without touching leftovers of an earlier one.
void reset_model(vehicle* v) {
  vehicle_model& m = v->model;
  m.light_count = 0;
  for (vehicle_light& light : m.lights) light = vehicle_light{};
  for (vehicle_part_effect& e : m.part_effects) e = vehicle_part_effect{};
  m.shards = nullptr;
  for (object_handle& h : m.debris) h = OBJECT_HANDLE_NONE;
  for (int32_t& b : m.part_bones) b = -1;
  m.tread_part = m.wheel_bumpers_part = m.chassis_collision_part = -1;
  m.mesh_instance = nullptr;
  m.rig = nullptr;
  m.chassis_key_count = 0;
}

// A part's index here is its index in the mesh's part list, which parent links also use. Parts
// beyond the array's size are dropped, and if several parts are of one of the special kinds the
// last one is remembered.
void init_parts(vehicle* v) {
  vehicle_model& m = v->model;
  m.part_count = static_cast<uint32_t>(std::min<size_t>(m.mesh->parts.size(), VEHICLE_MESH_MAX_PARTS));
  for (uint32_t i = 0; i < m.part_count; ++i) {
    vehicle_part& part = m.parts[i];
    vehicle_part_init(&m.mesh->parts[i], &part, v);
    if (kind_is(part, VEHICLE_PART_TREAD_SEGMENT)) m.tread_part = static_cast<int32_t>(i);
    if (kind_is(part, VEHICLE_PART_WHEEL_BUMPERS)) m.wheel_bumpers_part = static_cast<int32_t>(i);
    if (kind_is(part, VEHICLE_PART_CHASSIS_COLLISION)) m.chassis_collision_part = static_cast<int32_t>(i);
  }
}

// Switches the wheel bumpers' child shapes off while a chassis collision part carries the body.
void wheel_bumpers_off(vehicle* v) {
  vehicle_model& m = v->model;
  // Flyers keep their bumper shapes, as does a vehicle without a chassis collision part.
  if (v->subtype == VEHICLE_SUBTYPE_FLYER || m.chassis_collision_part < 0 || m.wheel_bumpers_part < 0) return;
  const vehicle_part& bumpers = m.parts[m.wheel_bumpers_part];
  kit_shape* list = physkit_shape_get_list(v->body);
  const int count = bumpers.def ? static_cast<int>(bumpers.def->shape_key_count) : 0;
  if (list && count > 0) {
    // A part's shapes are consecutive children of the chassis list, so a first key and a count
    // name them: first key 6 with count 2 changes children 6 and 7. This needs the body to exist
    // already.
    physkit_filter_shape_collection_set_child_infos(list, vehicle_part_first_shape_key(v, &bumpers), count,
                                                    COLLISION_INFO_DEFAULT_BODY);
    // The filter infos were changed inside the shape, so the body has to be told.
    physkit_body_shape_changed(v->body);
  }
  // Forgotten even if no child was changed, so later code finds no bumper part.
  m.wheel_bumpers_part = -1;
}

}  // namespace

// Builds one body from the chassis's shapes and the parts' shapes at rest: a list, a filter
// collection over it and, when the mesh has mopp code, a tree on top. Reads the parts, so they
// must be initialised. False means there is no body; the caller then undoes the stream-in.
bool vehicle_build_chassis_body(vehicle* v) {
  vehicle_model& m = v->model;
  const uint32_t layer = v->subtype == VEHICLE_SUBTYPE_FLYER        ? LAYER_FLYER
                         : v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE ? LAYER_AUTOMOBILE
                                                                    : LAYER_OTHER;
  // The group is new for each body built, so a vehicle that streams in again gets a fresh one.
  const collision_filter_info chassis_info = collision_filter_make(layer, physkit_game_filter_new_group());
  chassis_shapes shapes;
  add_children(shape_registry_get(m.mesh->chassis_shape), KIT_LIST_CAPACITY, nullptr, chassis_info, &shapes);
  // Taken before any part is added, so it counts the chassis's own children: with 3 of them,
  // children 0 to 2 are the chassis and the first part begins at 3. Stream-in may lower it later.
  m.chassis_key_count = static_cast<int32_t>(shapes.children.size());
  for (uint32_t i = 0; i < m.part_count; ++i) {
    const vehicle_part& part = m.parts[i];
    if (!part.def || part.def->shape < 0 || part.def->shape_key_count == 0) continue;
    const kit_transform place = transform_to_kit(part.rest_position, part.rest_orientation);
    // The part's key count is the limit, so a registered shape with more children than the part
    // declares adds no extra ones.
    add_children(shape_registry_get(part.def->shape), static_cast<int>(part.def->shape_key_count), &place,
                 part_info(v, static_cast<int>(i), chassis_info), &shapes);
  }
  if (shapes.children.empty()) {
    msg_set("vehicle %s: the mesh has no collision shapes", v->info && v->info->name ? v->info->name : "");
    return false;
  }
  kit_shape* list = kit_shape_create_list(shapes.children.data(), nullptr, static_cast<int>(shapes.children.size()));
  kit_shape* collection = list ? physkit_filter_shape_collection_create(list, shapes.infos.data()) : nullptr;
  // The outer shape keeps the inner one alive, so the local reference is dropped at each layer,
  // also when creating the next layer failed.
  if (list) kit_shape_remove_reference(list);
  if (!collection) return false;
  kit_shape* shape = collection;
  if (m.mesh->chassis_mopp_code) {
    shape = kit_shape_create_bv_tree(collection);
    kit_shape_remove_reference(collection);
    if (!shape) return false;
  }
  vector3 chassis_min, chassis_max;
  rl_mesh_get_submesh_bbox(m.mesh->mesh, m.mesh->chassis_submesh, &chassis_min, &chassis_max);
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.filter_info = chassis_info;
  ci.position = v->position;
  ci.orientation = v->orientation;
  // The shape's reference goes to the body with this kind, which is why it is not removed after
  // the create call below.
  ci.shape_kind = PHYSKIT_SHAPE_KIND_GIVEN_HANDED;
  ci.shape = shape;
  ci.mass = v->info ? v->info->mass : 1.0f;
  ci.flags |= PHYSKIT_BODY_EXPLICIT_MASS;
  ci.inertia = scaled(m.mesh->chassis_inertia, ci.mass);
  // The middle of the chassis box moved by the row's y and z offsets; x has none. A box from (-1,
  // 0, -2) to (1, 1.5, 2) with offsets y -0.25 and z 0.5 gives (0, 0.5, 0.5).
  ci.center_of_mass = (chassis_min + chassis_max) * 0.5f + vector3{0.0f, v->info ? v->info->center_of_mass_y : 0.0f,
                                                                   v->info ? v->info->center_of_mass_z : 0.0f};
  ci.motion_type = KIT_MOTION_BOX_INERTIA;
  ci.linear_damping = CHASSIS_LINEAR_DAMPING;
  ci.angular_damping = CHASSIS_ANGULAR_DAMPING;
  ci.friction = CHASSIS_FRICTION;
  ci.owner = v;
  object_set_body(v, physkit_rigid_body_create(ci));
  m.filter_info = chassis_info;
  return v->body != BODY_NONE;
}

// Removes the bodies of parts first and the chassis last; a hinge goes before the body it holds,
// and the actions on a part's body go before that body. Handles are reset as it goes, so a second
// call, or one with nothing built, releases nothing twice.
void vehicle_release_bodies(vehicle* v) {
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    vehicle_part& part = v->model.parts[i];
    if (part.hinge_constraint != KIT_NO_CONSTRAINT) physkit_constraint_remove(part.hinge_constraint);
    part.hinge_constraint = KIT_NO_CONSTRAINT;
    if (part.body != BODY_NONE) {
      if (kit_world* world = physics_world_get()) kit_world_remove_actions_of(world, part.body);
      physkit_rigid_body_release(part.body);
    }
    part.body = BODY_NONE;
  }
  if (v->body != BODY_NONE) {
    physkit_body_activate(v->body);
    physkit_rigid_body_release(v->body);
  }
  // The flag describes the body being dropped, so the next one must not start with it.
  v->veh_flags &= ~VEH_F_FIXED;
  object_set_body(v, BODY_NONE);
}

// Takes the handle by reference and clears it, so stopping twice does nothing. The effect may
// already be gone, in which case the handle alone is cleared.
void vehicle_effect_stop(object_handle& handle) {
  if (handle == OBJECT_HANDLE_NONE) return;
  if (object_effect* effect = object_effect_from_handle(handle)) object_effect_stop(effect, 1);
  handle = OBJECT_HANDLE_NONE;
}

void vehicle_exhaust_effects_stop(vehicle* v) {
  for (int i = 0; i < VEHICLE_EXHAUST_POINTS; ++i) {
    vehicle_effect_stop(v->exhaust_effects[i]);
    vehicle_effect_stop(v->exhaust_burst_effects[i]);
  }
}

// Places the vehicle, then builds parts, chassis body, lights and render instances in that order,
// as each step reads what earlier ones left. A missing mesh returns before anything is built; a
// failed body is undone by stream_model_out, and a failed render instance destroys the vehicle.
bool vehicle::stream_model_in() {
  // Stream-time placement: a move the spawn layer asks for, else settled where it stands.
  if (spawn_stream_move_needed(this)) {
    if (subtype == VEHICLE_SUBTYPE_FLYER)
      spawn_move_flyer_to_free_spot(this);
    else if (!((move_at_stream_flags & 0x10) && spawn_move_to_road_spot(this)))
      spawn_move_to_free_spot(this);
  } else {
    spawn_settle_in_place(this);
  }
  // Without a row there is no mesh, so past the next check `info` is known to be non-null.
  model.mesh = info ? vehicle_mesh_find(info->mesh_name) : nullptr;
  if (!model.mesh || !model.mesh->mesh) {
    msg_set("vehicle %s: its mesh \"%s\" is not loaded", info && info->name ? info->name : "",
            info && info->mesh_name ? info->mesh_name : "");
    return false;
  }
  // Set before the build, because stream_model_out releases the shards and the render instance
  // only while it is set.
  model_present = 1;
  if (!(veh_flags & VEH_F_NO_FADE_IN)) vehicle_fade_in(this, VEHICLE_FADE_IN_MS);
  // The request not to fade in holds for one stream-in.
  veh_flags &= ~VEH_F_NO_FADE_IN;
  reset_model(this);
  init_parts(this);
  register_part_obstacles(this);
  vehicle_parts_reset_pose(this);
  compute_box(this);
  vehicle_object_hooks_get().interaction_resolve_parts(this);
  if (!vehicle_build_chassis_body(this)) {
    stream_model_out();
    return false;
  }
  wheel_bumpers_off(this);
  vehicle_setup_lights_and_exhaust(this);
  vehicle_parts_update_pose(this, true);
  // Only a vehicle with a tread part takes a shard record; stream-out gives it back.
  if (model.tread_part >= 0) model.shards = vehicle_shard_take();
  if (!build_render_instance(this)) {
    object_destroy(this, &world_main(), false);
    return false;
  }
  for (uint32_t i = 0; i < model.part_count; ++i) {
    vehicle_part& part = model.parts[i];
    if (drawn_with_vehicle(part) || (part.flags & (VEHICLE_PART_DETACHED | VEHICLE_PART_SHATTERED))) continue;
    // Hidden parts also fail drawn_with_vehicle, so without this test they would get an instance
    // of their own; what remains is wheels and tread parts.
    if (part.flags & VEHICLE_PART_HIDDEN) continue;
    if (!vehicle_part_acquire_render_instance(&part, this)) {
      object_destroy(this, &world_main(), false);
      return false;
    }
  }
  // missing: the rig and animation controller of a row other than the walker's that names a rig
  // (the walker's model makes its own); every part's bone stays -1.
  timestamp_set(mover_damage_time, 0);
  // Lowers the chassis's key count to the first key of a root part whose shapes lie inside the
  // chassis's own list. With 5 chassis children, a part starting at 3 makes the count 3, while one
  // starting at 7 changes nothing. A first key of 0 is skipped, so this loop never brings the
  // count to 0.
  for (uint32_t i = 0; i < model.part_count; ++i) {
    const vehicle_part& part = model.parts[i];
    if (!part.def || part.def->parent >= 0 || !(part.flags & VEHICLE_PART_HAS_BODY_SHAPES)) continue;
    const int first = vehicle_part_first_shape_key(this, &part);
    if (first > 0 && first < model.chassis_key_count) model.chassis_key_count = first;
  }
  object_mark_dirty(this, RENDER_UPDATE_REQUEST);
  if (subtype != VEHICLE_SUBTYPE_WALKER) vehicle_object_hooks_get().turrets_create(this);
  if (info->name && strcmp(info->name, MARS_ROVER) == 0) ignore_impulses = 1;
  // A freeze asked for while the model was away takes effect now.
  if ((veh_flags & VEH_F_FROZEN) || (spawn_flags & VEH_SPAWN_FREEZE_PENDING)) {
    // Both are cleared first: with the frozen flag still set the call would see no change and
    // return, and with the model present it does not clear the pending flag itself.
    veh_flags &= ~VEH_F_FROZEN;
    spawn_flags &= static_cast<uint8_t>(~VEH_SPAWN_FREEZE_PENDING);
    vehicle_set_frozen(this, true);
  }
  if (spawn_flags & VEH_SPAWN_POS_AT_GROUND) vehicle_place_on_ground(this);
  return true;
}

// Also cleans up after a stream-in that failed at the chassis body, so it must cope with parts of
// the model not being there. Lists and handles are cleared as they are released, leaving the
// vehicle ready for another stream-in.
void vehicle::stream_model_out() {
  vehicle_ai_hooks& ai = vehicle_ai_hooks_get();
  vehicle_object_hooks& hooks = vehicle_object_hooks_get();
  for (uint32_t i = 0; i < part_nav_obstacle_count; ++i) ai.nav_obstacle_unregister(part_nav_obstacles[i]);
  part_nav_obstacle_count = 0;
  hooks.turrets_destroy(this);
  vehicle_lights_kill_all(this);
  if (model_present) {
    vehicle_shard_give_back(model.shards);
    model.shards = nullptr;
    if (model.mesh_instance) model.mesh_instance->release();
    model.mesh_instance = nullptr;
  }
  hooks.cover_nodes_destroy(this);
  vehicle_effect_stop(smoke_effect);
  vehicle_effect_stop(fire_effect);
  vehicle_effect_stop(corpse_smoke_effect);
  vehicle_exhaust_effects_stop(this);
  // Runs while `part_count` still describes the parts, as does the release of their bodies below.
  for (uint32_t i = 0; i < model.part_count; ++i)
    if (model.parts[i].render_instance) vehicle_part_free_render_instance(&model.parts[i], this);
  vehicle_release_bodies(this);
  hooks.tire_tracks_release(this);
  vehicle_dents_release(this, false);
  hooks.debris_destroy(this);
  model.light_count = 0;
  model_present = 0;
  stop_engine(false, false);
}

// Streaming in reports whether the model was built; streaming out returns true in every case.
bool vehicle::stream_in_out(bool in) {
  if (in) return stream_model_in();
  // Destroying streams the object out again: the model then goes there, and once only.
  if (has_flag_a(OBJECT_A_REMOVE_ON_STREAM_OUT) && !is_being_destroyed()) object_destroy(this, &world_main(), false);
  // Skipped if the destruction above has already dropped the model.
  if (model_present) stream_model_out();
  // An empty wreck that is not the player's kept vehicle is destroyed once it streams out. The
  // is_being_destroyed test stops the nested stream-out from destroying it again.
  if ((veh_flags & VEH_F_DESTROYED) && !is_being_destroyed() && !vehicle_object_hooks_get().has_occupants(this) &&
      !vehicle_is_kept_player_vehicle(driver_handle))
    object_destroy(this, &world_main(), false);
  return true;
}

// Freezing hides the vehicle, makes its body keyframed and stops it; unfreezing reverses the first
// two and also starts from zero velocity. A null vehicle is ignored.
void vehicle_set_frozen(vehicle* v, bool on) {
  if (!v) return;
  const bool frozen = (v->veh_flags & VEH_F_FROZEN) != 0;
  // A repeated request does nothing unless a freeze is still pending.
  if (frozen == on && !(v->spawn_flags & VEH_SPAWN_FREEZE_PENDING)) return;
  v->stop_engine(false, false);
  v->veh_flags = on ? v->veh_flags | VEH_F_FROZEN : v->veh_flags & ~VEH_F_FROZEN;
  v->visible = on ? 0 : 1;
  if (!v->model_present) {
    // There is no body or instance to change yet. The flag makes the next stream-in apply the
    // freeze, and an unfreeze before then withdraws it.
    v->spawn_flags = static_cast<uint8_t>(on ? v->spawn_flags | VEH_SPAWN_FREEZE_PENDING
                                             : v->spawn_flags & ~VEH_SPAWN_FREEZE_PENDING);
    return;
  }
  if (v->model.mesh_instance) v->model.mesh_instance->set_visible(!on);
  if (v->body == BODY_NONE) return;
  physkit_body_swap_filter_info(&v->model.filter_info, v->body, !on);
  physkit_body_set_motion_type(v->body, on ? KIT_MOTION_KEYFRAMED : KIT_MOTION_DYNAMIC);
  physkit_body_activate(v->body);
  // A keyframed body ignores forces but goes on moving at the velocity it has, so a frozen vehicle
  // would drift without this.
  physkit_body_set_linear_velocity(v->body, vector3{});
  physkit_body_set_angular_velocity(v->body, vector3{});
}

// A handle that yields no vehicle is covered by the null check in the other overload.
void vehicle_set_frozen(object_handle handle, bool on) { vehicle_set_frozen(vehicle_from_handle(handle), on); }
