// Effect objects in the world: creation and culling, stop levels, distance fading and restoring,
// the far limit, the screen blur's owner, hosts, parameters and sight blockers they add.
#include "effects/object_effect.h"

#include <gtest/gtest.h>

#include "audio/game_sounds.h"
#include "base/hash.h"
#include "destruction/general_mover.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/expressions.h"
#include "game/effects_wiring.h"
#include "render/scene/game_camera.h"
#include "tests/audio/audiolib_harness.h"
#include "tests/effects/effect_fixture.h"
#include "world/object_attach.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

// The two rows differ in nothing but name and priority, so the priority alone can decide which
// effect gets the screen blur.
const std::string BLURS =
    "<Radial_Blur><Name>low</Name><Strength>1</Strength><Duration>5</Duration><Radius>10</Radius>"
    "<Distance_fade>20</Distance_fade><Priority>1</Priority></Radial_Blur>"
    "<Radial_Blur><Name>high</Name><Strength>1</Strength><Duration>5</Duration><Radius>10</Radius>"
    "<Distance_fade>20</Distance_fade><Priority>2</Priority></Radial_Blur>";

// One visual for each behaviour under test. The two fading ones share their distances, 30 and 60,
// and differ only in Restore, so whatever they do differently out of range comes from that flag.
const std::string VISUALS =
    visual("plain") + visual("near", "<LOD><Spawning><Distance>50</Distance></Spawning></LOD>") +
    visual("fading",
           "<LOD><Distance><Fading_start>30</Fading_start><Fading_end>60</Fading_end>"
           "<Restore>True</Restore></Distance></LOD>") +
    visual("fading_once",
           "<LOD><Distance><Fading_start>30</Fading_start><Fading_end>60</Fading_end></Distance></LOD>") +
    visual("blur_low", "<Radial_blur><Radial_blur_entry>low</Radial_blur_entry></Radial_blur>") +
    visual("blur_high", "<Radial_blur><Radial_blur_entry>high</Radial_blur_entry></Radial_blur>") +
    visual("smoke", "<Blocker><Opacity>0.5</Opacity><LifeSpan>0</LifeSpan></Blocker>");

// near_sound and near_silent use the same visual, so the sound alone decides whether a culled
// effect is made at all. blur_low2 repeats the visual of blur_low to give a second effect of equal
// priority.
const std::string EFFECTS =
    effect_row("plain", "<visual>plain</visual>") +
    effect_row("near_sound", "<visual>near</visual><sound>bang</sound>") +
    effect_row("near_silent", "<visual>near</visual>") + effect_row("fading", "<visual>fading</visual>") +
    effect_row("fading_once", "<visual>fading_once</visual>") + effect_row("blur_low", "<visual>blur_low</visual>") +
    effect_row("blur_low2", "<visual>blur_low</visual>") + effect_row("blur_high", "<visual>blur_high</visual>") +
    effect_row("smoke", "<visual>smoke</visual>") +
    effect_row("hosted", "<visual>plain</visual><stop_when_host_destroyed>true</stop_when_host_destroyed>") +
    effect_row("killed",
               "<visual>plain</visual><vfx_kill_particles>true</vfx_kill_particles>"
               "<vfx_kill_particles_fade_time>0.5</vfx_kill_particles_fade_time>");

class object_effect_test : public effect_world_test {
 protected:
  void SetUp() override {
    effect_world_test::SetUp();
    ASSERT_TRUE(tables(BLURS, VISUALS, EFFECTS)) << thread_scratch_text();
  }
  // Gives null once the effect is gone. Tests that expect an effect to end keep its handle and ask
  // again after each run, since a kept pointer would dangle.
  static object_effect* fx(object_handle h) { return object_effect_from_handle(h); }
};

TEST_F(object_effect_test, creation_counts_and_refuses) {
  const object_handle made = at("plain");
  ASSERT_NE(made, OBJECT_HANDLE_NONE) << thread_scratch_text();
  object_effect* e = fx(made);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->state, 1) << "streamed in at creation";
  EXPECT_NE(e->instance, nullptr);
  EXPECT_EQ(effect_object_count(), 1);
  EXPECT_EQ(at("nothing"), OBJECT_HANDLE_NONE) << "no row";
  // One below the reserve of 20, so 19 free renderables are already too few and the creation is
  // refused.
  g_free_renderables = EFFECT_RENDERABLES_RESERVE - 1;
  EXPECT_EQ(at("plain"), OBJECT_HANDLE_NONE) << "fewer than 20 free particle renderables";
  // The count is put back before the test goes on, as the refusal depends on this global.
  g_free_renderables = 1400;
  object_destroy(e, w_, false);
  // The destroyed effect is taken through the pending deletions before the count is read.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(effect_object_count(), 0);
}

