/*
 * Keeps weapon records from their creation to their return to the pool and runs their rounds,
 * reloads, refire, heat, spread, sounds and effects. Records come from a fixed pool and are
 * mirrored in g_live, which the per-frame passes walk. Loading a property block chooses the table
 * row (winfo) that most other functions read, then fills the state from the row's defaults and the
 * stored values. weapon_can_fire condenses that state into one answer, while weapon_pre_update and
 * weapon_update move it on each frame. Questions about characters, effects and the match go
 * through the replaceable g_services.
 */
#include "weapons/weapon.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/anim/anim_controller.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "weapons/item_table.h"
#include "weapons/turret_state.h"
#include "weapons/turret_table.h"
#include "weapons/weapon_table.h"
#include "world/object_attach.h"
#include "world/object_classes.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr int MULTIPLAYER_MAX_ROUNDS = 999;
// A flash level of 1 is gone after 0.05 s at this rate.
constexpr float FLASH_FALL_PER_SECOND = 20.0f;
constexpr int32_t LOOP_FADE_MS = 100;
constexpr int OVERHEAT_PARAM = 9;
constexpr int SMOKE_SPEED_PARAM = 0;
// The least time between two noise stimuli of one weapon: about three a second in a player's
// hands, one a second otherwise.
constexpr int32_t PLAYER_STIMULUS_MS = 333;
constexpr int32_t NPC_STIMULUS_MS = 1000;
constexpr float RECOIL_HALF = 0.5f;
// Indexed by the WEAPON_TAG_ constants: stream_in_out stores the tag found for name i in tags[i],
// so reordering the names would make WEAPON_TAG_MUZZLE_FLASH read another tag.
constexpr const char* TAG_NAMES[WEAPON_TAG_COUNT] = {"weapon_handle", "secondary_handle", "destruction",
                                                     "destruction2",  "muzzle_flash",     "blood"};

// Unique id to bit of the match's weapon-restriction word; bits 9 to 12 name no weapon.
struct restriction_entry {
  int unique_id;
  int bit;
};
// Unique id 113 has bit 13, so a restriction word of 0x2000 bars that weapon alone. A weapon not
// listed here cannot be restricted.
constexpr restriction_entry RESTRICTIONS[] = {{91, 0}, {100, 1}, {95, 2},  {99, 3},   {96, 4},  {98, 5},
                                              {97, 6}, {105, 7}, {117, 8}, {113, 13}, {92, 14}, {101, 15}};

object_handle no_player() { return OBJECT_HANDLE_NONE; }
bool no(object*) { return false; }
// False sends weapon_get_spread_range on to the spread limits of the weapon's own row.
bool row_spread(object*, const weapon_info*, float*, float*) { return false; }
float plain_spread(object*) { return 1.0f; }
bool not_scoped() { return false; }
// Without a streamed world each position counts as loaded, so this test does not hold back the
// sheen.
bool loaded(const vector3&) { return true; }
object_handle no_effect(object_handle, int, int, bool) { return OBJECT_HANDLE_NONE; }
void no_stop(object_handle) {}
void no_param(object_handle, int, float) {}
int32_t item_material_effect(const void* instance, int row, int32_t duration_ms, uint32_t flags) {
  return item_services_get().material_effect_add(instance, row, duration_ms, flags);
}
void item_material_effect_remove(int32_t handle) { item_services_get().material_effect_remove(handle); }
void no_stimulus(object_handle, const weapon_info*) {}
bool single_player() { return false; }
bool off() { return false; }
bool no_upgrade(const weapon_info*) { return false; }
// Plays on the weapon's own controller; false for a null weapon or one without a controller.
bool own_action(weapon* w, int action, float rate) { return w && weapon_controller_play(w->anim, action, rate); }
void no_use(object*, weapon*) {}
int no_zoom() { return 0; }

// Defaults for weapons without their neighbours; the game installs the characters', effects',
// sounds', stimuli's and match layer's own. The defaults of unlimited_reserves and
// ammo_upgrade_enabled are the game's own (see the table).
const weapon_services_table DEFAULT_SERVICES{no_player,
                                             no,
                                             row_spread,
                                             plain_spread,
                                             not_scoped,
                                             loaded,
                                             no_effect,
                                             no_stop,
                                             no_param,
                                             no_stop,
                                             item_material_effect,
                                             item_material_effect_remove,
                                             no_stimulus,
                                             single_player,
                                             off,
                                             off,
                                             off,
                                             no_upgrade,
                                             no,
                                             own_action,
                                             no_use,
                                             no_zoom};
weapon_services_table g_services = DEFAULT_SERVICES;
timestamp g_scope_sway_timer;

object_class_pool<weapon, WEAPON_POOL_SIZE> g_pool("weapon pool");
// The records now taken from the pool, in no particular order and with null holes. It lets the
// frame passes and the fire sound choice reach each weapon in use without asking the pool.
weapon* g_live[WEAPON_POOL_SIZE] = {};

// Called with a record it finds that record's slot; called with null it finds the first free one.
// -1 when there is no match.
int live_slot(const weapon* w) {
  for (int i = 0; i < WEAPON_POOL_SIZE; ++i)
    if (g_live[i] == w) return i;
  return -1;
}

// The class's release function, bound in pool_alloc. The slot is emptied before the record goes
// back, so the passes cannot reach a record that is free or already reused.
void give_back(object* obj) {
  const int slot = live_slot(static_cast<weapon*>(obj));
  if (slot >= 0) g_live[slot] = nullptr;
  g_pool.give_back(obj);
}

// Returns null when the pool is empty. The list is as long as the pool, so a record that was taken
// finds a free slot as long as give_back empties them.
object* pool_alloc(const world_class_row* row) {
  weapon* w = g_pool.take();
  if (!w) {
    msg_set("weapon: all %d weapon records are in use", WEAPON_POOL_SIZE);
    return nullptr;
  }
  w->bind_class(row, give_back);
  const int slot = live_slot(nullptr);
  if (slot >= 0) g_live[slot] = w;
  return w;
}

int pool_used() { return static_cast<int>(g_pool.pool().used_count()); }

// The size asked for is that of the variable, so its type must match the width written: four bytes
// for most keys, one for the flags. Callers set a default first and often ignore the result,
// relying on a failed read to leave it alone.
template <typename T>
bool read_value(const prop_key& key, const prop_block* block, T* out) {
  return prop_block_get_value(key.hash, block, out, sizeof(T));
}

// "wep_info" (a row index), else the row named by "item_type" or "weapon_type".
const weapon_info* row_of(const prop_block* block) {
  int32_t index = -1;
  // A row index that is present decides alone: when it is out of the table the load fails, even if
  // the block also names a row.
  if (read_value(pk_wep_info, block, &index)) {
    const weapon_info* row = weapon_info_get(index);
    if (!row) msg_set("weapon: the row index %d is not in the weapon table (%d rows)", index, weapon_info_count());
    return row;
  }
  const char* name = prop_block_get_text(pk_item_type, block);
  // An item_type that names no weapon row is passed over in favour of weapon_type.
  if (!name || !weapon_info_find(name)) name = prop_block_get_text(pk_weapon_type, block);
  const weapon_info* row = name ? weapon_info_find(name) : nullptr;
  if (!row) msg_set("weapon: no weapon row \"%s\"", name ? name : "(none)");
  return row;
}

