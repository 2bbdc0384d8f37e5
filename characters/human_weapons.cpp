/*
 * Takes a human's weapon from the trigger press through shot, reload, holster and drop, acting on
 * the weapon through a replaceable table of services. human_fire_weapon leads to
 * human_pull_trigger, which fires a round at once for a non-automatic weapon but only presses the
 * trigger of an automatic one; players_weapon_pass then fires while that trigger is held. A
 * player's press also goes through a raise step that can hold the shot back. The paths share the
 * weapons record on the human, and the action choosers at the end pick animations from its stance,
 * movement and base state.
 */
#include "characters/human_weapons.h"

#include <algorithm>
#include <cstring>

#include "base/hook_table.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_triggers.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_throw.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/teams.h"
#include "world/inventory_items.h"
#include "world/object_attach.h"
#include "world/weapon_records.h"
#include "world/world.h"

namespace {

constexpr int WEAPONS_SCAN_MAX = 256;
// The reload's end.
constexpr int MARKER_RELOAD_GIVE_AMMO = 22;
constexpr int32_t WEAPON_ROW_KIND_CHARGE_LOADER = 21;
constexpr uint8_t ITEM_OBJECT_TYPE = 1;
constexpr float RUN_SPEED = 5.75f;
constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr int FIRE_STOP_FRAMES = 3;

bool no_view(object*, human_weapon_view*) { return false; }
bool never(object*) { return false; }
void nothing(object*) {}
void no_round(object*, const vector3&) {}
void no_sound(object*, bool) {}
void no_reload(object*, int32_t) {}
bool allowed(human*, object*, bool) { return true; }
void no_drop(object*, human*, bool, bool) {}
bool always(object*) { return true; }
int no_weapons(object**, int) { return 0; }
bool single_player() { return false; }
float no_shake() { return 0.0f; }
bool spun_up(object*, bool) { return true; }

// The default view answers false for a weapon, so without installed services a trigger pull or a
// reload ends before it changes anything. The permissions default to true, so a table that sets
// only some entries is not held up by the others.
constexpr human_weapon_services DEFAULTS{.view = no_view,
                                         .can_fire = never,
                                         .press_trigger = nothing,
                                         .release_trigger = nothing,
                                         .fire_round = no_round,
                                         .dry_fire_sound = no_sound,
                                         .release_sound = nothing,
                                         .start_looping_effects = nothing,
                                         .reset_refire = nothing,
                                         .begin_reload = no_reload,
                                         .reload_test = never,
                                         .stop_use = nothing,
                                         .use_allowed = allowed,
                                         .drop = no_drop,
                                         .pickup_allowed = always,
                                         .weapons_in_play = no_weapons,
                                         .is_multiplayer = single_player,
                                         .camera_shake_strength = no_shake,
                                         .grinder_spun_up = spun_up};
human_weapon_services g_services = DEFAULTS;

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
int zoom_mode(const human* h) { return is_player(h) ? human_movement_hooks_get().player_zoom_mode(h) : 0; }
bool view_of(object* weapon, human_weapon_view* out) { return weapon && g_services.view(weapon, out); }
// Rounds in reserve count: an empty magazine with 30 in reserve gives true, so a refused shot then
// stays silent instead of playing the dry fire.
bool has_rounds(const human_weapon_view& v) { return v.magazine_rounds + v.reserve_rounds > 0 || v.unlimited_ammo; }
bool in_cover(const human* h) { return h->movement_state == HUMAN_ACTION_COVER; }
bool operates_turret(const human* h) {
  // The handle alone is not enough; the human must also be in the turret state.
  return h->status.turret != OBJECT_HANDLE_NONE && h->movement_state == HUMAN_ACTION_TURRET;
}
int action(const char* name) { return anim_action_from_name(name); }

// Whether the controller's base state is one of the names.
bool base_is(const human* h, std::initializer_list<const char*> names) {
  const anim_controller* c = human_anim_controller(h);
  if (!c || !c->base_slot) return false;
  for (const char* name : names)
    if (c->base_slot->action == anim_state_from_name(name)) return true;
  return false;
}

// One of four actions by the base state: left, right, back, otherwise.
int by_direction(const human* h, std::initializer_list<const char*> left, std::initializer_list<const char*> right,
                 std::initializer_list<const char*> back, const char* const names[4]) {
  // names holds the left, right, back and remaining action in that order. An empty list matches no
  // state, so its direction is never chosen.
  if (base_is(h, left)) return action(names[0]);
  if (base_is(h, right)) return action(names[1]);
  if (base_is(h, back)) return action(names[2]);
  return action(names[3]);
}

void mark_pending(human* h, object* weapon) {
  h->weapons.shot_pending = true;
  g_services.reset_refire(weapon);
}

void refresh_alert(human* h) { human_refresh_alert_timer(h, HUMAN_THREAT_MS, true); }

// The player's raise before a shot (false: no shot this time).
bool player_raise_fires(human* h, object* weapon) {
  human_weapon_state& s = h->weapons;
  const int state = h->movement_state;
  // A press in a jump or in the air with no action timer running is kept as pending and fires
  // nothing.
  if ((state == HUMAN_ACTION_JUMP_START || state == HUMAN_ACTION_AIRBORNE) && !human_action_timer_running(h)) {
    mark_pending(h, weapon);
    refresh_alert(h);
    return false;
  }
  // A readiness timer still running means that the weapon is already up, so the shot needs no new
  // raise.
  const bool aim_hold = timestamp_valid(s.readiness_timer) && !timestamp_elapsed(s.readiness_timer);
  const int zoom = zoom_mode(h);
  // Only a player on foot, without a running readiness timer and outside zoom modes 2 and 3, has
  // to raise first. In the other cases the shot goes ahead, and the aim frame returns to the
  // body's orientation with weight -1.
  if (state != HUMAN_ACTION_ON_FOOT || aim_hold || zoom == 2 || zoom == 3) {
    s.raising = false;
    s.aim_frame = h->orientation;
    s.aim_weight = -1.0f;
    return true;
  }
  // If nothing else starts the readiness timer, the first press on foot sets raising, the second
  // finds it set and starts the timer, and a third within that time passes the aim_hold test and
  // fires.
  if (s.raising) {
    mark_pending(h, weapon);
    timestamp_set(s.readiness_timer, HUMAN_READINESS_MS);
    return false;
  }
  mark_pending(h, weapon);
  // With an action timer running, the raise is skipped and the readiness timer starts at once, so
  // the next press in time can fire.
  if (human_action_timer_running(h)) {
    timestamp_set(s.readiness_timer, HUMAN_READINESS_MS);
    return false;
  }
  s.raising = true;
  vector3 look;
  human_get_look_direction(h, &look);
  // The raise is aimed level. A look straight up or down leaves no horizontal part, and the body's
  // forward direction takes its place, because a zero vector gives no direction to build the frame
  // from.
  look.y = 0.0f;
  if (vector3_is_zero(look)) look = h->orientation.forward;
  matrix33_from_forward(s.aim_frame, vector3_normalized_safe(look));
  s.aim_weight = 1.0f;
  refresh_alert(h);
  return false;
}

// The dry fire of an empty weapon: once per press of the fire control.
void dry_fire(human* h, object* weapon) {
  human_weapon_state& s = h->weapons;
  // The first pull of a press finds the control up and clicks; later pulls of the same press find
  // it held and dry_fired set, and stay silent. A weapon that runs empty while the control is held
  // still clicks once, because its last successful pull cleared dry_fired.
  const bool new_press = !s.fire_control_held;
  if (new_press || !s.dry_fired) {
    g_services.dry_fire_sound(weapon, h->is_local_player);
    ++s.dry_fire_sounds;
  }
  s.dry_fired = true;
}

void fire_now(human* h, object* weapon, const human_weapon_view& v) {
  g_services.press_trigger(weapon);
  // An automatic weapon's rounds come from held_trigger_step, so firing here as well would add
  // one. The aim point is left in place for that step.
  if (v.trigger_type == HUMAN_TRIGGER_AUTOMATIC) return;
  // The view was taken before the press, so trigger_held tells whether the trigger was already
  // down. The fire action and the match counter therefore run once per press, while the round
  // below is fired on each call.
  if (!v.trigger_held) {
    // The mask wraps the counter: after 3 it returns to 0.
    if (g_services.is_multiplayer()) h->weapons.shot_counter = (h->weapons.shot_counter + 1) & 3;
    human_play_fire_action(h, weapon);
  }
  g_services.fire_round(weapon, h->weapons.aim_point);
  h->weapons.aim_point = vector3{};
  h->weapons.shot_pending = false;
}

// The automatic fire of a held trigger, after the weapon's own update.
void held_trigger_step(object* weapon, human* holder, const human_weapon_view& v) {
  if (!v.trigger_held) return;
  // Permission can end while the trigger is held. The trigger is then released as well, or the
  // next pass would find it held and come back here.
  if (!g_services.use_allowed(holder, weapon, false)) {
    g_services.release_sound(weapon);
    weapon_release_trigger(weapon, true);
    weapon_stop_use(holder, weapon);
    return;
  }
  // Other trigger types fired their round in fire_now, so holding the trigger adds none here.
  if (v.trigger_type != HUMAN_TRIGGER_AUTOMATIC) return;
  if (!has_rounds(v)) return;
  if (g_services.is_multiplayer()) holder->weapons.shot_counter = (holder->weapons.shot_counter + 1) & 3;
  if (is_player(holder)) {
    refresh_alert(holder);
    timestamp_set(holder->weapons.combat_timer, HUMAN_COMBAT_TIMER_MS);
    if (in_cover(holder)) holder->weapons.fired_from_cover = true;
  }
  if (v.flags & HUMAN_WEAPON_LOOPING_EFFECTS) g_services.start_looping_effects(weapon);
  // No refire wait is applied here: the call is made on each pass while the trigger is held and
  // rounds are left.
  g_services.fire_round(weapon, holder->weapons.aim_point);
  holder->weapons.aim_point = vector3{};
}

// The second weapon of the turret the human operates is in its hands as much as the first.
bool operated_secondary(const human* h, object* weapon) {
  return h->status.turret != OBJECT_HANDLE_NONE &&
         equipment_services_get().turret_secondary_weapon(h->status.turret) == weapon;
}

void weapon_pass_step(object* weapon) {
  human_weapon_view v;
  if (!view_of(weapon, &v) || !human_ammo_is_ranged(v.ammo_type)) return;
  human* holder = human_from_handle(v.holder);
  if (!holder) return;
  // A weapon its holder no longer has in use lets go of its trigger, so it does not go on firing
  // after a weapon change. The turret's second gun is exempt, since human_get_weapon need not name
  // it.
  if (human_get_weapon(holder) != weapon && !operated_secondary(holder, weapon)) {
    if (v.trigger_held) weapon_release_trigger(weapon, true);
    return;
  }
  held_trigger_step(weapon, holder, v);
}

// The entry to drop: the equipped one; in a match or with nothing equipped the pending one or the
// first usable weapon (in single player a human friendly to team 0 keeps its weapons then).
inventory_entry* entry_to_drop(human* h) {
  const bool match = g_services.is_multiplayer();
  if (h->equipped_entry && !match) return h->equipped_entry;
  // The team test applies only in single player and only with nothing equipped; an equipped weapon
  // was already returned above.
  if (!match && !h->equipped_entry && team_get_attitude(h->team, 0) >= ATTITUDE_FRIENDLY) return nullptr;
  if (h->equipped_entry) return h->equipped_entry;
  if (h->next_inventory_entry) return h->next_inventory_entry;
  inventory_entry* e = h->inventory;
  // The entries form a ring. The walk ends when the next entry is the head again, and the count
  // bounds it if the ring does not close there.
  for (int i = 0; e && i < INVENTORY_ENTRIES; ++i, e = e->next) {
    if (weapon_object_from_handle(e->held)) return e;
    if (e->next == h->inventory) break;
  }
  return nullptr;
}

}  // namespace