TEST_F(object_effect_test, the_513th_effect_is_refused) {
  // No time passes inside the loop, so no one-shot effect can end and make room before the limit
  // is reached.
  for (int i = 0; i < OBJECT_EFFECTS_MAX; ++i) ASSERT_NE(at("plain"), OBJECT_HANDLE_NONE) << i;
  EXPECT_EQ(effect_object_count(), OBJECT_EFFECTS_MAX);
  EXPECT_EQ(at("plain"), OBJECT_HANDLE_NONE);
}

// The sound "bang" is a one-second foley of the audio library, whose thread runs with the effects.
TEST_F(object_effect_test, a_culled_visual_plays_only_its_sound_and_dies_with_it) {
  audiolib_harness audio;
  audio.harness_start();
  audio.add_foley("bang", CUE_SECOND, [](foley_desc_foley& f) { f.flags = FOLEY_FILE_ALWAYS_AUDIBLE; });
  // SetUp read the tables before the foley existed, so they are cleared and read again with "bang"
  // in the audio library.
  effect_tables_reset();
  ASSERT_TRUE(tables(BLURS, VISUALS, EFFECTS)) << thread_scratch_text();
  const vector3 far = ZONE_POINT + vector3{0.0f, 0.0f, 100.0f};  // beyond the 50 m spawn distance
  EXPECT_EQ(at("near_silent", far), OBJECT_HANDLE_NONE) << "culled without a sound";
  const object_handle made = at("near_sound", far);
  ASSERT_NE(made, OBJECT_HANDLE_NONE) << thread_scratch_text();
  // The object exists for its sound alone: it has no visual and no particle instance, so code that
  // uses either has to allow for that.
  EXPECT_EQ(fx(made)->visual, -1);
  EXPECT_EQ(fx(made)->instance, nullptr);
  EXPECT_TRUE(game_sounds_playing(fx(made)->sound_instance));
  auto run_with_audio = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      // Sound and world advance by the same 100 ms, the sound first, so the effect's update in a
      // step sees how far the sound has come.
      audio.run_ms(100);
      run(0.1f);
    }
  };
  run_with_audio(5);
  EXPECT_NE(fx(made), nullptr) << "the sound still plays";
  // Five steps made 0.5 s of the one-second sound; seven more make 1.2 s, past its end.
  run_with_audio(7);
  EXPECT_EQ(fx(made), nullptr) << "gone with its sound";
  // At 10 m the effect lies within the 50 m spawn distance and is made.
  EXPECT_NE(at("near_sound", ZONE_POINT + vector3{0.0f, 0.0f, 10.0f}), OBJECT_HANDLE_NONE);
}

TEST_F(object_effect_test, stop_levels_only_rise) {
  object_effect* e = fx(at("plain", ZONE_POINT, true));
  ASSERT_NE(e, nullptr);
  // An effect starts at stop level -1, and stopping it with that level changes nothing.
  object_effect_stop(e, -1);
  EXPECT_EQ(e->stop_level, -1) << "level -1 does nothing";
  object_effect_stop(e, 1);
  EXPECT_EQ(e->stop_level, 1);
  EXPECT_FALSE(e->looping);
  EXPECT_FALSE(e->instance->emitting);
  // Emission is switched on again by hand, so that a second stop that did any work would show by
  // switching it off.
  e->instance->emitting = true;
  object_effect_stop(e, 1);
  EXPECT_TRUE(e->instance->emitting) << "a second level 1 has no effect";
  object_effect_stop(e, 0);
  EXPECT_EQ(e->stop_level, 1) << "level 0 after level 1 is ignored";
  // Undoes the change made by hand above; with emission on, the effect would go on making
  // particles and not end.
  e->instance->emitting = false;
  run(0.1f);
  EXPECT_EQ(effect_object_count(), 0) << "destroyed once its particles are gone";
}

TEST_F(object_effect_test, a_kill_fade_ends_the_effect_after_its_fade_time) {
  const object_handle made = at("killed", ZONE_POINT, true);
  object_effect_stop(fx(made), 1);
  ASSERT_NE(fx(made), nullptr);
  // Unlike the plain effect, this one keeps emitting when it is stopped at level 1; its end comes
  // from the fade.
  EXPECT_TRUE(fx(made)->instance->emitting) << "the particles fade instead";
  run(0.3f);
  ASSERT_NE(fx(made), nullptr);
  // The fade lasts 0.5 s, so after 0.3 s it stands at 1 - 0.3 / 0.5 = 0.4. Another 0.3 s takes it
  // past the end, and the effect is destroyed.
  EXPECT_NEAR(fx(made)->instance->fade, 0.4f, 0.01f);
  run(0.3f);
  EXPECT_EQ(fx(made), nullptr);
}

