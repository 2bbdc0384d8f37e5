/*
 * Decides whether a character can take an item and then carries out the touch. item_touch_test
 * rejects hidden, scriptless and still-timed items first, then checks distance, and casts a ray
 * only for weapons that are not very close. item_touch runs the script that the item's row selects
 * from SCRIPTS; the script returns whether the item was consumed and may ask for the prompt
 * through touch_out. Some scripts destroy the item themselves, which ends the touch early;
 * otherwise after_consumed hides or removes a consumed item. Cash goes through a replaceable
 * service whose default keeps a total here.
 */
#include "weapons/item_touch.h"

#include <algorithm>
#include <cmath>

#include "app/statistics.h"
#include "app/upgrades.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "base/text.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_pending_steps.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "physics/casts.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/level_object_services.h"
#include "weapons/salvage.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "weapons/world_state_services.h"
#include "world/inventory_items.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr collision_filter_info TOUCH_PROBE_INFO = 2;  // the plain probe layer, as the spin probe
// The salvage material whose amount the "ore_bonus" upgrade raises by one.
constexpr int SALVAGE_ORE = 1;

float g_cash = 0.0f;
int g_destroyed = 0;

void keep_local_cash(object* character, float amount) {
  if (character && character->handle == weapon_services_table_get().local_player()) g_cash += amount;
}

constexpr item_touch_services DEFAULTS{keep_local_cash};
item_touch_services g_services = DEFAULTS;

bool multiplayer() { return weapon_services_table_get().is_multiplayer(); }
// The match check comes first, so the client question is asked only while a match runs.
bool client() { return multiplayer() && multiplayer_services_get().is_client(); }
bool is_local(const object* c) { return c && c->handle == weapon_services_table_get().local_player(); }
// Zero on the item means "not set" and the row's value is used, so an item cannot override a
// nonzero row value with zero.
float arg1(const item* it) { return it->touch_arg1 != 0.0f ? it->touch_arg1 : it->info->touch_arg1; }
float arg2(const item* it) { return it->touch_arg2 != 0.0f ? it->touch_arg2 : it->info->touch_arg2; }

// A script that spends its item destroys it once; an item already on its way out is left alone.
void destroy_item(item* it) {
  if (it->is_being_destroyed()) return;
  // Counts only the destructions that object_destroy reports as done.
  if (object_destroy(it, &world_main(), false)) ++g_destroyed;
}

// What a script reports besides its return value: second_sound selects the row's touch_sound_2
// when the item is consumed, and prompt becomes the result of item_touch.
struct touch_out {
  bool second_sound = false;
  bool prompt = false;
};
using touch_script_fn = bool (*)(object* character, item* it, touch_out* out);

// Never consumes the item; it only asks for the prompt, and only for the local human whose hands
// hold no non-inventory item.
bool ask_pickup(object* c, item* it, touch_out* out) {
  human* h = human_of(c);
  if (!h || !is_local(c) || human_holds_non_inventory_item(h)) return false;
  // missing: the near-point rule of carried objects and the player condition; the prompt is
  // offered.
  out->prompt = true;
  return false;
}

// The rounds a carried weapon holds, -1 without one.
int32_t carried_rounds(human* h, const inventory_item_info* info, weapon** carried) {
  // An entry whose handle no longer resolves to a weapon also counts as not carried. A carried but
  // empty weapon gives 0, not -1, and give_weapon relies on that difference.
  inventory_entry* e = info ? inventory_find_by_info(h, info) : nullptr;
  *carried = e ? weapon_from_handle(e->held) : nullptr;
  return *carried ? (*carried)->magazine_rounds + (*carried)->reserve_rounds : -1;
}

