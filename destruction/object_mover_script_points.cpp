// Script points of a mover's level-object state: weapon and explosion damage, the prefix phase,
// the end (death effect and death explosion), the per-frame update and the release.
#include <algorithm>

#include "app/match_state.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "destruction/chunk_registry.h"
#include "destruction/explosion_requests.h"
#include "destruction/material_effect_requests.h"
#include "destruction/object_mover.h"
#include "physics/rigid_body.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/materials.h"
#include "world/object_stream.h"
#include "world/world.h"

namespace {

// Null stands for a missing level state, an index out of range and an empty slot alike, so callers
// need a single test before they touch the record. The index may be -1 straight from a failed
// search.
script_point_state* record_of(const object_mover* mover, int index) {
  if (!mover->level_state || index < 0 || index >= LEVEL_OBJECT_STATE_SCRIPT_POINTS) return nullptr;
  return mover->level_state->script_points[index];
}

// The definition comes from the level object's info and has its own bound, separate from that of
// the live records. A slot can hold one without the other, which is why most methods below fetch
// both and give up if either is null.
const script_point_effect* definition_of(const object_mover* mover, int index) {
  if (!mover->level_state || !mover->level_state->info || index < 0 || index >= LEVEL_OBJECT_SCRIPT_POINTS)
    return nullptr;
  return mover->level_state->info->script_points[index];
}

// True on a machine that takes part in a match without hosting it. Damage and death explosions are
// held back there, while the record's state still moves on.
bool copy_not_host() { return multi_match_active() && !multi_is_host(); }

void stop_running(script_point_state* sp) {
  world_effect_hooks_get().effect_stop_handle(static_cast<uint32_t>(sp->values[SP_EFFECT]), 1);
  // The -1 is what the night-only branch of script_point_update tests before it starts the custom
  // effect. Without it that effect would not come back after a day.
  sp->values[SP_EFFECT] = -1;
}

// The timer lives in one integer slot of the record and is viewed in place, so setting the
// returned reference changes the record itself. An idle timer holds -1, written by
// script_point_attach and again when the timer fires.
timestamp& timer_of(script_point_state* sp) { return *reinterpret_cast<timestamp*>(&sp->values[SP_TIMER]); }

// The attacker as the mover's destroyer: a human by its handle, a vehicle by its driver's.
void set_destroyer(object_mover* mover, object_handle attacker) {
  // A hit without an attacker keeps the destroyer noted by an earlier hit instead of clearing it.
  if (attacker == OBJECT_HANDLE_NONE) return;
  const object* who = object_from_handle(attacker);
  // missing: the look-up of a vehicle's driver as the destroyer; a vehicle counts as none.
  mover->destroyer = who && who->type == 0 ? attacker : OBJECT_HANDLE_NONE;
}

// Which script point takes damage at `piece`: the first record that exists (for a building, the
// first on that piece); -1 when the mover's script points take no damage.
int damage_target(const object_mover* mover, int piece) {
  // A building needs a real piece, because its points are told apart by piece. Another mover needs
  // the debris flag, and its first record takes the damage whatever piece was hit.
  const bool building = mover->subtype == OBJECT_SUBTYPE_ZVK_MOVER;
  if (building ? piece == -1 : !(mover->mover_flags & MOVER_DEBRIS)) return -1;
  if (!mover->level_state) return -1;
  const chunk_record* record = object_mover_chunk(mover);
  if (!record || !chunk_destroyable_by_key(mover->object_key, record, mover)) return -1;
  for (int i = 0; i < LEVEL_OBJECT_STATE_SCRIPT_POINTS; ++i) {
    const script_point_state* sp = mover->level_state->script_points[i];
    if (sp && (!building || sp->values[SP_PIECE] == piece)) return i;
  }
  return -1;
}

// The target loses the damage; at 0 or below its prefix phase starts.
bool lose(object_mover* mover, int index, float damage, object_handle attacker) {
  script_point_state* sp = record_of(mover, index);
  // Points at 0 or below refuse further hits, so one loss cannot start the prefix phase twice.
  if (!sp || sp->values[SP_HITPOINTS] <= 0) return false;
  // The fraction is dropped: 10 points hit for 12.7 become -2, and a hit of 0.9 takes nothing yet
  // still counts as taken and notes the attacker.
  sp->values[SP_HITPOINTS] -= static_cast<int32_t>(damage);
  set_destroyer(mover, attacker);
  // The destroyer is stored before this step because the death explosion reads it from the mover
  // much later, when the prefix timer has run out.
  if (sp->values[SP_HITPOINTS] <= 0) script_point_start_prefix(mover, index);
  return true;
}

int index_of(const object_mover* mover, const script_point_state* sp) {
  if (!mover->level_state) return -1;
  for (int i = 0; i < LEVEL_OBJECT_STATE_SCRIPT_POINTS; ++i)
    if (mover->level_state->script_points[i] == sp) return i;
  return -1;
}

// The pool walk's update for one record.
void update_record(object* obj, script_point_state* sp) {
  auto* mover = dynamic_cast<object_mover*>(obj);
  if (!mover) return;
  if (!mover->level_state) {
    debug_printf("Object has no level object properties: 0x%x\n", mover->handle);
    object_remove(mover);
    // The mover has just been removed, so nothing after this point may use it or its record.
    return;
  }
  const int index = index_of(mover, sp);
  if (index >= 0) script_point_update(mover, index);
}

// The death explosion of a spent script point, queued at its tag.
void queue_death_explosion(object_mover* mover, int index, const script_point_effect* def) {
  script_point_state* sp = record_of(mover, index);
  vector3 at;
  matrix33 turn;
  mover->get_tag_transform(sp->values[SP_TAG], &at, &turn, nullptr, nullptr);
  const object_handle attacker = mover->destroyer;
  // The state must be SPENT before the explosion is requested: mover_stop_owned_effect finds the
  // point by that state, and script_point_explosion_damage skips it, so the blast does not hurt
  // its own source. A copy that does not host stops right after this mark and creates no
  // explosion.
  sp->values[SP_STATE] = SCRIPT_POINT_SPENT;
  if (copy_not_host()) return;
  // A full queue ends the spent point through mover_stop_owned_effect.
  const vector3 direction = turn.up;
  explosion_create(def->death_explosion, mover, object_from_handle(attacker), at, &direction, -1, false, turn);
}

// Installed at start-up; script_point_updates_install puts it back after a test replaced it.
const bool UPDATE_INSTALLED = (script_point_update_set(update_record), true);

}  // namespace