TEST_F(object_effect_test, a_one_shot_ends_with_its_template_and_a_looping_one_wraps) {
  const object_handle once = at("plain");
  const object_handle loop = at("plain", ZONE_POINT, true);
  // Goes 0.3 s past the template's end, enough for the one-shot to be removed and for the looping
  // one to have begun its next round.
  run(FIXTURE_TEMPLATE_DURATION + 0.3f);
  EXPECT_EQ(fx(once), nullptr);
  ASSERT_NE(fx(loop), nullptr);
  EXPECT_LT(fx(loop)->instance->time, 1.0f);
}

TEST_F(object_effect_test, distance_fades_and_restores_a_looping_effect_with_restore) {
  const object_handle restored = at("fading", ZONE_POINT, true);
  const object_handle stopped = at("fading_once", ZONE_POINT, true);
  // Runs for half a second at close range first, so the time saved later is not zero and a restart
  // from the beginning would be noticed.
  run(0.5f);
  camera_set_world_position(ZONE_POINT + vector3{45.0f, 0.0f, 0.0f});
  run(0.1f);
  ASSERT_NE(fx(restored), nullptr);
  // The fade is linear in the squared distance: (2025 - 900) / (3600 - 900) is about 0.417, which
  // leaves 0.583. Linear in the distance itself it would be 0.5 at 45, halfway between 30 and 60.
  EXPECT_NEAR(fx(restored)->instance->fade, 1.0f - (45.0f * 45.0f - 900.0f) / (3600.0f - 900.0f), 1e-3f);
  const float time = fx(restored)->instance->time;
  camera_set_world_position(ZONE_POINT + vector3{100.0f, 0.0f, 0.0f});
  run(0.1f);
  ASSERT_NE(fx(restored), nullptr);
  EXPECT_TRUE(fx(restored)->faded_out);
  // Out of range the effect object stays and gives up its particle instance, so its instance
  // pointer is null until the camera comes back.
  EXPECT_EQ(fx(restored)->instance, nullptr);
  // The stopped effect may already have been destroyed in this step, so a null result counts as
  // stopped and is not followed.
  EXPECT_EQ(fx(stopped) ? fx(stopped)->stop_level : 1, 1) << "without Restore it is stopped";
  run(1.0f);
  EXPECT_EQ(fx(stopped), nullptr);
  camera_set_world_position(ZONE_POINT);
  run(0.1f);
  ASSERT_NE(fx(restored)->instance, nullptr) << "back when the camera returns";
  // The 1.1 s spent out of range do not count: the new instance goes on from the time noted at 45
  // m, plus the one step of 0.1 s since the return.
  EXPECT_NEAR(fx(restored)->instance->time, time + 0.1f, 1e-3f) << "with its saved time, advanced one frame";
}

TEST_F(object_effect_test, an_effect_teleported_far_away_sits_at_the_far_place) {
  object_effect* e = fx(at("plain", ZONE_POINT, true));
  e->position = {2e7f, 0.0f, 0.0f};
  // Updates this one effect directly, without running the world around it.
  object_effect_update(e, 0.1f);
  EXPECT_EQ(e->position.x, EFFECT_FAR_PLACE);
  // All three coordinates are replaced, including y and z, which were zero and in range; the
  // position is not clamped axis by axis.
  EXPECT_EQ(e->position.y, EFFECT_FAR_PLACE);
  EXPECT_EQ(e->position.z, EFFECT_FAR_PLACE);
}

TEST_F(object_effect_test, the_screen_blur_goes_only_to_a_strictly_higher_priority) {
  const object_handle first = at("blur_low");
  EXPECT_EQ(object_effect_blur_owner(), first);
  // The handle is not kept, as the test only asks whether the owner changes. Its priority of 1
  // equals that of the first effect, and 1 is not higher than 1.
  at("blur_low2");
  EXPECT_EQ(object_effect_blur_owner(), first) << "an equal priority does not take it";
  const object_handle high = at("blur_high");
  EXPECT_EQ(object_effect_blur_owner(), high);
}

