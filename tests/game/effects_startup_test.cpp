// The effect tables in the running demo game: they load before the level objects and the
// materials, so the effect names of the level objects' table resolve to rows at start-up; a
// content package's tables load and unload with the package.
#include <gtest/gtest.h>

#include <cstring>

#include "app/gameplay_tables.h"
#include "base/bitmap.h"
#include "effects/effect_tables.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "tests/game/demo_game.h"
#include "world/level_objects.h"
#include "world/materials.h"

namespace {

constexpr int NOTE_SEEN = 0, NOTE_CUSTOM = 1, NOTE_DEATH = 2, NOTE_RELEASE = 3, NOTE_SCRIPT_POINT = 4,
              NOTE_EXPECTED_CUSTOM = 5, NOTE_PACKAGE_HOOKS = 6, NOTE_DUST_TRAIL = 7, NOTE_GUST = 8, NOTE_FIRE_TRAIL = 9;

// 1 when the list holds the effect tables' hook.
int has_effect_tables(gameplay_hook_kind kind) {
  const gameplay_hook_list& list = gameplay_hooks(kind);
  for (int i = 0; i < list.count; ++i)
    if (std::strcmp(list.hooks[i].name, "effect tables") == 0 && list.hooks[i].hook) return 1;
  return 0;
}

void note_level_objects(float) {
  if (g_demo.notes[NOTE_SEEN]) return;
  g_demo.notes[NOTE_SEEN] = 1;
  g_demo.notes[NOTE_DUST_TRAIL] = g_demo.notes[NOTE_FIRE_TRAIL] = g_demo.notes[NOTE_GUST] = -2;
  g_demo.notes[NOTE_PACKAGE_HOOKS] =
      has_effect_tables(GAMEPLAY_HOOK_PACKAGE_LOAD) + has_effect_tables(GAMEPLAY_HOOK_PACKAGE_UNLOAD);
  const level_object_info* lamp = level_object_info_from_name("lamp_post");
  const level_object_info* crate = level_object_info_from_name("crate_wood");
  if (!lamp || !crate) return;
  g_demo.notes[NOTE_CUSTOM] = lamp->custom_effects[0].effect;
  g_demo.notes[NOTE_EXPECTED_CUSTOM] = effect_find_index("lamp_hum");
  g_demo.notes[NOTE_RELEASE] = lamp->release_effect;
  g_demo.notes[NOTE_DEATH] = crate->death_effect;
  g_demo.notes[NOTE_SCRIPT_POINT] = lamp->script_points[0] ? lamp->script_points[0]->custom_effect : -2;
  // The destruction materials name effects too: the tables load before them, so they resolve.
  const uint8_t index = effect_material_index("concrete");
  if (!effect_material_name_is(index, "concrete")) return;
  const effect_material* concrete = effect_material_from_index(index);
  g_demo.notes[NOTE_DUST_TRAIL] = concrete->dust_trail;
  g_demo.notes[NOTE_FIRE_TRAIL] = concrete->fire_trail;
  if (concrete->gust_count > 0) g_demo.notes[NOTE_GUST] = concrete->gusts[0].effect;
}

using effects_startup = demo_game;

TEST_F(effects_startup, the_level_objects_effect_names_resolve_and_packages_bring_their_tables) {
  const demo_result r = run(nullptr, 2, note_level_objects);
  ASSERT_EQ(r.notes[NOTE_SEEN], 1);
  EXPECT_GE(r.notes[NOTE_EXPECTED_CUSTOM], 0);
  EXPECT_EQ(r.notes[NOTE_CUSTOM], r.notes[NOTE_EXPECTED_CUSTOM]);
  EXPECT_GE(r.notes[NOTE_RELEASE], 0);
  EXPECT_GE(r.notes[NOTE_DEATH], 0);
  EXPECT_GE(r.notes[NOTE_SCRIPT_POINT], 0);
  EXPECT_EQ(r.notes[NOTE_PACKAGE_HOOKS], 2);
  EXPECT_GE(r.notes[NOTE_DUST_TRAIL], 0) << "the concrete material's dust trail";
  EXPECT_GE(r.notes[NOTE_FIRE_TRAIL], 0);
  EXPECT_GE(r.notes[NOTE_GUST], 0) << "its first gust effect";
}

constexpr int NOTE_SINGLEPLAYER_ROWS = 0, NOTE_TEMPLATES_FOUND = 1, NOTE_EFFECT_ROWS = 2, NOTE_ROWS_WITH_TEMPLATE = 3,
              NOTE_MOST_INSTANCES = 4, NOTE_TEXTURES = 5, NOTE_TEXTURES_LOADED = 6;

// Counts the texture entries of a template's emitters and those whose bitmap holds texels.
void note_textures(const vfx_effect_template* t) {
  for (const vfx_emitter_record& e : t->emitters)
    for (const vfx_texture_entry& x : e.material.textures) {
      ++g_demo.notes[NOTE_TEXTURES];
      g_demo.notes[NOTE_TEXTURES_LOADED] += x.bitmap >= 0 && bitmap_is_loaded(x.bitmap);
    }
}

// Once: the visual rows of single-player games and the templates they find; every effect row's
// category then comes from its template. Every frame: the most effect instances alive.
void note_templates(float) {
  if (!g_demo.notes[NOTE_EFFECT_ROWS]) {
    for (int i = 0; i < vfx_info_count(); ++i) {
      const vfx_info* v = vfx_info_from_index(i);
      if (!(v->flags & VFX_FLAG_SINGLEPLAYER) || !v->file_name[0]) continue;
      ++g_demo.notes[NOTE_SINGLEPLAYER_ROWS];
      const vfx_effect_template* t = effect_template_find(v->file_name);
      g_demo.notes[NOTE_TEMPLATES_FOUND] += t != nullptr;
      if (t) note_textures(t);
    }
    g_demo.notes[NOTE_EFFECT_ROWS] = effect_info_count();
    for (int row = 0; row < effect_info_count(); ++row) {
      const vfx_info* v = vfx_info_from_index(effect_info_from_index(row)->visual);
      g_demo.notes[NOTE_ROWS_WITH_TEMPLATE] += v && v->file_name[0] && effect_template_find(v->file_name);
    }
  }
  if (effect_instances_used() > g_demo.notes[NOTE_MOST_INSTANCES])
    g_demo.notes[NOTE_MOST_INSTANCES] = effect_instances_used();
}

TEST_F(effects_startup, the_demo_templates_load_and_the_explosion_makes_effect_instances) {
  const demo_result r = run("demo_explosion.txt", 120, note_templates);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_GE(r.notes[NOTE_SINGLEPLAYER_ROWS], 16);
  EXPECT_EQ(r.notes[NOTE_TEMPLATES_FOUND], r.notes[NOTE_SINGLEPLAYER_ROWS]);
  EXPECT_GT(r.notes[NOTE_EFFECT_ROWS], 0);
  EXPECT_GT(r.notes[NOTE_ROWS_WITH_TEMPLATE], 0);
  EXPECT_GT(r.notes[NOTE_MOST_INSTANCES], 0) << "the charge's effects made instances";
  EXPECT_GE(r.notes[NOTE_TEXTURES], 16);
  EXPECT_EQ(r.notes[NOTE_TEXTURES_LOADED], r.notes[NOTE_TEXTURES]) << "the sprites come from the effects' texture pack";
}

}  // namespace
