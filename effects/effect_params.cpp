/*
 * Connects the particle engine to the game in both directions. effect_engine_hooks_init starts the
 * engine, hands it callbacks for bodies, debris, object removal and collision packfiles, then
 * prepares the parameter table. After that, effect_param_write goes from an index to a node, from
 * the node's checksum to an engine variable slot, and stores the value there. The emitter
 * functions go the other way and evaluate an emitter's curves at a given x. The table, its ring
 * and its index array are file-level state without a lock.
 */
#include "effects/effect_params.h"

#include <vector>

#include "base/hash.h"
#include "base/message.h"
#include "base/packfile.h"
#include "destruction/general_mover.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/expressions.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/renderable_filter.h"
#include "physics/collision_model.h"
#include "physics/rigid_body.h"
#include "world/world.h"

namespace {

// The most shapes one mesh particle's collision packfile may hold.
constexpr int PACKFILE_SHAPES_MAX = 256;

// ---- the named parameters ----

struct param_ring {
  effect_param_node* first = nullptr;
  int count = 0;
};
param_ring& ring() {
  static param_ring r;
  return r;
}

// Entries stay null until effect_params_init runs, so a parameter written before that is silently
// dropped.
effect_param_node* g_by_index[EFFECT_PARAM_COUNT] = {};

// The names are hashed to find the engine's variables, so changing a spelling here changes which
// variable is written. Each index must be unique and below EFFECT_PARAM_COUNT, because it selects
// the node's entry in g_by_index.
effect_param_node g_params[EFFECT_PARAM_COUNT] = {{.name = "object_speed", .index = 0},
                                                  {.name = "object_size", .index = 1},
                                                  {.name = "random_0_to_1", .index = 2},
                                                  {.name = "wind_speed", .index = 3},
                                                  {.name = "wind_los", .index = 4},
                                                  {.name = "jetpack_fuel_percent", .index = 5},
                                                  {.name = "backpack_color", .index = 6},
                                                  {.name = "backpack_life", .index = 7},
                                                  {.name = "vehicle_smoke_percent", .index = 8},
                                                  {.name = "weapon_heat_percent", .index = 9},
                                                  {.name = "effect_percent", .index = 10},
                                                  {.name = "particle_load", .index = 11},
                                                  {.name = "glass_scale_x", .index = 12},
                                                  {.name = "glass_scale_y", .index = 13}};

// Links every node into the ring, in the table's order, the first time.
void ring_link() {
  param_ring& r = ring();
  // A second pass would relink nodes already on the ring and double the count, so a ring with a
  // first node is left as it is.
  if (r.first != nullptr) return;
  for (effect_param_node& node : g_params) {
    if (r.first == nullptr) {
      node.next = node.previous = &node;
      r.first = &node;
    } else {
      // Inserts the node between the current tail and the first node. The old tail is reachable
      // only through first->previous, so that pointer must be overwritten last. Adding node 2 to 0
      // and 1 gives 1.next = 2, 2.next = 0 and 0.previous = 2.
      node.next = r.first;
      node.previous = r.first->previous;
      r.first->previous->next = &node;
      r.first->previous = &node;
    }
    ++r.count;
  }
}

// ---- curves ----

float curve_of(const vfx_particle_system_emitter* e, int32_t slot, float x, float scale) {
  return e != nullptr ? curve_evaluate(e->curves[slot], x) * scale : 0.0f;
}
float size_scale(const vfx_particle_system_emitter* e) { return e != nullptr ? e->size_scale : 0.0f; }

// ---- the engine's object services ----

void body_service(vfx_object_request* request) {
  particle_body_request body;
  body.handle = request->handle;
  body.linear_impulse = request->linear_impulse;
  body.angular_impulse = request->angular_impulse;
  particle_body_transform(&body);
  request->orientation = body.orientation;
  request->position = body.position;
}

object_handle spawn_service(const vfx_spawn_request& request) {
  particle_debris_request debris;
  debris.position = request.position;
  debris.orientation = request.orientation;
  debris.scale = request.scale;
  object_handle handle = OBJECT_HANDLE_NONE;
  particle_spawn_debris(&handle, debris);
  return handle;
}

}  // namespace

void effect_params_init() {
  ring_link();
  param_ring& r = ring();
  effect_param_node* n = r.first;
  // The ring has no null end, so the count is what stops the walk after one lap.
  for (int i = 0; i < r.count && n != nullptr; ++i, n = n->next) {
    n->checksum = name_crc(n->name);
    if (n->index >= 0 && n->index < EFFECT_PARAM_COUNT) g_by_index[n->index] = n;
  }
}

const effect_param_node* effect_param_by_index(int index) {
  return index >= 0 && index < EFFECT_PARAM_COUNT ? g_by_index[index] : nullptr;
}

int effect_param_slot(int index) {
  const effect_param_node* n = effect_param_by_index(index);
  // The slot is looked up again on each call and not cached in the node; -1 means there is no node
  // for the index.
  return n != nullptr ? vfx_variable_index(n->checksum) : -1;
}

void effect_param_write(int index, float value) {
  const int slot = effect_param_slot(index);
  if (slot >= 0) vfx_variable_set(slot, value);
}

float effect_wind_speed(float miles_per_hour) { return miles_per_hour * EFFECT_WIND_MPH_TO_METRES; }

bool effect_engine_hooks_init() {
  // The engine must start first: on failure no hook is installed and the parameters stay
  // unprepared.
  if (!vfx_system_init()) return false;
  vfx_object_hooks hooks;
  hooks.body_transform = body_service;
  hooks.spawn_object = spawn_service;
  hooks.destroy_object = particle_destroy_object;
  vfx_object_hooks_install(hooks);
  vfx_template_hooks_install({particle_packfile_load, particle_packfile_release});
  effect_params_init();
  return true;
}

