// The render state of humans: a far rider on a seat is hidden while a far turret gunner is drawn,
// and a human that stops being drawn raises script event 60; a frame's visibility makes one update
// translucent; the scope view keeps the local player's fade at 0; the cut height of a cut
// fraction; the bone palette is handed to the skin only on frames the human was posed; the skin
// switches to the rig's low-detail mesh from 20 m on, and a dissolving human's dissolve effect, or a
// player's body effect, goes with it to the new skin.
#include "characters/human_render.h"

#include <gtest/gtest.h>

#include <vector>

#include "characters/ai_services.h"
#include "characters/character_services.h"
#include "characters/human_passes.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_progress.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "render/resources/scene_entity.h"
#include "render/scene/game_camera.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/characters/human_instance_fixture.h"
#include "world/script_event_ids.h"

namespace {

std::vector<int> g_events;

// The effect calls of a skin switch.
struct skin_effect_call {
  char kind;  // 'a' dissolve added, 'r' dissolve removed, 'b' body effect added, 'x' body removed
  const void* skin = nullptr;
  int32_t value = 0;  // the handle removed, or whether the human was dead
  int32_t length_ms = 0;
  int32_t passed_ms = 0;
};
std::vector<skin_effect_call> g_skin_effects;

class human_render : public human_instance_test {
 protected:
  void SetUp() override {
    human_instance_test::SetUp();
    saved_camera_ = game_camera();
    game_camera().field_of_view = 45.0f;  // distances without a field-of-view correction
    game_camera().eye_flag = false;
    g_events.clear();
    script_services_get().raise_event = [](int event, uint32_t, uint32_t) { g_events.push_back(event); };
  }
  void TearDown() override {
    game_camera() = saved_camera_;
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    multiplayer_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
    human_render_hooks_reset();
    progress_hooks_reset();
    human_instance_test::TearDown();
  }
  // The human streamed in and posed, its first update made (the player noted).
  void posed(human* h) {
    ASSERT_TRUE(human_create_character_instance(h)) << thread_scratch_text();
    ASSERT_TRUE(human_stream_in_out(h, true));
    ASSERT_NE(h->anim, nullptr);
    anim_player_pose(h->anim);
    camera_at(5.0f);
    update(h);
  }
  void camera_at(float metres) { game_camera().base_position = npc_.position + vector3{0.0f, 0.0f, metres}; }
  // A frame: the camera distance is measured anew.
  void update(human* h) {
    frame_timer_tick();
    human_update_render(h);
  }
  // The rig of three bones with a low-detail mesh beside the full one.
  rig_instance* low_detail_rig() {
    character_rig(3);
    low_mesh_.data = &data_;
    low_character_mesh_.block.mesh = &low_mesh_;
    rig_instance* rig = rig_instance_find("guard", &container_);
    if (rig) rig->low_detail_mesh = &low_character_mesh_;
    return rig;
  }
  // The skin effects' calls are recorded; a dissolve effect added answers handle 40, 41, ...
  static void record_effects() {
    g_skin_effects.clear();
    human_render_hooks& hooks = human_render_hooks_get();
    hooks.dissolve_add = [](void* skin, bool dead, int32_t length, int32_t passed) {
      g_skin_effects.push_back({'a', skin, dead, length, passed});
      return static_cast<int32_t>(39 + g_skin_effects.size());
    };
    hooks.dissolve_remove = [](int32_t handle) { g_skin_effects.push_back({'r', nullptr, handle}); };
    progress_hooks& progress = progress_hooks_get();
    progress.effect_add = [](player*, int32_t effect, int32_t*, int, int32_t* body) {
      g_skin_effects.push_back({'b', nullptr, effect});
      *body = 70;
      return 1;
    };
    progress.effect_remove = [](player*, int32_t*, int, int32_t* body, bool) {
      g_skin_effects.push_back({'x', nullptr, *body});
      *body = -1;
    };
  }
  const rl_skin_instance* skin_of(const human* h) { return human_instance_of(h)->anim->skin; }

