/*
 * Runs timed spheres that explode, cut buildings and damage other movers. Loading a cutter sets
 * its timers, its explosion definition and its radius. shape_cutter_frame then lets
 * shape_cutter_work step cutters from a shared cursor: the start delay runs out first, then the
 * life begins, during which the radius grows to its full size. Buildings are not changed here.
 * They get requests in the destruction queue, filled in under the queue's lock, while other
 * objects are hit at once, directly or through the hooks.
 */
#include "destruction/shape_cutter.h"

#include <cmath>

#include "base/hook_table.h"
#include "base/message.h"
#include "base/sync.h"
#include "destruction/destruction_queue.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "physics/queries.h"
#include "services/script_services.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_SUBTYPE_GENERAL_MOVER = 0;
constexpr uint8_t OBJECT_SUBTYPE_ZVK_MOVER = 1;
// The stored id is 32 bits wide and the field is a byte, so the none value is widened once for
// comparing.
constexpr uint32_t DEFINITION_NONE_VALUE = CUTTER_NO_DEFINITION;

int spatial_objects_in_sphere(const vector3& centre, float radius, int type, object** out, int capacity) {
  object_handle handles[SHAPE_CUTTER_QUERY_MAX];
  // The handles land in a local array of fixed size, so a larger capacity has to be cut down
  // before the query.
  if (capacity > SHAPE_CUTTER_QUERY_MAX) capacity = SHAPE_CUTTER_QUERY_MAX;
  const int found = object_query_sphere(centre, radius, SPATIAL_DYNAMIC, type, -1, handles, capacity, nullptr, nullptr);
  int count = 0;
  for (int i = 0; i < found; ++i)
    if (object* o = object_from_handle(handles[i])) out[count++] = o;
  // Can be less than the query found, because handles that no longer resolve to an object are left
  // out.
  return count;
}
void no_explosion_hit(object*, const explosion_info*, object_handle, const vector3&, float, float) {}
void no_explosion_effects(const explosion_info*, object_handle, const vector3&) {}
bool not_state_two() { return false; }
void destroy_in_main_world(object* obj) { object_destroy(obj, &world_main(), false); }

// The game installs the explosions' hits, effects and game state over these defaults.
constexpr shape_cutter_hooks DEFAULT_HOOKS{spatial_objects_in_sphere, no_explosion_hit, no_explosion_effects,
                                           not_state_two, destroy_in_main_world};
// With the defaults, sphere queries and deletion work for real, while effects and hits on anything
// but movers do nothing.
shape_cutter_hooks g_hooks = DEFAULT_HOOKS;
int g_cursor = 0;

// Both type and subtype must match, since callers static_cast to zvk_mover on the strength of this
// test.
bool is_zvk_mover(const object* o) { return o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_ZVK_MOVER; }

// A 32-bit property of type 5; false when missing or of another size.
bool read_u32(const prop_key& key, const prop_block* block, uint32_t* out) {
  return prop_block_get_value(key.hash, block, out, sizeof *out);
}

// The explosion definition named by the stored id; false, with a reason, for an unknown one.
bool read_definition(shape_cutter* c, const prop_block* block, bool required) {
  uint32_t id = DEFINITION_NONE_VALUE;
  if (!read_u32(pk_exp_info, block, &id)) {
    if (required) msg_set("shape_cutter: no \"exp_info\"");
    // A missing optional id succeeds and leaves exp_info as it was, so the caller sets it to none
    // beforehand.
    return !required;
  }
  if (id == DEFINITION_NONE_VALUE && !required) {
    c->exp_info = CUTTER_NO_DEFINITION;
    return true;
  }
  // The range test comes before the narrowing cast. Without it an id of 0x101 would become 1 and
  // quietly name another definition.
  if (id > 0xff || !world_effect_hooks_get().explosion_from_id(static_cast<uint8_t>(id))) {
    msg_set("shape_cutter: unknown explosion definition id %u", id);
    return false;
  }
  c->exp_info = static_cast<uint8_t>(id);
  return true;
}

