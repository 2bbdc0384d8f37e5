#include "game/progress_wiring.h"

#include <cstring>

#include "app/gameplay_tables.h"
#include "app/telemetry.h"
#include "app/upgrades.h"
#include "base/hash.h"
#include "base/message.h"
#include "characters/anim/anim_instance.h"
#include "characters/human_instance.h"
#include "characters/human_pass_services.h"
#include "characters/human_passes.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_finds.h"
#include "characters/player_inventory.h"
#include "characters/player_life.h"
#include "characters/player_progress.h"
#include "characters/player_squads.h"
#include "destruction/building_damage.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_tables.h"
#include "effects/material_effects.h"
#include "effects/matfx_table.h"
#include "effects/object_effect.h"
#include "render/resources/skin_instance.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/item_touch.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "world/districts.h"
#include "world/object.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

bool piece_position(object_handle piece, float xyz[3]) {
  const object* obj = object_from_handle(piece);
  if (!obj) return false;
  xyz[0] = obj->position.x;
  xyz[1] = obj->position.y;
  xyz[2] = obj->position.z;
  return true;
}

const char* local_district_name() {
  const player* p = local_player_get();
  const char* name = p ? district_name(district_handle_at(p->position)) : nullptr;
  return name ? name : "";
}

bool npc_in_squad(const npc* n) { return player_squad_has_member(n); }
bool human_in_squad(const human* h) {
  return h && h->subtype == OBJECT_SUBTYPE_NPC && player_squad_has_member(static_cast<const npc*>(h));
}

uint32_t district_checksum(uint32_t name_hash) {
  for (int i = 0; i < district_count(); ++i) {
    const char* name = district_name(district_at(i));
    if (name && stri_hash(name) == name_hash) return checksum_stri(name).value;
  }
  return 0;
}

// The local player's play time (mark 0) and its play time at the last death (mark 1), which the
// buildings compare with the time they were left; -1 without a local player.
int32_t local_play_time_mark(int mark) {
  const player* p = local_player_get();
  if (!p) return -1;
  return static_cast<int32_t>(mark == 0 ? p->meta.play_time_ms : p->meta.play_time_at_death);
}
int32_t local_play_time() { return local_play_time_mark(0); }
bool local_player_dead() {
  player* p = local_player_get();
  return p && p->is_dead();
}

// After a progress block is loaded: the hub's post-load step, the local player's weapons refilled
// to their maximum rounds, and every streamed-in destroyable building compares the play time it
// was left at with the block's play times (one broken too long ago, or before the last death,
// comes back).
void after_progress_load(player_meta_data*) {
  gameplay_hooks_run(GAMEPLAY_HOOK_POST_LOAD);
  player_refill_weapons();
  const world& w = world_main();
  if (!w.objects) return;
  const world_object_list& movers = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < movers.count; ++i) {
    object* o = w.objects[movers.items[i]];
    if (!o || o->is_being_destroyed() || !o->is_streamed_in() || std::strcmp(o->get_class_name(), "zvk_mover") != 0)
      continue;
    zvk_mover* m = static_cast<zvk_mover*>(o);
    if (m->shape) building_check_stream_out_time(m);
  }
}

// The material effect of a hammer's item row, -1 when the row names none or is not in the table.
int32_t hammer_effect(const char* hammer) {
  const item_info* row = hammer ? item_info_find(hammer) : nullptr;
  return row ? row->material_effect : -1;
}

// The effect on one render instance for as long as it is not removed; -1 without an instance.
int32_t effect_on(rl_renderable_instance* instance, int32_t effect) {
  if (!instance) return -1;
  matfx_params params;
  matfx_params_default(&params);
  return material_effect_add(instance, effect, params);
}

// The skin the player's body shows; its rig draws through it.
rl_renderable_instance* body_skin(const player* p) {
  const human_instance* r = human_instance_of(p);
  return r && r->anim ? r->anim->skin : nullptr;
}

// An attached item the effect shows on: not a weapon, projectile or backpack.
item* effect_item(object* child) {
  item* it = item_from_object(child);
  if (!it || it->subtype == OBJECT_SUBTYPE_WEAPON || it->subtype == OBJECT_SUBTYPE_PROJECTILE ||
      it->subtype == ITEM_SUBTYPE_BACKPACK)
    return nullptr;
  return it;
}

// The special effect on the player: its body (its own handle), then every attached item that shows
// it and the item's second instance while handles are left. Handle 0 is the rig's, which draws
// through the body's skin and so takes none of its own. The count of handle slots used.
int add_player_effect(player* p, int32_t effect, int32_t* handles, int capacity, int32_t* body_handle) {
  if (!p || effect < 0) return 0;
  if (body_handle) *body_handle = effect_on(body_skin(p), effect);
  int used = 0;
  if (capacity > 0) handles[used++] = -1;
  object* first = p->first_child;
  for (object* c = first; c && used < capacity; c = object_next_child(p, c)) {
    item* it = effect_item(c);
    if (!it) continue;
    rl_renderable_instance* shown = it->mesh_instance;
    if (!shown && it->character_instance) shown = it->character_instance->skin;
    if (!shown) continue;
    handles[used++] = effect_on(shown, effect);
    if (it->pickup_instance && used < capacity) handles[used++] = effect_on(it->pickup_instance, effect);
  }
  material_effect_register_pending();
  return used;
}