TEST_F(object_effect_test, an_attached_effect_follows_its_host_and_stops_with_it) {
  // The host is itself an effect object, looping so that it does not end on its own during the
  // test.
  object_effect* host = fx(at("plain", ZONE_POINT, true));
  const object_handle child =
      effect_create_on_object_by_index(host->handle, effect_find_index("hosted"), -1, true, OBJECT_HANDLE_NONE, 1.0f);
  ASSERT_NE(child, OBJECT_HANDLE_NONE) << thread_scratch_text();
  EXPECT_EQ(fx(child)->parent_handle, host->handle);
  host->position = host->position + vector3{3.0f, 0.0f, 0.0f};
  // Only the child is updated, so its new position has to come from reading the host's and not
  // from an update of the host.
  object_effect_update(fx(child), 0.1f);
  EXPECT_FLOAT_EQ(fx(child)->position.x, host->position.x);
  object_destroy(host, w_, false);
  // The stop happens while the host is being destroyed, with no update of the child between. It
  // depends on stop_when_host_destroyed in the row "hosted".
  EXPECT_EQ(fx(child)->stop_level, 1) << "stopped with its host";
}

// The game's general movers play their death, release and prefix effects through their hooks.
TEST_F(object_effect_test, a_general_movers_effects_are_effect_objects_on_their_owner) {
  // The hooks have to be installed before they are fetched, since everything below goes through
  // them.
  ASSERT_TRUE(effects_wiring_install_hooks()) << thread_scratch_text();
  const general_mover_hooks& g = general_mover_hooks_get();
  const int row = effect_find_index("plain");
  const object_handle owner = at("plain", ZONE_POINT, true);
  const vector3 place = ZONE_POINT + vector3{0.0f, 1.0f, 0.0f};
  // With an owner the effect is attached to it, and the last argument makes it loop; the call
  // further down passes no owner and false, and gets a free one-shot.
  object_effect* release = fx(g.effect_play(row, place, matrix33(), owner, true));
  ASSERT_NE(release, nullptr) << thread_scratch_text();
  EXPECT_EQ(release->parent_handle, owner);
  EXPECT_TRUE(release->looping);
  // Being attached does not pull the effect onto its owner: it starts at the place given, one unit
  // above.
  EXPECT_FLOAT_EQ(release->position.y, place.y);
  object_effect* death = fx(g.effect_play(row, place, matrix33(), OBJECT_HANDLE_NONE, false));
  ASSERT_NE(death, nullptr) << thread_scratch_text();
  EXPECT_EQ(death->parent_handle, OBJECT_HANDLE_NONE) << "not attached";
  EXPECT_FALSE(death->looping);
  // A mover without such an effect passes row -1 and gets the empty handle back.
  EXPECT_EQ(g.effect_play(-1, place, matrix33(), owner, false), OBJECT_HANDLE_NONE);
  g.effect_stop(release->handle);
  EXPECT_EQ(release->stop_level, 1);
  // Stopping one effect through the hook leaves the other at its starting level of -1.
  EXPECT_EQ(death->stop_level, -1);
}

TEST_F(object_effect_test, parameters_take_one_override_each) {
  object_effect* e = fx(at("plain", ZONE_POINT, true));
  // Counted after the creation, which has already taken one override for the random parameter.
  const int used = effect_param_overrides_used();
  object_effect_set_param(e, 0, 1.5f);
  object_effect_set_param(e, 0, 2.5f);
  object_effect_set_param(e, 1, 3.0f);
  // Three calls take two overrides, as the second call for parameter 0 replaces the value of the
  // first. With one in use before, the count goes from 1 to 3, and to 0 when the effect is
  // destroyed.
  EXPECT_EQ(effect_param_overrides_used(), used + 2);
  float value = 0.0f;
  ASSERT_TRUE(object_effect_param(e, 0, &value));
  EXPECT_FLOAT_EQ(value, 2.5f);
  // The overrides are given back by the destruction itself; the pending deletions have not run
  // when the count is read.
  object_destroy(e, w_, false);
  EXPECT_EQ(effect_param_overrides_used(), used - 1) << "released with the effect (with its random one)";
}