// Handles two cases: a weapon the human lacks needs room in the inventory, while one already
// carried is only a source of rounds and is refused when it has none to add.
bool give_weapon(human* h, item* it, weapon* w, touch_out* out) {
  const weapon_info* row = w->winfo;
  if (!row || row->weapon_class == WEAPON_CLASS_MELEE_SLEDGEHAMMER) return false;
  weapon* carried = nullptr;
  const int32_t before = carried_rounds(h, row->inventory_item, &carried);
  if (!carried) {
    if (weapon_services_table_get().player_in_scope()) return false;
    // Only weapons that take an inventory slot need a free one; with none left the item stays and
    // the prompt is requested instead.
    if (!(row->flags & WEAPON_NON_INVENTORY) && inventory_first_free_slot(h) < 0) {
      out->prompt = true;
      return false;
    }
  } else {
    // With free ammunition, a full magazine leaves nothing to gain, and a repair or melee weapon
    // gains nothing whatever its magazine holds.
    const bool tool = carried->winfo->weapon_class == WEAPON_CLASS_REPAIR || carried->winfo->ammo_type == AMMO_MELEE;
    if (weapon_ammo_is_free(carried) && (carried->magazine_rounds >= weapon_get_magazine_size(carried) || tool))
      return false;
    // The maximum covers magazine and reserve together. With a maximum of 120 and 30 in the
    // magazine, the pick-up is refused from 90 in reserve; with 10 in the magazine, from 110.
    if (carried->reserve_rounds >= weapon_get_max_rounds(carried) - carried->magazine_rounds) {
      // item_touch sets ITEM_TOUCHED after the script has run, so the "full" icon appears on the
      // first refused touch and stays away until item_touch_clear removes the mark.
      if (is_local(h) && !(it->flags & ITEM_TOUCHED)) interface_services_get().pickup_icon(row->icon_name, 0, -1, true);
      return false;
    }
  }
  // A client gets the refusals, icon and prompt above but never changes the inventory itself.
  if (client()) return false;
  // Read before the pick-up, so that the gain is later compared with what the item held at the
  // start.
  const int32_t item_rounds = w->magazine_rounds + w->reserve_rounds;
  if (!inventory_pickup_item(it, h)) return false;
  if (is_local(h)) {
    const int32_t after = carried_rounds(h, row->inventory_item, &carried);
    // With 40 rounds before, 30 in the item and 70 after, the gain is 30, the whole item, and the
    // icon gets -1 as its total. If only 20 fit, it gets a gain of 20 and a total of 60. For a new
    // weapon before is -1, so everything it now holds is the gain.
    const int32_t gained = before >= 0 ? after - before : after;
    interface_services_get().pickup_icon(row->icon_name, gained, gained == item_rounds ? -1 : after, false);
  }
  const bool spent = w->owner == OBJECT_HANDLE_NONE && w->magazine_rounds + w->reserve_rounds == 0;
  return !(spent && !(it->flags & ITEM_RESPAWNS));
}

bool give_item(object* c, item* it, touch_out* out) {
  human* h = human_of(c);
  // Only players pick items up this way, and not while they operate a turret.
  if (!h || !player_from_handle(h->handle) || human_get_operated_turret(h)) return false;
  // missing: the player states and conditions that forbid pick-ups; they are not checked.
  if (weapon* w = weapon_from_object(it)) return give_weapon(h, it, w, out);
  // Items other than weapons find their inventory row by the name of the item row; a name without
  // one cannot be taken.
  const inventory_item_info* info = inventory_item_info_from_name(it->info->name);
  if (!info) return false;
  const inventory_entry* e = inventory_find_by_info(h, info);
  // A full stack refuses the item without asking for the prompt.
  if (e && e->count >= info->max_inventory) return false;
  if (client()) return false;
  return inventory_pickup_item(it, h) != nullptr;
}

// Refills a weapon the local player already carries, in single player only. It never hands one
// out: without the weapon it asks for the prompt and leaves the item.
bool give_item_safehouse(object* c, item* it, touch_out* out) {
  human* h = human_of(c);
  if (!h || multiplayer() || !is_local(c)) return false;
  const inventory_entry* e =
      it->info->safehouse_weapon ? inventory_find_by_info(h, it->info->safehouse_weapon) : nullptr;
  weapon* w = e ? weapon_from_handle(e->held) : nullptr;
  if (!w) {
    out->prompt = true;
    return false;
  }
  const int32_t before = w->magazine_rounds + w->reserve_rounds;
  weapon_fill_rounds(w);
  const int32_t gained = w->magazine_rounds + w->reserve_rounds - before;
  // A weapon that was already full gains 0 and shows no icon, yet the touch still counts as
  // consumed.
  if (gained != 0)
    interface_services_get().pickup_icon(w->winfo->icon_name, gained, w->magazine_rounds + w->reserve_rounds, false);
  return true;
}

