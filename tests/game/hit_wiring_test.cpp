// A rifle round fired at a demo building's concrete in the running game: the hit processing leaves
// a bullet hole on the building's render model, plays the impact effect (concrete has one for small
// arms; glass has only a hole), raises the bullet-strike stimulus and damages the hit piece through
// the building's take-bullet-hit (a direct-hit request).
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
              NOTE_NO_RIFLE = 5, NOTE_DECAL_HANDLE = 6, NOTE_GLASS_SEEN = 7;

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

// The first building whose east face, scanned bottom to top, shows a concrete piece: the shot aims
// there. A window on the way must read as glass: every piece answers its own material.
bool aim_at_building(shot_record* shot) {
  const world& w = world_main();
  physics_hit_list hits;
  physics_ray_request ray;
  for (int i = 0; i < w.object_count; ++i) {
    object* obj = w.objects[i];
    if (obj->type != OBJECT_TYPE_MOVER || std::strcmp(obj->get_class_name(), "zvk_mover") != 0) continue;
    vector3 min, max;
    obj->get_world_bbox(&min, &max);
    bool aimed = false;
    for (float y = min.y + 0.25f; y < max.y; y += 0.25f) {
      if (!first_hit_on(obj, y, &ray, &hits)) continue;
      const destruction_material* material = material_from_id(hits[0].material_id_a);
      if (!material) continue;
      if (std::strcmp(material->name, "glass") == 0) g_demo.notes[NOTE_GLASS_SEEN] = 1;
      if (aimed || std::strcmp(material->name, "concrete") != 0) continue;
      shot->start = ray.from;
      shot->end = ray.to;
      shot->hit_object = obj->handle;
      shot->hit_point = hits[0].position;
      shot->hit_normal = hits[0].normal;
      shot->piece_key = static_cast<int32_t>(hits[0].shape_key);
      shot->surface_material = hits[0].material_id_a;
      shot->effect_material = hits[0].material_id_b;
      aimed = true;
    }
    if (aimed) return true;
  }
  return false;
}

void fire_once(float) {
  static uint32_t frame = 0;
  if (++frame != SHOT_FRAME) return;
  const weapon_info* rifle = weapon_info_find("rifle");
  if (!rifle) {
    g_demo.notes[NOTE_NO_RIFLE] = 1;
    return;
  }
  shot_record shot;
  shot.info = rifle;
  if (!aim_at_building(&shot)) return;
  g_demo.notes[NOTE_SHOT] = 1;
  hit_processing_hooks& hooks = hit_processing_hooks_get();
  g_impact = impact_effect_hooks_get().create_at;
  g_decal = hooks.bullet_decal;
  impact_effect_hooks_get().create_at = counted_impact;
  hooks.bullet_decal = counted_decal;
  npc_sound_info_queue_clear();
  const int before = direct_hits_queued();
  object* shooter = object_from_handle(local_player_handle());
  weapon_process_hit(shooter, shot);
  weapon_queue_bullet_strike_stimulus(shooter, rifle, shot.hit_point);
  g_demo.notes[NOTE_DIRECT_HITS] = direct_hits_queued() - before;
  while (npc_sound_info* stimulus = npc_sound_info_queue_take())
    g_demo.notes[NOTE_STIMULI] += stimulus->kind == NPC_SOUND_BULLET_STRIKE;
  npc_sound_info_queue_clear();
}

class hit_wiring : public demo_game {};

TEST_F(hit_wiring, a_rifle_round_marks_damages_and_is_heard_at_a_demo_building) {
  const demo_result r = run(nullptr, FRAMES, fire_once);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_NO_RIFLE], 0) << "the game's weapon table has the rifle";
  ASSERT_EQ(r.notes[NOTE_SHOT], 1) << "a demo building showed a concrete piece to the line of fire";
  EXPECT_EQ(r.notes[NOTE_GLASS_SEEN], 1) << "the building's window reads as glass, not as its first piece";
  EXPECT_EQ(r.notes[NOTE_DECALS], 1) << "handle " << r.notes[NOTE_DECAL_HANDLE];
  EXPECT_EQ(r.notes[NOTE_IMPACTS], 1);
  EXPECT_EQ(r.notes[NOTE_STIMULI], 1);
  EXPECT_EQ(r.notes[NOTE_DIRECT_HITS], 1);
}

}  // namespace
