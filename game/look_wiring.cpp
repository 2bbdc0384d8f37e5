/*
 * Connects human code and weapon code through two tables of function pointers. Human code passes
 * plain objects; the adapters turn each into a weapon with weapon_from_object, then read its state
 * into a human_weapon_view or forward the action to it. In the other direction, weapon code asks
 * whether a holder is a player and what spread range applies to it. Both directions share
 * row_values, so a table row yields the same spread values either way. The adapters keep no state
 * of their own.
 */
#include "game/look_wiring.h"

#include "app/gameflow.h"
#include "characters/human.h"
#include "characters/human_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_holding.h"
#include "weapons/weapon_table.h"
#include "world/object.h"

namespace {

// Translates bit by bit because the table and the human side name their flags separately; a row
// flag without a line here does not reach the view. A row with WEAPON_PENETRATING_BULLETS and
// WEAPON_LOOPING_EFFECTS gives HUMAN_WEAPON_PENETRATING | HUMAN_WEAPON_LOOPING_EFFECTS.
uint32_t view_flags(const weapon_info* row) {
  uint32_t flags = 0;
  if (row->flags & WEAPON_PENETRATING_BULLETS) flags |= HUMAN_WEAPON_PENETRATING;
  if (row->flags & WEAPON_IS_OBVIOUS_WEAPON) flags |= HUMAN_WEAPON_OBVIOUS;
  if (row->flags & WEAPON_LOOPING_EFFECTS) flags |= HUMAN_WEAPON_LOOPING_EFFECTS;
  if (row->flags & WEAPON_DONT_DROP_ON_DEATH) flags |= HUMAN_WEAPON_DONT_DROP_ON_DEATH;
  return flags;
}

// Needs only a table row, not a weapon object, which is what lets holder_spread use it. Each
// spread pair holds the minimum at index 0 and the maximum at index 1.
void row_values(const weapon_info* row, human_weapon_view* out) {
  out->weapon_class = row->weapon_class;
  out->ammo_type = row->ammo_type;
  out->trigger_type = row->trigger_type;
  out->flags = view_flags(row);
  out->npc_spread[0] = row->npc_spread_min;
  out->npc_spread[1] = row->npc_spread_max;
  out->player_spread[0] = row->spread_min;
  out->player_spread[1] = row->spread_max;
  out->fine_aim_spread[0] = row->spread_fine_aim_min;
  out->fine_aim_spread[1] = row->spread_fine_aim_max;
  out->run_spread_multiplier = row->spread_multiplier_run;
  out->reload_delay_ms = row->reload_delay;
}

// Returns false and leaves the view untouched when there is no weapon, no table row or no output,
// so a caller must check the result before reading it.
bool view_of(object* obj, human_weapon_view* out) {
  weapon* w = weapon_from_object(obj);
  if (!w || !w->winfo || !out) return false;
  row_values(w->winfo, out);
  out->holder = w->owner;
  out->trigger_held = (w->state_flags & WEAPON_TRIGGER_HELD) != 0;
  out->charging = timestamp_valid(w->charge_timer);
  out->reloading = weapon_is_reloading(w);
  // A tag of zero or more counts as present, and both must be: a handle tag of 3 with a secondary
  // tag of -1 gives false.
  out->has_aim_tags = w->tags[WEAPON_TAG_HANDLE] >= 0 && w->tags[WEAPON_TAG_SECONDARY_HANDLE] >= 0;
  out->magazine_rounds = w->magazine_rounds;
  out->reserve_rounds = w->reserve_rounds;
  out->magazine_size = weapon_get_magazine_size(w);
  // Either source of free ammunition sets this; the round counts above are still reported as they
  // stand.
  out->unlimited_ammo = weapon_has_unlimited_ammo(w) || weapon_ammo_is_free(w);
  return true;
}

bool can_fire(object* obj) {
  weapon* w = weapon_from_object(obj);
  return w && w->winfo && weapon_can_fire(w);
}

void press(object* obj) {
  if (weapon* w = weapon_from_object(obj); w && w->winfo) weapon_set_trigger(w, true);
}

void release(object* obj) { weapon_trigger_let_go(weapon_from_object(obj)); }

void fire_round(object* obj, const vector3& aim_point) {
  if (weapon* w = weapon_from_object(obj); w && w->winfo) weapon_fire_round_at(w, aim_point);
}

void dry_fire_sound(object* obj, bool) { weapon_play_no_ammo_sound(weapon_from_object(obj)); }

// Gives the release_sound slot a function that does nothing, so calling it plays no sound.
void no_release_sound(object*) {}
void loop_start(object* obj) {
  if (weapon* w = weapon_from_object(obj)) weapon_start_looping_effects(w);
}

void reset_refire(object* obj) { weapon_refire_after_raise(weapon_from_object(obj)); }

void begin_reload(object* obj, int32_t ms) {
  if (weapon* w = weapon_from_object(obj)) weapon_begin_reload(w, ms);
}

bool reload_test(object* obj) { return weapon_reload_wanted(weapon_from_object(obj)); }

void stop_use(object* obj) {
  if (weapon* w = weapon_from_object(obj)) weapon_stop_looping_effects(w, true);
}

// MINIMAL: the multiplayer modes subsystem: the game modes' weapon rules; every weapon may be
// fired.
bool use_allowed(human*, object*, bool) { return true; }

void drop(object* obj, human* holder, bool place, bool keep) {
  weapon_drop_from_holder(weapon_from_object(obj), holder, place, keep);
}

bool pickup_allowed(object* obj) { return weapon_pickup_allowed(weapon_from_object(obj)); }

// Writes at most capacity weapons in pool order and returns how many. Slots can be empty, so the
// scan does not stop at a gap; weapons without a handle or already being destroyed are skipped.
// With capacity 2 and usable weapons in slots 0, 3 and 7, the result is those from 0 and 3.
int weapons_in_play(object** out, int capacity) {
  int n = 0;
  weapon* const* live = weapons_live();
  for (int i = 0; i < WEAPON_POOL_SIZE && n < capacity; ++i)
    if (live[i] && live[i]->handle != OBJECT_HANDLE_NONE && !live[i]->is_being_destroyed()) out[n++] = live[i];
  return n;
}

float no_shake() { return 0.0f; }

// ---- what the weapons ask of the humans ----

bool holder_is_player(object* obj) { return human_is_player(obj); }

// Wraps the row in a temporary view so that human_get_spread can work out the range for this
// holder. If the holder is not a human or the row is null, it returns false and writes neither
// output.
bool holder_spread(object* holder, const weapon_info* row, float* minimum, float* maximum) {
  human* h = human_of(holder);
  if (!h || !row) return false;
  human_weapon_view view;
  row_values(row, &view);
  human_get_spread(h, minimum, maximum, view);
  return true;
}

}  // namespace

// Both tables are held by reference, so each assignment takes effect at once and a repeated call
// just stores the same pointers.
bool look_wiring_install() {
  human_weapon_services& s = human_weapon_services_get();
  s.view = view_of;
  s.can_fire = can_fire;
  s.press_trigger = press;
  s.release_trigger = release;
  s.fire_round = fire_round;
  s.dry_fire_sound = dry_fire_sound;
  s.release_sound = no_release_sound;
  s.start_looping_effects = loop_start;
  s.reset_refire = reset_refire;
  s.begin_reload = begin_reload;
  s.reload_test = reload_test;
  s.stop_use = stop_use;
  s.use_allowed = use_allowed;
  s.drop = drop;
  s.pickup_allowed = pickup_allowed;
  s.weapons_in_play = weapons_in_play;
  s.is_multiplayer = game_is_multiplayer;
  s.camera_shake_strength = no_shake;
  weapon_services_table& weapons = weapon_services_table_get();
  weapons.local_player = local_player_handle;
  weapons.is_player = holder_is_player;
  weapons.holder_spread_range = holder_spread;
  return true;
}