bool is_class(const weapon* w, int weapon_class) { return w->winfo && w->winfo->weapon_class == weapon_class; }
bool is_ammo(const weapon* w, int ammo) { return w->winfo && w->winfo->ammo_type == ammo; }

bool has_muzzle(const weapon* w) { return weapon_info_is_ranged(w->winfo); }

// Null both for a weapon nobody holds and for one whose holder's handle no longer resolves.
object* holder_of(const weapon* w) { return w->owner == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(w->owner); }

bool held_by_local_player(const weapon* w) {
  const object_handle player = g_services.local_player();
  return player != OBJECT_HANDLE_NONE && w->owner == player;
}

// A weapon still fading in, with alpha below 1, counts as not drawn and shows no flash or smoke.
bool drawn(const weapon* w) { return !w->hidden && w->alpha >= 1.0f; }

object* player_holder(const weapon* w) {
  object* holder = holder_of(w);
  return holder && g_services.is_player(holder) ? holder : nullptr;
}

// The active ability block of the player holder's worn backpack; factors 1 without one.
bool backpack_of(const weapon* w, float* ammo_factor, float* refire_factor, bool* unlimited) {
  *ammo_factor = *refire_factor = 1.0f;
  *unlimited = false;
  // The factors are already 1 here, so callers get neutral values when the holder is not a player.
  object* player = player_holder(w);
  return player && multiplayer_services_get().backpack_factors(player, ammo_factor, refire_factor, unlimited);
}

// Truncates: 15 rounds at a factor of 1.5 give 22, not 23.
int32_t scaled(int32_t rounds, float factor) { return static_cast<int32_t>(float(rounds) * factor); }

// Takes the handle by reference and clears it, so stopping twice does nothing the second time.
void stop_effect(object_handle& effect) {
  if (effect != OBJECT_HANDLE_NONE) g_services.effect_stop(effect);
  effect = OBJECT_HANDLE_NONE;
}

// Here -1 means none and 0 is a real handle, which is why reset_state must write -1 rather than
// zero.
void remove_material_effect(int32_t& handle) {
  if (handle >= 0) g_services.material_effect_remove(handle);
  handle = -1;
}

// Whether the sheen belongs on the weapon now.
bool wants_sheen(weapon* w) {
  const weapon_info* row = w->winfo;
  // The sheen marks weapons lying free to be picked up: it is refused for non-inventory weapons,
  // the sledgehammer, turret guns, owned weapons, those being destroyed and those in a zone that
  // is not loaded.
  if (!row || (row->flags & WEAPON_NON_INVENTORY) || row->weapon_class == WEAPON_CLASS_MELEE_SLEDGEHAMMER ||
      w->turret != OBJECT_HANDLE_NONE || w->is_owned() || w->is_being_destroyed() ||
      !g_services.zone_loaded(w->position))
    return false;
  // With no living local player there is nobody to show the sheen to. The distance is compared
  // squared, which spares a square root for each weapon each frame.
  object* player = object_from_handle(g_services.local_player());
  if (!player || player->is_dead()) return false;
  return vector3_distance_squared(player->position, w->position) < WEAPON_SHEEN_DISTANCE * WEAPON_SHEEN_DISTANCE;
}

void start_looping_effects(weapon* w) {
  // A loop that already plays is kept, so calling this again does not stack sounds. The arc welder
  // gets no loop here.
  if (has_muzzle(w) && !is_class(w, WEAPON_CLASS_ARC_WELDER) && w->loop_sound < 0) {
    // The local player hears the row's main sound. Others use the variant chosen at load, or the
    // main sound when the row has no variants.
    const int sound = held_by_local_player(w)   ? w->winfo->fire_sound
                      : w->npc_sound_index >= 0 ? w->winfo->npc_fire_sounds[w->npc_sound_index]
                                                : w->winfo->fire_sound;
    vector3 muzzle;
    matrix33 orientation;
    weapon_get_muzzle_transform(w, &muzzle, &orientation);
    if (sound >= 0) w->loop_sound = audio_services_get().alr_play(sound, muzzle, 1.0f);
  }
  if (weapon_muzzle_flash_visible(w) && w->muzzle_flash == OBJECT_HANDLE_NONE)
    w->muzzle_flash =
        g_services.effect_create(w->handle, w->winfo->muzzle_flash_effect, w->tags[WEAPON_TAG_MUZZLE_FLASH], true);
  timestamp_set(w->smoke_timer, WEAPON_SMOKE_DELAY_MS);
  weapon_stop_muzzle_smoke(w);
}

void start_shot_effects(weapon* w) {
  if (!has_muzzle(w)) return;
  vector3 muzzle;
  matrix33 orientation;
  weapon_get_muzzle_transform(w, &muzzle, &orientation);
  int sound = w->winfo->fire_sound;
  if (!held_by_local_player(w)) {
    // Single shots pick a variant afresh each time and leave npc_sound_index, the one used for
    // loops, unchanged.
    const int index = weapon_pick_npc_fire_sound(w, -1);
    if (index >= 0) sound = w->winfo->npc_fire_sounds[index];
  }
  if (sound >= 0) audio_services_get().weapon_sound_play(sound, muzzle, 1.0f);
  const bool looping = (w->winfo->flags & WEAPON_LOOPING_EFFECTS) != 0;
  // A looping flash that is already running is left alone; in other cases the old flash is stopped
  // and a new one started for this shot.
  if (weapon_muzzle_flash_visible(w) && !(looping && w->muzzle_flash != OBJECT_HANDLE_NONE)) {
    stop_effect(w->muzzle_flash);
    w->muzzle_flash =
        g_services.effect_create(w->handle, w->winfo->muzzle_flash_effect, w->tags[WEAPON_TAG_MUZZLE_FLASH], looping);
  }
  weapon_stop_muzzle_smoke(w);
}

void update_spread(weapon* w, float frame_time) {
  float minimum = 0.0f, maximum = 0.0f;
  weapon_get_spread_range(w, &minimum, &maximum);
  // to_spread_min is the time in milliseconds to fall from the widest to the narrowest spread.
  // With 500 ms and a range of 1 to 6, a frame of 0.05 s takes off 0.05 * 1000 / 500 * 5 = 0.5. A
  // time of zero or less drops to the minimum at once, which also avoids dividing by zero.
  if (w->winfo->to_spread_min > 0)
    w->spread =
        std::max(minimum, w->spread - frame_time * 1000.0f / float(w->winfo->to_spread_min) * (maximum - minimum));
  else
    w->spread = minimum;
  if (object* holder = holder_of(w); holder && holder->type == 0) w->spread *= g_services.hostile_spread_factor(holder);
}

