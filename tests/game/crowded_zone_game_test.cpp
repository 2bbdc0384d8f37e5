// A zone as crowded as the character pools allow: a copy of the demo data whose start zone holds
// 100 characters (the guard and 99 more) still gives every one of them, and the player, a skin, and
// the player's launcher fires its rockets.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "characters/anim/anim_instance.h"
#include "characters/human_instance.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "render/resources/skin_instance.h"
#include "tests/base/run_program.h"
#include "tests/build_paths.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/game/demo_start_zone.h"
#include "weapons/weapon_counts.h"

namespace {

constexpr int CROWD = 100;
constexpr int64_t FRAME_US = 33333;
// The demo's input script fires a rocket at frame 30 of the level and another at frame 200; the
// guards do not fire.
constexpr uint32_t FIRST_LOOK = 10, LAST_LOOK = 300;
constexpr uint32_t FRAMES = LAST_LOOK + 10;
enum note : int { NOTE_ROUNDS, NOTE_FIRED, NOTE_NPCS, NOTE_NPCS_SKINNED, NOTE_PLAYER_SKINNED };

uint32_t g_frame = 0;
std::string g_data;  // the crowded copy of the data folder

bool skinned(const human* h) {
  const human_instance* r = human_instance_of(h);
  return r && r->anim && r->anim->skin && r->anim->skin->bones;
}

int32_t rounds_left(const player* p) {
  human_weapon_view v;
  return human_weapon_view_of(p, &v) ? v.magazine_rounds + v.reserve_rounds : -1;
}

void observe(float) {
  demo_guards_at_peace();  // the scene is about the crowd, not a fight
  const player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  ++g_frame;
  if (g_frame == LAST_LOOK) n[NOTE_FIRED] = weapon_counts_get().rounds_fired;
  if (g_frame != FIRST_LOOK) return;
  n[NOTE_ROUNDS] = rounds_left(p);
  n[NOTE_PLAYER_SKINNED] = skinned(p);
  npcs_for_each(
      [](npc* c, void* user) {
        auto* notes = static_cast<int32_t*>(user);
        ++notes[NOTE_NPCS];
        notes[NOTE_NPCS_SKINNED] += skinned(c);
      },
      n);
}

// The demo's start zone with the rest of the crowd in rows of ten, 2 m apart, west of the start.
std::string crowded_zone() {
  std::string crowd;
  char object[400];
  for (int i = 1; i < CROWD; ++i) {
    const float x = 5.0f + 2.0f * static_cast<float>(i % 10), z = -5.0f - 2.0f * static_cast<float>(i / 10);
    std::snprintf(object, sizeof object,
                  "  <object><class>npc</class><handle>0x%08X</handle>\n"
                  "    <box>%.1f 10.5 %.1f %.1f 12.5 %.1f</box>\n"
                  "    <prop><key>just_pos</key><vector>%.1f 11 %.1f</vector></prop>\n"
                  "    <prop><key>npc_type</key><text>zvk_demo_guard</text></prop></object>\n",
                  0x88000200u + static_cast<unsigned>(i), x - 0.5f, z - 0.5f, x + 0.5f, z + 0.5f, x, z);
    crowd += object;
  }
  return demo_start_zone_with(crowd);
}

class crowded_zone_game : public demo_game {
 protected:
  void SetUp() override {
    frame_time_us_ = FRAME_US;
    input_ = "demo_shot_input.txt";
    before_run_ = [] { setenv("ZVK_DATA", g_data.c_str(), 1); };
  }
  scratch_dir data_;
};

TEST_F(crowded_zone_game, every_character_of_a_full_zone_and_the_player_get_skins_and_the_player_fires) {
  const std::string zone = crowded_zone();
  ASSERT_FALSE(zone.empty());
  ASSERT_EQ(demo_data_with_start_zone(data_.path, zone, "crowded_zone.xml"), "");
  g_data = data_.path;
  g_frame = 0;

  const demo_result r = run("demo_shot.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[NOTE_NPCS], CROWD);
  EXPECT_EQ(n[NOTE_NPCS_SKINNED], CROWD);
  EXPECT_EQ(n[NOTE_PLAYER_SKINNED], 1);
  EXPECT_EQ(n[NOTE_ROUNDS], 5) << "the launcher with its five rockets is in hand";
  EXPECT_EQ(n[NOTE_FIRED], 2) << "both rockets fired";
}

}  // namespace