HOOK_TABLE_DEFINE(human_weapon_services, g_services, DEFAULTS);

human_weapon_services& human_weapon_services_get() { return g_services; }
void human_weapon_services_reset() { g_services = DEFAULTS; }

// The trigger, the reload and the weapon pass all ask this first, so a weapon with another ammo
// type, such as melee, is not fired or reloaded through them.
bool human_ammo_is_ranged(int32_t ammo_type) {
  return ammo_type == AMMO_BULLET || ammo_type == AMMO_PROJECTILE || ammo_type == AMMO_ELECTRICITY ||
         ammo_type == AMMO_REPAIR || ammo_type == AMMO_BLANKS || ammo_type == AMMO_FLAME;
}

// ---- queries ----

bool human_weapon_view_of(const human* h, human_weapon_view* out) {
  return h && out && view_of(human_get_weapon(h), out);
}

const weapon_info* human_get_weapon_info(const human* h) {
  object* weapon = h ? human_get_weapon(h) : nullptr;
  return weapon ? equipment_services_get().weapon_row_of(weapon) : nullptr;
}

bool human_has_weapon_info(const human* h) { return human_get_weapon_info(h) != nullptr; }

bool human_has_melee_weapon(const human* h) {
  human_weapon_view v;
  return human_weapon_view_of(h, &v) && v.ammo_type == AMMO_MELEE;
}