void update_smoke(weapon* w, float frame_time) {
  if (!held_by_local_player(w) || !drawn(w)) return;
  vector3 muzzle;
  matrix33 orientation;
  weapon_get_muzzle_transform(w, &muzzle, &orientation);
  // Clearing the timer makes this a single draw per delay: half the time smoke appears, otherwise
  // none comes until a later shot sets the timer again.
  if (timestamp_valid(w->smoke_timer) && timestamp_elapsed(w->smoke_timer)) {
    w->smoke_timer = timestamp();
    if (random_chance(0.5f)) {
      stop_effect(w->muzzle_smoke);
      w->muzzle_smoke =
          g_services.effect_create(w->handle, w->winfo->muzzle_smoke_effect, w->tags[WEAPON_TAG_MUZZLE_FLASH], false);
    }
  }
  // The effect is told how fast the muzzle moves: 0.1 m in a frame of 0.05 s is 2 m/s. A frame of
  // no length is skipped because of the division.
  if (w->muzzle_smoke != OBJECT_HANDLE_NONE && frame_time > 0.0f)
    g_services.effect_set_param(w->muzzle_smoke, SMOKE_SPEED_PARAM,
                                vector3_distance(muzzle, w->smoke_last_position) / frame_time);
  // Stored last, since the speed above needs the position of the previous frame.
  w->smoke_last_position = muzzle;
}

}  // namespace

HOOK_TABLE_DEFINE(weapon_services_table, g_services, DEFAULT_SERVICES);

weapon::weapon() { reset_state(); }

// Forgets effect, sound and attachment handles without stopping what they refer to, so anything
// running must be stopped first, as detach_all does. It also clears the hooks, so hooks set before
// a load are lost. The row, the rounds, state_flags and refire_accumulator are left to
// read_weapon_props.
void weapon::reset_state() {
  turret = OBJECT_HANDLE_NONE;
  stimulus_timer = strike_timer = hold_timer = charge_timer = reload_timer = last_fired = smoke_timer = timestamp();
  charge_count = 0;
  for (int32_t& handle : material_effects) handle = -1;
  material_effect_id = material_child_effect = -1;
  material_child = OBJECT_HANDLE_NONE;
  for (weapon_hook& hook : hooks) hook = weapon_hook{};
  shot = shot_record{};
  spread = heat = flash_level = 0.0f;
  tracer_counter = overheated = 0;
  overheat_effect = muzzle_flash = muzzle_smoke = tool_effect = tool_effect_2 = OBJECT_HANDLE_NONE;
  for (int32_t& tag : tags) tag = -1;
  shots_fired = 0;
  loop_sound = sound_instance = npc_sound_index = -1;
  for (object_handle& a : attachments) a = OBJECT_HANDLE_NONE;
  attachment_count = 0;
  for (weapon_arc& arc : arcs) arc = weapon_arc{};
  hit_loop_timer = timestamp();
  charge = glow = 0.0f;
}

weapon* weapon_from_object(object* obj) {
  // The type and subtype are checked before the cast, so a null or unrelated object gives null
  // cheaply.
  if (!obj || obj->type != OBJECT_TYPE_ITEM || obj->subtype != OBJECT_SUBTYPE_WEAPON) return nullptr;
  return dynamic_cast<weapon*>(obj);
}

weapon* weapon_from_handle(object_handle handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : weapon_from_object(object_from_handle(handle));
}

const weapon_info_record* weapon_info_of_handle(uint32_t handle) {
  const weapon* w = weapon_from_handle(handle);
  return w ? w->winfo : nullptr;
}

// Lets the world create weapons from the fixed pool; give_back is bound to each record later, when
// it is taken.
bool weapon_class_install() {
  world_class_pool pool;
  pool.alloc = pool_alloc;
  pool.used = pool_used;
  pool.pool_bytes = object_class_pool<weapon, WEAPON_POOL_SIZE>::BYTES;
  pool.capacity = WEAPON_POOL_SIZE;
  return world_class_pool_install("weapon", pool);
}

int weapons_used() { return pool_used(); }

weapon* const* weapons_live() { return g_live; }

// Writes the position and the two row indices a new weapon is loaded from. The item index goes in
// as well, so creation_row takes its item from the block. A row without an item is refused.
bool weapon_create_props_init(prop_block* block, const vector3& position, const matrix33& orientation,
                              const weapon_info* row) {
  if (!row || !row->item) {
    msg_set("weapon: %s has no item row", row ? row->name : "a null row");
    return false;
  }
  const int32_t index = row->index;
  const int32_t item_index = row->item->index;
  return prop_block_make_transform(position, block, orientation, nullptr) &&
         prop_block_set_value(block, pk_wep_info.hash, &index, 4) &&
         prop_block_set_value(block, pk_item_info.hash, &item_index, 4);
}

int weapon_restriction_bit(int unique_id) {
  for (const restriction_entry& entry : RESTRICTIONS)
    if (entry.unique_id == unique_id) return entry.bit;
  return -1;
}

bool weapon_restricted(const weapon_info* row, uint16_t restriction_word) {
  // A null row or an unlisted weapon gives -1, and the test for that comes before the shift
  // because shifting by a negative count is undefined.
  const int bit = row ? weapon_restriction_bit(row->unique_id) : -1;
  return bit >= 0 && ((restriction_word >> bit) & 1u) != 0;
}

// ---- serialize ----

bool weapon::serialize_prop_block(prop_block* block, bool read) {
  // Writing stores the item part first. Reading goes to read_weapon_props instead, which must know
  // the weapon row before it loads the item part.
  if (!read) return item::serialize_prop_block(block, false) && write_weapon_props(block);
  return read_weapon_props(block);
}

bool weapon::read_weapon_props(prop_block* block) {
  const weapon_info* row = row_of(block);
  if (!row) return false;
  // The restriction is checked before anything in the record changes, so a barred weapon fails to
  // load with its previous state intact.
  if (g_services.is_multiplayer() && weapon_restricted(row, multiplayer_services_get().restriction_word())) {
    msg_set("weapon: %s is restricted in this match", row->name);
    return false;
  }
  winfo = row;  // the item part takes the row's item when the block names none
  if (!item::serialize_prop_block(block, true)) {
    // A failed item part takes the row back, so a half-loaded weapon has no winfo and the frame
    // passes skip it.
    winfo = nullptr;
    return false;
  }
  reset_state();
  state_flags = 0;
  read_value(pk_wep_flags, block, &state_flags);
  // The stored flags may carry last frame's trigger state; without it a loaded weapon does not
  // appear to have been held before.
  state_flags &= static_cast<uint8_t>(~WEAPON_TRIGGER_WAS_HELD);
  magazine_rounds = reserve_rounds = 0;
  // Defaults for blocks that store no rounds. A magazine of 30 with 4 magazines gives 30 loaded
  // and 90 in reserve; if the weapon may carry only 100 in all, the reserve becomes 70. A row with
  // no magazines starts empty, and a melee weapon holds one round that stands for being usable.
  if (row->ammo_type == AMMO_MELEE) {
    magazine_rounds = 1;
  } else if (row->magazines > 0) {
    magazine_rounds = row->magazine_size;
    reserve_rounds =
        std::min(row->magazine_size * (row->magazines - 1), weapon_get_max_rounds(this) - row->magazine_size);
  }
  // Stored counts replace the defaults as they are, without being clamped to the magazine or the
  // maximum.
  read_value(pk_wep_mag_rnds, block, &magazine_rounds);
  read_value(pk_wep_res_rnds, block, &reserve_rounds);
  // Starts with the full delay of a non-player holder already gathered, so such a holder need not
  // wait before the first shot.
  refire_accumulator = row->npc_refire_delay;
  read_value(pk_wep_refire_delay, block, &refire_accumulator);
  int32_t ms = 0;
  // Timers are stored as milliseconds left rather than as a point in time. A shot fired 400 ms
  // before saving is stored as about -400 and comes back as lying that far in the past.
  if (read_value(pk_wep_last_fired_timer, block, &ms)) timestamp_set(last_fired, ms);
  if (read_value(pk_wep_reload_delay, block, &ms)) timestamp_set(reload_timer, ms);
  spread = row->spread_min;
  // Set to run out at once rather than left unset, so the first shot can raise its stimulus and no
  // hold is active.
  timestamp_set(stimulus_timer, 0);
  timestamp_set(strike_timer, 0);
  timestamp_set(hold_timer, 0);
  // Chosen once per load and kept for looping fire. It needs winfo, which is why it comes after
  // the row is set.
  npc_sound_index = weapon_pick_npc_fire_sound(this, -1);
  return true;
}

