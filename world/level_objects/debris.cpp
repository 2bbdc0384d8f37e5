/*
 * Takes loose debris pieces from a creation record to a physics body, a drawn instance, a fade and
 * removal. debris_create parks the record in a slot table and puts only a reference to it in the
 * property block; the reading side of serialize_prop_block claims it, and stream_in_out makes the
 * instance and the body. debris_update_pass then walks the pool, advances timers, destroys
 * finished pieces and copies position and fade to the instance. Physics and the camera direction
 * are reached through g_hooks, whose defaults supply neither, so a piece may have no body.
 */
#include "world/level_objects/debris.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "render/resources/compound_mesh_instance.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/mesh.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "world/camera_position.h"
#include "world/level_objects/level_object_frame.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

body_handle no_body(const debris_body_record&) { return BODY_NONE; }
void no_remove(body_handle) {}
void no_point_impulse(body_handle, const vector3&, const vector3&) {}
void no_angular_impulse(body_handle, const vector3&) {}
bool moves(body_handle) { return true; }
void no_shape_reference(kit_shape*, bool) {}
bool no_view(vector3*) { return false; }

// With this table no piece gets a body from stream-in: a push then reaches only the lifetime rule,
// a hit returns false, and no_view keeps debris_update from its distance test.
constexpr debris_hooks DEFAULT_HOOKS = {no_body, no_remove,          no_point_impulse, no_angular_impulse,
                                        moves,   no_shape_reference, no_view};
debris_hooks g_hooks = DEFAULT_HOOKS;

constexpr level_object_class_info CLASS_INFO = {"object_debris", DEBRIS_TYPE, DEBRIS_CAPACITY,
                                                LEVEL_OBJECT_KIND_DYNAMIC};
level_object_pool<object_debris, DEBRIS_CAPACITY> g_pool("object_debris");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// Creation records waiting for the block that names them. A block carries only the slot, its
// generation and this process's mark, so a zone file or a saved game can never hand the reader a
// pointer: their "c_info" names no record and is refused.
constexpr int RECORD_SLOTS = 64;
// The generation grows with each use of the slot, so a reference to an earlier occupant stops
// matching. Claiming the record drops the waiting flag, which makes a reference good for one read.
struct record_slot {
  debris_create_info info;
  uint32_t generation = 0;
  bool waiting = false;
};
record_slot g_records[RECORD_SLOTS];
int g_next_record = 0;

// The sizes 8 + 4 + 4 leave no padding, so the raw copy into a block has no undefined bytes.
struct record_reference {
  uint64_t mark;
  uint32_t slot;
  uint32_t generation;
};
static_assert(sizeof(record_reference) == 16);

// Computed once, on the first call, then constant until the process ends. Clock and table address
// both feed it, so a reference stored by one run does not match in another, short of a chance
// collision.
uint64_t process_mark() {
  static const uint64_t mark = [] {
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t place = reinterpret_cast<uintptr_t>(&g_records);
    uint64_t m = now * 0x9e3779b97f4a7c15ull ^ place * 0xc2b2ae3d27d4eb4full;
    return m ? m : 1;
  }();
  return mark;
}

// The multiplication binds before the XOR. Slot and generation fill separate halves (slot 2,
// generation 5 give 0x0000000200000005), and an odd factor maps distinct 64-bit values to distinct
// products, so changing either number changes the mark.
uint64_t mark_of(uint32_t slot, uint32_t generation) {
  return process_mark() ^ (static_cast<uint64_t>(slot) << 32 | generation) * 0xff51afd7ed558ccdull;
}

// The slot of the waiting record the block names, or -1.
int waiting_slot(const prop_block* block) {
  record_reference ref{};
  // The range test has to come before the reads of g_records, because the slot number is whatever
  // the block holds.
  if (!level_object_read_raw(block, pk_c_info, &ref, sizeof ref) || ref.slot >= RECORD_SLOTS ||
      ref.mark != mark_of(ref.slot, ref.generation) || !g_records[ref.slot].waiting ||
      g_records[ref.slot].generation != ref.generation)
    return -1;
  return static_cast<int>(ref.slot);
}

