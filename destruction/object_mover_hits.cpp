// The mover base's hooks, tags, hits, detonation, explosion damage, scheduled removal and the
// control bookkeeping of destroyed movers.
#include <strings.h>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "destruction/chunk_registry.h"
#include "destruction/destruction_queue.h"
#include "destruction/explosion_requests.h"
#include "destruction/object_mover.h"
#include "physics/rigid_body.h"
#include "render/assets/time_of_day.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "world/districts.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/gameplay_properties.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/object_stream.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

void mover_nothing(object_mover*) {}
// With this default no impulse counts as fast, so an explosion goes on to push the body and never
// schedules a removal for speed.
bool never_fast(object_mover*, const vector3&, float) { return false; }
// By the time of day: night while the night factor is above one half.
bool night_by_clock() { return tod_night_factor(tod_clock_hours) > 0.5f; }

// The game installs the general mover's break-again as explosion_lost.
const object_mover_hooks DEFAULT_HOOKS = {
    .fader_start = mover_nothing, .explosion_lost = mover_nothing, .is_fast = never_fast, .is_night = night_by_clock};
object_mover_hooks g_hooks = DEFAULT_HOOKS;

bool is_building(const object_mover* mover) { return mover->subtype == OBJECT_SUBTYPE_ZVK_MOVER; }
bool is_general(const object_mover* mover) { return mover->subtype == OBJECT_SUBTYPE_GENERAL_MOVER; }
// True on a client of a running match; without an active match it is false, so single player takes
// the same path as a host.
bool copy_not_host() { return multi_match_active() && !multi_is_host(); }

// A mover without a gameplay record reads as having no flags, so it is not invulnerable.
uint32_t gameplay_flags(const object_mover* mover) { return mover->mover_props ? mover->mover_props->chunk_flags : 0; }

}  // namespace

HOOK_TABLE_DEFINE(object_mover_hooks, g_hooks, DEFAULT_HOOKS);

object_mover_hooks& object_mover_hooks_get() {
  // A null fader_start marks the table as unset, and the whole table then goes back to the
  // defaults. Only this entry is tested, so code that installs other entries must leave it
  // non-null or lose them on the next call.
  if (!g_hooks.fader_start) object_mover_hooks_reset();
  return g_hooks;
}

void object_mover_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

