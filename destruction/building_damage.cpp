/*
 * Turns the mass a building has lost into a damage fraction and drives its dead and fully
 * destroyed states from it. After pieces change, building_damage_update climbs to the mover that
 * counts for the family, recomputes, compares the fraction with the thresholds and reports through
 * g_hooks and the service tables. Weapon hits enter at building_take_hit, which scales them into
 * requests on the destruction queue and changes no piece itself. State changes run recursively
 * down the tree of child movers.
 */
#include "destruction/building_damage.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "app/statistics.h"
#include "app/telemetry.h"
#include "base/hook_table.h"
#include "base/sync.h"
#include "destruction/ai_services.h"
#include "destruction/building_runtime.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_queue.h"
#include "destruction/dynamic_links.h"
#include "destruction/vehicle_services.h"
#include "destruction/world_state_services.h"
#include "destruction/zvk_mover.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "world/building_tracker.h"
#include "world/gameplay_properties.h"
#include "world/materials.h"
#include "world/world.h"

namespace {

void no_event(zvk_mover*, int) {}
void telemetry(int kind, zvk_mover* m) {
  const float at[3] = {m->position.x, m->position.y, m->position.z};
  if (kind == BUILDING_TELEMETRY_PROPAGANDA) {
    telemetry_building_destroyed(at);
    return;
  }
  // Other kinds are logged with the local player's position, not the building's, and with the
  // origin when there is no local player.
  const object* player = object_from_handle(local_player_handle());
  const float seen[3] = {player ? player->position.x : 0.0f, player ? player->position.y : 0.0f,
                         player ? player->position.z : 0.0f};
  telemetry_salvage(telemetry_object_name(m->name_index), seen);
}
void hud_propaganda(zvk_mover* m) { hud_propaganda_destroyed(m->handle); }
// The local player's salvage record is the characters'; until they install theirs, reports go
// nowhere.
void player_report(zvk_mover*, bool) {}
int32_t no_smoke(const vector3&) { return -1; }
void no_stimulus(zvk_mover*, const vector3&, object_handle, float) {}
int32_t no_play_time(int) { return -1; }  // no local player

building_damage_hooks defaults() {
  return {no_event, telemetry, hud_propaganda, player_report, no_smoke, no_stimulus, no_play_time};
}
const building_damage_hooks DEFAULT_HOOKS = defaults();
building_damage_hooks g_hooks = DEFAULT_HOOKS;

bool is_zvk(const object* o) { return o && o->type == OBJECT_TYPE_MOVER && o->subtype == 1; }

zvk_mover* zvk_parent(const zvk_mover* m) {
  object* p = object_from_handle(m->parent_handle);
  return is_zvk(p) ? static_cast<zvk_mover*>(p) : nullptr;
}

// The sibling list may close on itself, so the walk ends at a null link or on coming back to the
// first child. The next link is read after f returns, so f must not unlink or destroy the child it
// is given.
template <typename F>
void for_zvk_children(zvk_mover* m, F f) {
  object* first = m->first_child;
  for (object* c = first; c; c = c->next_sibling == first ? nullptr : c->next_sibling)
    if (is_zvk(c)) f(static_cast<zvk_mover*>(c));
}

// The family sums: attached mass (into each member's current_mass) and reference mass.
float family_sum(zvk_mover* m, float* reference, int depth) {
  // Example: a parent with 600 of 1000 left and a counted child with 200 of 500 give mass 800 and
  // reference 1500, and the child's own current_mass becomes 200.
  float mass = m->shape ? m->shape->structural_mass : 0.0f;
  if (m->shape) *reference += m->shape->base_structural_mass;
  if (depth < 64)
    for_zvk_children(m, [&](zvk_mover* c) {
      if (c->zvk_flags & ZVK_COUNTS_WITH_PARENT) mass += family_sum(c, reference, depth + 1);
    });
  m->current_mass = mass;
  return mass;
}

void copy_damage(zvk_mover* m, int depth) {
  if (depth >= 64) return;
  for_zvk_children(m, [&](zvk_mover* c) {
    if (!(c->zvk_flags & ZVK_COUNTS_WITH_PARENT)) return;
    c->damage_percent = m->damage_percent;
    copy_damage(c, depth + 1);
  });
}

bool credited(const zvk_mover* m) { return handle_set_contains(m->handle, &world_main().credited_movers); }

object* local_player() { return object_from_handle(local_player_handle()); }

// A smoke_effect of 0 or more means a plume is already recorded; the -1 of the default hook leaves
// room for another try. The dead flag is tested here, so building_set_dead calls this after
// setting it.
void smoke_check(zvk_mover* m) {
  building_runtime* r = building_runtime_of(m);
  if (!r || multi_match_active() || activity_services_get().override_active() || r->smoke_effect >= 0) return;
  if (!m->is_dead() || !(m->zvk_flags & ZVK_SMOKE_PLUME)) return;
  if ((building_importance(m) >= 2 && m->team == 1) || script_services_get().objective_member(m))
    r->smoke_effect = g_hooks.smoke_create(m->position);
}

}  // namespace

