#pragma once
// A player for the cameras: a probe object in the main world that is the local player and the
// camera's target, what the characters, vehicles and controls would answer about it (set by each
// case), and the physics world for walls. The game clock starts at 0 and the cases drive it.

#include <gtest/gtest.h>

#include <vector>

#include "base/clock.h"
#include "base/message.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_shake.h"
#include "camera/camera_subject.h"
#include "camera/camera_views.h"
#include "camera/vehicle_services.h"
#include "platform/physics/kit_world.h"
#include "tests/physics/physics_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/object.h"
#include "world/world.h"

class camera_player_test : public physics_test {
 protected:
  static constexpr vector3 PLAYER_AT{-200.0f, 0.0f, -200.0f};

  void SetUp() override {
    physics_test::SetUp();
    game_clock_reset();
    camera_record_clear();
    camera_shake_table_clear();
    camera_view_table_clear();
    camera_subject_hooks_reset();
    camera_vehicle_services_reset();
    follow_camera_settings_reset();
    ASSERT_TRUE(probe_class_register()) << thread_scratch_text();
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    w_ = &world_main();
    world_zone* zone = world_zone_add(w_, "terr_07_08");
    ASSERT_NE(zone, nullptr) << thread_scratch_text();
    zone->state = ZONE_STATE_OBJECTS_CREATED;
    prop_block block;
    float xyz[3] = {PLAYER_AT.x, PLAYER_AT.y, PLAYER_AT.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    player_ = object_create(w_, class_id("test_probe"), &block, zone, OBJECT_HANDLE_NONE);
    ASSERT_NE(player_, nullptr) << thread_scratch_text();
    local_player_set_handle(player_->handle);
    camera_set_target_object(player_);
    state() = camera_player_state{};
    state().player_character = state().active = true;
    state().eye_point = PLAYER_AT + vector3{0.0f, 1.7f, 0.0f};
    input() = camera_look_input{};
    inside_body() = false;
    fade() = -1.0f;
    camera_subject_hooks& hooks = camera_subject_hooks_get();
    hooks.player_state = [](const object* target, camera_player_state* out) {
      *out = state();
      out->eye_point = target->position + vector3{0.0f, 1.7f, 0.0f};
      return true;
    };
    hooks.look_input = [](camera_look_input* out) { *out = input(); };
    hooks.body_contains = [](const object*, const vector3&, float) { return inside_body(); };
    hooks.held_item_fade = [](float value) { fade() = value; };
  }

  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    camera_record_clear();
    camera_view_table_clear();
    camera_subject_hooks_reset();
    camera_vehicle_services_reset();
    world_release(w_);
    objects_moved_clear();
    game_clock_reset();
    for (kit_object_id id : bodies_) {
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
    bodies_.clear();
    physics_test::TearDown();
  }

  // A fixed box in the physics world until the case ends (layer 0 unless given).
  kit_object_id box(vector3 at, vector3 half, collision_filter_info info = collision_filter_make(0, 0)) {
    kit_body_info body;
    body.shape = kit_shape_create_box({half.x, half.y, half.z}, 0.0f);
    body.position = {at.x, at.y, at.z};
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = info;
    const kit_object_id id = kit_body_create(body);
    kit_shape_remove_reference(body.shape);
    EXPECT_NE(id, KIT_NO_OBJECT) << kit_last_error();
    EXPECT_TRUE(kit_world_add_body(physics_world_get(), id, false)) << kit_last_error();
    bodies_.push_back(id);
    return id;
  }

  // What the hooks answer.
  static camera_player_state& state() {
    static camera_player_state s;
    return s;
  }
  static camera_look_input& input() {
    static camera_look_input s;
    return s;
  }
  static bool& inside_body() {
    static bool s = false;
    return s;
  }
  static float& fade() {
    static float s = -1.0f;
    return s;
  }

  // One frame: the clock, the mode's input and update.
  static void frame(float seconds) {
    const int64_t us = static_cast<int64_t>(seconds * 1e6f);
    game_clock_advance(us, us);
    camera_record().frame_time = seconds;
    camera_mode_input();
    camera_update(seconds);
  }

  // Takes a box out of the world before the case ends.
  void remove_box(kit_object_id id) {
    for (size_t i = 0; i < bodies_.size(); ++i)
      if (bodies_[i] == id) {
        kit_world_remove_body(physics_world_get(), id);
        kit_object_remove_reference(id);
        bodies_.erase(bodies_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }

  world* w_ = nullptr;
  object* player_ = nullptr;
  std::vector<kit_object_id> bodies_;
};