const item_info* weapon::creation_row(const prop_block* block) {
  int32_t index = -1;
  // A block that names its own item, by index or by text, wins. The weapon row's item is used only
  // when the block names none.
  if (read_value(pk_item_info, block, &index) || prop_block_get_text(pk_item_type, block) || !winfo || !winfo->item)
    return item::creation_row(block);
  return winfo->item;
}

bool weapon::write_weapon_props(prop_block* block) {
  // A weapon without a row is written as index -1, which row_of does not fall back from when the
  // block is read.
  const int32_t index = winfo ? winfo->index : -1;
  bool ok = prop_block_set_value(block, pk_wep_info.hash, &index, 4) &&
            prop_block_set_value(block, pk_wep_mag_rnds.hash, &magazine_rounds, 4) &&
            prop_block_set_value(block, pk_wep_res_rnds.hash, &reserve_rounds, 4) &&
            prop_block_set_value(block, pk_wep_flags.hash, &state_flags, 1) &&
            prop_block_set_value(block, pk_wep_refire_delay.hash, &refire_accumulator, 4);
  // A timer that is not running is left out, and its missing key keeps it unset on load. Writing
  // some value instead would make weapon_is_reloading true for a weapon that was not reloading.
  if (ok && timestamp_valid(reload_timer)) {
    const int32_t left = timestamp_time_left(reload_timer);
    ok = prop_block_set_value(block, pk_wep_reload_delay.hash, &left, 4);
  }
  if (ok && timestamp_valid(last_fired)) {
    const int32_t left = timestamp_time_left(last_fired);  // below 0: the shot lies in the past
    ok = prop_block_set_value(block, pk_wep_last_fired_timer.hash, &left, 4);
  }
  return ok;
}

bool weapon::stream_in_out(bool in) {
  if (!item::stream_in_out(in)) return false;
  if (in) {
    // Tag handles are looked up again at each stream-in and not kept from an earlier one. Until
    // then they are -1, and the muzzle falls back to the weapon's position.
    for (int i = 0; i < WEAPON_TAG_COUNT; ++i) tags[i] = find_tag(TAG_NAMES[i]);
  } else if (state_flags & WEAPON_SHEEN_APPLIED) {
    // The flag is cleared together with the effect; if it stayed set, weapon_update_sheen would
    // take the sheen as present and not put it back after the next stream-in.
    weapon_stop_effects(this);
    state_flags &= static_cast<uint8_t>(~WEAPON_SHEEN_APPLIED);
  }
  return true;
}

void weapon::detach_all() {
  item::detach_all();
  // The firing loop fades out over 100 ms, while sound_instance further down is cut off at once.
  if (loop_sound >= 0) audio_services_get().weapon_sound_stop(loop_sound, LOOP_FADE_MS);
  loop_sound = -1;
  stop_effect(muzzle_flash);
  // The smoke is detached before it is stopped; stop_effect clears the handle, so the reverse
  // order would have nothing left to detach.
  if (muzzle_smoke != OBJECT_HANDLE_NONE) g_services.effect_detach(muzzle_smoke);
  stop_effect(muzzle_smoke);
  stop_effect(overheat_effect);
  stop_effect(tool_effect);
  stop_effect(tool_effect_2);
  if (sound_instance >= 0) audio_services_get().weapon_sound_stop(sound_instance, 0);
  sound_instance = -1;
  weapon_stop_effects(this);
}

bool weapon::is_owned() const {
  if (owner == OBJECT_HANDLE_NONE) return false;
  // A non-inventory weapon stops counting as owned once last_fired is set, even while its owner
  // handle remains. Other weapons are owned as long as they have an owner.
  return !(winfo && (winfo->flags & WEAPON_NON_INVENTORY)) || !timestamp_valid(last_fired);
}

// ---- queries ----

int weapon_get_magazine_size(const weapon* w) {
  if (!w->winfo) return 0;
  float ammo = 1.0f, refire = 1.0f;
  bool unlimited = false;
  return backpack_of(w, &ammo, &refire, &unlimited) ? scaled(w->winfo->magazine_size, ammo) : w->winfo->magazine_size;
}

int weapon_get_max_rounds(const weapon* w) {
  // The order of the tests decides: unlimited reserves outside an activity win over the match
  // limit, and that limit wins over the row, the upgrade and the backpack.
  if (!g_services.activity_running() && g_services.unlimited_reserves()) return INT_MAX;
  if (g_services.is_multiplayer()) return MULTIPLAYER_MAX_ROUNDS;
  if (!w->winfo) return 0;
  int32_t rounds = w->winfo->max_rounds;
  // Only a player's weapon uses the upgraded maximum, and an upgrade value of 0 means the row has
  // none. The backpack factor is then applied to whichever maximum was chosen.
  if (player_holder(w) && w->winfo->max_rounds_upgrade != 0 && g_services.ammo_upgrade_enabled(w->winfo))
    rounds = w->winfo->max_rounds_upgrade;
  float ammo = 1.0f, refire = 1.0f;
  bool unlimited = false;
  return backpack_of(w, &ammo, &refire, &unlimited) ? scaled(rounds, ammo) : rounds;
}

// A weapon without a row counts as using rounds, since neither exemption matches it.
bool weapon_uses_ammo(const weapon* w) { return !is_class(w, WEAPON_CLASS_REPAIR) && !is_ammo(w, AMMO_MELEE); }

bool weapon_ammo_is_free(const weapon* w) { return !weapon_uses_ammo(w) || g_services.unlimited_ammo_setting(); }