bool give_salvage(object* c, item* it, touch_out*) {
  player_meta_data* meta = is_local(c) ? player_get_salvage_record() : nullptr;
  const int32_t material = it->salvage_material;
  // Needs the local player's salvage record and either a positive amount or a material; an item
  // with neither is left alone.
  if (!meta || !(arg1(it) > 0.0f || material >= 0)) return false;
  const salvage_material_record* record =
      material >= 0 && material < SALVAGE_MATERIALS ? salvage_material_at(material) : nullptr;
  int32_t amount = static_cast<int32_t>(arg1(it));
  // A nonzero value in the material's record replaces the item's own amount. Ore worth 5 gives 5,
  // or 6 with the upgrade.
  if (record && record->value != 0) {
    amount = record->value;
    if (material == SALVAGE_ORE && player_upgrade_enabled("ore_bonus")) ++amount;
  }
  if (material == 0 && random_int_range(0, 3) == 0) ++amount;
  // missing: the pick-up's record in the metrics log.
  interface_services_get().tool_tip("Salvage");
  // The total stops at the cap: 29998 plus 5 becomes 30000, while the icon and the event still
  // carry the 5.
  meta->salvage = std::min(SALVAGE_CAP, meta->salvage + amount);
  interface_services_get().pickup_icon("ui_hud_icon_salvage", amount, meta->salvage, false);
  // Destroying the item here makes item_touch skip after_consumed, so salvage is not hidden for a
  // respawn.
  destroy_item(it);
  script_services_get().raise_event(SCRIPT_EVENT_PLAYER_GETS_SALVAGE, static_cast<uint32_t>(amount),
                                    OBJECT_HANDLE_NONE);
  return true;
}

void give_cash(object* c, item* it, float amount) {
  // The service hears of every character's cash; the message and the destruction below are for the
  // local player only.
  g_services.add_cash(c, amount);
  if (!is_local(c)) return;
  interface_services_get().money_message(amount, TOUCH_MESSAGE_SECONDS);
  // On a client the item outlives this call, and after_consumed hides it.
  if (!client()) destroy_item(it);
}

bool give_rand_money(object* c, item* it, touch_out*) {
  // Amounts are rounded up to whole numbers, so 10.2 pays 11. An item with both arguments at zero
  // draws 0, which sends the draw to the row's range.
  float amount = std::ceil(random_float_range(it->touch_arg1, it->touch_arg2));
  if (amount == 0.0f) amount = std::ceil(random_float_range(it->info->touch_arg1, it->info->touch_arg2));
  give_cash(c, it, amount);
  return true;
}

bool give_money(object* c, item* it, touch_out*) {
  give_cash(c, it, it->touch_arg1 != 0.0f ? it->touch_arg1 : it->info->touch_arg1);
  return true;
}

float full_health(const human* h) { return static_cast<float>(h->max_hit_points); }

bool give_full_health(object* c, item* it, touch_out*) {
  human* h = human_of(c);
  // At full health the item is refused and stays for later.
  if (!h || h->hit_points >= full_health(h)) return false;
  h->hit_points = full_health(h);
  if (is_local(c)) interface_services_get().message("You now have full health", TOUCH_MESSAGE_SECONDS, true);
  if (!client()) destroy_item(it);
  return true;
}

bool give_health_percent(object* c, item* it, touch_out*) {
  human* h = human_of(c);
  if (!h || h->hit_points >= full_health(h)) return false;
  // The percentage is of maximum health, not of current health. With a maximum of 1000 and an
  // argument of 25, 700 points become 950 and 900 stop at 1000.
  h->hit_points = std::min(full_health(h), h->hit_points + full_health(h) * arg1(it) * 0.01f);
  if (is_local(c)) interface_services_get().message("Your health has increased", TOUCH_MESSAGE_SECONDS, false);
  return true;
}

bool give_backpack(object* c, item* it, touch_out*) {
  // The character must be a player and the backpack must have no owner; the multiplayer service
  // then decides whether it is consumed.
  if (!player_from_handle(c->handle) || it->subtype != ITEM_SUBTYPE_BACKPACK || it->is_owned()) return false;
  return multiplayer_services_get().backpack_pickup(c, it);
}