// The record the block names, taken out of its slot; false with a warning for anything else.
bool take_record(const prop_block* block, debris_create_info* out) {
  if (!prop_block_find(block, pk_c_info.hash)) {
    msg_set("debris: the block has no creation record");
    return false;
  }
  const int slot = waiting_slot(block);
  if (slot < 0) {
    msg_set("debris: a \"c_info\" record that this game did not make (a zone file or a saved game) is refused");
    debug_printf("Warning: %s\n", thread_scratch_text());
    return false;
  }
  // The slot is spent from here on, so a second read of the same block is refused.
  g_records[slot].waiting = false;
  *out = g_records[slot].info;
  return true;
}

// Slots are handed out in a ring without looking at the waiting flag. The 64th record put after an
// unclaimed one overwrites it, and the older block is then refused because the generation has
// moved on.
bool put_record(prop_block* block, const debris_create_info& info) {
  const uint32_t slot = static_cast<uint32_t>(g_next_record);
  g_next_record = (g_next_record + 1) % RECORD_SLOTS;
  record_slot& s = g_records[slot];
  s.info = info;
  s.generation += 1;
  s.waiting = true;
  const record_reference ref{mark_of(slot, s.generation), slot, s.generation};
  return prop_block_set_value(block, pk_c_info.hash, &ref, sizeof ref);
}

// Clients leave removal by the grace and distance rules to the host; an expired lifetime still
// ends a piece on a client.
bool multiplayer_client() { return multi_match_active() && !multi_is_host(); }

// The needed impulse scales with mass: at mass 10 its length must exceed 0.4 times
// DEBRIS_STRONG_PUSH_PER_KG. The cut replaces any lifetime already running or still delayed, and
// turns fading back on.
void apply_lifetime_cut(object_debris* d, float impulse_length, bool strong) {
  if (strong && 25.0f * impulse_length > DEBRIS_STRONG_PUSH_PER_KG * d->info.mass) {
    d->debris_flags &= static_cast<uint8_t>(~object_debris::DELAYED);
    timestamp_set(d->lifetime, DEBRIS_STRONG_PUSH_LIFETIME_MS);
    d->no_fade = false;
  }
}

// Stream-out and detach_all both come here, so the pointers are cleared to keep a second call from
// releasing the render instance again.
void release_instance(object_debris* d) {
  if (d->info.render_instance) d->info.render_instance->release();
  d->info.render_instance = nullptr;
  rl_destroyable_piece_release(d->piece_instance);
  d->piece_instance = nullptr;
}

// A piece made from piece data gets its own instance of the mesh's record at stream-in.
void make_instance(object_debris* d) {
  const debris_piece_data* data = d->info.piece_data;
  // At most one instance is held, so a repeated stream-in takes no second one from the limited
  // supply. A piece left without one counts as out of view in the update pass.
  if (d->info.render_instance || d->piece_instance || !data || !data->mesh) return;
  d->piece_instance = rl_destroyable_piece_take(data->mesh, data->material_map, d->info.piece_index);
  if (!d->piece_instance)
    debug_printf("Warning: debris: all %d piece instances are in use; the piece is not drawn\n",
                 RL_DESTROYABLE_PIECE_CAPACITY);
}

// Whether the piece is drawn and in the camera's view: the world's visibility flag for debris.
bool in_view(object_debris* d) {
  if ((!d->info.render_instance && !d->piece_instance) || d->hidden) return false;
  vector3 lo, hi;
  d->get_local_bbox(&lo, &hi);
  // The test uses a sphere around the box: a 2 x 2 x 1 box has a diagonal of 3, hence a radius of
  // 1.5 about its centre.
  const vector3 centre = vector3_to_world((lo + hi) * 0.5f, d->position, d->orientation);
  return camera_sphere_visible(centre, vector3_length(hi - lo) * 0.5f);
}

}  // namespace

HOOK_TABLE_DEFINE(debris_hooks, g_hooks, DEFAULT_HOOKS);

void object_debris::release() { g_pool.release(this); }

object_debris* debris_from_object(object* o) { return level_object_cast(o, g_pool, DEBRIS_TYPE); }