namespace {

// A turret's guns use no rounds unless its row marks them limited; a limited primary still fires
// freely for anyone but a player.
bool turret_gun_has_unlimited_ammo(const weapon* w) {
  // A gun whose turret or turret row cannot be found fires freely.
  turret* t = turret_from_handle(w->turret);
  if (!t || !t->info) return true;
  const bool primary = t->primary_weapon == w->handle;
  // Each of the two guns has its own flag, so the primary can be limited while the secondary is
  // not, and the reverse.
  if (!(t->info->flags & (primary ? TURRET_LIMITED_AMMO_PRIMARY : TURRET_LIMITED_AMMO_SECONDARY))) return true;
  // A limited secondary uses rounds whoever operates it; only the primary goes on to ask who the
  // operator is.
  if (!primary) return false;
  const object* op = t->operator_handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(t->operator_handle);
  return !op || op->subtype != OBJECT_SUBTYPE_PLAYER;
}

}  // namespace

bool weapon_has_unlimited_ammo(const weapon* w) {
  // A turret gun is decided by its turret alone; its holder, a backpack or the ammunition setting
  // have no say here.
  if (w->turret != OBJECT_HANDLE_NONE) return turret_gun_has_unlimited_ammo(w);
  object* holder = holder_of(w);
  if (holder && !g_services.is_multiplayer() && g_services.holder_unlimited_ammo(holder)) return true;
  float ammo = 1.0f, refire = 1.0f;
  bool unlimited = false;
  if (backpack_of(w, &ammo, &refire, &unlimited) && unlimited) return true;
  // In a match the setting counts only for the local player's own weapon; outside one it covers
  // every weapon that uses rounds.
  const bool local = held_by_local_player(w);
  return weapon_uses_ammo(w) && (!g_services.is_multiplayer() || local) && g_services.unlimited_ammo_setting();
}

bool weapon_info_is_ranged(const weapon_info* info) {
  // A null row is treated as AMMO_NONE, so it is not ranged. Melee and thrown weapons fall to the
  // default as well, which leaves them without a muzzle and so without shot sound, flash or smoke
  // from here.
  switch (info ? info->ammo_type : AMMO_NONE) {
    case AMMO_BULLET:
    case AMMO_PROJECTILE:
    case AMMO_ELECTRICITY:
    case AMMO_REPAIR:
    case AMMO_BLANKS:
    case AMMO_FLAME: return true;
    default: return false;
  }
}

bool weapon_has_ammo(const weapon* w) {
  // Magazine and reserve are added, so a weapon with an empty magazine still has ammunition while
  // a reload could fill it.
  return w->magazine_rounds + w->reserve_rounds > 0 || !weapon_uses_ammo(w) || weapon_ammo_is_free(w) ||
         weapon_has_unlimited_ammo(w);
}

// Uses the flash tag once the model is created and the tag was found, otherwise the weapon's own
// position and orientation. When it returns false the outputs have not been written.
bool weapon_get_muzzle_transform(weapon* w, vector3* position, matrix33* orientation) {
  if (!has_muzzle(w)) return false;
  if (w->render_created && w->tags[WEAPON_TAG_MUZZLE_FLASH] >= 0) {
    w->get_tag_transform(w->tags[WEAPON_TAG_MUZZLE_FLASH], position, orientation, nullptr, nullptr);
    return true;
  }
  *position = w->position;
  *orientation = w->orientation;
  return true;
}

// 0 is too close, 1 the preferred distance, 2 still within reach, 3 out of range. With limits of 5
// and 20 and a range of 50, a distance of 3 gives 0, 20 gives 1, 50 gives 2 and 51 gives 3. The
// weapon must have a row.
int weapon_range_band(const weapon* w, float distance) {
  const weapon_info* row = w->winfo;
  if (distance < row->min_engagement_distance) return 0;
  if (distance <= row->max_engagement_distance) return 1;
  return distance <= row->range ? 2 : 3;
}

float weapon_holder_refire_delay(const weapon* w) {
  if (!player_holder(w)) return w->winfo->npc_refire_delay;
  float ammo = 1.0f, refire = 1.0f;
  bool unlimited = false;
  // A backpack factor below 1 shortens the delay: 0.2 s at a factor of 0.5 becomes 0.1 s.
  return backpack_of(w, &ammo, &refire, &unlimited) ? w->winfo->refire_delay * refire : w->winfo->refire_delay;
}

// Not a plain query: an active hold also marks the weapon busy.
bool weapon_hold_active(weapon* w) {
  if (!timestamp_valid(w->hold_timer) || timestamp_elapsed(w->hold_timer)) return false;
  w->state_flags |= WEAPON_BUSY;
  return true;
}

bool weapon_refire_ready(weapon* w) {
  // A hook that returns true vetoes, and it is asked first, so it blocks the shot however much
  // time has gathered.
  const weapon_hook& veto = w->hooks[WEAPON_HOOK_REFIRE_VETO];
  if (veto.fn && veto.fn(WEAPON_HOOK_REFIRE_VETO, w, veto.argument)) return false;
  return w->refire_accumulator >= weapon_holder_refire_delay(w);
}

// Depends on the timer being set, not on its time being up. A reload that has run out still blocks
// firing until weapon_finish_reload has moved the rounds and cleared the timer.
bool weapon_is_reloading(const weapon* w) { return timestamp_valid(w->reload_timer); }

bool weapon_can_fire(weapon* w) {
  // A trigger already marked as held gives no new start of fire.
  if (w->state_flags & WEAPON_TRIGGER_HELD) return false;
  const weapon_hook& veto = w->hooks[WEAPON_HOOK_FIRE_VETO];
  if (veto.fn && veto.fn(WEAPON_HOOK_FIRE_VETO, w, veto.argument)) return false;
  // Automatic weapons are not tested for the refire delay here, so their trigger may go down
  // before the delay is over.
  if (w->winfo->trigger_type != WEAPON_TRIGGER_AUTOMATIC && !weapon_refire_ready(w)) return false;
  if (weapon_is_reloading(w) || w->overheated) return false;
  // Looks at the reserve too, so true does not promise a round in the magazine.
  return weapon_has_ammo(w);
}

int32_t weapon_time_since_fired(const weapon* w) {
  if (!timestamp_valid(w->last_fired)) return -1;
  // An automatic weapon with its trigger held is firing now, whatever the time of its last round.
  // -1 above means it has not fired.
  if (w->winfo->trigger_type == WEAPON_TRIGGER_AUTOMATIC && (w->state_flags & WEAPON_TRIGGER_HELD)) return 0;
  return timestamp_time_since(w->last_fired);
}

bool weapon_idle_since_fire(const weapon* w) {
  // With a reload delay of 1500 the weapon is idle from 3000 after its last shot; one that has not
  // fired is idle already.
  return !timestamp_valid(w->last_fired) || timestamp_time_since(w->last_fired) >= 2 * w->winfo->reload_delay;
}

void weapon_get_spread_range(const weapon* w, float* minimum, float* maximum) {
  object* holder = holder_of(w);
  // A character may bring its own limits; when the service declines, the row's are written, so
  // both outputs hold a value either way.
  if (holder && holder->type == 0 && g_services.holder_spread_range(holder, w->winfo, minimum, maximum)) return;
  *minimum = w->winfo->spread_min;
  *maximum = w->winfo->spread_max;
}