// A cutter request (kind 6) for a building with a shape; nothing when the queue is full. A
// building that is not streamed in only gets the message.
void cut_building(shape_cutter* c, zvk_mover* mover, float radius, const explosion_info* info) {
  if (!destruction_is_authority() || mover->is_being_destroyed()) return;
  if (!mover->shape) {
    msg_set("uh... trying to cut a zvk_mover that isn't streamed in: %d", static_cast<int>(mover->handle));
    return;
  }
  // The lock covers the capacity test, the add and the writes after it, so nobody else holding
  // this lock sees a half-filled request.
  critical_section_guard guard(destruction_queue_lock());
  if (destruction_queue_count() >= DESTRUCTION_QUEUE_CAPACITY) return;  // dropped without a word
  destruction_request* r = destruction_request_add(DESTRUCTION_CUT, mover->handle, OBJECT_HANDLE_NONE, -1, -1, 0,
                                                   nullptr, REQUEST_KEY_EMPTY, c->position, {}, 0);
  if (!r) return;
  // A cut request carries the world position, unlike the shatter request below, which is in the
  // building's own frame.
  r->raw_position = r->position = c->position;
  r->amount.radius = radius;
  r->info = info ? info->index_byte : CUTTER_NO_DEFINITION;
  r->cause = c->owner;
}

void shatter_building(shape_cutter* c, zvk_mover* mover, const explosion_info* info) {
  if (!destruction_is_authority()) return;
  // Undoes the building's translation and then its rotation, giving the blast centre in the
  // building's frame.
  const vector3 local = vector3_unrotated(c->position - mover->position, mover->orientation);
  {
    critical_section_guard guard(destruction_queue_lock());
    destruction_request* r = destruction_request_add(DESTRUCTION_SHATTER, mover->handle, OBJECT_HANDLE_NONE, -1, -1, 0,
                                                     nullptr, REQUEST_KEY_EMPTY, local, {}, 0);
    if (r) {
      r->raw_position = r->position = local;
      r->amount.damage = info->building_damage;
      r->info = info->index_byte;
      r->cause = c->owner;
    }
  }
  // Raised after the inner block has released the queue lock, so the event does not run under it.
  // Debris raises none.
  if (!(mover->mover_flags & MOVER_DEBRIS))
    script_services_get().raise_event(SCRIPT_EVENT_BUILDING_DAMAGED_BY_EXPLOSION, mover->handle,
                                      static_cast<uint32_t>(explosion_script_index(info)));
}

// The explosion on one object: a mover takes the mover base's explosion rules (a building an
// explosion request, anything else its damage and push), scaled for a pulse; objects of other
// types go to the hook.
void explosion_hit(object* target, const explosion_info* info, object_handle owner, const vector3& centre,
                   float damage_scale, float impulse_scale) {
  auto* mover = target && target->type == OBJECT_TYPE_MOVER ? dynamic_cast<object_mover*>(target) : nullptr;
  if (!mover) return g_hooks.explosion_hit(target, info, owner, centre, damage_scale, impulse_scale);
  if (!info) return;
  // The definition is shared and const, so a pulse scales a copy on the stack. An unscaled hit
  // passes the shared one.
  explosion_info scaled = *info;
  scaled.damage *= damage_scale;
  scaled.impulse *= impulse_scale;
  const bool whole = damage_scale == 1.0f && impulse_scale == 1.0f;
  const vector3 direction = vector3_normalized_safe(target->position - centre);
  object_mover_apply_explosion(mover, owner, whole ? info : &scaled, centre, direction);
}

// The definition's explosion over the sphere: once at full damage, or one pulse of a pulsed cutter.
void explode(shape_cutter* c, const explosion_info* info, float radius, bool pulse) {
  object* found[SHAPE_CUTTER_QUERY_MAX];
  const int count = g_hooks.objects_in_sphere(c->position, radius, -1, found, SHAPE_CUTTER_QUERY_MAX);
  // Splits the damage across the pulses: a pulse_count of 4 gives 0.25 each. A count of 0, from a
  // duration shorter than the interval, keeps full damage and avoids dividing by zero.
  const float damage_scale = pulse && c->pulse_count > 0 ? 1.0f / static_cast<float>(c->pulse_count) : 1.0f;
  const float impulse_scale = pulse ? SHAPE_CUTTER_PULSE_IMPULSE_SCALE : 1.0f;
  for (int i = 0; i < count; ++i) {
    object* o = found[i];
    if (o == c || o->type == 0 || o->handle == c->source) continue;  // humans are never hit here
    if (is_zvk_mover(o)) {
      auto* mover = static_cast<zvk_mover*>(o);
      // On a pulse a building is only cut, at the current radius. The single explosion instead
      // hits it and, when mtype is 0, also queues a shatter.
      if (pulse) {
        cut_building(c, mover, radius, info);
        continue;
      }
      if (mover->mtype == 0) {
        explosion_hit(o, info, c->owner, c->position, damage_scale, impulse_scale);
        shatter_building(c, mover, info);
        continue;
      }
    }
    explosion_hit(o, info, c->owner, c->position, damage_scale, impulse_scale);
  }
  g_hooks.explosion_effects(info, pulse ? OBJECT_HANDLE_NONE : c->owner, c->position);
}