void script_point_updates_install() { script_point_update_set(update_record); }

// Binds a new record to a free slot. It fails without a definition, when the slot is already taken
// or when no record can be allocated, and the mover is unchanged in those cases. No effect starts
// here: SP_EFFECT begins at -1, and a night-only point gets its effect from script_point_update.
bool script_point_attach(object_mover* mover, int index, int tag, int piece) {
  const script_point_effect* def = definition_of(mover, index);
  if (!def || record_of(mover, index)) return false;
  script_point_state* sp = script_point_state_alloc();
  if (!sp) return false;
  sp->mover = mover;
  sp->script_point = index;
  sp->values[SP_TAG] = tag;
  sp->values[SP_PIECE] = piece;
  sp->values[SP_EFFECT] = -1;
  sp->values[SP_HITPOINTS] = def->hitpoints;
  sp->values[SP_TIMER] = -1;
  sp->values[SP_STATE] = SCRIPT_POINT_RUNNING;
  // The level state needs no test of its own, since definition_of returned a definition and that
  // requires one.
  mover->level_state->script_points[index] = sp;
  return true;
}

bool script_point_damage(object_mover* mover, float damage, int kind, int piece, object_handle attacker, bool local) {
  // A copy that does not host ignores damage unless the caller marks the hit as local.
  if (copy_not_host() && !local) return false;
  const int index = damage_target(mover, piece);
  // A target of -1 is harmless here, as definition_of answers null for it; the next line then
  // rejects both cases together.
  const script_point_effect* def = definition_of(mover, index);
  if (index < 0 || !def) return false;
  if (kind == HIT_KIND_BULLET && (def->flags & SCRIPT_POINT_NO_BULLET_DAMAGE)) return false;
  if (kind == HIT_KIND_MELEE && (def->flags & SCRIPT_POINT_NO_MELEE_DAMAGE)) return false;
  return lose(mover, index, damage, attacker);
}

bool script_point_explosion_damage(object_mover* mover, const explosion_info* explosion, const vector3& centre,
                                   object_handle attacker) {
  if (!mover->level_state || !explosion) return false;
  bool reached = false;
  for (int i = 0; i < LEVEL_OBJECT_STATE_SCRIPT_POINTS; ++i) {
    script_point_state* sp = mover->level_state->script_points[i];
    // A spent point is only waiting for its explosion to finish, so it neither takes damage nor
    // counts as reached.
    if (!sp || sp->values[SP_STATE] == SCRIPT_POINT_SPENT) continue;
    vector3 at;
    mover->get_tag_transform(sp->values[SP_TAG], &at, nullptr, nullptr, nullptr);
    const float damage = explosion_damage_at(explosion, centre, at);
    if (damage <= 0.0f) continue;
    reached = true;
    // A copy still reports that the blast reached a point but leaves the loss of hit points to the
    // host.
    if (copy_not_host()) continue;
    // The damage is measured at this point's tag but charged to whatever damage_target picks. On a
    // mover that is not a building this is the first record: with points 0 and 2 in range, record
    // 0 takes both amounts.
    const int target = damage_target(mover, sp->values[SP_PIECE]);
    if (target >= 0) lose(mover, target, damage, attacker);
  }
  return reached;
}