bool human_has_ranged_weapon(const human* h) {
  human_weapon_view v;
  return human_weapon_view_of(h, &v) && human_ammo_is_ranged(v.ammo_type);
}

bool human_weapon_penetrates(const human* h) {
  human_weapon_view v;
  return human_weapon_view_of(h, &v) && (v.flags & HUMAN_WEAPON_PENETRATING);
}

bool human_weapon_is_obvious(const human* h) {
  human_weapon_view v;
  return human_weapon_view_of(h, &v) && (v.flags & HUMAN_WEAPON_OBVIOUS);
}

bool human_weapon_has_aim_tags(const human* h) {
  human_weapon_view v;
  // A weapon in use is not enough: without an equipped entry the answer is false, whatever
  // human_get_weapon returns.
  return h && h->equipped_entry && human_weapon_view_of(h, &v) && human_ammo_is_ranged(v.ammo_type) && v.has_aim_tags;
}

bool human_weapon_is_charging(const human* h, bool secondary) {
  human_weapon_view v;
  // The secondary is the operated turret's second gun; without one the weapon in use answers.
  object* second = secondary && h && h->status.turret != OBJECT_HANDLE_NONE
                       ? equipment_services_get().turret_secondary_weapon(h->status.turret)
                       : nullptr;
  if (second) return view_of(second, &v) && v.charging;
  return human_weapon_view_of(h, &v) && v.charging;
}