  game_camera_record saved_camera_;
  rl_mesh low_mesh_;
  character_mesh low_character_mesh_;
};

TEST_F(human_render, a_far_rider_on_a_seat_is_hidden_and_a_far_turret_gunner_is_drawn) {
  character_rig(3);
  posed(&npc_);
  human_render_state* s = human_render_state_of(&npc_);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->instance.on);
  EXPECT_TRUE(npc_.human_flags[0] & HUMAN_F0_DRAWN);
  npc_.vehicle_handle = 0x3001u;
  camera_at(61.0f);
  update(&npc_);
  EXPECT_FALSE(s->instance.on);
  EXPECT_TRUE(human_instance_of(&npc_)->anim->skin->flags & RL_ENTITY_NOT_DRAWN);
  EXPECT_TRUE(npc_.human_flags[3] & HUMAN_F3_DISTANT_RIDER);
  EXPECT_EQ(g_events, std::vector<int>{SCRIPT_EVENT_HUMAN_STOPPED_BEING_RENDERED})
      << "raised once, when it stops being drawn";
  update(&npc_);
  EXPECT_EQ(g_events.size(), 1u);
  npc_.status.turret = 0x3002u;
  update(&npc_);
  EXPECT_TRUE(s->instance.on);
  EXPECT_FALSE(human_instance_of(&npc_)->anim->skin->flags & RL_ENTITY_NOT_DRAWN);
  EXPECT_FALSE(npc_.human_flags[3] & HUMAN_F3_DISTANT_RIDER);
  EXPECT_EQ(s->instance.mesh_lod, 3) << "61 m lies beyond the 50 m level";
}

TEST_F(human_render, a_frames_visibility_draws_translucent_once) {
  character_rig(3);
  posed(&npc_);
  human_render_state* s = human_render_state_of(&npc_);
  npc_.visibility = 0.5f;
  update(&npc_);
  EXPECT_FLOAT_EQ(s->instance.alpha, 0.5f);
  EXPECT_TRUE(s->instance.flags & HUMAN_RI_TRANSLUCENT);
  EXPECT_FLOAT_EQ(human_instance_of(&npc_)->anim->skin->opacity, 0.5f);
  EXPECT_FLOAT_EQ(npc_.visibility, 1.0f);
  update(&npc_);
  EXPECT_FLOAT_EQ(s->instance.alpha, 1.0f);
  EXPECT_FALSE(s->instance.flags & HUMAN_RI_TRANSLUCENT);
}

TEST_F(human_render, the_local_player_in_the_scope_view_keeps_a_fade_of_zero) {
  player p;
  p.info = &info_;
  p.handle = 0x5151u;
  ASSERT_TRUE(human_register(&p));
  p.is_player = p.is_local_player = true;
  ASSERT_TRUE(human_create_character_instance(&p)) << thread_scratch_text();
  p.zoom_mode = 3;
  human_set_weapon_alpha(&p, 0.8f);
  EXPECT_FLOAT_EQ(human_render_state_of(&p)->alpha, 0.0f);
  p.zoom_mode = 0;
  human_set_weapon_alpha(&p, 0.8f);
  EXPECT_FLOAT_EQ(human_render_state_of(&p)->alpha, 0.8f);
  human_detach_all(&p);
  human_unregister(&p);
}

TEST_F(human_render, a_full_cut_lies_0_3_below_the_top_of_the_box_and_a_tiny_one_does_not_cut) {
  character_rig(3);
  posed(&npc_);
  human_render_state* s = human_render_state_of(&npc_);
  vector3 min, max;
  npc_.get_world_bbox(&min, &max);
  human_set_cut_fraction(&npc_, 1.0f);
  update(&npc_);
  EXPECT_TRUE(s->instance.flags2 & HUMAN_RI2_CUT);
  EXPECT_NEAR(s->instance.cut_height, max.y - 0.3f, 1e-5f);
  EXPECT_TRUE(human_render_cut_in_use());
  human_set_cut_fraction(&npc_, 0.00005f);
  update(&npc_);
  EXPECT_FALSE(s->instance.flags2 & HUMAN_RI2_CUT);
  EXPECT_FLOAT_EQ(s->instance.cut_height, HUMAN_NO_CUT_HEIGHT);
}

TEST_F(human_render, the_skin_takes_a_palette_only_on_frames_the_human_was_posed) {
  character_rig(3);
  posed(&npc_);
  human_render_state* s = human_render_state_of(&npc_);
  const int before = s->instance.palettes;
  ++npc_.loco.poses_asked;
  update(&npc_);
  EXPECT_EQ(s->instance.palettes, before + 1);
  update(&npc_);
  EXPECT_EQ(s->instance.palettes, before + 1) << "a skipped pose hands over no palette";
  // Without an instance nothing is updated and nothing breaks.
  human_detach_all(&npc_);
  human_update_render(&npc_);
  EXPECT_EQ(human_render_state_of(&npc_), nullptr);
}