float emitter_emission_rate(const vfx_particle_system_emitter* e, float x) {
  // The scale argument is evaluated before curve_of can test the emitter, so it needs its own null
  // check.
  return curve_of(e, VFX_CURVE_EMISSION_RATE, x, e != nullptr ? e->emission_rate_scale : 0.0f);
}
float emitter_speed(const vfx_particle_system_emitter* e, float x) { return curve_of(e, VFX_CURVE_SPEED, x, 1.0f); }
float emitter_angular_speed_start(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_ANGULAR_BIRTH, x, 1.0f);
}
float emitter_angular_speed_end(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_ANGULAR_DEATH, x, 1.0f);
}
float emitter_size_start_x(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_SIZE_START, x, size_scale(e));
}
float emitter_size_start_y(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_HEIGHT_START, x, size_scale(e));
}
float emitter_size_a_x(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_SIZE_MID_A, x, size_scale(e));
}
float emitter_size_a_y(const vfx_particle_system_emitter* e, float x) {
  // The height curves are addressed by the spacing of the size curves: a mid curve one slot after
  // the size start is read one slot after the height start. Both groups must therefore keep the
  // same order and spacing in the enum, here and in the other height functions.
  return curve_of(e, VFX_CURVE_HEIGHT_START + (VFX_CURVE_SIZE_MID_A - VFX_CURVE_SIZE_START), x, size_scale(e));
}
float emitter_size_b_x(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_SIZE_MID_B, x, size_scale(e));
}
float emitter_size_b_y(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_HEIGHT_START + (VFX_CURVE_SIZE_MID_B - VFX_CURVE_SIZE_START), x, size_scale(e));
}
float emitter_size_end_x(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_SIZE_END, x, size_scale(e));
}
float emitter_size_end_y(const vfx_particle_system_emitter* e, float x) {
  return curve_of(e, VFX_CURVE_HEIGHT_START + (VFX_CURVE_SIZE_END - VFX_CURVE_SIZE_START), x, size_scale(e));
}

void particle_body_transform(particle_body_request* request) {
  if (request == nullptr || request->handle == OBJECT_HANDLE_NONE) return;
  // Both outputs are reset before the lookup, so a handle that resolves to no object, or to one
  // without a body, still returns a defined transform.
  request->orientation = matrix33();
  request->position = {};
  object* obj = object_from_handle(request->handle);
  if (obj == nullptr || obj->body == BODY_NONE) return;
  physkit_body_apply_linear_impulse(obj->body, request->linear_impulse);
  physkit_body_apply_angular_impulse(obj->body, request->angular_impulse);
  physkit_body_get_transform(obj->body, &request->position, &request->orientation);
}

bool particle_spawn_debris(object_handle* out, const particle_debris_request& request) {
  // Cleared first so that every failure below leaves the caller with no handle; `out` itself may
  // be null.
  if (out != nullptr) *out = OBJECT_HANDLE_NONE;
  // The comma expression records the reason and then returns false.
  if (request.building == nullptr) return msg_set("A mesh particle's debris names no building piece."), false;
  general_mover_debris_desc desc;
  desc.building = request.building;
  desc.piece = request.piece;
  general_mover* mover = general_mover_create_debris(desc);
  if (mover == nullptr) return false;
  if (out != nullptr) *out = mover->handle;
  return true;
}

void particle_destroy_object(object_handle handle) {
  // The handle is resolved at the time of the call, so one that no longer names an object does
  // nothing.
  if (object* obj = object_from_handle(handle)) object_destroy(obj, &world_main(), false);
}

int32_t particle_packfile_load(const char* name) {
  if (name == nullptr || name[0] == '\0') return -1;
  packfile* archive = nullptr;
  uint32_t index = 0;
  // The groups are searched in this order and the first hit wins, so a file in the main group
  // hides one of the same name in the other two. Resetting the archive after each miss leaves null
  // as the sign that no group had it.
  for (int group : {PACKFILE_GROUP_MAIN, PACKFILE_GROUP_TEMP, PACKFILE_GROUP_CACHE}) {
    if (packfile_find_in_group(group, name, &archive, &index)) break;
    archive = nullptr;
  }
  if (archive == nullptr) return -1;
  packfile_entry* entry = packfile_entry_at(archive, index);
  // An empty entry counts as not found, which also keeps the buffer below from having zero length.
  if (entry == nullptr || entry->size == 0) return -1;
  std::vector<uint8_t> bytes(entry->size);
  if (!packfile_read_entry(archive, entry, bytes.data())) return -1;
  std::vector<int> indices(PACKFILE_SHAPES_MAX, -1);
  uint32_t size = 0, count = 0;
  // PACKFILE_SHAPES_MAX is passed as the capacity of the index array and must not exceed its size.
  // The reason for a failure goes only to the debug output; the caller just sees -1.
  if (!physkit_packfile_load(bytes.data(), bytes.size(), indices.data(), PACKFILE_SHAPES_MAX, &size, &count)) {
    debug_printf("collision packfile %s: %s\n", name, thread_scratch_text());
    return -1;
  }
  // A packfile that loads but holds no shapes also gives -1. With several shapes, only the first
  // index is returned.
  return count > 0 ? indices[0] : -1;
}

// missing: the release of a packfile's shapes from the shape registry; it keeps registered shapes
// for the program's life, so releasing a packfile's slot leaves its shapes registered.
void particle_packfile_release(int32_t) {}