// ---- the trigger ----

bool human_pull_trigger(human* h, object* weapon) {
  human_weapon_view v;
  if (!h || !view_of(weapon, &v) || !human_ammo_is_ranged(v.ammo_type) || h->weapon_lock != 0) return false;
  // Either link is enough: the weapon names this human as its holder, or it is the one the human
  // has in use.
  if (v.holder != h->handle && weapon != human_get_weapon(h)) return false;
  if (h->human_flags[0] & (HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING)) return false;
  // The service is asked again on each pull, and the grinder fires nothing until it answers true.
  // weapon_release_trigger makes the same call with false.
  if (v.weapon_class == HUMAN_WEAPON_CLASS_GRINDER && !g_services.grinder_spun_up(weapon, true)) return false;
  // missing: the local player's rocket-salvo upgrade here; rockets fire one at a time.
  if (!g_services.can_fire(weapon)) {
    // A weapon that is charging or still has rounds is merely not ready and stays silent; the dry
    // fire is for one that is really empty.
    if (v.charging || has_rounds(v)) return false;
    dry_fire(h, weapon);
    return false;
  }
  if (!has_rounds(v)) return false;
  h->weapons.dry_fired = false;
  // The raise comes after the tests above, so a weapon that cannot fire does not start one. A
  // false result here means that the shot was held back.
  if (is_player(h) && !player_raise_fires(h, weapon)) return false;
  fire_now(h, weapon, v);
  return true;
}

void human_fire_weapon(human* h) {
  object* weapon = h ? human_get_weapon(h) : nullptr;
  if (!weapon) return;
  bool fired = false;
  if (g_services.use_allowed(h, weapon, true)) fired = human_pull_trigger(h, weapon);
  // This is set after the pull, because dry_fire reads the old value to tell a new press from a
  // held one.
  h->weapons.fire_control_held = true;
  if (!is_player(h)) return;
  human_weapon_view v;
  // A shot in the open starts the alert and combat timers, while a shot from cover only sets its
  // flag. A failed pull clears the flag when the weapon is empty and leaves it alone when rounds
  // remain. For an automatic weapon, fired means that the trigger was accepted, not that a round
  // has left.
  if (fired && !in_cover(h)) {
    refresh_alert(h);
    timestamp_set(h->weapons.combat_timer, HUMAN_COMBAT_TIMER_MS);
  } else if (fired) {
    h->weapons.fired_from_cover = true;
  } else if (view_of(weapon, &v) && !has_rounds(v)) {
    h->weapons.fired_from_cover = false;
  }
}

// The second gun goes straight to the pull, so neither use_allowed nor fire_control_held takes
// part, unlike in human_fire_weapon.
void human_fire_turret_secondary(human* h, bool pressed) {
  if (!h || h->status.turret == OBJECT_HANDLE_NONE) return;
  object* weapon = equipment_services_get().turret_secondary_weapon(h->status.turret);
  if (!weapon) return;
  if (pressed)
    human_pull_trigger(h, weapon);
  else
    weapon_release_trigger(weapon, false);
}

void human_release_trigger(human* h) {
  if (!h) return;
  // With the control marked as up, the next press on an empty weapon counts as new and clicks
  // again.
  h->weapons.fire_control_held = false;
  object* weapon = human_get_weapon(h);
  human_weapon_view v;
  if (view_of(weapon, &v) && human_ammo_is_ranged(v.ammo_type)) weapon_release_trigger(weapon, false);
  if (is_player(h) && in_cover(h)) h->weapons.fired_from_cover = false;
}

bool weapon_release_trigger(object* weapon, bool stopping) {
  (void)stopping;
  human_weapon_view v;
  if (!view_of(weapon, &v) || !human_ammo_is_ranged(v.ammo_type)) return false;
  // A released grinder stops spinning: its charge drops to 0 at once.
  if (v.weapon_class == HUMAN_WEAPON_CLASS_GRINDER) g_services.grinder_spun_up(weapon, false);
  g_services.release_trigger(weapon);
  return true;
}

void weapon_stop_use(human* h, object* weapon) {
  (void)h;
  if (weapon) g_services.stop_use(weapon);
}

// The trigger is released before the use is stopped. A null weapon passes through both steps
// without effect.
void human_stop_using_weapon(human* h, object* weapon) {
  human_weapon_view v;
  if (view_of(weapon, &v) && human_ammo_is_ranged(v.ammo_type)) weapon_release_trigger(weapon, true);
  weapon_stop_use(h, weapon);
}

