#include "game/shot_wiring.h"

#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_queries.h"
#include "characters/teams.h"
#include "weapons/weapon_fire.h"

namespace {

// The shot against the character's posed hit shapes (a standing cylinder when it has none): the
// bone struck, and the body part as the bone's value.
bool character_bone_test(object* character, const vector3& from, const vector3& to, vector3* point, vector3* normal,
                         int32_t* bone, int32_t* bone_value) {
  human* h = human_of(character);
  if (!h) return false;
  int hit_bone = 0;
  const int part = human_bone_sweep_test_rig(h, human_hit_rig_of(h), from, to, point, 0.0f, &hit_bone, normal);
  if (part < 0) return false;
  *bone = hit_bone;
  *bone_value = part;
  return true;
}

// The materials of the character's own body, as a ray on it would report them.
void character_materials(object* character, uint8_t* surface, uint8_t* effect) {
  *surface = character->get_hit_material(0, 0, BODY_NONE);
  *effect = character->get_hit_material_2(0, 0, BODY_NONE);
}

// The struck character remembers where the shot came from (its hit reaction leans away from it).
void character_receive_shot(object* character, const shot_record& shot) {
  human* h = human_of(character);
  if (!h) return;
  vector3 direction = shot.hit_point - shot.start;
  vector3_normalize_safe(direction);
  h->status.last_shot_direction = direction;
}

bool shooter_hostile(object* shooter, object* target) { return objects_are_hostile(shooter, target); }

void player_target(object* player, object_handle target, int32_t ms) { human_set_target(human_of(player), target, ms); }

}  // namespace

void shot_wiring_install_hooks() {
  weapon_fire_services& fire = weapon_fire_services_get();
  fire.bone_test = character_bone_test;
  fire.character_materials = character_materials;
  fire.receive_shot = character_receive_shot;
  fire.is_hostile = shooter_hostile;
  fire.set_target = player_target;
}

bool shot_wiring_install() {
  shot_wiring_install_hooks();
  return true;
}