void cut_movers(shape_cutter* c, float radius, const explosion_info* info) {
  object* found[SHAPE_CUTTER_QUERY_MAX];
  const int count = g_hooks.objects_in_sphere(c->position, radius, OBJECT_TYPE_MOVER, found, SHAPE_CUTTER_QUERY_MAX);
  for (int i = 0; i < count; ++i) {
    object* o = found[i];
    // Checked again although the query asks for movers, because the query is a replaceable hook
    // and the cast below depends on the type.
    if (o->type != OBJECT_TYPE_MOVER || !o->has_flag_b(OBJECT_B_STREAMED_IN)) continue;
    if (o->subtype == OBJECT_SUBTYPE_ZVK_MOVER) {
      cut_building(c, static_cast<zvk_mover*>(o), radius, info);
    } else if (o->subtype == OBJECT_SUBTYPE_GENERAL_MOVER && o->handle != c->source) {
      const vector3 zero{};
      o->take_hit(c->owner, CUTTER_MOVER_DAMAGE, &c->position, &zero, c->owner, HIT_KIND_EXPLOSION, -1);
    }
  }
}

}  // namespace

HOOK_TABLE_DEFINE(shape_cutter_hooks, g_hooks, DEFAULT_HOOKS);

shape_cutter_hooks& shape_cutter_hooks_get() { return g_hooks; }
void shape_cutter_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

// Looked up by id on each call and not cached. It can be null, which shape_cutter_work and
// cut_building allow for.
const explosion_info* shape_cutter::definition() const { return world_effect_hooks_get().explosion_from_id(exp_info); }

void shape_cutter::get_world_bbox(vector3* min, vector3* max) {
  get_local_bbox(min, max);
  *min += position;
  *max += position;
}

// Uses the full outer radius even while the working radius is still growing, so the box need not
// change during the cutter's life.
void shape_cutter::get_local_bbox(vector3* min, vector3* max) {
  *min = {-outer_radius, -outer_radius, -outer_radius};
  *max = {outer_radius, outer_radius, outer_radius};
}

bool shape_cutter::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    // Widened to four bytes to match the size read_definition asks for.
    const uint32_t id = exp_info;
    return prop_block_set_value(block, pk_flags.hash, &cutter_flags, 1) &&
           prop_block_set_value(block, pk_outer_radius.hash, &outer_radius, 4) &&
           prop_block_set_value(block, pk_exp_info.hash, &id, 4) &&
           prop_block_set_value(block, pk_source.hash, &source, 4) &&
           prop_block_set_value(block, pk_owner.hash, &owner, 4);
  }
  pulsed = 0;
  pulse_count = 0;
  cutter_flags = 0;
  exp_info = CUTTER_NO_DEFINITION;
  prop_block_get_value(pk_flags.hash, block, &cutter_flags, 1);
  float radius = 0.0f;
  // A stored outer radius marks a block in the form written above. Without one the cutter is set
  // up from its definition, which is then required.
  if (prop_block_get_value(pk_outer_radius.hash, block, &radius, 4)) {
    // NaN compares false with everything, so the sign test alone would let it through.
    if (!std::isfinite(radius) || radius < 0.0f) {
      msg_set("shape_cutter: outer radius %g is not a length", static_cast<double>(radius));
      return false;
    }
    outer_radius = radius;
    timestamp_set(life_end, 0);  // works once at full radius, then goes
    source = owner = OBJECT_HANDLE_NONE;
    pulse_time = timestamp{};
    read_u32(pk_source, block, &source);
    read_u32(pk_owner, block, &owner);
    if (!read_definition(this, block, false)) return false;
    has_exp_info = exp_info != CUTTER_NO_DEFINITION;
    w_info = -1;
    return true;
  }
  has_exp_info = 0;
  if (!read_definition(this, block, true)) return false;
  // Cannot be null here, since read_definition has just looked up the same id.
  const explosion_info* info = definition();
  read_u32(pk_source, block, &source);
  read_u32(pk_owner, block, &owner);
  if (info->pulse_interval_ms > 0) {
    pulsed = 1;
    // Whole pulses only: 1000 ms at an interval of 250 gives 4, and at 300 gives 3.
    pulse_count = info->duration_ms / info->pulse_interval_ms;
    uint32_t weapon = 0xffffffffu;
    if (read_u32(pk_w_info, block, &weapon)) w_info = static_cast<int32_t>(weapon);
  }
  outer_radius = info->radius;
  timestamp_set(pulse_time, info->start_delay_ms);
  // An unset life_end tells shape_cutter_work that the start delay has not yet run out.
  life_end = timestamp{};
  return true;
}