// Before each update an effect writes its overrides into the game variables of their parameters,
// so two effects with their own "object_speed" each run with their own value.
TEST_F(object_effect_test, overrides_are_written_into_their_game_variables_before_each_update) {
  vfx_variables_reset();
  object_effect* slow = fx(at("plain", ZONE_POINT, true));
  object_effect* fast = fx(at("plain", ZONE_POINT, true));
  ASSERT_TRUE(slow && fast);
  object_effect_set_param(slow, EFFECT_PARAM_OBJECT_SPEED, 2.0f);
  object_effect_set_param(fast, EFFECT_PARAM_OBJECT_SPEED, 9.0f);
  object_effect_set_param(fast, EFFECT_PARAM_OBJECT_SIZE, 4.0f);
  object_effect_set_param(fast, 40, 7.0f);  // names no parameter: kept, written nowhere
  const int32_t speed = vfx_variable_index(name_crc("object_speed"));
  const int32_t size = vfx_variable_index(name_crc("object_size"));
  ASSERT_GE(speed, 0);
  ASSERT_GE(size, 0);
  // Counted after the overrides are set and before any update, so a variable created for index 40
  // during the updates would show in the last count.
  const int used = vfx_variables_used();
  // The variables are shared by all effects, so the order of the updates matters: after each one
  // they hold the values of the effect updated last.
  object_effect_update(slow, 0.01f);
  EXPECT_FLOAT_EQ(vfx_variable_value(speed), 2.0f);
  object_effect_update(fast, 0.01f);
  EXPECT_FLOAT_EQ(vfx_variable_value(speed), 9.0f);
  EXPECT_FLOAT_EQ(vfx_variable_value(size), 4.0f);
  // The fast effect wrote last and left 9 in the variable. The slow one has to write its 2 again
  // here, or it would be prepared with the other's speed.
  slow->update_render();
  EXPECT_FLOAT_EQ(vfx_variable_value(speed), 2.0f) << "the render preparation writes them too";
  EXPECT_EQ(vfx_variables_used(), used) << "no variable for an index that is no parameter";
  float kept = 0.0f;
  EXPECT_TRUE(object_effect_param(fast, 40, &kept));
  fast->apply_params = false;
  object_effect_update(fast, 0.01f);
  // The variable keeps the 2 from the slow effect; had this one still written its parameters, it
  // would be 9 again.
  EXPECT_FLOAT_EQ(vfx_variable_value(speed), 2.0f) << "an effect that does not apply its parameters";
}

// An effect attached to the camera's orientation takes it every frame; a saved effect keeps both
// camera flags.
TEST_F(object_effect_test, an_effect_on_the_camera_s_orientation_turns_with_it_and_keeps_its_flags) {
  object_effect* e = fx(at("plain", ZONE_POINT, true));
  ASSERT_NE(e, nullptr);
  // The camera is shared state, so its orientation is saved here and put back once the updates are
  // done.
  const matrix33 kept = game_camera().orientation;
  matrix33 turned;
  matrix33_rotation_y(turned, 1.0f);
  game_camera().orientation = turned;
  object_effect_update(e, 0.01f);
  EXPECT_FLOAT_EQ(e->orientation.forward.x, matrix33().forward.x) << "not attached: stays";
  e->attached_to_camera_orient = true;
  object_effect_update(e, 0.01f);
  EXPECT_FLOAT_EQ(e->orientation.forward.x, turned.forward.x);
  EXPECT_FLOAT_EQ(e->orientation.forward.z, turned.forward.z);
  game_camera().orientation = kept;
  // Set after the last update, so this flag is tested for being saved and has no part in the
  // orientation checks above.
  e->attached_to_camera = true;
  prop_block written;
  ASSERT_TRUE(e->serialize_prop_block(&written, false));
  // Both start at zero, so a value that was not read cannot pass for a saved 1.
  uint8_t camera = 0, orient = 0;
  EXPECT_TRUE(prop_block_get_value(pk_attached_to_camera.hash, &written, &camera, 1));
  EXPECT_TRUE(prop_block_get_value(pk_attached_to_camera_orient.hash, &written, &orient, 1));
  EXPECT_EQ(camera, 1);
  EXPECT_EQ(orient, 1);
}

TEST_F(object_effect_test, a_visual_with_a_blocker_adds_one_owned_by_the_effect) {
  const object_handle made = at("smoke");
  ASSERT_EQ(sight_blockers_used(), 1);
  const sight_blocker* b = sight_blocker_at(0);
  EXPECT_EQ(b->owner, made);
  // The visual's LifeSpan of 0 gives a blocker without an expiry time: its timestamp is not valid,
  // and it lasts as long as its owner.
  EXPECT_FALSE(timestamp_valid(b->expires));
  EXPECT_EQ(b->flags & SIGHT_BLOCKER_AWAY_FROM_OWNER, 0u) << "added at its owner's position";
  object_destroy(fx(made), w_, false);
  world_run_pending(w_, PENDING_DELETE);
  // The blocker is dropped by its own update, which has to come after the owner's deletion has
  // been carried out.
  sight_blockers_update();
  EXPECT_EQ(sight_blockers_used(), 0) << "gone with its owner";
}

}  // namespace
