/*
 * Fills tables of function pointers so that the character code can ask about weapon rows, the
 * camera and effects, and so that hit processing and explosions can hand their hits to humans. The
 * small functions adapt argument lists and give a neutral answer where a weapon row is null.
 * Bullet and explosion hits arrive with a plain object, which human_of resolves to a human before
 * the hit goes on to the human's own damage functions. Installation fills the tables first, then
 * registers the step that sets up burning at each level start.
 */
#include "game/hits_wiring.h"

#include "app/gameplay_tables.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/human.h"
#include "characters/human_burning.h"
#include "characters/human_hit_hooks.h"
#include "characters/human_hits.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "effects/decals.h"
#include "effects/effect_counts.h"
#include "effects/effect_tables.h"
#include "effects/explosions.h"
#include "effects/object_effect.h"
#include "weapons/hit_processing.h"
#include "weapons/item.h"
#include "weapons/turret.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"

namespace {

// The turret an item (a turret's gun) hangs from.
object* item_turret(object* item) { return object_find_parent_turret(item); }

// A null row gives 1, which leaves a product unchanged; the ragdoll chance below falls back to 0
// instead, so no weapon means no chance.
float headshot_multiplier(const weapon_info* w) { return w ? w->headshot_multiplier : 1.0f; }
float ragdoll_chance(const weapon_info* w) { return w ? w->ragdoll_chance : 0.0f; }
bool is_nano_rifle(const weapon_info* w) { return w && w->weapon_class == WEAPON_CLASS_NANO_RIFLE; }
// Only a successful lookup is cached: a call made before the row can be found returns null and the
// next call searches again. Once found, the pointer is kept for the rest of the run, so it relies
// on the row staying in place.
const weapon_info* nano_rifle() {
  static const weapon_info* found = nullptr;
  if (!found) found = weapon_info_find("nano_rifle");
  return found;
}
// Only the row is passed in, so the answer is the near damage against NPCs, whatever the real
// distance or target.
float weapon_damage_value(const weapon_info* w) { return w ? w->near_damage.npc : 0.0f; }
// Null covers both a missing weapon and a row without a shake, so the caller needs one test.
const char* player_hit_shake(const weapon_info* w) {
  return w && w->player_hit_camera_shake ? w->player_hit_camera_shake->name : nullptr;
}
void shake(const char* name, float intensity) { camera_shake_start_by_name(name, intensity); }
object* followed_object() { return camera_target(); }
vector3 camera_right_vector() { return camera_record().orientation.right; }

// The body part of a shot: the bone it hit, else the part at the hit point.
bool character_bullet_hit(object* character, object* shooter, float damage, const shot_record& hit) {
  // An object that is not a human is refused with false before the record is built.
  human* h = human_of(character);
  if (!h) return false;
  human_hit_record r;
  r.start = hit.start;
  r.end = hit.end;
  r.position = hit.hit_point;
  r.weapon = hit.info;
  // Bone 0 is a valid index, hence the test for >= 0: a shot with bone 0 uses the bone lookup, one
  // with bone -1 searches around the hit point.
  r.body_part =
      hit.bone >= 0 ? human_body_part_for_bone(h, hit.bone) : human_body_part_at_point(h, hit.hit_point, 0.1f);
  return take_bullet_hit(h, shooter, damage, r);
}

void explosion_hits_human(object* target, object* owner_human, int32_t, const vector3& position,
                          const explosion_info* info, object* owner) {
  // Non-human targets are skipped. The hook supplies one position, which fills both point
  // arguments.
  if (human* h = human_of(target)) human_take_explosion_hit(h, owner_human, position, position, info, owner);
}

// The blood spray (kind 5) on a hit human: a one-shot effect at the hit point, the human its source.
constexpr int BLOOD_SPRAY_KIND = 5;
constexpr const char* BLOOD_SPRAY_EFFECT = "char_blood_spray";

// Kinds other than 5 do nothing here, and a missing effect row ends the call quietly, since the
// spray is only visual.
void blood_spray(human* h, const vector3& position, int kind) {
  if (!h || kind != BLOOD_SPRAY_KIND) return;
  const int row = effect_find_index(BLOOD_SPRAY_EFFECT);
  if (row < 0) return;
  // The new effect's handle goes straight to the counter under the impact origin; it is not kept
  // here, so nothing in this code stops the spray later.
  effect_counts_created(
      EFFECT_ORIGIN_IMPACT,
      effect_create_by_index(row, position, matrix33{}, false, OBJECT_HANDLE_NONE, -1, h->handle, 1.0f, false, 0));
}

// The named blood decal on the surface behind the struck human (a blow's reach).
void blood_decal(human* h, const char* decal, const vector3& position, const vector3& direction) {
  blood_decal_place_named(decal, position, direction, h, BLOOD_HIT_MELEE);
}

// The hand of the weapon in use: left for a row with the flag "held in left hand", none without a
// row.
int weapon_hand(const human* h) {
  // Returns 1 for the left hand, 0 for a row without the flag and -1 for no row; callers must not
  // read -1 as a hand.
  const weapon_info* row = human_get_weapon_info(h);
  if (!row) return -1;
  return (row->flags & WEAPON_HELD_IN_LEFT_HAND) != 0 ? 1 : 0;
}

bool fires_level_start(int) {
  burning_init();
  return true;
}

}  // namespace

void hits_wiring_install_hooks() {
  human_hit_hooks& k = human_hit_hooks_get();
  k.item_turret = item_turret;
  k.weapon_headshot_multiplier = headshot_multiplier;
  k.weapon_ragdoll_chance = ragdoll_chance;
  k.weapon_is_nano_rifle = is_nano_rifle;
  k.nano_rifle = nano_rifle;
  k.weapon_damage = weapon_damage_value;
  k.weapon_player_hit_shake = player_hit_shake;
  k.camera_shake = shake;
  k.camera_target = followed_object;
  k.camera_right = camera_right_vector;
  k.cover_normal = player_cover_shield_normal;
  k.blood_effect = blood_spray;
  k.blood_decal = blood_decal;
  human_query_hooks_get().weapon_hand = weapon_hand;
  // From here some entries run the other way: hit processing and explosions call into humans
  // through them.
  hit_processing_hooks_get().character_take_bullet_hit = character_bullet_hit;
  hit_processing_hooks_get().shield_disintegrate = item_disintegrate_shield;
  k.shot_passes_through = weapon_shot_passes_through;
  explosion_hooks_get().human_hit = explosion_hits_human;
}

// The tables are filled before the level start step is registered; the result reports that
// registration alone.
bool hits_wiring_install() {
  hits_wiring_install_hooks();
  return gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "burning humans", fires_level_start);
}
