// Rifle rounds fired at a demo building in the running game: at its concrete the hit processing
// leaves a bullet hole on the building's render model, plays the impact effect (concrete has one
// for small arms; glass has only a hole) and raises the bullet-strike stimulus, but the concrete
// takes no damage from bullets; at its window the glass is damaged through the building's
// take-bullet-hit (a direct-hit request).
#include <cstring>

#include "characters/stimuli.h"
#include "destruction/destruction_queue.h"
#include "physics/casts.h"
#include "render/scene/decals.h"
#include "tests/game/demo_game.h"
#include "weapons/hit_processing.h"
#include "weapons/weapon_table.h"
#include "world/level/impact_effects.h"
#include "world/materials.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 40;
constexpr uint32_t SHOT_FRAME = 20;

constexpr int NOTE_SHOT = 0, NOTE_DECALS = 1, NOTE_IMPACTS = 2, NOTE_STIMULI = 3, NOTE_DIRECT_HITS = 4,
              NOTE_NO_RIFLE = 5, NOTE_DECAL_HANDLE = 6, NOTE_GLASS_DIRECT_HITS = 7;

int32_t (*g_impact)(int32_t, const vector3&, const matrix33&, object_handle, float) = nullptr;
int32_t (*g_decal)(const shot_record&, object*, object*, float) = nullptr;

// The impact effect the material chose (the effect object itself needs a template the headless
// run may not draw).
int32_t counted_impact(int32_t effect, const vector3& point, const matrix33& orientation, object_handle owner,
                       float strength) {
  if (effect >= 0) ++g_demo.notes[NOTE_IMPACTS];
  return g_impact(effect, point, orientation, owner, strength);
}

int32_t counted_decal(const shot_record& hit, object* target, object* shooter, float damage) {
  const int32_t handle = g_decal(hit, target, shooter, damage);
  g_demo.notes[NOTE_DECAL_HANDLE] = handle;
  if (handle != -1) ++g_demo.notes[NOTE_DECALS];
  return handle;
}

int direct_hits_queued() {
  int count = 0;
  for (int i = 0; i < destruction_queue_count(); ++i) count += destruction_queue_at(i)->kind == DESTRUCTION_DIRECT_HIT;
  return count;
}

// A horizontal ray from 15 m east of a building at height y; true when the building is hit first.
bool first_hit_on(object* building, float y, physics_ray_request* ray, physics_hit_list* hits) {
  vector3 min, max;
  building->get_world_bbox(&min, &max);
  const vector3 middle = (min + max) * 0.5f;
  ray->from = {max.x + 15.0f, y, middle.z};
  ray->to = {middle.x, y, middle.z};
  return physics_ray_cast(ray, hits) && hits->count() > 0 && (*hits)[0].object == building->handle;
}

void aim_along(const physics_ray_request& ray, const physics_ray_hit& hit, shot_record* shot) {
  shot->start = ray.from;
  shot->end = ray.to;
  shot->hit_object = hit.object;
  shot->hit_point = hit.position;
  shot->hit_normal = hit.normal;
  shot->piece_key = static_cast<int32_t>(hit.shape_key);
  shot->surface_material = hit.material_id_a;
  shot->effect_material = hit.material_id_b;
}

// The first building whose east face, scanned bottom to top, shows a concrete piece and a window
// to the line of fire: the shots aim at the lowest of each. The window must read as glass: every
// piece answers its own material.
bool aim_at_building(shot_record* concrete, shot_record* glass) {
  const world& w = world_main();
  physics_hit_list hits;
  physics_ray_request ray;
  for (int i = 0; i < w.object_count; ++i) {
    object* obj = w.objects[i];
    if (obj->type != OBJECT_TYPE_MOVER || std::strcmp(obj->get_class_name(), "zvk_mover") != 0) continue;
    vector3 min, max;
    obj->get_world_bbox(&min, &max);
    shot_record* aimed[2] = {nullptr, nullptr};  // concrete, glass
    for (float y = min.y + 0.25f; y < max.y; y += 0.25f) {
      if (!first_hit_on(obj, y, &ray, &hits)) continue;
      const destruction_material* material = material_from_id(hits[0].material_id_a);
      const char* name = material ? material->name : "";
      const int kind = std::strcmp(name, "concrete") == 0 ? 0 : std::strcmp(name, "glass") == 0 ? 1 : -1;
      if (kind < 0 || aimed[kind]) continue;
      aimed[kind] = kind == 0 ? concrete : glass;
      aim_along(ray, hits[0], aimed[kind]);
    }
    if (aimed[0] && aimed[1]) return true;
  }
  return false;
}

// One rifle round along the shot with its bullet-strike stimulus; answers the direct-hit requests
// it queued.
int fire(const shot_record& shot) {
  object* shooter = object_from_handle(local_player_handle());
  const int before = direct_hits_queued();
  weapon_process_hit(shooter, shot);
  weapon_queue_bullet_strike_stimulus(shooter, shot.info, shot.hit_point);
  return direct_hits_queued() - before;
}

// A round at the concrete with the impact and decal hooks counting, then one at the window.
void fire_twice(float) {
  static uint32_t frame = 0;
  if (++frame != SHOT_FRAME) return;
  const weapon_info* rifle = weapon_info_find("rifle");
  if (!rifle) {
    g_demo.notes[NOTE_NO_RIFLE] = 1;
    return;
  }
  shot_record concrete, glass;
  concrete.info = glass.info = rifle;
  if (!aim_at_building(&concrete, &glass)) return;
  g_demo.notes[NOTE_SHOT] = 1;
  hit_processing_hooks& hooks = hit_processing_hooks_get();
  g_impact = impact_effect_hooks_get().create_at;
  g_decal = hooks.bullet_decal;
  impact_effect_hooks_get().create_at = counted_impact;
  hooks.bullet_decal = counted_decal;
  npc_sound_info_queue_clear();
  g_demo.notes[NOTE_DIRECT_HITS] = fire(concrete);
  while (npc_sound_info* stimulus = npc_sound_info_queue_take())
    g_demo.notes[NOTE_STIMULI] += stimulus->kind == NPC_SOUND_BULLET_STRIKE;
  impact_effect_hooks_get().create_at = g_impact;
  hooks.bullet_decal = g_decal;
  g_demo.notes[NOTE_GLASS_DIRECT_HITS] = fire(glass);
  npc_sound_info_queue_clear();
}

class hit_wiring : public demo_game {};

TEST_F(hit_wiring, a_rifle_round_marks_and_is_heard_at_a_demo_building_and_damages_its_window) {
  const demo_result r = run(nullptr, FRAMES, fire_twice);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_NO_RIFLE], 0) << "the game's weapon table has the rifle";
  ASSERT_EQ(r.notes[NOTE_SHOT], 1) << "a demo building showed a concrete piece and a glass one to the line of fire";
  EXPECT_EQ(r.notes[NOTE_DECALS], 1) << "handle " << r.notes[NOTE_DECAL_HANDLE];
  EXPECT_EQ(r.notes[NOTE_IMPACTS], 1);
  EXPECT_EQ(r.notes[NOTE_STIMULI], 1);
  EXPECT_EQ(r.notes[NOTE_DIRECT_HITS], 0) << "concrete takes no damage from bullets";
  EXPECT_EQ(r.notes[NOTE_GLASS_DIRECT_HITS], 1) << "the window's glass does";
}

}  // namespace