// ---- ammunition ----

void weapon_set_clip_ammo(weapon* w, int32_t rounds) {
  w->magazine_rounds = std::clamp(rounds, 0, weapon_get_magazine_size(w));
}

void weapon_set_reserve_ammo(weapon* w, int32_t rounds) {
  // The reserve may hold what the maximum leaves after a full magazine, whatever the magazine
  // holds now: a maximum of 120 and a magazine of 30 allow 90. The inner max keeps the clamp's
  // upper bound from falling below zero.
  w->reserve_rounds = std::clamp(rounds, 0, std::max(0, weapon_get_max_rounds(w) - weapon_get_magazine_size(w)));
}

void weapon_fill_rounds(weapon* w) {
  // The magazine goes first, because the reserve is worked out from what it then holds.
  weapon_set_clip_ammo(w, weapon_get_magazine_size(w));
  weapon_set_reserve_ammo(w, weapon_get_max_rounds(w) - w->magazine_rounds);
}

int32_t weapon_reserve_room(const weapon* w) {
  // Zero rather than negative when the reserve is above its limit, as after a backpack that raised
  // it is gone.
  return std::max(0, weapon_get_max_rounds(w) - weapon_get_magazine_size(w) - w->reserve_rounds);
}

int32_t weapon_magazine_room(const weapon* w) { return std::max(0, weapon_get_magazine_size(w) - w->magazine_rounds); }

int32_t weapon_add_rounds(weapon* w, int32_t rounds) {
  if (rounds <= 0) return 0;
  // Must come before the counts change, since an empty magazine is the sign that the rockets are
  // not on show.
  if (w->magazine_rounds == 0) weapon_show_loaded_rockets(w);
  // The reserve is filled before the magazine, so picking up rounds does not replace a reload.
  // With a magazine of 10 holding 4, a maximum of 40 and 25 in reserve, adding 12 puts 5 in
  // reserve and 6 in the magazine. It returns 11, and one round is not taken.
  const int32_t to_reserve = std::min(rounds, weapon_reserve_room(w));
  w->reserve_rounds += to_reserve;
  const int32_t to_magazine = std::min(rounds - to_reserve, weapon_magazine_room(w));
  w->magazine_rounds += to_magazine;
  return to_reserve + to_magazine;
}

int weapon_show_loaded_rockets(weapon* w) {
  const weapon_info* row = w ? w->winfo : nullptr;
  const item_info* model = w ? w->info : nullptr;
  // Applies to a single weapon row, matched by exact name; any other weapon makes no objects and
  // returns 0.
  if (!row || !model || !row->name || strcmp(row->name, THERMOBARIC_ROCKETS) != 0) return 0;
  // Rockets already shown (rounds added twice to a magazine still empty) are not made again.
  object* child = w->first_child;
  // One child of prop type 1 is proof enough that the rockets are shown, so the whole call ends
  // there.
  for (int n = object_child_count(w); n > 0 && child; --n, child = child->next_sibling) {
    const item* shown = item_from_object(child);
    if (shown && shown->prop_type == 1) return 0;
  }
  const int tag = w->find_tag(THERMOBARIC_TAG);
  int made = 0;
  for (int i = 0; i < model->prop_count; ++i) {
    const item_prop& prop = model->props[i];
    // Only props of type 1 that name a known item row become rockets. A prop that cannot be
    // prepared or created is skipped, and the rest are still made.
    const item_info* prop_row = prop.type == 1 ? item_info_find(prop.file) : nullptr;
    prop_block block;
    if (!prop_row || !item_create_props_init(&block, w->position, w->orientation, prop_row, THERMOBARIC_PROP_FLAGS,
                                             w->collision_filter, -1.0f))
      continue;
    world& wm = world_main();
    item* rocket = item_from_object(
        object_create(&wm, object_type_id("item"), &block, zone_from_handle(w->handle, &wm), OBJECT_HANDLE_NONE));
    if (!rocket) continue;
    // This mark is what the search through the children above looks for on a later call.
    rocket->prop_type = 1;
    object_attach_to_tag(w, rocket, tag, -1, false, true);
    ++made;
  }
  return made;
}

bool weapon_controller_play(anim_controller* c, int action, float rate) {
  if (!c) return false;
  // Any action other than a reload plays in the fire group. A negative result from the controller
  // means nothing was started.
  const int group = action == WEAPON_ACTION_RELOAD ? WEAPON_GROUP_RELOAD : WEAPON_GROUP_FIRE;
  return anim_play_action(c, action, group, 0, rate, 1.0f) >= 0;
}

void weapon_begin_reload(weapon* w, int32_t duration_ms) {
  timestamp_set(w->reload_timer, duration_ms);
  // A player's weapon in a match reloads at the rate that makes its holder's reload last as long.
  float rate = 1.0f;
  if (object* player = player_holder(w); player && g_services.is_multiplayer() && duration_ms > 0) {
    const int32_t length = multiplayer_services_get().holder_reload_length(player);
    // A holder's reload of 2000 ms against a duration of 2500 ms gives a rate of 0.8. The duration
    // was tested above zero because it is the divisor.
    if (length > 0) rate = float(length) / float(duration_ms);
  }
  g_services.play_action(w, WEAPON_ACTION_RELOAD, rate);
}

void weapon_finish_reload(weapon* w) {
  const int32_t magazine = weapon_get_magazine_size(w);
  object* holder = holder_of(w);
  // Holders other than players, and weapons whose ammunition is free, get at least two magazines
  // in reserve before loading, so their reloads do not run dry.
  if (weapon_ammo_is_free(w) || !holder || !g_services.is_player(holder))
    w->reserve_rounds = std::max(w->reserve_rounds, 2 * magazine);
  const int32_t loaded = std::min(magazine, w->magazine_rounds + w->reserve_rounds);
  // Only the difference moves. With 10 in a magazine of 30 and 12 in reserve, 22 are loaded and
  // the reserve falls to 0. If the magazine holds more than its present size, the difference is
  // negative and the surplus returns to the reserve.
  w->reserve_rounds -= loaded - w->magazine_rounds;
  w->magazine_rounds = loaded;
  // Clearing the timer is what ends the reload for weapon_is_reloading and stops weapon_update
  // from finishing it again.
  w->reload_timer = timestamp();
  // The first pistol's last reserve rounds point the player to where more are found.
  if (w->reserve_rounds == 0 && holder && g_services.is_player(holder) && !g_services.is_multiplayer() &&
      w->winfo->name && strcasecmp(w->winfo->name, "viz_pistol") == 0)
    interface_services_get().tool_tip("VIZ_Ammo");
}