bool object_debris::serialize_prop_block(prop_block* block, bool read) {
  if (!read) {
    // A piece on its way out leaves nothing behind.
    if (timestamp_valid(lifetime)) return true;
    if (!object::serialize_prop_block(block, false)) return false;
    // The stored info dates from creation, so state that has changed since is laid over a copy.
    // The short timer is kept only as a flag and restarts at full length on reading, while the
    // impact sound keeps its remaining milliseconds.
    debris_create_info out = info;
    out.render_instance = info.render_instance;
    out.kept = kept;
    out.short_timer = timestamp_valid(short_timer) ? 1 : 0;
    out.reserved0 = reserved0;
    out.impact_sound_delay_ms =
        timestamp_valid(impact_sound) && !timestamp_elapsed(impact_sound) ? timestamp_time_left(impact_sound) : 0;
    return put_record(block, out);
  }
  debris_create_info record;
  if (!take_record(block, &record)) return false;
  // The record is already claimed at this point, so after a failure here the same block cannot be
  // read again.
  if (!object::serialize_prop_block(block, true)) {
    return false;
  }
  info = record;
  // This reference is paired with the one detach_all drops.
  if (info.shape) g_hooks.shape_reference(info.shape, true);
  debris_flags = 0;
  if (info.container) object_set_stream_container(info.container, 0, this);
  if (info.render_instance && info.container) debris_flags |= HOLDS_CONTAINER;
  timestamp_set(grace, DEBRIS_GRACE_MS);
  kept = info.kept;
  short_timer = timestamp{};
  if (info.short_timer) timestamp_set(short_timer, DEBRIS_SHORT_TIMER_MS);
  reserved0 = info.reserved0;
  impact_sound = timestamp{};
  if (info.impact_sound_delay_ms) timestamp_set(impact_sound, info.impact_sound_delay_ms);
  lifetime = timestamp{};
  effect_timer = timestamp{};
  effect = OBJECT_HANDLE_NONE;
  no_fade = false;
  return true;
}

bool object_debris::stream_in_out(bool in) {
  if (!in) {
    // Leaving the stream ends a piece for good instead of parking it; the test avoids destroying
    // one that is already on its way out.
    if (!is_being_destroyed()) object_destroy(this, &world_main(), false);
    release_instance(this);
    effect = OBJECT_HANDLE_NONE;
    effect_timer = timestamp{};
    // The body is removed while its handle is still known, since the next step overwrites the
    // handle.
    if (body != BODY_NONE) g_hooks.remove_body(body);
    object_set_body(this, BODY_NONE);
    return true;
  }
  make_instance(this);
  debris_sync_instance(this);
  // An existing body is kept, so another stream-in refreshes the instance without making a second
  // body.
  if (body != BODY_NONE) return true;
  debris_body_record r;
  r.filter_info = info.filter_info;
  r.position = position;
  r.orientation = orientation;
  r.shape = info.shape;
  r.shape_index = info.shape_index;
  r.mass = info.mass;
  r.friction = info.friction;
  r.restitution = info.restitution;
  r.linear_damping = info.linear_damping;
  r.angular_damping = info.angular_damping;
  r.material_id = info.material_id;
  r.effect_material_id = info.effect_material_id;
  r.owner = this;
  r.explicit_mass = info.explicit_mass;
  r.inertia = info.inertia;
  r.center_of_mass = info.center_of_mass;
  object_set_body(this, g_hooks.create_body(r));
  return true;
}

// The render instance's bounds win over the piece's submesh box; with neither, a unit cube about
// the origin is used. Visibility in the update pass rests on this box.
void object_debris::get_local_bbox(vector3* min, vector3* max) {
  const rl_destroyable_piece_instance* instance = piece_instance;
  if (info.render_instance) {
    bounding_volume_to_bbox(info.render_instance->local_bounds, *min, *max);
    return;
  }
  if (instance && instance->mesh) {
    rl_mesh_get_submesh_bbox(instance->mesh, instance->submesh, min, max);
    return;
  }
  *min = vector3{-0.5f, -0.5f, -0.5f};
  *max = vector3{0.5f, 0.5f, 0.5f};
}

void object_debris::detach_all() {
  release_instance(this);
  if (info.shape) g_hooks.shape_reference(info.shape, false);
  // Clearing the pointer keeps a repeated call from dropping the shape reference twice.
  info.shape = nullptr;
  debris_flags &= static_cast<uint8_t>(~HOLDS_CONTAINER);
  object::detach_all();
}