void remove_player_effect(player*, int32_t* handles, int capacity, int32_t* body_handle, bool keep_body) {
  for (int i = 0; i < capacity; ++i) {
    if (handles[i] >= 0) material_effect_remove(handles[i]);
    handles[i] = -1;
  }
  if (keep_body || !body_handle) return;
  if (*body_handle >= 0) material_effect_remove(*body_handle);
  *body_handle = -1;
}

// The named item made at the player's transform and hung from the player in the attachment slot,
// following him; false when the item table has no such row or no item could be made.
bool attach_item(player* p, const char* name, int slot) {
  const item_info* row = name ? item_info_find(name) : nullptr;
  if (!p || !row) {
    msg_set("no item \"%s\" to attach to the player", name ? name : "");
    return false;
  }
  prop_block block;
  if (!item_create_props_init(&block, p->position, p->orientation, row, ITEM_NO_BODY, 0, -1.0f)) return false;
  item* it =
      item_from_object(object_create(&world_main(), object_type_id("item"), &block, nullptr, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (!it) return false;
  // The upgrade makes it again whenever the player is made: it is not written with a zone.
  it->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  it->attach_slot = slot;
  // Hung at the player's origin with an attach record, so the follow pass carries it with him.
  if (object_attach_to_tag(p, it, -1, -1, false, false)) return true;
  object_destroy(it, &world_main(), false);
  return false;
}

// The first item hung from the player in the slot (with that row name when one is given), or null.
item* item_in_slot(const player* p, int slot, const char* row_name) {
  object* first = p ? p->first_child : nullptr;
  for (object* c = first; c; c = object_next_child(p, c)) {
    item* it = item_from_object(c);
    if (!it || it->is_being_destroyed() || it->attach_slot != slot) continue;
    if (!row_name || (it->info && it->info->name && std::strcmp(it->info->name, row_name) == 0)) return it;
  }
  return nullptr;
}

bool has_armour(const player* p) { return item_in_slot(p, PROGRESS_SLOT_ARMOUR, nullptr) != nullptr; }

// The straps of the jetpack slot are placed again (after the armour changed the body's outline).
void refresh_straps(player* p) {
  if (item* straps = item_in_slot(p, PROGRESS_SLOT_JETPACK, "Jetpack_straps")) object_mark_moved(straps, true);
}

// The jetpack's flame: the "jetpack" effect at the carried pack's rack tag, attached to the pack;
// none without the pack in its slot or the effect row.
object_handle jetpack_flame_start(player* p) {
  item* pack = item_in_slot(p, PROGRESS_SLOT_JETPACK, "Jetpack");
  const int row = effect_find_index("jetpack");
  if (!pack || row < 0) return OBJECT_HANDLE_NONE;
  return effect_create_on_object_by_index(pack->handle, row, pack->find_tag("Attach_To_Rack"), true, p->handle, 1.0f);
}

void jetpack_flame_stop(object_handle effect) {
  if (object_effect* e = object_effect_from_handle(effect)) object_effect_stop(e, 1);
}

// The fuel left is the flame's parameter 5.
void jetpack_flame_fuel(object_handle effect, float fuel) {
  if (object_effect* e = object_effect_from_handle(effect)) object_effect_set_param(e, 5, fuel);
}

// A bought hammer takes the melee slot (a hammer the item table does not know leaves the old one).
void replace_hammer(player* p, const char* hammer) { player_replace_hammer(p, hammer); }

// The telemetry records' player context: the local player's handle.
uint32_t local_player_context() {
  const player* p = local_player_get();
  return p ? p->handle : 0;
}

}  // namespace

bool progress_wiring_install() {
  telemetry_hooks_get().player_context = local_player_context;
  upgrade_hooks_get().player_level = player_upgrade_level;
  finds_hooks& finds = finds_hooks_get();
  finds.piece_position = piece_position;
  progress_hooks& progress = progress_hooks_get();
  progress.district_name = local_district_name;
  progress.district_checksum = district_checksum;
  progress.after_load = after_progress_load;
  progress.hammer_replace = replace_hammer;
  progress.hammer_effect = hammer_effect;
  progress.attach_item = attach_item;
  progress.has_armour = has_armour;
  progress.refresh_straps = refresh_straps;
  progress.effect_add = add_player_effect;
  progress.effect_remove = remove_player_effect;
  player_life_hooks& life = player_life_hooks_get();
  life.jetpack_effect_start = jetpack_flame_start;
  life.effect_stop = jetpack_flame_stop;
  life.effect_set_fuel = jetpack_flame_fuel;
  building_damage_hooks_get().player_play_time = local_play_time_mark;
  zvk_mover_hooks& mover = zvk_mover_hooks_get();
  mover.player_play_time = local_play_time;
  mover.player_dead = local_player_dead;
  npc_services_get().npc_in_player_squad = npc_in_squad;
  human_pass_services_get().npc_in_player_squad = human_in_squad;
  return true;
}