bool increase_tech_level(object* c, item* it, touch_out*) {
  if (!is_local(c)) return false;
  // A positive second argument makes the two a random range; otherwise the first is the exact
  // amount.
  const float amount = arg2(it) > 0.0f ? random_float_range(arg1(it), arg2(it)) : arg1(it);
  weapons_world_state_services_get().raise_tech_level(amount);
  return true;
}

bool blast_from_the_past(object* c, item* it, touch_out*) {
  return is_local(c) && weapons_level_object_services_get().vehicle_bomb(c, it);
}
bool bagman_flag(object* c, item* it, touch_out*) { return multiplayer_services_get().flag_pickup(c, it); }

bool fuel_cell(object* c, item* it, touch_out*) {
  if (!is_local(c)) return false;
  const int stat = stat_find("fuel_cells");
  // Only the count and its message depend on statistics being recorded; the cell is destroyed and
  // consumed either way.
  if (stats_recording_allowed() && stat >= 0) {
    stat_update(stat, int32_t{1});
    const int32_t count = stat_get_value(stat);
    // The value is read back after the update. A count of 75 still shows the message, 76 no longer
    // does.
    if (count <= FUEL_CELL_MESSAGE_MAX) {
      // MINIMAL: the user-interface subsystem: the localised text table; the text's key carries the
      // count.
      char text[64];
      str_snprintf(text, sizeof text, "HM_FUEL_CELLS_FOUND %d", count);
      interface_services_get().message(text, 3.0f, false);
    }
  }
  destroy_item(it);
  return true;
}

// Indexed by the row's touch_script, so the order must match the ITEM_TOUCH numbers. An entry left
// out at the end would still compile and leave a null pointer to be called.
constexpr touch_script_fn SCRIPTS[ITEM_TOUCH_SCRIPT_COUNT] = {
    ask_pickup,       give_item,           give_item_safehouse, give_salvage,        give_rand_money,     give_money,
    give_full_health, give_health_percent, give_backpack,       increase_tech_level, blast_from_the_past, bagman_flag,
    fuel_cell};

// The material is tested first: an item without one gets the plain reach whatever its script.
float extra_reach(const item* it) {
  if (it->salvage_material < 0) return TOUCH_EXTRA_PLAIN;
  return it->info->touch_script == ITEM_TOUCH_FUEL_CELL ? TOUCH_EXTRA_FUEL_CELL : TOUCH_EXTRA_SALVAGE;
}

// The probe from the character's feet to the weapon: another object with a handle in between.
bool weapon_blocked(object* character, item* it) {
  physics_ray_request r;
  // Raised by 0.1 m so that the ray does not start at floor level.
  r.from = character->position + vector3{0.0f, TOUCH_RAY_RAISE, 0.0f};
  r.to = it->position;
  r.filter_info = TOUCH_PROBE_INFO;
  object* skip[2] = {character, it};
  r.filter_data = skip;
  // Keeps the two ends of the ray out of the hits, which would otherwise block it themselves. The
  // pair reaches the callback through filter_data, because a plain function pointer cannot capture
  // it.
  r.filter_callback = [](object* obj, void* data) {
    object** s = static_cast<object**>(data);
    return obj != s[0] && obj != s[1];
  };
  physics_hit_list hits;
  return physics_ray_cast(&r, &hits) && hits[0].object != OBJECT_HANDLE_NONE;
}

// Hides the spent item until its respawn time, or takes it out of the world.
void after_consumed(item* it) {
  const bool weapon = weapon_from_object(it) != nullptr;
  const int32_t delay = multiplayer() ? multiplayer_services_get().respawn_time(it->info->respawn_delay, weapon)
                                      : it->info->respawn_delay;
  // A delay of -1 turns respawning off even for an item flagged for it. A client takes this branch
  // for each item consumed, so it never destroys one here, and a delay of -1 becomes a timer of 0.
  if (((it->flags & ITEM_RESPAWNS) && delay != -1) || client()) {
    item_set_hidden(it, true);
    object_mark_moved(it, false);
    timestamp_set(it->respawn_timer, std::max(0, delay));
    return;
  }
  // An item that has an owner by now, or whose row forbids deletion, must survive; it is only
  // detached from a parent it may still have.
  if (it->owner == OBJECT_HANDLE_NONE && !(it->info->item_flags & ITEM_INFO_NO_PICKUP_DELETE)) {
    destroy_item(it);
  } else if (it->parent_handle != OBJECT_HANDLE_NONE) {
    object_detach_from_parent(it);
  }
}

}  // namespace