TEST_F(human_render, the_skin_switches_to_the_low_detail_mesh_from_20_m_and_back_below) {
  character_rig(3);
  low_mesh_.data = &data_;
  low_character_mesh_.block.mesh = &low_mesh_;
  rig_instance* rig = rig_instance_find("guard", &container_);
  ASSERT_NE(rig, nullptr);
  rig->low_detail_mesh = &low_character_mesh_;
  posed(&npc_);
  const struct {
    float metres;
    bool low;
  } cases[] = {{19.99f, false}, {20.0f, true}, {35.0f, true}, {19.9f, false}, {5.0f, false}, {20.0f, true}};
  for (const auto& c : cases) {
    camera_at(c.metres);
    update(&npc_);
    const rl_skin_instance* skin = human_instance_of(&npc_)->anim->skin;
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->mesh, c.low ? &low_mesh_ : &mesh_) << c.metres << " m";
    EXPECT_EQ((npc_.human_flags[3] & HUMAN_F3_LOW_DETAIL_SKIN) != 0, c.low) << c.metres << " m";
    EXPECT_EQ(skin->bone_count, 3);
    EXPECT_FALSE(skin->hidden()) << "the new skin is shown as the old one was";
  }
  // Without a low-detail mesh the full skin stays at any distance.
  rig->low_detail_mesh = nullptr;
  update(&npc_);
  EXPECT_EQ(human_instance_of(&npc_)->anim->skin->mesh, &mesh_);
  camera_at(40.0f);
  update(&npc_);
  EXPECT_EQ(human_instance_of(&npc_)->anim->skin->mesh, &mesh_);
  EXPECT_FALSE(npc_.human_flags[3] & HUMAN_F3_LOW_DETAIL_SKIN);
  low_mesh_.data = nullptr;
}

TEST_F(human_render, a_dissolving_humans_effect_moves_to_the_new_skin_where_its_fade_has_got_to) {
  ASSERT_NE(low_detail_rig(), nullptr);
  posed(&npc_);
  record_effects();
  human_fade_out(&npc_, 2000, false);
  npc_.human_flags[1] |= HUMAN_F1_DISSOLVE;
  human_render_state_of(&npc_)->dissolve_effect = 12;  // the effect the hit put on the full skin
  game_clock_advance(500000, 500000);
  camera_at(25.0f);
  update(&npc_);
  ASSERT_EQ(g_skin_effects.size(), 2u);
  EXPECT_EQ(g_skin_effects[0].kind, 'r');
  EXPECT_EQ(g_skin_effects[0].value, 12) << "the old skin's effect ends";
  EXPECT_EQ(g_skin_effects[1].kind, 'a');
  EXPECT_EQ(g_skin_effects[1].skin, skin_of(&npc_)) << "the new effect is on the new skin";
  EXPECT_EQ(g_skin_effects[1].value, 0) << "alive: the damage effect, not the shards";
  EXPECT_EQ(g_skin_effects[1].length_ms, 2000);
  EXPECT_NEAR(g_skin_effects[1].passed_ms, 500, 40) << "started where the fade has got to";
  EXPECT_EQ(human_render_state_of(&npc_)->dissolve_effect, 41);
  // Dead, back at full detail: the shards, and the low skin's effect ends.
  npc_.hit_points = 0.0f;
  camera_at(5.0f);
  update(&npc_);
  ASSERT_EQ(g_skin_effects.size(), 4u);
  EXPECT_EQ(g_skin_effects[2].value, 41);
  EXPECT_EQ(g_skin_effects[3].value, 1) << "dead: the shards";
  EXPECT_EQ(g_skin_effects[3].skin, skin_of(&npc_));
  // No switch, no effect calls.
  update(&npc_);
  EXPECT_EQ(g_skin_effects.size(), 4u);
  low_mesh_.data = nullptr;
}

TEST_F(human_render, a_player_without_the_dissolve_flag_refreshes_its_body_effect_on_a_skin_switch) {
  ASSERT_NE(low_detail_rig(), nullptr);
  player p;
  p.type = OBJECT_TYPE_HUMAN;
  p.subtype = OBJECT_SUBTYPE_PLAYER;
  p.is_player = true;
  p.info = &info_;
  posed(&p);
  record_effects();
  p.special_effect = 9;
  p.special_body_effect = 30;
  camera_at(30.0f);
  update(&p);
  ASSERT_EQ(g_skin_effects.size(), 2u);
  EXPECT_EQ(g_skin_effects[0].kind, 'x');
  EXPECT_EQ(g_skin_effects[0].value, 30) << "the old body effect ends";
  EXPECT_EQ(g_skin_effects[1].kind, 'b');
  EXPECT_EQ(g_skin_effects[1].value, 9) << "the player's effect is made again";
  EXPECT_EQ(p.special_body_effect, 70);
  // A non-player without the flag: nothing to move.
  human_detach_all(&p);
  posed(&npc_);
  g_skin_effects.clear();
  camera_at(30.0f);
  update(&npc_);
  EXPECT_TRUE(g_skin_effects.empty());
  low_mesh_.data = nullptr;
}

}  // namespace