void weapon_scale_dropped_ammo_with(weapon* w, float random_factor, float ammo_factor) {
  const int32_t magazine = weapon_get_magazine_size(w);
  const float scale = w->winfo->dropped_ammo_scale;
  int32_t m = static_cast<int32_t>(float(magazine) * (random_factor * scale));
  // A dropped weapon has at least one round in this figure, however small the scale.
  if (m <= 0) m = 1;
  const int32_t total = w->magazine_rounds + w->reserve_rounds;
  w->magazine_rounds = std::clamp(m, 0, magazine);
  // The reserve is the scaled total less the magazine's share. With a magazine of 30, a scale of
  // 0.5, both factors 1 and 90 rounds in all, 15 go into the magazine and 45 - 15 = 30 into the
  // reserve. The total must be taken before the magazine count is overwritten.
  const int32_t reserve = static_cast<int32_t>(float(total) * scale * ammo_factor) - m;
  w->reserve_rounds = std::clamp(reserve, 0, std::max(0, weapon_get_max_rounds(w) - magazine));
}

void weapon_scale_dropped_ammo(weapon* w) {
  // missing: the game flow's difficulty factor of dropped ammunition; it is 1.
  weapon_scale_dropped_ammo_with(w, random_float_range(0.5f, 1.5f), 1.0f);
}

// ---- effects and sounds ----

void weapon_set_heat(weapon* w, float level) {
  w->heat = std::clamp(level, 0.0f, 1.0f);
  // Overheating starts only at full heat. From then on the weapon stays blocked until
  // weapon_update has cooled it to zero, and more heat does not start a second effect.
  if (w->heat < 1.0f || w->overheated) return;
  w->overheated = 1;
  if (w->winfo->overheated_effect < 0) return;
  w->overheat_effect =
      g_services.effect_create(w->handle, w->winfo->overheated_effect, w->tags[WEAPON_TAG_MUZZLE_FLASH], true);
  if (w->overheat_effect != OBJECT_HANDLE_NONE) g_services.effect_set_param(w->overheat_effect, OVERHEAT_PARAM, 1.0f);
}

void weapon_play_no_ammo_sound(const weapon* w) {
  if (w && w->winfo && w->winfo->no_ammo_sound >= 0)
    audio_services_get().weapon_sound_play(w->winfo->no_ammo_sound, w->position, 1.0f);
}

bool weapon_muzzle_flash_visible(const weapon* w) {
  // The flash is hidden only from the local player looking through a scope; the same weapon in
  // other hands still shows it.
  return drawn(w) && !(held_by_local_player(w) && g_services.player_in_scope());
}

void weapon_stop_effects(weapon* w) {
  // Removes whichever material effect is on, the sheen included, since they share these handles.
  // WEAPON_SHEEN_APPLIED is left to the caller.
  for (int32_t& handle : w->material_effects) remove_material_effect(handle);
  remove_material_effect(w->material_child_effect);
  w->material_effect_id = -1;
}

void weapon_apply_material_effect(weapon* w, int row) {
  weapon_stop_effects(w);
  // The old effect is already gone here, so a negative row simply takes the effect off.
  if (row < 0) return;
  w->material_effect_id = row;
  w->material_effects[0] = g_services.material_effect_add(w, row, -1, 0);
  if (item* child = item_from_object(object_from_handle(w->material_child)))
    w->material_child_effect = g_services.material_effect_add(child, row, -1, 0);
}

void weapon_update_sheen(weapon* w) {
  const bool applied = (w->state_flags & WEAPON_SHEEN_APPLIED) != 0;
  if (wants_sheen(w)) {
    // The flag makes this act only on a change; without it the effect would be removed and added
    // again every frame.
    if (applied) return;
    weapon_apply_material_effect(w, weapon_sheen_effect());
    w->state_flags |= WEAPON_SHEEN_APPLIED;
  } else if (applied) {
    weapon_stop_effects(w);
    w->state_flags &= static_cast<uint8_t>(~WEAPON_SHEEN_APPLIED);
  }
}

void weapon_propagate_material_effect(weapon* w) {
  object* child = w->first_child;
  const object_handle current = child && item_from_object(child) ? child->handle : OBJECT_HANDLE_NONE;
  // Work is needed only when the first child has changed. The old child's effect is removed before
  // the new one gets its own, as there is a single handle for both.
  if (current == w->material_child) return;
  remove_material_effect(w->material_child_effect);
  w->material_child = current;
  if (current != OBJECT_HANDLE_NONE && w->material_effect_id >= 0)
    w->material_child_effect = g_services.material_effect_add(child, w->material_effect_id, -1, 0);
}

int weapon_pick_npc_fire_sound(weapon* w, int) {
  const weapon_info* row = w->winfo;
  const int count = row ? std::min(row->npc_fire_sound_count, WEAPON_NPC_FIRE_SOUNDS_MAX) : 0;
  if (count <= 0) return -1;
  int uses[WEAPON_NPC_FIRE_SOUNDS_MAX] = {};
  // Counts how many other live weapons of the same row use each variant; this weapon's own choice
  // is left out.
  for (weapon* other : g_live)
    if (other && other != w && other->winfo == row && other->npc_sound_index >= 0 && other->npc_sound_index < count)
      ++uses[other->npc_sound_index];
  const int drawn_index = random_int_range(0, count - 1);
  int lowest = 0;
  for (int i = 1; i < count; ++i)
    if (uses[i] < uses[lowest]) lowest = i;
  // A random variant is kept unless another is used less. With uses of 2, 0 and 1, a draw of 0
  // changes to 1, while a draw of 1 stays. When all are used equally the draw stands, so the first
  // variant is not favoured.
  return uses[lowest] < uses[drawn_index] ? lowest : drawn_index;
}

void weapon_stop_muzzle_smoke(weapon* w) {
  w->smoke_timer = timestamp();
  stop_effect(w->muzzle_smoke);
}

void weapon_stop_looping_effects(weapon* w, bool force) {
  // The arc welder's loop outlasts an ordinary stop and ends only when forced; its flash is
  // stopped either way.
  if (w->loop_sound >= 0 && (force || !is_class(w, WEAPON_CLASS_ARC_WELDER))) {
    audio_services_get().weapon_sound_stop(w->loop_sound, LOOP_FADE_MS);
    w->loop_sound = -1;
  }
  stop_effect(w->muzzle_flash);
}

void weapon_start_looping_effects(weapon* w) {
  if (w && w->winfo && (w->winfo->flags & WEAPON_LOOPING_EFFECTS) && drawn(w)) start_looping_effects(w);
}

void weapon_fire_effects(weapon* w) {
  const weapon_info* row = w->winfo;
  // Single-trigger weapons get shot effects on each shot even when their row is marked as looping.
  // For the others a running flash shows that the loop has already started.
  if (row->trigger_type == WEAPON_TRIGGER_SINGLE || !(row->flags & WEAPON_LOOPING_EFFECTS))
    start_shot_effects(w);
  else if (w->muzzle_flash == OBJECT_HANDLE_NONE && drawn(w))
    start_looping_effects(w);
  g_services.play_action(w, WEAPON_ACTION_FIRE, 1.0f);
  if (held_by_local_player(w)) {
    if (row->fire_camera_shake) camera_shake_start(row->fire_camera_shake, 1.0f);
    weapon_player_recoil(w, random_float_range(0.07f, 0.13f));
  }
  // The timer limits how often a burst raises the stimulus, and the wait it sets depends on who
  // holds the weapon.
  if (row->sound_radius > 0.0f && timestamp_elapsed(w->stimulus_timer)) {
    g_services.firearm_stimulus(w->owner, row);
    object* holder = holder_of(w);
    timestamp_set(w->stimulus_timer, holder && g_services.is_player(holder) ? PLAYER_STIMULUS_MS : NPC_STIMULUS_MS);
  }
  // Has to follow the effect starters above, because they clear this timer through
  // weapon_stop_muzzle_smoke. Each shot pushes it back, so smoke comes only after a pause in
  // firing.
  timestamp_set(w->smoke_timer, WEAPON_SMOKE_DELAY_MS);
  if (weapon_muzzle_flash_visible(w)) w->flash_level = WEAPON_FLASH_LEVEL;
}