bool object_debris::take_hit(object_handle, float damage, const vector3* point, const vector3* direction, object_handle,
                             int, int) {
  if (body == BODY_NONE || !point || !g_hooks.body_moves(body)) return false;
  // Damage serves directly as the impulse scale. Without a direction the impulse is zero, yet the
  // hit still counts as taken.
  const vector3 push = direction ? *direction * -damage : vector3{};
  g_hooks.point_impulse(body, push, *point);
  return true;
}

// Only looks: the record stays waiting and can still be claimed by a read.
bool debris_record_waiting(const prop_block* block) { return block && waiting_slot(block) >= 0; }

bool debris_props_build(prop_block* block, const debris_create_info& info) {
  return prop_block_set_transform(block, pk_op, info.position, info.orientation) && put_record(block, info);
}

object_debris* debris_create(const debris_create_info& info, world_zone* zone) {
  prop_block block;
  if (!debris_props_build(&block, info)) return nullptr;
  world& w = world_main();
  // Without an explicit zone the piece goes into its owner's zone.
  if (!zone && info.owner != OBJECT_HANDLE_NONE) zone = zone_from_handle(info.owner, &w);
  return debris_from_object(object_create(&w, object_type_id("object_debris"), &block, zone, OBJECT_HANDLE_NONE));
}

// With a delay the lifetime runs in two stages: delay 5000 and lifetime 2000 first arm the timer
// for 5000 ms, then debris_update_pass clears DELAYED and rearms it for 2000. During the first
// stage the piece does not fade.
void debris_set_lifetime(object_debris* d, int32_t delay_ms, int32_t lifetime_ms, bool no_fade) {
  if (!d) return;
  d->no_fade = no_fade;
  if (delay_ms > 0) {
    d->debris_flags |= object_debris::DELAYED;
    d->delayed_lifetime_ms = lifetime_ms;
    timestamp_set(d->lifetime, delay_ms);
    return;
  }
  d->debris_flags &= static_cast<uint8_t>(~object_debris::DELAYED);
  timestamp_set(d->lifetime, lifetime_ms);
}

void debris_push(object_debris* d, const vector3& impulse, const vector3& point, const vector3& angular, bool strong) {
  if (!d) return;
  if (d->body != BODY_NONE) {
    g_hooks.point_impulse(d->body, impulse, point);
    g_hooks.angular_impulse(d->body, angular);
  }
  // Applied even when there is no body to push.
  apply_lifetime_cut(d, vector3_length(impulse), strong);
}

void debris_impact_sound(object_debris* d, const vector3& point, float speed) {
  if (!d || d->info.foley_id < 0) return;
  if (timestamp_valid(d->impact_sound) && !timestamp_elapsed(d->impact_sound)) return;
  // Maps speeds 2.5 to 30 onto volumes 0 to 1: 16.25 gives 0.5. At 2.5 or below the function
  // returns without rearming the timer, so a soft touch does not mute a harder one after it.
  const float volume = std::fmin(1.0f, std::fmax(0.0f, (speed - 2.5f) / (30.0f - 2.5f)));
  if (volume <= 0.0f) return;
  audio_services_get().impact_foley(d->info.foley_id, point, volume);
  ++d->impact_sounds;
  timestamp_set(d->impact_sound, DEBRIS_IMPACT_REARM_MS);
}

void debris_update(object_debris* d) {
  if (!d || d->is_being_destroyed()) return;
  if (timestamp_valid(d->lifetime) && !(d->debris_flags & object_debris::DELAYED)) {
    const int32_t left = timestamp_elapsed(d->lifetime) ? 0 : timestamp_time_left(d->lifetime);
    d->hidden = left <= 0;
    // Fading covers only the last second: with 250 ms left the value is 0.25, and with 3000 ms it
    // is capped at 1.
    d->fade = d->no_fade ? 1.0f : std::fmin(1.0f, static_cast<float>(left) / 1000.0f);
    d->fading = d->fade < 1.0f;
  } else {
    d->fade = 1.0f;
    d->fading = false;
  }
  if (multiplayer_client() || d->kept || !timestamp_elapsed(d->grace)) return;
  object* player = object_from_handle(local_player_handle());
  vector3 forward;
  if (!player || !g_hooks.camera_forward(&forward)) return;
  const vector3 camera = camera_world_position();
  // 4900 is 70 squared. Distance is measured from the player but "behind" from the camera, and
  // both must hold, so a far piece in front of the camera stays.
  if (vector3_distance_squared(player->position, d->position) > 4900.0f &&
      vector3_dot(forward, d->position - camera) < 0.0f)
    object_destroy(d, &world_main(), false);
}