void human_play_fire_action(human* h, object* weapon) {
  anim_controller* c = h ? human_anim_controller(h) : nullptr;
  human_weapon_view v;
  // Skipping the animation does not cost the shot, since fire_now fires the round after this call.
  if (!c || !view_of(weapon, &v) || operates_turret(h)) return;
  if (human_action_group_playing(h, HUMAN_GROUP_SCRIPTED_OVERRIDE) || h->is_off_screen()) return;
  const int fire = human_choose_fire_action(h, v.weapon_class);
  if (fire < 0) return;
  // The previous fire action is stopped first, so quick shots restart the movement instead of
  // layering it.
  anim_stop_action(HUMAN_GROUP_FIRE, c, FIRE_STOP_FRAMES);
  h->weapons.fire_action_slot = anim_play_action(c, fire, HUMAN_GROUP_FIRE, HUMAN_FIRE_PLAY_FLAGS, 1.0f, 1.0f);
  ++h->weapons.fire_actions;
  const int face = action("facial shoot");
  // A shooting face that is already playing runs on; only another action in that group is
  // replaced.
  if (face >= 0 && anim_controller_get_action(HUMAN_ACTION_FACIAL_SHOOT_GROUP, c) != face) {
    anim_stop_action(HUMAN_ACTION_FACIAL_SHOOT_GROUP, c, FIRE_STOP_FRAMES);
    anim_play_action(c, face, HUMAN_ACTION_FACIAL_SHOOT_GROUP, 0, 1.0f, 1.0f);
  }
}

// ---- reload, holster, drop ----

bool human_reload_weapon(object* weapon, human* h, bool animate) {
  if (!h) return false;
  // A null weapon stands for the one in use.
  if (!weapon) weapon = human_get_weapon(h);
  human_weapon_view v;
  if (!view_of(weapon, &v) || !human_ammo_is_ranged(v.ammo_type) || v.reloading) return false;
  if (h->movement_state == 13 || h->movement_state == 15 || human_is_ragdolled(h) ||
      h->ragdoll_state == HUMAN_RAGDOLL_GETTING_UP || h->weapon_lock != 0)
    return false;
  // The local player's reload is decided by the service; for other humans one round in reserve is
  // enough.
  if (h->is_local_player) {
    if (!g_services.reload_test(weapon)) return false;
  } else if (v.reserve_rounds <= 0) {
    return false;
  }
  // A turret's operator keeps the zoom while reloading. The cast relies on the subtype test before
  // it.
  if (is_player(h) && zoom_mode(h) != 0 && !operates_turret(h)) player_leave_zoom(static_cast<player*>(h));
  // A trigger left held would let players_weapon_pass go on firing an automatic weapon during the
  // reload.
  weapon_release_trigger(weapon, true);
  int modifier = v.weapon_class;
  // During a weapon change the animation is chosen for the class of the weapon coming up, while
  // begin_reload still acts on the weapon given.
  if ((h->human_flags[0] & (HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING)) && h->next_inventory_entry) {
    human_weapon_view next;
    if (view_of(weapon_object_from_handle(h->next_inventory_entry->held), &next)) modifier = next.weapon_class;
  }
  const int reload = human_choose_reload_action(h, modifier);
  anim_controller* c = human_anim_controller(h);
  // Without a fitting action, an animation request or a controller, the reload still runs and
  // takes the weapon's own delay. A failed play below does the same.
  if (reload < 0 || !animate || !c) {
    g_services.begin_reload(weapon, v.reload_delay_ms);
    return true;
  }
  // MINIMAL: the multiplayer modes subsystem: the worn backpack's reload factor and the match's
  // rubber band; neither is read (1.0).
  const float factor = 1.0f;
  const float rate = factor > 0.0f ? 1.0f / factor : 1.0f;
  if (anim_play_action(c, reload, HUMAN_GROUP_RELOAD, HUMAN_RELOAD_PLAY_FLAGS, rate, 1.0f) < 0) {
    g_services.begin_reload(weapon, v.reload_delay_ms);
    return true;
  }
  // The reload lasts as long as its animation, so the two end together: a length of 2.4 seconds
  // gives about 2400 ms. The factor stretches this time just as the rate slows the playback.
  const float length = anim_get_length(HUMAN_GROUP_RELOAD, c) * (factor > 0.0f ? factor : 1.0f);
  const int32_t ms = static_cast<int32_t>(length * 1000.0f);
  g_services.begin_reload(weapon, ms);
  // The reload has already begun at this point, so false here says only that no action timer was
  // running and the alert timer was not refreshed.
  if (!human_action_timer_running(h)) return false;
  human_refresh_alert_timer(h, ms, true);
  return true;
}

void human_holster_weapon(human* h) {
  if (!h) return;
  if (h->equipped_entry) {
    h->previous_inventory_entry_2 = h->previous_inventory_entry;
    // With A equipped and C as previous, the history becomes A, then C. If A was already the
    // previous one and B is pending, B is stored instead, so the two history slots do not both
    // hold A.
    h->previous_inventory_entry = h->previous_inventory_entry_2 == h->equipped_entry && h->next_inventory_entry
                                      ? h->next_inventory_entry
                                      : h->equipped_entry;
    human_set_equipped_entry(h, nullptr);
    h->next_inventory_entry = nullptr;
    return;
  }
  // With empty hands, the pending entry is noted as the previous one and stays pending.
  if (h->next_inventory_entry) h->previous_inventory_entry = h->next_inventory_entry;
}