void script_point_start_prefix(object_mover* mover, int index) {
  script_point_state* sp = record_of(mover, index);
  const script_point_effect* def = definition_of(mover, index);
  if (!sp || !def) return;
  // Callers may ask again every frame, for example while the piece is gone or the body moves. This
  // test keeps such repeats from restarting the timer and refilling the hit points.
  if (sp->values[SP_STATE] == SCRIPT_POINT_PREFIX || sp->values[SP_STATE] == SCRIPT_POINT_SPENT) return;
  // The record has room for one effect handle, so the running effect has to stop before the prefix
  // effect takes the slot.
  stop_running(sp);
  // The looping option follows the flag bit as stored ("Prefix Effect No Loop" set: looping).
  if (def->prefix_effect != -1)
    sp->values[SP_EFFECT] = static_cast<int32_t>(world_effect_hooks_get().effect_create_on_object(
        def->prefix_effect, mover->handle, sp->values[SP_TAG], (def->flags & SCRIPT_POINT_PREFIX_EFFECT_NO_LOOP) != 0));
  // Delays are given in seconds and timed in milliseconds: 0.5 and 1.5 give a random wait between
  // 500 and 1500. When the maximum is not above the minimum, the minimum is used as a fixed wait.
  const int32_t min_ms = static_cast<int32_t>(def->prefix_delay_min * 1000.0f);
  const int32_t max_ms = static_cast<int32_t>(def->prefix_delay_max * 1000.0f);
  if (max_ms > min_ms)
    timestamp_set_random(timer_of(sp), min_ms, max_ms);
  else
    timestamp_set(timer_of(sp), min_ms);
  // The prefix phase has its own hit points, replacing the remainder at or below 0, so the point
  // can be hit again while the timer runs. Losing these does not shorten the wait, because a
  // second start returns early.
  sp->values[SP_HITPOINTS] = def->prefix_hitpoints;
  sp->values[SP_STATE] = SCRIPT_POINT_PREFIX;
}

void script_point_end(object_mover* mover, int index) {
  script_point_state* sp = record_of(mover, index);
  const script_point_effect* def = definition_of(mover, index);
  if (!sp || !def) return;
  // The tag is copied now because the record must not be read once release_attachment has run.
  const int32_t tag = sp->values[SP_TAG];
  stop_running(sp);
  mover->release_attachment(index);
  // The death effect starts after the release, which stops the effects attached at the point's
  // piece (and may give the record back).
  if (def->death_effect != -1)
    world_effect_hooks_get().effect_create_on_object(def->death_effect, mover->handle, tag, false);
}

int script_point_by_piece(const object_mover* mover, int piece) {
  if (!mover->level_state) return -1;
  for (int i = 0; i < LEVEL_OBJECT_STATE_SCRIPT_POINTS; ++i) {
    const script_point_state* sp = mover->level_state->script_points[i];
    if (sp && sp->values[SP_PIECE] == piece) return i;
  }
  return -1;
}

float script_point_damage_fraction(const object_mover* mover, int index) {
  const script_point_state* sp = mover ? record_of(mover, index) : nullptr;
  const script_point_effect* def = mover ? definition_of(mover, index) : nullptr;
  // -1 means there is no such point, which differs from 0 for an undamaged one.
  if (!sp || !def) return -1.0f;
  const int32_t left = sp->values[SP_HITPOINTS];
  if (left <= 0 || def->hitpoints <= 0) return 1.0f;
  // With 100 defined points and 75 left the result is 0.25. During the prefix phase the remainder
  // is the prefix hit points, so 20 of them give 0.8, and the clamp turns a prefix value above the
  // defined points into 0.
  return std::clamp(1.0f - static_cast<float>(left) / static_cast<float>(def->hitpoints), 0.0f, 1.0f);
}

impact_override object_mover_impact_override(object* obj, int shape_key, uint8_t impact_group) {
  impact_override out;
  auto* mover = dynamic_cast<object_mover*>(obj);
  if (!mover || !mover->level_state || !mover->level_state->info) return out;
  const level_object_info* info = mover->level_state->info;
  const int index = shape_key != -1 ? script_point_by_piece(mover, shape_key) : -1;
  const int32_t* table = info->bullet_overrides;
  int count = info->bullet_override_count;
  // A script point at the hit shape replaces the object's whole table, even if its own table is
  // null; has_table is then false and there is no fallback to the object's entries. The length
  // changes with the table, so both must be switched together.
  if (index >= 0 && info->script_points[index]) {
    table = info->script_points[index]->bullet_overrides;
    count = bullet_group_count();
    out.at_script_point = true;
    out.tag = mover->level_state->script_points[index]->values[SP_TAG];
  }
  out.has_table = table != nullptr;
  // A group beyond the table leaves the effect at its default value.
  if (table && impact_group < count) out.effect = table[impact_group];
  return out;
}