HOOK_TABLE_DEFINE(building_damage_hooks, g_hooks, DEFAULT_HOOKS);

building_damage_hooks& building_damage_hooks_get() { return g_hooks; }
void building_damage_hooks_reset() { g_hooks = defaults(); }

int building_importance(const zvk_mover* m) {
  if (!m->mover_props || (m->mover_flags & MOVER_IMPORTANCE_OFF) || m->team == -1) return 0;
  return static_cast<int>(m->mover_props->importance);
}

// A fraction of -1 in the record means unset. Outside mining buildings, the maximum keeps full
// destruction from coming at a lower fraction than destruction: without a record, a
// game_destroyed_pct of 0.7 gives 0.7 and one of 0.3 gives 0.5.
float building_fully_destroyed_threshold(const zvk_mover* m) {
  float full = m->mover_props ? m->mover_props->fully_destroyed_pct : -1.0f;
  if (full == -1.0f) full = BUILDING_FULLY_DESTROYED_DEFAULT;
  return std::max(full, m->game_destroyed_pct);
}

void building_compute_damage(zvk_mover* m) {
  if (!m || ((m->zvk_flags & ZVK_COUNTS_WITH_PARENT) && zvk_parent(m))) return;
  float reference = 0.0f;
  const float mass = family_sum(m, &reference, 0);
  // With 800 left of 1500 the fraction is 1 - 800 / 1500, about 0.47. A reference of zero cannot
  // be divided by, so the old fraction stands; the clamp covers a family heavier than its
  // reference.
  if (reference > 0.0f) m->damage_percent = std::clamp(1.0f - mass / reference, 0.0f, 1.0f);
  copy_damage(m, 0);
}

// Calls building_set_destroyed on every building child, counted with the parent or not, and that
// calls back here for the child. The two recurse down the whole tree, so a child's HUD and
// statistics reports come before its parent's.
void building_set_dead(zvk_mover* m, bool on) {
  m->zvk_flags = on ? (m->zvk_flags | ZVK_DEAD) : (m->zvk_flags & ~ZVK_DEAD);
  if (on) {
    g_hooks.mover_event(m, 1);
    activity_services_get().destruction_activity_damage(m, 0.0f, m->damage_percent);
  }
  for_zvk_children(m, [&](zvk_mover* c) { building_set_destroyed(c, on); });
  smoke_check(m);
}

void building_set_destroyed(zvk_mover* m, bool on) {
  building_set_dead(m, on);
  if (!on || (activity_services_get().activity_state4() && !(m->zvk_flags & ZVK_MINING))) return;
  const bool plain_game = !multi_match_active() && !activity_services_get().override_active();
  if (!zvk_parent(m) && m->parent_handle == OBJECT_HANDLE_NONE && !(m->zvk_flags & ZVK_NO_TELEMETRY) && plain_game &&
      m->team == 1 && m->control > 0.0f && !credited(m)) {
    const int importance = building_importance(m);
    if (importance >= 2) interface_services_get().hud_destroyed(m, importance);
  }
  if (local_player()) {
    if (m->zvk_flags & ZVK_MINING) g_hooks.player_report(m, true);
    if (m->zvk_flags & ZVK_SUPPLY_CRATE) g_hooks.player_report(m, false);
  }
  // The handle joins the credited set together with the count, so a propaganda building that is
  // restored and destroyed again adds nothing more to the statistic.
  if ((m->zvk_flags & ZVK_PROPAGANDA) && !credited(m)) {
    g_hooks.hud_propaganda(m);
    world_main().credited_movers.insert(m->handle);
    stat_increment(STAT_PROPAGANDA_DESTROYED);
    g_hooks.telemetry(BUILDING_TELEMETRY_PROPAGANDA, m);
  }
}