void human_drop_weapon(human* h) {
  if (!h) return;
  inventory_entry* entry = entry_to_drop(h);
  // This is tested before the reload and the zoom are ended, so a human with nothing to drop keeps
  // both.
  if (!entry || !weapon_object_from_handle(entry->held)) return;
  // MINIMAL: the multiplayer modes subsystem: the modes' drop rule; a match drops as single player
  // does.
  human_end_reload(h);
  if (h->is_local_player && zoom_mode(h) != 0) player_leave_zoom(static_cast<player*>(h));
  human_drop_inventory_weapon(h, entry);
}

void human_drop_inventory_weapon(human* h, inventory_entry* entry) {
  if (!h || !entry) return;
  // This must be read before the holster call, which clears equipped_entry.
  const bool in_hands = entry == h->equipped_entry;
  if (in_hands) human_holster_weapon(h);
  object* weapon = weapon_object_from_handle(entry->held);
  if (!weapon) return;
  equipment_services_get().item_set_hidden(weapon, false);  // a player's holstered weapon is kept out of sight
  human_weapon_view v;
  // A weapon without a view counts as one to keep; only a readable view with the flag set turns
  // this off.
  const bool keep = !view_of(weapon, &v) || !(v.flags & HUMAN_WEAPON_DONT_DROP_ON_DEATH);
  g_services.drop(weapon, h, !in_hands, keep);
  // The record gives its weapon up before its ammunition is charged, so the charge does not take
  // the dropped weapon with it.
  entry->held = OBJECT_HANDLE_NONE;
  // The whole count is charged, and an entry with a count of 0 is still charged 1.
  inventory_use_ammo(h, entry, std::max(entry->count, 1));
}

// ---- spread ----

void human_get_spread(human* shooter, float* min, float* max, const human_weapon_view& w) {
  if (!shooter || !min || !max) return;
  const int zoom = zoom_mode(shooter);
  const bool player = is_player(shooter);
  // A player in zoom mode 3 shoots without spread, whatever the movement or stance.
  if (player && zoom == 3) {
    *min = *max = 0.0f;
    return;
  }
  // On a turret the row's values are used as they stand; movement, target and stance do not count.
  if (operates_turret(shooter)) {
    const float* pair = !player ? w.npc_spread : zoom == 2 ? w.fine_aim_spread : w.player_spread;
    *min = pair[0];
    *max = pair[1];
    return;
  }
  float m = 0.0f;
  switch (shooter->move_mode) {
    case 1:
    case 2:
    case 3:
    // m is in degrees and grows with speed: 2.875 is half of RUN_SPEED, so a multiplier of 2 gives
    // 1 degree, about 0.0175 radians once converted below. Modes 4 and 5 take a fixed double
    // multiplier, whatever the speed.
    case 6: m = shooter->current_speed / RUN_SPEED * w.run_spread_multiplier; break;
    case 4:
    case 5: m = 2.0f * w.run_spread_multiplier; break;
    default: break;
  }
  float k = 1.0f;
  human* target = human_from_handle(shooter->look_target);
  // A moving target widens the spread of shooters that are not players: a speed of 4 gives 1.5,
  // and 8 or more gives 2.
  if (!player && target) k = 1.0f + std::clamp(target->current_speed / 8.0f, 0.0f, 1.0f);
  // Camera shake makes the local player harder to hit: a strength of 1 multiplies the factor by 6.
  if (!player && target && target->is_local_player) k *= 1.0f + 5.0f * g_services.camera_shake_strength();
  const float stance = shooter->crouch_state == 1 ? 0.8f : shooter->crouch_state == 2 ? 0.6f : 1.0f;
  // k affects the minimum only; the maximum stays the row's value. A still shooter that is not a
  // player, without a target and with crouch_state 2, turns a row of 0.02 to 0.05 into 0.012 to
  // 0.05. The clamp's upper limit is raised to the lower one if a row would cross them, since
  // std::clamp needs ordered limits.
  k *= stance;
  float lo = 0.0f, hi = 0.0f;
  const bool cover_fine = shooter->move_kind >= 24 && shooter->move_kind <= 27;
  if (!player) {
    lo = w.npc_spread[0];
    hi = w.npc_spread[1];
  } else if ((in_cover(shooter) && cover_fine) || zoom == 2) {
    lo = w.fine_aim_spread[0];
    hi = w.fine_aim_spread[1];
  } else if ((in_cover(shooter) && shooter->move_kind >= 20 && shooter->move_kind <= 23 &&
              shooter->crouch_state == 0) ||
             shooter->crouch_state != 0) {
    // Crouching, or standing in cover with move_kind 20 to 23, lies halfway between the two rows:
    // 0.04 and 0.02 give 0.03. Fine aim is tested first and keeps its full benefit.
    lo = (w.player_spread[0] + w.fine_aim_spread[0]) * 0.5f;
    hi = (w.player_spread[1] + w.fine_aim_spread[1]) * 0.5f;
  } else {
    lo = w.player_spread[0];
    hi = w.player_spread[1];
  }
  // The stance's share stays in the lower bound: a crouched shooter's cone is tighter than the
  // row's minimum, which a clamp to the row's minimum would undo.
  *min = std::clamp(m * DEGREES_TO_RADIANS + lo * k, lo * stance, std::max(hi, lo * stance));
  *max = hi;
}