void weapon_player_recoil(weapon* w, float fraction) {
  const int zoom = g_services.player_zoom_mode();
  // The sway is set before the turret and kick tests, so weapons without recoil start it too.
  if (zoom == 3 && interface_services_get().scope_sway_option())
    timestamp_set(g_scope_sway_timer, WEAPON_SCOPE_SWAY_MS);
  if (w->turret != OBJECT_HANDLE_NONE || w->winfo->recoil_kick <= 0.0f) return;
  // Zoom modes other than 0 and 1 take half the kick: a kick of 2 with a fraction of 0.1 moves the
  // pitch by 0.1 instead of 0.2.
  const float kick = zoom == 0 || zoom == 1 ? w->winfo->recoil_kick : w->winfo->recoil_kick * RECOIL_HALF;
  // The pitch grows downwards: the muzzle climbs, and the camera returns to where it was aimed.
  camera_controller& camera = camera_record();
  on_foot_camera_state& s = camera.on_foot;
  // Only the first shot stores the pitch to return to. Later shots, fired while the flag is set,
  // would otherwise store a view that has already climbed.
  if (!(s.recoil_flags & ON_FOOT_RECOIL_RETURN)) {
    s.recoil_return_pitch = camera.pitch;
    s.recoil_flags |= ON_FOOT_RECOIL_RETURN;
  }
  camera.pitch -= kick * fraction;
}

timestamp& weapon_scope_sway_timer() { return g_scope_sway_timer; }

void weapon::prepare_sounds() {
  if (!winfo) return;
  for (const int sound : {winfo->fire_sound, winfo->secondary_sound, winfo->reload_sound, winfo->no_ammo_sound,
                          winfo->special_sound, winfo->upgrade_sound})
    if (sound >= 0) audio_services_get().sound_prepare(sound, WEAPON_SOUND_PREPARE);
}

// ---- per-frame passes ----

void weapon_pre_update(weapon* w, float frame_time) {
  if (!w->winfo) return;
  const float delay = weapon_holder_refire_delay(w);
  // Time gathered beyond the delay is cut off before the frame is added, so a long pause does not
  // save up several shots. With a delay of 0.1 s, ten idle seconds leave 0.1 s plus one frame. The
  // lower bound limits the debt to the prefire delay.
  w->refire_accumulator = std::max(-w->winfo->prefire_delay, std::min(w->refire_accumulator, delay)) + frame_time;
  // Copies the trigger state as it stands when the pass runs, so it must run before the frame's
  // changes to WEAPON_TRIGGER_HELD for the two flags to tell a new press from a held one.
  if (w->state_flags & WEAPON_TRIGGER_HELD)
    w->state_flags |= WEAPON_TRIGGER_WAS_HELD;
  else
    w->state_flags &= static_cast<uint8_t>(~WEAPON_TRIGGER_WAS_HELD);
}

void weapon_update(weapon* w, float frame_time) {
  const weapon_info* row = w->winfo;
  if (!row) return;
  // Done first, so the rest of the frame works with the reloaded magazine.
  if (timestamp_valid(w->reload_timer) && timestamp_elapsed(w->reload_timer)) weapon_finish_reload(w);
  // Thrown weapons refill at once, without a reload: an empty magazine of size 1 with 4 in reserve
  // becomes 1 and 3. With free ammunition and no reserve, one round is made from nothing.
  if (row->ammo_type == AMMO_THROWN && w->magazine_rounds == 0) {
    if (w->reserve_rounds > 0) {
      const int32_t moved = std::min<int32_t>(w->reserve_rounds, weapon_get_magazine_size(w));
      w->magazine_rounds += moved;
      w->reserve_rounds -= moved;
    } else if (weapon_ammo_is_free(w)) {
      w->magazine_rounds = 1;
    }
  }
  // The cool-down time is the number of seconds from full heat to none: with 4 s, a frame of 0.1 s
  // removes 0.025. A row without such a time loses all its heat in one frame.
  const float cool = row->overheat_cool_down_time > 0.0f ? frame_time / row->overheat_cool_down_time : 1.0f;
  w->heat = std::clamp(w->heat - cool, 0.0f, 1.0f);
  if (w->overheated) {
    if (w->overheat_effect != OBJECT_HANDLE_NONE)
      g_services.effect_set_param(w->overheat_effect, OVERHEAT_PARAM, w->heat);
    // The block is lifted at zero, not just below full heat, so an overheated weapon has to cool
    // down completely.
    if (w->heat <= 0.0f) {
      w->overheated = 0;
      stop_effect(w->overheat_effect);
    }
  }
  update_spread(w, frame_time);
  if (w->loop_sound >= 0 || w->sound_instance >= 0) {
    vector3 muzzle;
    matrix33 orientation;
    if (weapon_get_muzzle_transform(w, &muzzle, &orientation))
      audio_services_get().sound_set_position(w->loop_sound >= 0 ? w->loop_sound : w->sound_instance, muzzle);
  }
  w->flash_level = std::max(0.0f, w->flash_level - FLASH_FALL_PER_SECOND * frame_time);
  update_smoke(w, frame_time);
  // Catches a looping flash whose weapon was hidden or began to fade after the flash had started.
  if (w->muzzle_flash != OBJECT_HANDLE_NONE && !drawn(w)) stop_effect(w->muzzle_flash);
  weapon_update_sheen(w);
  // Runs after the sheen, so a child attached since the last frame gets the effect that is on the
  // weapon now.
  weapon_propagate_material_effect(w);
}

void weapons_pre_update_pass(float frame_time) {
  // A record can be taken from the pool without having a handle yet; it is skipped until it has
  // one. Null slots are tested as they are reached, so a weapon given back during the pass does no
  // harm to the walk.
  for (weapon* w : g_live)
    if (w && w->handle != OBJECT_HANDLE_NONE) weapon_pre_update(w, frame_time);
}

void weapons_update_pass(float frame_time) {
  for (weapon* w : g_live)
    if (w && w->handle != OBJECT_HANDLE_NONE) weapon_update(w, frame_time);
}

weapon_services_table& weapon_services_table_get() { return g_services; }
// Puts back the defaults of every entry at once, including those installed by other subsystems.
void weapon_services_table_reset() { g_services = DEFAULT_SERVICES; }