void building_set_fully_destroyed(zvk_mover* m, bool on) {
  m->zvk_flags = on ? (m->zvk_flags | ZVK_FULLY_DESTROYED) : (m->zvk_flags & ~ZVK_FULLY_DESTROYED);
  if (on) {
    destruction_ai_services_get().nav_drop(m);
    g_hooks.mover_event(m, 3);
  }
  for_zvk_children(m, [&](zvk_mover* c) { building_set_fully_destroyed(c, on); });
}

void building_damage_update(zvk_mover* m) {
  if (!m) return;
  // Damage belongs to the family as a whole, so a counted child hands the update to its parent,
  // which may pass it further up. Without a building parent it is computed on its own.
  if ((m->zvk_flags & ZVK_COUNTS_WITH_PARENT)) {
    if (zvk_mover* parent = zvk_parent(m)) {
      building_damage_update(parent);
      return;
    }
  }
  const float old_damage = m->damage_percent;
  const float old_mass = m->current_mass;
  building_compute_damage(m);
  const float delta_damage = m->damage_percent - old_damage;
  float delta_mass = m->current_mass - old_mass;
  // A mass of -1 stands for no sum yet, so the difference from it means nothing. The change is
  // taken from the full reference mass instead: 800 left of 1000 gives -200, not 801.
  if (old_mass == -1.0f) {
    if (m->mover_flags & MOVER_DEBRIS) return;
    float reference = 0.0f;
    family_sum(m, &reference, 0);
    delta_mass = m->current_mass - reference;
  }
  if (delta_mass != 0.0f && multi_match_active()) multiplayer_services_get().network_mass(m, delta_mass);
  if ((m->mover_flags & MOVER_DEBRIS) || !m->shape) return;
  if (m->objective_index >= 0) {
    if (building_importance(m) <= 0) {
      destruction_world_state_services_get().tracker_update(m, 0.0f, true);
      m->objective_index = -1;
    } else if (!m->is_dead() && delta_damage > 0.0f) {
      destruction_world_state_services_get().tracker_update(m, m->damage_percent, false);
    }
  }
  // Ordinary buildings go both ways: dead once the fraction reaches game_destroyed_pct, alive
  // again when restored pieces bring it below. A mining building dies when its last salvage piece
  // is gone or at 0.989, which is 0.99 less a tolerance, and this function does not revive it.
  if (!(m->zvk_flags & ZVK_MINING)) {
    if (!m->is_dead() && m->game_destroyed_pct <= m->damage_percent) {
      building_set_destroyed(m, true);
      g_hooks.mover_event(m, 0);
      if (m->control <= 0.0f && (m->zvk_flags & ZVK_NO_TELEMETRY)) g_hooks.telemetry(BUILDING_TELEMETRY_DEAD, m);
    } else if (m->is_dead() && m->game_destroyed_pct > m->damage_percent) {
      building_set_destroyed(m, false);
    }
  } else if (!m->is_dead() && (m->salvage_num_pieces == 0 || m->damage_percent >= BUILDING_MINING_DESTROYED - 0.001f)) {
    building_set_destroyed(m, true);
  }
  // Tested after the dead state and against its own threshold, so a single update can pass both.
  // At a threshold of 0.5, a fraction of 0.5 sets the state and 0.49 clears it.
  const float full = building_fully_destroyed_threshold(m);
  if (!(m->zvk_flags & ZVK_FULLY_DESTROYED) && m->damage_percent >= full) {
    building_set_fully_destroyed(m, true);
  } else if ((m->zvk_flags & ZVK_FULLY_DESTROYED) && full > m->damage_percent) {
    building_set_fully_destroyed(m, false);
  }
  g_hooks.mover_event(m, 2);
  activity_services_get().destruction_activity_damage(m, delta_damage, old_damage);
  // The groups' detached marks last until the end of one update: they are cleared only after the
  // event hook and the activities have been called.
  const destroyable_state* s = m->shape->state;
  for (uint32_t g = 0; s && g < m->shape->base->group_count; ++g) s->groups[g].flags &= ~GROUP_STATE_DETACHED;
}

