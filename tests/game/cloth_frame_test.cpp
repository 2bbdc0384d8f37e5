// The game's frame steps the cloth: a cloth its owner prepared is stepped on the job workers and
// poses the owner's bones within one frame of the gameplay update, by the cloth passes of the game's
// list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/gameplay.h"
#include "app/startup_steps.h"
#include "base/job_scheduler.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "effects/weather.h"
#include "game/frame_passes.h"
#include "game/render_wiring.h"
#include "render/assets/cloth.h"
#include "render/assets/cloth_library.h"
#include "tests/app/shell_fixture.h"
#include "tests/build_paths.h"
#include "tests/characters/anim_test_pose.h"

namespace {

struct cloth_frame_test : testing::Test {
  vector3 root;
  matrix33 orientation;
  anim_player pole;
  anim_rig rig;
  std::vector<uint8_t> clip;
  cloth_instance* flag = nullptr;

  void SetUp() override {
    shell_test::reset_shell();
    ASSERT_TRUE(render_wiring_install()) << thread_scratch_text();  // the cloth's owner bones, as the game wires them
    cloth_set_enabled(true);
    weather_set_wind_speed(60.0f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(read_whole_file((build_paths::data_dir() + "/flag.sim_pc").c_str(), bytes)) << thread_scratch_text();
    ASSERT_TRUE(cloth_sim_load("flag.sim_pc", nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0));
    const vector3 bones[2] = {{0, 0, 0}, {0, 3, 0}};
    anim_test_pose::chain_rig(&rig, bones, 2);
    std::vector<matrix43> pose(2);
    pose[1].position = bones[1];
    anim_lib_init();
    ASSERT_TRUE(anim_test_pose::pose_player(&pole, &rig, pose.data(), &clip)) << thread_scratch_text();
    flag = cloth_instance_create("flag", &root, &orientation, &pole);
    ASSERT_NE(flag, nullptr) << thread_scratch_text();
    ASSERT_TRUE(job_scheduler_init(2));
  }
  void TearDown() override {
    job_scheduler_shutdown();
    cloth_instance_release(flag);
    cloth_sims_clear();
    weather_set_wind_speed(0.0f);
    shell_test::reset_shell();
  }

  // The owner's part of a frame: its pose, then its cloth prepared.
  void prepare() {
    anim_player_pose(&pole);
    cloth_begin_frame(flag, nullptr, anim_player_get_rig(&pole), anim_player_bone_count(&pole), nullptr, nullptr);
  }
  std::vector<vector3> particles() const {
    std::vector<vector3> out;
    for (int i = 0; i < cloth_instance_particle_count(flag); ++i) out.push_back(cloth_instance_particle(flag, i));
    return out;
  }
};

TEST_F(cloth_frame_test, a_prepared_cloth_is_stepped_and_poses_its_owner_in_each_game_frame) {
  // Without the game's passes a frame leaves the prepared cloth alone.
  prepare();
  gameplay_frame();
  EXPECT_EQ(pole.end_pass_calls, 0);
  cloth_submit_jobs();  // the frame this test began is ended by hand
  cloth_finish_frame();
  ASSERT_EQ(pole.end_pass_calls, 1);

  ASSERT_TRUE(startup_steps_register() && render_wiring_register()) << thread_scratch_text();
  for (const char* name : {"cloth jobs", "cloth poses"}) {
    const world_pass* pass = frame_pass_find(name);
    ASSERT_NE(pass, nullptr) << name;
    ASSERT_TRUE(world_pass_add(pass->slot, pass->name, pass->run)) << thread_scratch_text();
  }
  for (int frame = 1; frame <= 3; ++frame) {
    const std::vector<vector3> before = particles();
    prepare();
    gameplay_frame();
    EXPECT_EQ(pole.end_pass_calls, 1 + frame);
    EXPECT_EQ(pole.bone_list_calls, 2 * (1 + frame));
    const std::vector<vector3> after = particles();
    float moved = 0.0f;
    for (size_t p = 0; p < after.size(); ++p) moved = std::max(moved, vector3_distance(after[p], before[p]));
    EXPECT_GT(moved, 0.0f) << frame;
  }
  // A frame whose owner prepared nothing steps nothing.
  const std::vector<vector3> rested = particles();
  gameplay_frame();
  EXPECT_EQ(pole.end_pass_calls, 4);
  EXPECT_EQ(memcmp(rested.data(), particles().data(), rested.size() * sizeof(vector3)), 0);
}

}  // namespace