// ---- actions ----

int human_choose_fire_action(human* h, int modifier) {
  if (!h) return -1;
  // In cover the action was already chosen elsewhere and is passed on as it is; a negative value
  // makes human_play_fire_action play nothing.
  if (in_cover(h)) return h->cover_shoot_state;
  // The modifier is the weapon class. Classes 0 and 1 for a driver, and class 1 for a passenger,
  // fail these tests and fall through to the stand, walk or run actions.
  const bool driver = h->movement_state == HUMAN_ACTION_SEATED_2 && modifier != 0 && modifier != 1;
  const bool passenger = h->movement_state == HUMAN_ACTION_SEATED && modifier != 1;
  const bool left_side = (h->locomotion_flags & LOCO_RIDING_LEFT) != 0;
  const bool crouched = h->crouch_state != 0;
  const int sub = h->action_sub_state;
  if (is_player(h) && zoom_mode(h) == 2) {
    static const char* const stand[4] = {"fine aim fire left", "fine aim fire right", "fine aim fire back",
                                         "fine aim fire"};
    static const char* const crouch[4] = {"fine aim crouch fire left", "fine aim crouch fire right",
                                          "fine aim crouch fire back", "fine aim crouch fire"};
    if (!crouched &&
        base_is(h, {"fine aim", "fine aim walk", "fine aim walk left", "fine aim walk right", "fine aim walk back"}))
      return by_direction(h, {"fine aim walk left"}, {"fine aim walk right"}, {"fine aim walk back"}, stand);
    if (crouched && base_is(h, {"fine aim crouch", "fine aim crouch walk", "fine aim crouch walk left",
                                "fine aim crouch walk right", "fine aim crouch walk back"}))
      return by_direction(h, {"fine aim crouch walk left"}, {"fine aim crouch walk right"},
                          {"fine aim crouch walk back"}, crouch);
    // While the base state is not yet a fine aim of the right stance, no action is returned, so
    // the shot has no fire animation.
    return -1;
  }
  if (crouched) {
    static const char* const walk[4] = {"crouch walk fire left", "crouch walk fire right", "crouch walk fire back",
                                        "crouch walk fire"};
    if (sub == HUMAN_SUB_STILL) return action("crouch fire");
    // The state names say wlk and the action names say walk. Both are lookup keys, so their
    // spelling must match the animation tables.
    return by_direction(h, {"crouch wlk aim left"}, {"crouch wlk aim right"}, {"crouch wlk aim back"}, walk);
  }
  if (driver) {
    static const char* const drive[4] = {"drive fire l", "drive fire r", "drive fire", "drive fire"};
    // Three base states count for each side. Back has none, and its name in the table equals the
    // general one.
    return by_direction(h, {"drive ready l", "drive l ready l", "drive r ready l"},
                        {"drive ready r", "drive l ready r", "drive r ready r"}, {}, drive);
  }
  if (passenger && left_side) {
    static const char* const ride[4] = {"ride l fire l", "ride l fire r", "ride l fire b", "ride l fire"};
    return by_direction(h, {"ride l ready left"}, {"ride l ready right"}, {"ride l ready back"}, ride);
  }
  if (passenger) {
    static const char* const ride[4] = {"ride fire l", "ride fire r", "ride fire b", "ride fire"};
    return by_direction(h, {"ride ready left"}, {"ride ready right"}, {"ride ready back"}, ride);
  }
  if (sub == HUMAN_SUB_STILL) return action("stand fire");
  if (sub == HUMAN_SUB_WALK) {
    static const char* const walk[4] = {"walk fire left", "walk fire right", "walk fire back", "walk fire"};
    // The run aim states serve both speeds: with run aim left as the base state, a walking human
    // gets walk fire left and a running one gets run fire left.
    return by_direction(h, {"walk ready left", "run aim left"}, {"walk ready right", "run aim right"},
                        {"walk ready back", "run aim back"}, walk);
  }
  static const char* const run[4] = {"run fire left", "run fire right", "run fire back", "run fire"};
  return by_direction(h, {"run ready left", "run aim left"}, {"run ready right", "run aim right"},
                      {"run ready back", "run ready backpedal", "run aim back"}, run);
}

