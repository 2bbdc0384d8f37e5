// The demo humanoid's clips as the game poses them: the content build's rig and clips, loaded from
// the demo's animation package, played by a library player and posed at several times across each
// clip. Arms rest along the x axis, so a clip that turns them the wrong way about z shows its hands
// above the shoulders. A held weapon hangs from the right hand's bone with its barrel along the
// bone's forward axis and its top along the bone's up axis: the holding clips keep it before the
// chest and pointing ahead, the aim and the shot keep it within a few degrees of the facing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/cfile.h"
#include "base/message.h"
#include "base/packfile.h"
#include "characters/anim/anim_file.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim_player.h"
#include "characters/anim_rig_registry.h"
#include "tests/build_paths.h"

namespace {

constexpr float DEGREES = 3.14159265f / 180.0f;
constexpr int SAMPLES = 9;  // times across each clip, both ends included
// The front of the chest box ahead of the chest bone, metres.
constexpr float CHEST_FRONT = 0.11f;

enum clip_kind : int {
  HOLDS,    // carries the weapon at the ready: hands low, weapon ahead, pointing roughly forward
  AIMS,     // the weapon raised along the facing
  LIFTS,    // swings the arms above the shoulders (a jump's take-off)
  STRIKES,  // may lift the striking hand to its shoulder's height and above
  MOVES,    // an arm movement of its own (drawing, holstering): only the hands' height is checked
};

struct clip_case {
  const char* name;
  clip_kind kind;
};

const clip_case CLIPS[] = {
    {"idle", HOLDS},
    {"walk", HOLDS},
    {"run", HOLDS},
    {"sprint", HOLDS},
    {"land_normal", HOLDS},
    {"land_run", HOLDS},
    {"aim", AIMS},
    {"stand_fire", AIMS},
    {"jump_standing", LIFTS},
    {"melee", STRIKES},
    {"equip", MOVES},
    {"unequip", MOVES},
    // The dodges that keep the body upright carry the weapon at the ready through the move.
    {"dodge_stand_left", HOLDS},
    {"dodge_stand_right", HOLDS},
    {"dodge_run_left", HOLDS},
    {"dodge_run_right", HOLDS},
};

struct posed_points {
  vector3 chest, hand[2], shoulder[2];
  matrix33 grip;  // the right hand's bone: the held weapon's frame
};

float angle_between(const vector3& a, const vector3& b) {
  const float c = vector3_dot(a, b) / (vector3_length(a) * vector3_length(b));
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) / DEGREES;
}

class demo_human_pose : public testing::Test {
 protected:
  void SetUp() override {
    cf_init((build_paths::build_dir() + "/data").c_str());
    anim_lib_init();
    ASSERT_NE(anim_package_load("demo_human.qpf_pc"), nullptr) << thread_scratch_text();
    rig_ = anim_rig_get("demo_human.rig");
    ASSERT_NE(rig_, nullptr);
    ASSERT_TRUE(anim_player_bind(&player_, rig_)) << thread_scratch_text();
  }
  void TearDown() override {
    anim_player_unbind(&player_);
    anim_file_release_all();
    anim_rigs_clear();
    packfile_shutdown();
    cf_shutdown();
  }

  int point(const char* name) const { return anim_rig_find_bone(rig_, name); }
  vector3 at(int p) const {
    vector3 out;
    EXPECT_TRUE(anim_player_get_bone_transform(player_.handle, p, &out, nullptr)) << p;
    return out;
  }

  // The clip alone at `seconds`, posed; false when it does not play.
  bool pose(int anim, float seconds, posed_points* out) {
    const int h = player_.handle;
    anim_player_reset(h);
    anim_player_clear(h, true);
    if (anim_player_play(h, anim, 0, seconds, 1.0f, 0.0f, 0.0f) < 0) return false;
    anim_player_update(h, 0.0f);
    anim_player_pose(&player_);
    if (!anim_player_get_rig(&player_)) return false;
    out->chest = at(point("spine2"));
    out->hand[0] = at(point("l-hand"));
    out->hand[1] = at(point("r-hand"));
    out->shoulder[0] = at(point("l-upperarm"));
    out->shoulder[1] = at(point("r-upperarm"));
    return anim_player_get_bone_transform(player_.handle, point("r-hand"), nullptr, &out->grip);
  }

  const anim_rig* rig_ = nullptr;
  anim_player player_;
};

}  // namespace

TEST_F(demo_human_pose, every_clip_keeps_the_hands_low_and_the_weapon_ahead) {
  const vector3 facing{0.0f, 0.0f, 1.0f};
  for (const clip_case& c : CLIPS) {
    SCOPED_TRACE(c.name);
    const int anim = anim_find((std::string(c.name) + ".anim").c_str());
    ASSERT_GE(anim, 0);
    const float length = anim_get_duration(anim);
    ASSERT_GT(length, 0.0f);
    bool raised = false;
    for (int i = 0; i < SAMPLES; ++i) {
      const float t = length * float(i) / float(SAMPLES - 1) * 0.999f;
      posed_points p;
      ASSERT_TRUE(pose(anim, t, &p)) << "at " << t << " s: " << thread_scratch_text();
      for (int side = 0; side < 2; ++side) {
        const bool above = p.hand[side].y > p.shoulder[side].y;
        raised = raised || above;
        if (c.kind != LIFTS && c.kind != STRIKES) {
          EXPECT_FALSE(above) << (side ? "right" : "left") << " hand above its shoulder at " << t;
        }
      }
      if (c.kind != HOLDS && c.kind != AIMS) continue;
      // The main hand before the chest, the other hand ahead of the chest too, under the weapon.
      EXPECT_GT(p.hand[1].z, p.chest.z + CHEST_FRONT) << "main hand behind the chest's front at " << t;
      EXPECT_GT(p.hand[0].z, p.chest.z + CHEST_FRONT) << "other hand behind the chest's front at " << t;
      EXPECT_LT(p.hand[0].y, p.hand[1].y) << "other hand above the weapon at " << t;
      const float off = angle_between(p.grip.forward, facing);
      EXPECT_LT(off, c.kind == AIMS ? 4.0f : 30.0f)
          << "the barrel points " << off << " degrees off the facing at " << t;
      EXPECT_LT(angle_between(p.grip.up, vector3{0.0f, 1.0f, 0.0f}), 35.0f) << "the weapon is not upright at " << t;
    }
    if (c.kind == LIFTS) {
      EXPECT_TRUE(raised) << "the take-off lifts no hand above its shoulder";
    }
  }
}