namespace {
const level_object_info* record_info(object* obj) {
  auto* mover = dynamic_cast<object_mover*>(obj);
  return mover && mover->level_state ? mover->level_state->info : nullptr;
}
}  // namespace

int32_t object_mover_own_effect(object* obj, int kind, int index) {
  const level_object_info* info = record_info(obj);
  if (!info) return -1;
  // Melee looks up an entry by index and checks its range. The three collision kinds share one
  // effect and ignore the index; other kinds have none and give -1.
  if (kind == EFFECT_EVENT_MELEE) {
    const bool listed = info->melee_overrides && index >= 0 && index < info->melee_override_count;
    return listed ? info->melee_overrides[index] : -1;
  }
  const bool collision =
      kind == MATERIAL_EFFECT_IMPACT || kind == MATERIAL_EFFECT_SLIDE || kind == MATERIAL_EFFECT_SCRAPE;
  return collision ? info->collision_impact_effect : -1;
}

float object_mover_impact_threshold(object* obj) {
  const level_object_info* info = record_info(obj);
  return info ? info->min_impact_energy : -1.0f;
}

void script_point_update(object_mover* mover, int index) {
  script_point_state* sp = record_of(mover, index);
  const script_point_effect* def = definition_of(mover, index);
  if (!sp || !def) return;
  // This runs before the timer test and may set the timer. The state check in
  // script_point_start_prefix makes the repeated call harmless while the piece stays gone.
  if (mover->piece_gone(sp->values[SP_PIECE])) script_point_start_prefix(mover, index);
  timestamp& timer = timer_of(sp);
  if (timestamp_valid(timer) && timestamp_elapsed(timer)) {
    // Clearing the timer first makes it fire once. A point with a death explosion keeps its record
    // afterwards, until mover_stop_owned_effect ends it.
    timer.value = -1;
    if (!def->death_explosion)
      script_point_end(mover, index);
    else
      queue_death_explosion(mover, index, def);
    // script_point_end may have given the record back, so the checks below must not run on it.
    return;
  }
  if ((def->flags & SCRIPT_POINT_KILL_ON_MOVE) && mover->body != BODY_NONE) {
    const vector3 v = physkit_body_get_linear_velocity(mover->body);
    // There is no tolerance: the smallest non-zero velocity component starts the prefix phase.
    if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) {
      script_point_start_prefix(mover, index);
      return;
    }
  }
  // The state test matters because a prefix effect uses the same handle slot, and daylight would
  // otherwise stop it.
  if ((def->flags & SCRIPT_POINT_NIGHT_ONLY) && sp->values[SP_STATE] == SCRIPT_POINT_RUNNING) {
    if (!object_mover_hooks_get().is_night()) {
      stop_running(sp);
    } else if (sp->values[SP_EFFECT] == -1 && def->custom_effect != -1) {
      const uint32_t effect =
          world_effect_hooks_get().effect_create_on_object(def->custom_effect, mover->handle, sp->values[SP_TAG], true);
      sp->values[SP_EFFECT] = static_cast<int32_t>(effect);
      // The effect belongs to the mover, not to the zone it stands in: a stream-out keeps it.
      if (object* made = object_from_handle(effect))
        made->flags_a &= static_cast<uint8_t>(~OBJECT_A_REMOVE_ON_STREAM_OUT);
    }
  }
}

void script_points_release(object_mover* mover) {
  if (!mover->level_state) return;
  // Stops the effects but leaves the records attached to the level state.
  for (script_point_state* sp : mover->level_state->script_points)
    if (sp) stop_running(sp);
}

void mover_stop_owned_effect(object_mover* mover, const explosion_info* explosion) {
  if (!mover || mover->type != OBJECT_TYPE_MOVER) return;
  if (mover->level_state) {
    for (int i = 0; i < LEVEL_OBJECT_STATE_SCRIPT_POINTS; ++i) {
      const script_point_state* sp = mover->level_state->script_points[i];
      const script_point_effect* def = definition_of(mover, i);
      // A match needs the spent state and the same explosion definition, compared by pointer. One
      // call ends one point, so two spent points sharing an explosion need two calls. If none
      // matches, the loss is passed on through the hook below.
      if (sp && def && sp->values[SP_STATE] == SCRIPT_POINT_SPENT && def->death_explosion == explosion) {
        script_point_end(mover, i);
        return;
      }
    }
  }
  object_mover_hooks_get().explosion_lost(mover);
}