// Protects mining buildings and supply crates in single player while the local player is more than
// 20 units away, 400 being the square of 20. Without a local player nothing is protected.
bool building_is_protected(const zvk_mover* m) {
  if (multi_match_active() || activity_services_get().override_active()) return false;
  if (!(m->zvk_flags & (ZVK_MINING | ZVK_SUPPLY_CRATE))) return false;
  const object* player = local_player();
  return player && vector3_distance_squared(player->position, m->position) > BUILDING_PROTECT_DISTANCE_SQUARED;
}

bool building_is_protected_from(zvk_mover* m, object_handle cause) {
  return m && building_is_protected(m) && cause != local_player_handle();
}

bool building_has_shape_slot(const zvk_mover* m) { return m->shape_kind == 1; }

bool building_is_large(zvk_mover* m) {
  const vector3 e = m->world_box.max - m->world_box.min;
  return m->mtype == 0 && e.x >= 3.0f && e.y >= 3.0f && e.z >= 3.0f;
}

bool building_is_heavy(zvk_mover* m) { return m->mtype == 0 && m->get_mass() > 2000.0f; }

void building_check_stream_out_time(zvk_mover* m) {
  if (!local_player()) return;
  const uint32_t kept = ZVK_NO_TELEMETRY | ZVK_MINING | ZVK_SUPPLY_CRATE | ZVK_PROPAGANDA;
  const int32_t now = g_hooks.player_play_time(0);
  const int32_t mark = g_hooks.player_play_time(1);
  // A building that streamed out at 100000 and returns at 450000 was away 350000 ms, over the
  // limit of 300000, and is flagged for removal. One whose stored time lies before the player's
  // second mark is flagged however short the absence. Untouched, dead, debris and `kept` buildings
  // stay, as do those of other teams.
  if (!(m->zvk_flags & ZVK_UNTOUCHED) && !m->is_dead() && m->team == 1 && !(m->zvk_flags & kept) &&
      !(m->mover_flags & MOVER_DEBRIS) &&
      ((m->stream_out_play_time > 0 && now - m->stream_out_play_time > BUILDING_STREAM_OUT_LIMIT_MS) ||
       m->stream_out_play_time < mark)) {
    m->zvk_flags |= ZVK_REMOVE_FROM_LEVEL;
  }
  m->stream_out_play_time = 0;
}

// Flips the bit on each mover by itself, so a child that differed from its parent before the call
// still differs after it.
void building_toggle_invulnerable(zvk_mover* m) {
  m->zvk_flags ^= BUILDING_INVULNERABLE;
  for_zvk_children(m, [](zvk_mover* c) { building_toggle_invulnerable(c); });
}

void building_request_destruction_mode(zvk_mover* m, bool toggle) {
  if (toggle) {
    building_toggle_invulnerable(m);
    return;
  }
  if (!destruction_is_authority()) return;
  const int32_t handle = static_cast<int32_t>(m->handle);
  destruction_queue_add_destruction_mode(&handle, 1, false);
}

namespace {

// A direct-hit request (kind 1) for the building with the hit value added to the piece's entry.
void direct_hit(zvk_mover* m, int piece, uint32_t value, const vector3& point, const vector3& direction,
                object_handle attacker) {
  if (!destruction_is_authority() || m->is_being_destroyed()) return;
  // The request holds point and direction in the building's own frame. The direction is reversed
  // to point back along the hit, whereas shatter keeps it as given.
  const vector3 local = vector3_unrotated(point - m->position, m->orientation);
  const vector3 local_dir = vector3_unrotated(direction * -1.0f, m->orientation);
  // Held until the entry is written, because the request is filled in while it already sits in the
  // shared queue.
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_request_add(DESTRUCTION_DIRECT_HIT, m->handle, OBJECT_HANDLE_NONE, piece, -1, 0,
                                                   nullptr, REQUEST_KEY_EMPTY, local, local_dir, 1);
  if (!r) return;
  r->cause = attacker;
  // A request that already holds hits keeps its first raw position and direction, while the cause
  // becomes the latest attacker.
  if (r->entry_count == 0) {
    r->raw_position = local;
    r->raw_direction = local_dir;
  }
  for (int e = 0; e < r->entry_count; ++e) {
    if (r->entries.hits[e].piece != piece) continue;
    r->entries.hits[e].damage = destruction_damage_encode(destruction_damage_decode(r->entries.hits[e].damage) + value);
    return;
  }
  // One request carries at most seven different pieces; a hit on an eighth is dropped.
  if (r->entry_count >= 7) return;
  r->entries.hits[r->entry_count].piece = static_cast<int16_t>(piece);
  r->entries.hits[r->entry_count].damage = destruction_damage_encode(value);
  ++r->entry_count;
}

void shatter(zvk_mover* m, int piece, const vector3& point, const vector3& direction) {
  if (!destruction_is_authority() || m->is_being_destroyed()) return;
  const vector3 local = vector3_unrotated(point - m->position, m->orientation);
  const vector3 local_dir = vector3_unrotated(direction, m->orientation);
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_request_add(DESTRUCTION_SHATTER, m->handle, OBJECT_HANDLE_NONE, piece, -1, 0,
                                                   nullptr, REQUEST_KEY_EMPTY, local, local_dir, 0);
  if (!r) return;
  r->raw_position = local;
  r->raw_direction = local_dir;
}

}  // namespace