bool shape_cutter::stream_in_out(bool in) {
  if (in) {
    cutter_flags |= CUTTER_ACTIVE;
    return true;
  }
  object::stream_in_out(in);
  // shape_cutter_work ignores a cutter without this flag, so a streamed-out one stays idle even
  // when its timers elapse.
  cutter_flags &= ~CUTTER_ACTIVE;
  return true;
}

void shape_cutter::release() {
  if (release_fn_) release_fn_(this);
}

// Returns true when the cutter used its turn, which makes the frame loop test its life for
// deletion and move the cursor on.
bool shape_cutter_work(shape_cutter* c) {
  if (!(c->cutter_flags & CUTTER_ACTIVE)) return false;
  const explosion_info* info = c->definition();
  if (timestamp_valid(c->pulse_time)) {
    if (!timestamp_elapsed(c->pulse_time)) return false;
    c->pulse_time = timestamp{};
    if (info) {
      if (c->pulsed) {
        // Rearmed for the next pulse. While it runs the function returns early, so the end of a
        // pulsed cutter's life is noticed only at a pulse.
        timestamp_set(c->pulse_time, info->pulse_interval_ms);
      } else {
        explode(c, info, c->outer_radius, false);
      }
    }
    // The first elapse starts the life and ends the turn, so a pulsed cutter waits one more
    // interval before its first pulse.
    if (!timestamp_valid(c->life_end)) {
      timestamp_set(c->life_end, info ? info->duration_ms : 0);
      return true;
    }
  }
  float radius = c->outer_radius;
  if (!timestamp_elapsed(c->life_end)) {
    if (!info || info->duration_ms <= 0) return false;
    const float left = static_cast<float>(timestamp_time_left(c->life_end));
    // Grows linearly with the time used: with 600 of 800 ms left and an outer radius of 8, it is 8
    // * (1 - 0.75) = 2.
    radius = c->outer_radius * (1.0f - left / static_cast<float>(info->duration_ms));
  }
  if (c->pulsed && info) {
    explode(c, info, radius, true);
    return true;
  }
  cut_movers(c, radius, info);
  return true;
}

void shape_cutter_frame() { shape_cutter_frame(&world_main()); }

// A call stops after the first cutter that did work. Only one without a definition, while
// game_state_two answers true, lets the scan go on to the next.
void shape_cutter_frame(world* wp) {
  world& w = *wp;
  const world_object_list& list = w.type_lists[SHAPE_CUTTER_TYPE];
  // The list may have shrunk since the last call, so a cursor past its end starts over.
  if (g_cursor >= list.count) g_cursor = 0;
  for (int i = g_cursor; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->type != SHAPE_CUTTER_TYPE || o->is_being_destroyed()) continue;
    auto* c = static_cast<shape_cutter*>(o);
    if (!shape_cutter_work(c)) continue;
    if (timestamp_elapsed(c->life_end)) g_hooks.delete_object(c);
    g_cursor = i + 1;
    if (c->definition() || !g_hooks.game_state_two()) return;
  }
}

void shape_cutter_reset() { g_cursor = 0; }