void debris_sync_instance(object_debris* d) {
  if (!d) return;
  if (rl_compound_mesh_instance* own = d->info.render_instance) {
    own->set_position(d->position);
    own->set_orientation(d->orientation);
    own->opacity = d->fade;
    own->set_visible(!d->hidden);
  }
  rl_destroyable_piece_instance* instance = d->piece_instance;
  if (!instance) return;
  instance->position = d->position;
  instance->orientation = d->orientation;
  // This kind of instance is hidden through zero alpha, whereas the render instance above has a
  // visibility switch.
  instance->alpha = d->hidden ? 0.0f : d->fade;
  instance->translucent = d->fading;
  instance->changed = true;
}

void debris_update_pass() {
  world& w = world_main();
  for (object_debris* d = g_pool.first(); d;) {
    // The successor is fetched first because the piece may be destroyed before the loop advances.
    object_debris* next = g_pool.next(d);
    if (d->type != DEBRIS_TYPE || d->is_being_destroyed()) {
      d = next;
      continue;
    }
    d->visible = in_view(d);
    bool gone = false;
    // Timers are acted on only for kept or visible pieces. One that is neither goes as soon as its
    // grace time is over, whatever its lifetime says.
    if (d->kept || d->visible) {
      if (timestamp_valid(d->effect_timer) && timestamp_elapsed(d->effect_timer)) {
        d->effect = OBJECT_HANDLE_NONE;
        d->effect_timer = timestamp{};
      }
      if ((d->debris_flags & object_debris::DELAYED) && timestamp_elapsed(d->lifetime)) {
        d->debris_flags &= static_cast<uint8_t>(~object_debris::DELAYED);
        timestamp_set(d->lifetime, d->delayed_lifetime_ms);
      }
      // Evaluated after the delay stage has been promoted, so the timer tested here is the final
      // lifetime and not the delay.
      gone =
          !(d->debris_flags & object_debris::DELAYED) && timestamp_valid(d->lifetime) && timestamp_elapsed(d->lifetime);
      // Pieces marked no_fade skip the update, and with it the distance rule; their lifetime still
      // ends them through the test above.
      if (!gone && !d->no_fade) debris_update(d);
    } else {
      gone = !multiplayer_client() && timestamp_elapsed(d->grace);
    }
    if (gone)
      object_destroy(d, &w, false);
    else if (!d->is_being_destroyed())  // the far-and-behind rule of the update may have taken it
      debris_sync_instance(d);
    d = next;
  }
}

void debris_destroy_all() {
  world& w = world_main();
  for (object_debris* d = g_pool.first(); d; d = g_pool.next(d))
    if (d->type == DEBRIS_TYPE && !d->is_being_destroyed()) object_destroy(d, &w, false);
}

int debris_destroy_owned(object_handle owner) {
  // Pieces can have no owner, so without this check an empty handle would match all of those.
  if (owner == OBJECT_HANDLE_NONE) return 0;
  world& w = world_main();
  int count = 0;
  for (object_debris* d = g_pool.first(); d;) {
    object_debris* next = g_pool.next(d);
    if (d->type == DEBRIS_TYPE && !d->is_being_destroyed() && d->info.owner == owner) {
      object_destroy(d, &w, false);
      ++count;
    }
    d = next;
  }
  return count;
}

int debris_fade_owned(object_handle owner, int32_t duration_ms) {
  if (owner == OBJECT_HANDLE_NONE) return 0;
  int count = 0;
  for (object_debris* d = g_pool.first(); d; d = g_pool.next(d)) {
    if (d->type != DEBRIS_TYPE || d->is_being_destroyed() || d->info.owner != owner) continue;
    // A zero delay cancels a pending delay stage and restarts a lifetime already running. A
    // duration under 1000 ms begins partly faded: 500 starts near 0.5.
    debris_set_lifetime(d, 0, duration_ms, d->no_fade);
    ++count;
  }
  return count;
}

int debris_count() { return g_pool.used(); }

bool debris_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_debris, DEBRIS_CAPACITY>::BYTES);
}

debris_hooks& debris_hooks_get() { return g_hooks; }
void debris_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