bool building_take_hit(zvk_mover* m, object_handle attacker, float damage, const vector3* point,
                       const vector3* direction, int kind, int piece) {
  if (!m || piece < 0) return true;
  // Told before the checks below, so in state 4 even a hit that is then refused reaches the
  // activities.
  if (activity_services_get().activity_state4())
    activity_services_get().destruction_activity_damage(m, damage, m->damage_percent);
  if (building_is_protected(m) && attacker != local_player_handle()) return true;
  if (!m->shape || static_cast<uint32_t>(piece) >= m->shape->base->piece_count) return true;
  const destroyable_piece& data = m->shape->base->pieces[piece];
  if (data.material_id == 255) return true;
  const destruction_material* material = material_from_id(data.material_id);
  if (!material) return true;
  const vector3 at = point ? *point : m->position;
  const vector3 dir = direction ? *direction : vector3{};
  const uint32_t piece_flags = m->shape->state->pieces[piece].flags;
  bool result = true;
  switch (kind) {
    case BUILDING_HIT_STIMULUS: break;
    case BUILDING_HIT_BULLET: {
      if (!(material->flags & MATERIAL_BULLET_DAMAGE) && !(piece_flags & PIECE_STATE_TAKES_HITS)) return true;
      // The product is cut to a whole number: damage 2 gives 400 on an ordinary piece and 15 on
      // one that shatters, while 0.1 on a shattering piece gives 0.75 and so 0.
      const float scale = (data.flags & PIECE_SHATTERS) ? 7.5f : 200.0f;
      direct_hit(m, piece, static_cast<uint32_t>(damage * scale), at, dir, attacker);
      break;
    }
    case BUILDING_HIT_MELEE:
      if (data.flags & PIECE_SHATTERS) {
        shatter(m, piece, at, dir);
      } else {
        direct_hit(m, piece, static_cast<uint32_t>(damage * 100.0f), at, dir, attacker);
      }
      break;
    case BUILDING_HIT_VEHICLE: {
      // When neither the attacker, the material nor the piece's mark lets the hit count, the
      // vehicle is stopped at once, with no request and no stimulus.
      if (!destruction_vehicle_services_get().attacker_counts_vehicle_hit(attacker) &&
          !(material->flags & MATERIAL_MELEE_DAMAGE) && !(piece_flags & PIECE_STATE_TAKES_HITS))
        return false;
      const uint32_t value = static_cast<uint32_t>(damage * 100.0f);
      direct_hit(m, piece, value, at, dir, attacker);
      // The answer weighs the hit against the piece's present strength. A value of 300 against an
      // intact link of 350, or an anchored piece with 350 hit points, gives false; with no link
      // above 300 and no such anchor it stays true.
      const destroyable_piece_state& ps = m->shape->state->pieces[piece];
      if ((ps.flags & PIECE_ANCHORED) && ps.hit_points > static_cast<int32_t>(value)) result = false;
      const uint16_t* list = m->shape->state->link_lists + ps.link_list;
      for (uint8_t k = 0; k < ps.intact_links && result; ++k)
        if (m->shape->state->links[list[k]] > static_cast<int32_t>(value)) result = false;
      break;
    }
    // Kinds without a case, explosions among them, leave before the stimulus is sent.
    default: return true;
  }
  g_hooks.damage_stimulus(m, at, attacker, damage);
  return result;
}