int object_mover_find_tag(const object_mover* mover, const char* name) {
  const chunk_record* record = object_mover_chunk(mover);
  if (!record || !name) return -1;
  // The first match wins when two names differ only in case. The index is a place in this chunk's
  // tag table and means nothing for another chunk.
  for (uint32_t i = 0; i < record->tag_count; ++i)
    if (strcasecmp(record->tags[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

int object_mover::find_tag(const char* name) { return object_mover_find_tag(this, name); }

void object_mover::get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation,
                                     const vector3* base_position, const matrix33* base_orientation) {
  vector3 local{};
  matrix33 local_orientation;
  get_tag_local_transform(tag, &local, &local_orientation);
  // The base position and orientation default separately, so a caller can place the tag at another
  // point and keep the mover's own turn. Either output may be null.
  const vector3& at = base_position ? *base_position : position;
  const matrix33& turn = base_orientation ? *base_orientation : orientation;
  if (out_position) *out_position = vector3_to_world(local, at, turn);
  if (out_orientation) matrix33_multiply(*out_orientation, local_orientation, turn);
}

bool object_mover_hit_by_projectile(object_mover* mover, object_handle attacker, float damage, const vector3& point,
                                    const vector3& direction, int piece, int weapon_kind, const vector3& impulse) {
  // Detonation comes before the damage because it looks at whether the mover is still alive: a
  // live mover with a death explosion is turned down, and the hit below could change that answer.
  if (weapon_kind == WEAPON_KIND_EXPLOSIVE && is_general(mover)) object_mover_detonate(mover);
  const bool taken = mover->take_hit(attacker, damage, &point, &direction, OBJECT_HANDLE_NONE, HIT_KIND_BULLET, piece);
  activity_services_get().activity_hit(mover, attacker, HIT_KIND_BULLET);
  if (mover->body != BODY_NONE) {
    const uint8_t motion = physkit_body_get_motion_type(mover->body);
    // The push does not depend on take_hit's answer: a body of another motion type than 6 or 7
    // gets it even when the hit was not taken.
    if (motion != 6 && motion != 7) physkit_body_apply_point_impulse(mover->body, impulse, point);
  }
  return taken;
}

void object_mover_schedule_removal(object_mover* mover, int32_t delay_ms) {
  // A negative delay counts as 0. Calling this again restarts the timer, so the last delay wins: a
  // mover detonated with 1000 ms that is then found fast goes in under 250 ms.
  timestamp_set(mover->removal_timer, delay_ms < 0 ? 0 : delay_ms);
  mover->mover_flags |= MOVER_REMOVAL_PENDING;
}

void object_mover_detonate(object_mover* mover) {
  if (gameplay_flags(mover) & GAMEPLAY_INVULNERABLE) return;
  if (mover->mover_flags & MOVER_REMOVAL_PENDING) return;
  // Debris never counts as alive, so a piece of a mover with a death explosion can still detonate
  // while the live mover cannot.
  const bool alive = !(mover->mover_flags & MOVER_DEBRIS) && !mover->is_dead();
  const level_object_info* info = mover->level_state ? mover->level_state->info : nullptr;
  if (alive && info && (info->flags & LEVEL_OBJECT_HAS_DEATH_EXPLOSION)) return;
  // This sets the pending flag before the fader hook and the events run, so a detonation asked for
  // again from within them ends at the test above.
  object_mover_schedule_removal(mover, MOVER_DETONATE_REMOVAL_MS);
  object_mover_hooks_get().fader_start(mover);
  object_mover_queue_damage_event(mover);
  object_mover_queue_destruction_event(mover);
}

void object_mover_apply_explosion(object_mover* mover, object_handle attacker, const explosion_info* explosion,
                                  const vector3& position, const vector3& direction) {
  if (!explosion) return;
  if (is_general(mover) && (explosion->kind == WEAPON_KIND_EXPLOSIVE || (explosion->flags & EXPLOSION_DETONATES)))
    object_mover_detonate(mover);
  activity_services_get().activity_hit(mover, attacker, HIT_KIND_EXPLOSION);
  if (!(mover->mover_flags & MOVER_DEBRIS))
    script_services_get().raise_event(SCRIPT_EVENT_BUILDING_DAMAGED_BY_EXPLOSION, mover->handle,
                                      static_cast<uint32_t>(explosion_script_index(explosion)));
  // Script points are damaged for every mover, but the answer matters only further down, where a
  // reached point absorbs the blast and the mover's own take_hit is skipped.
  const bool reached = script_point_explosion_damage(mover, explosion, position, attacker);
  if (is_building(mover) && !(explosion->flags & EXPLOSION_NO_DESTRUCTION)) {
    // A client does not queue the destruction itself, and a building already being destroyed is
    // not queued twice.
    if (copy_not_host() || mover->is_being_destroyed()) return;
    // MINIMAL: the multiplayer modes subsystem: the backpacks' damage multiplier; it is 1.
    destruction_queue_add_explosion(mover->handle, attacker, explosion->id, 1.0f, position, direction, false);
    // A building gets past this block only when the explosion carries EXPLOSION_NO_DESTRUCTION; it
    // then takes plain damage and an impulse like a general mover.
    return;
  }
  if (!reached)
    mover->take_hit(attacker, explosion->damage, &position, &direction, OBJECT_HANDLE_NONE, HIT_KIND_EXPLOSION, -1);
  if (mover->body == BODY_NONE || mover->get_mass() <= 0.0f) return;
  // missing: a debris piece's material impulse factor; the strength is 0.3 for all.
  const vector3 impulse =
      explosion_impulse_at(explosion, position, mover->position, MOVER_EXPLOSION_STRENGTH, MOVER_EXPLOSION_RANGE);
  // A mover this fast is removed instead of pushed. The delay is 0 to 249 ms, which spreads the
  // removals when one blast reaches several movers.
  if (object_mover_hooks_get().is_fast(mover, impulse, MOVER_FAST_FACTOR)) {
    object_mover_schedule_removal(mover, static_cast<int32_t>(random_uint() % 250u));
    return;
  }
  // In a match no machine pushes a building's body here: the host may queue a network destroy, and
  // a client just returns.
  if (is_building(mover) && multi_match_active()) {
    if (multi_is_host() && !(mover->replication & 0x10))
      destruction_queue_add_network_destroy(mover->handle, attacker, false);
    return;
  }
  physkit_body_apply_point_impulse(mover->body, impulse, position);
}

void object_mover_district_checks(object_mover* mover) {
  const uint32_t district = district_handle_at(mover->position);
  // Once the district is liberated the mover leaves team 1 and loses its control value, so the
  // test below returns for it.
  if (mover->team == 1 && district != DISTRICT_NONE && activity_services_get().district_liberated(district)) {
    mover->team = -1;
    mover->control = 0.0f;
  }
  if (multi_match_active() || mover->team != 1 || mover->control <= 0.0f) return;
  if (!world_main().credited_movers.contains(mover->handle)) return;
  // A mover credited earlier gets its control by mode, whatever value it held: 0 in mode 1, 1 in
  // the others. A value already at 0 stays there, since the test above returns first.
  mover->control = object_mover_control_mode(mover) == 1 ? 0.0f : 1.0f;
}

void object_mover_destroyed_bookkeeping(object_mover* mover) {
  if (mover->team != 1 || (mover->mover_flags & MOVER_CONTROL_DISABLED)) return;
  world& w = world_main();
  // The credited set makes this a one-time step: a mover destroyed again, for example after
  // streaming back in, does not take control from the district twice.
  if (w.credited_movers.contains(mover->handle)) return;
  const int mode = object_mover_control_mode(mover);
  // Without control, only modes 2 and 3 go on. Such a mover is still entered in the credited set,
  // but the later control test returns before the district is touched. With control 0.5 and mode
  // 1, it is entered and the district loses 0.5.
  if (mover->control <= 0.0f && mode < 2) return;
  w.credited_movers.insert(mover->handle);
  if (mover->control <= 0.0f) return;
  // missing: the salvage telemetry record of modes 2 and 3; it is not written.
  activity_services_get().district_control_lose(district_handle_at(mover->position), mover->control, mode < 2);
}