HOOK_TABLE_DEFINE(item_touch_services, g_services, DEFAULTS);

item_touch_services& item_touch_services_get() { return g_services; }
// Drops an installed cash service and clears both counters with it, so that totals do not carry
// over.
void item_touch_services_reset() {
  g_services = DEFAULTS;
  g_cash = 0.0f;
  g_destroyed = 0;
}
float item_touch_local_cash() { return g_cash; }
int item_touch_destroyed_count() { return g_destroyed; }

bool item_touch_in_reach(float offset_x, float offset_up, float offset_z, float render_radius, float extra) {
  // A large model adds at most 0.7 m: a plain item with a radius of 1.0 is reached from 0.7 + 1.2
  // = 1.9 m.
  const float reach = std::min(render_radius, TOUCH_REACH_MAX) + extra;
  // An item 2.4 m up counts as 0.5 m up, and one 1 m up as level. Below the character the full
  // height difference counts.
  const float up = offset_up > 0.0f ? std::max(0.0f, offset_up - TOUCH_LEVEL_HEIGHT) : offset_up;
  return offset_x * offset_x + up * up + offset_z * offset_z <= reach * reach;
}

bool item_touch_test(object* character, item* it) {
  if (!character || !it || !it->info || it->hidden || it->info->touch_script < 0) return false;
  // A touch timer that was never set does not hold the item back; one still running does.
  if (timestamp_valid(it->touch_timer) && !timestamp_elapsed(it->touch_timer)) return false;
  // A turret's gun is part of the turret: walking past it picks nothing up.
  if (const weapon* w = weapon_from_object(it); w && w->turret != OBJECT_HANDLE_NONE) return false;
  const vector3 offset = it->position - character->position;
  if (!item_touch_in_reach(offset.x, offset.y, offset.z, item_get_render_radius(it), extra_reach(it))) return false;
  if (!weapon_from_object(it)) return true;
  // This uses the true distance, without the height allowance. Within 0.5 m a weapon needs no
  // clear line, which also saves the ray cast.
  if (vector3_length_squared(offset) < TOUCH_WEAPON_NEAR * TOUCH_WEAPON_NEAR) return true;
  return !weapon_blocked(character, it);
}

bool item_touch(object* character, item* it) {
  if (!character || !it || !it->info || it->info->touch_script < 0 || it->is_being_destroyed()) return false;
  if (multiplayer() && !multiplayer_services_get().match_allows_touch()) return false;
  if (character->is_being_destroyed()) return false;
  touch_out out;
  const bool consumed = SCRIPTS[it->info->touch_script](character, it, &out);
  // The script may have destroyed the item: it is then neither marked, hidden nor destroyed again.
  if (it->is_being_destroyed()) {
    // The record is still read after its destruction, so object_destroy must leave it readable
    // until the touch has ended.
    if (consumed && is_local(character)) {
      const int32_t sound = out.second_sound ? it->info->touch_sound_2 : it->info->touch_sound;
      if (sound >= 0) audio_services_get().weapon_sound_play(sound, it->position, 1.0f);
    }
    return out.prompt;
  }
  // Set after the script, so that the script can still tell a first touch from a repeated one, and
  // set for refused touches too.
  it->flags |= ITEM_TOUCHED;
  if (consumed) after_consumed(it);
  if (consumed && is_local(character)) {
    const int32_t sound = out.second_sound ? it->info->touch_sound_2 : it->info->touch_sound;
    if (sound >= 0) audio_services_get().weapon_sound_play(sound, character->position, 1.0f);
  }
  return out.prompt;
}

bool item_touch_candidate(object* obj) {
  item* it = item_from_object(obj);
  return it && !it->hidden && !it->is_being_destroyed() && !it->is_owned();
}

void item_touch_clear(object* obj) {
  // Once cleared, the next refused touch of a full weapon shows its icon again.
  if (item* it = item_from_object(obj)) it->flags &= ~ITEM_TOUCHED;
}