int human_choose_reload_action(human* h, int modifier) {
  if (!h) return -1;
  // The cover flag counts as crouching only for the cover actions; on foot crouch_state alone
  // decides.
  const bool crouched = h->crouch_state != 0 || (h->human_flags[2] & HUMAN_F2_COVER_CROUCH);
  if (in_cover(h)) {
    switch (h->move_kind) {
      case 16:
      case 17:
      case 20:
      case 22:
      case 24:
      case 26: return action(crouched ? "cover crouch reload left" : "cover stand reload left");
      case 18:
      case 19:
      case 21:
      case 23:
      case 25:
      case 27: return action(crouched ? "cover crouch reload right" : "cover stand reload right");
      default: return -1;
    }
  }
  // This comes after the cover branch, so other classes still have a reload action in cover.
  // Elsewhere they get -1, and human_reload_weapon falls back to the weapon's own delay.
  if (modifier != 0 && modifier != 1 && modifier != 9 && modifier != 10) return -1;
  if (h->movement_state == HUMAN_ACTION_SEATED_2) return action("vehicle reload");
  if (h->movement_state == HUMAN_ACTION_SEATED)
    return action((h->locomotion_flags & LOCO_RIDING_LEFT) ? "dpassenger reload" : "passenger reload");
  const bool moving = h->action_sub_state != HUMAN_SUB_STILL;
  if (h->crouch_state != 0) return action(moving ? "crouch walk reload" : "crouch reload");
  if (!moving) return action("reload");
  return action(h->action_sub_state == HUMAN_SUB_WALK ? "walk reload" : "run reload");
}

int human_choose_equip_action(human* h) {
  if (!h) return HUMAN_ACTION_EQUIP;
  if (in_cover(h)) {
    const bool crouched = h->crouch_state != 0 || (h->human_flags[2] & HUMAN_F2_COVER_CROUCH);
    // Kinds 24 to 27 have no equip action of their own and take the general one below, unlike in
    // the reload choice.
    switch (h->move_kind) {
      case 16:
      case 17:
      case 20:
      case 22: return action(crouched ? "cover equip crouch left" : "cover equip stand left");
      case 18:
      case 19:
      case 21:
      case 23: return action(crouched ? "cover equip crouch right" : "cover equip stand right");
      default: break;
    }
  }
  return h->action_sub_state != HUMAN_SUB_STILL ? HUMAN_ACTION_MOVE_EQUIP : HUMAN_ACTION_EQUIP;
}

const char* human_melee_attack_name(const human* h, int index) {
  static const char* const standing[3] = {"StandingPrimary", "StandingSecondary", "StandingTertiary"};
  static const char* const crouching[3] = {"CrouchingPrimary", "CrouchingSecondary", "CrouchingTertiary"};
  // An index out of range falls back to the primary attack: 5 on a crouched human gives
  // CrouchingPrimary. A null human counts as standing.
  if (index < 0 || index > 2) index = 0;
  return h && h->crouch_state != 0 ? crouching[index] : standing[index];
}

// ---- the pass ----

void players_weapon_pass(float) {
  object* weapons[WEAPONS_SCAN_MAX];
  // The service gets the array's size and must not return a larger count, because the loop relies
  // on it.
  const int n = g_services.weapons_in_play(weapons, WEAPONS_SCAN_MAX);
  for (int i = 0; i < n; ++i)
    if (weapons[i]) weapon_pass_step(weapons[i]);
}

void human_end_reload(human* h) {
  if (!h) return;
  object* weapon = human_get_weapon(h);
  if (!weapon || !throw_services_get().reload_running(weapon)) return;
  // The reload is cleared before the animation is looked at, so it ends even for a human without a
  // controller or a playing action.
  throw_services_get().reload_clear(weapon);
  anim_controller* c = human_anim_controller(h);
  if (!c || anim_controller_find_slot(HUMAN_GROUP_GRENADE_READY, c) < 0) return;
  anim_controller_release_props(c, h);
  // The marker decides whether the interrupted reload counts. Once it has been reached, the reload
  // is completed; before that, the weapon gets nothing from it.
  if (anim_controller_marker_triggered(HUMAN_GROUP_GRENADE_READY, c, anim_standard_marker(MARKER_RELOAD_GIVE_AMMO)) ||
      anim_controller_marker_active(HUMAN_GROUP_GRENADE_READY, c, anim_standard_marker(MARKER_RELOAD_GIVE_AMMO))) {
    throw_services_get().reload_finish(weapon);
  } else if (throw_services_get().row_kind(equipment_services_get().weapon_row_of(weapon)) ==
             WEAPON_ROW_KIND_CHARGE_LOADER) {
    // A reload cut short before the marker must not leave its loaded charge on the weapon. The
    // loop ends right after the destruction, because stepping on would ask for the sibling of a
    // destroyed child.
    for (object* child = weapon->first_child; child; child = object_next_child(weapon, child)) {
      if (child->type == ITEM_OBJECT_TYPE && throw_services_get().item_is_loaded_charge(child)) {
        object_destroy(child, &world_main(), false);
        break;
      }
    }
  }
  anim_stop_action(HUMAN_GROUP_GRENADE_READY, c, 0);
}
