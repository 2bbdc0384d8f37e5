/*
 * Checks how camera views are loaded and blended: a row of XML becomes a named view, applying it
 * starts a timed change from the running one, and frame calls move distance and field of view
 * along with the game clock. The tests build small tables from text, apply views to the controller
 * inside the shared camera record and advance the clock by hand. For blended values the order is
 * load, apply, advance, then a frame call, which brings them up to date.
 */
#include "camera/camera_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/message.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_subject.h"
#include "render/scene/game_camera.h"

namespace {

// One "camera_view" row; `extra` goes inside it.
std::string view(const char* name, int change_ms, const char* distance, const char* extra = "",
                 const char* near = "<use_dof>false</use_dof>") {
  return std::string("<camera_view><name>") + name + "</name><change_view_time>" + std::to_string(change_ms) +
         "</change_view_time><distance>" + distance + "</distance><near_dof>" + near + "</near_dof>" + extra +
         "</camera_view>";
}

std::string table(const std::string& rows) { return "<root><Table>" + rows + "</Table></root>"; }

class camera_views_test : public ::testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    camera_record_clear();
    camera_view_table_clear();
    camera_view_set_aspect(16.0f / 9.0f);
  }
  void TearDown() override {
    camera_view_table_clear();
    camera_record_clear();
    camera_view_set_aspect(16.0f / 9.0f);
    game_clock_reset();
  }

  // When a load fails, ASSERT_TRUE leaves only this helper. The calling test runs on, so a broken
  // table can also show as later failures.
  static void load(const std::string& rows) {
    ASSERT_TRUE(camera_view_read_text(table(rows).c_str(), "test")) << thread_scratch_text();
  }
  // The clock takes microseconds; the LL factor makes the product 64 bits wide before it can
  // overflow.
  static void advance_ms(int ms) { game_clock_advance(ms * 1000LL, ms * 1000LL); }
  // Refers to the live controller, so a later apply shows through it. Copy the result to keep an
  // earlier state.
  static camera_view_controller& views() { return camera_record().views; }
};

TEST_F(camera_views_test, the_distance_text_names_the_on_foot_distance) {
  // Matching ignores case, and a null pointer gives 2.6, the same as "far". The "medium" rows
  // loaded below come out at 2.6 as well.
  const struct {
    const char* text;
    float distance;
  } cases[] = {{"close", 1.5f}, {"SCOPE", 1.0f}, {"Sprint", 1.8f}, {"far", 2.6f}, {"", 2.6f}, {nullptr, 2.6f}};
  for (const auto& k : cases)
    EXPECT_FLOAT_EQ(camera_view_distance_from_text(k.text), k.distance) << (k.text ? k.text : "(none)");
  load(view("normal", 0, "medium") + view("close_up", 0, "Close"));
  EXPECT_FLOAT_EQ(camera_view_find("NORMAL")->distance, 2.6f);
  EXPECT_FLOAT_EQ(camera_view_find("close_up")->distance, 1.5f);
  EXPECT_EQ(camera_view_find("missing"), nullptr);
  EXPECT_EQ(camera_view_find(nullptr), nullptr);
}

TEST_F(camera_views_test, an_eleventh_view_is_reported_and_not_loaded) {
  std::string rows;
  for (int i = 0; i < 11; ++i) rows += view(("v" + std::to_string(i)).c_str(), 0, "close");
  msg_clear();
  // The read answers false but keeps the first ten rows, v0 to v9. The camera shake table, by
  // contrast, rejects an oversized file as a whole.
  EXPECT_FALSE(camera_view_read_text(table(rows).c_str(), "test"));
  EXPECT_NE(std::strstr(thread_scratch_text(), "11 views"), nullptr) << thread_scratch_text();
  EXPECT_EQ(camera_view_count(), CAMERA_VIEW_CAPACITY);
  EXPECT_NE(camera_view_find("v9"), nullptr);
  EXPECT_EQ(camera_view_find("v10"), nullptr);
}

TEST_F(camera_views_test, a_view_without_its_required_parts_is_noted_and_the_table_still_loads) {
  msg_clear();
  // The bare row has nothing but a name. It still loads, with distance 2.6 and a change time of 0,
  // and does not stop the row after it, so a false answer does not mean an empty table.
  EXPECT_FALSE(camera_view_read_text(
      table("<camera_view><name>bare</name></camera_view>" + view("normal", 100, "close")).c_str(), "test"));
  EXPECT_EQ(camera_view_count(), 2);
  const camera_view* bare = camera_view_find("bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_FLOAT_EQ(bare->distance, 2.6f);
  EXPECT_EQ(bare->change_view_time, 0);
  // A zoom override of 0 has no factor: it keeps 1 and is noted.
  EXPECT_FALSE(camera_view_read_text(
      table(
          view("z", 0, "close", "<far_dof><weapon_zoom_override><fov_max>0</fov_max></weapon_zoom_override></far_dof>"))
          .c_str(),
      "test"));
  EXPECT_FLOAT_EQ(camera_view_find("z")->fov_max, 1.0f);
  EXPECT_TRUE(camera_view_find("z")->has_weapon_zoom_override);
}

TEST_F(camera_views_test, applying_the_running_view_again_changes_nothing) {
  load(view("normal", 300, "medium") + view("sprint", 800, "sprint"));
  camera_view_apply(views(), camera_view_find("normal"), true);
  camera_view_apply(views(), camera_view_find("sprint"), false);
  advance_ms(200);
  // This has to be a copy: a reference would follow the apply below and each comparison would hold
  // by itself.
  const camera_view_controller before = views();
  const int32_t left = camera_view_change_time_left();
  EXPECT_EQ(left, 600);
  camera_view_apply(views(), camera_view_find("sprint"), false);
  const camera_view_controller& after = views();
  EXPECT_EQ(after.change_timer.time.value, before.change_timer.time.value);
  EXPECT_EQ(after.change_timer.duration, before.change_timer.duration);
  EXPECT_EQ(after.previous_view, before.previous_view);
  EXPECT_EQ(after.current_view, before.current_view);
  EXPECT_FLOAT_EQ(after.blend_distance.from, before.blend_distance.from);
  EXPECT_FLOAT_EQ(after.blend_fov.from, before.blend_fov.from);
  EXPECT_FLOAT_EQ(after.fov_target, before.fov_target);
  EXPECT_EQ(camera_view_change_time_left(), left);
  // Half way through the change the distance is half way.
  camera_view_frame();
  advance_ms(200);
  camera_view_frame();
  // By now 400 of 800 ms have passed, which gives 2.6 - 0.8 * 0.5 = 2.2. Had the repeated apply
  // restarted the timer, only 200 ms would count.
  EXPECT_NEAR(camera_view_distance(), 2.6f + (1.8f - 2.6f) * 0.5f, 1e-4f);
  advance_ms(400);
  camera_view_frame();
  EXPECT_FLOAT_EQ(camera_view_distance(), 1.8f);
}

TEST_F(camera_views_test, an_out_time_override_governs_every_change_away_from_its_view) {
  load(view("normal", 300, "medium") + view("scope", 2000, "scope", "<out_time_override>500</out_time_override>") +
       view("sprint", 800, "sprint"));
  // A change normally lasts as long as the view being entered asks: 2000 ms into scope, 300 into
  // normal. Leaving scope takes its 500 instead, whichever view follows.
  const struct {
    const char* from;
    const char* to;
    int32_t ms;
  } cases[] = {
      {"scope", "normal", 500}, {"scope", "sprint", 500}, {"normal", "scope", 2000}, {"sprint", "normal", 300}};
  for (const auto& k : cases) {
    // The true argument puts the starting view in force without a blend, so no row inherits the
    // change begun by the row before.
    camera_view_apply(views(), camera_view_find(k.from), true);
    camera_view_apply(views(), camera_view_find(k.to), false);
    EXPECT_EQ(views().change_timer.duration, k.ms) << k.from << " to " << k.to;
  }
}

TEST_F(camera_views_test, the_published_depth_of_field) {
  load(
      view("off", 0, "close") +
      view("on", 0, "close", "<far_dof><focal_range_far>250</focal_range_far></far_dof>",
           "<use_dof>true</use_dof><focal_distance_min>20</focal_distance_min><focal_range_near>5</focal_range_near>"
           "<focused_distance_normal>40</focused_distance_normal>") +
      view("deep", 0, "close", "<far_dof><focal_range_far>250</focal_range_far></far_dof>",
           "<use_dof>true</use_dof><focal_distance_min>200</focal_distance_min><focal_range_near>250</focal_range_near>"
           "<focused_distance_normal>200</focused_distance_normal>"));
  // For "on" the focus ends at 20 + 40 = 60, and the far value of 250 lies well beyond that and
  // stands. For "deep" the focus end of 200 + 200 = 400 is cut to 310, the far value rises from
  // 250 to 310 + 20 = 330, and the near value drops from 250 to 200 - 1 = 199.
  const struct {
    const char* view;
    uint8_t enabled;
    float near, focus, end, far;
  } cases[] = {
      {"off", 0, -1.0f, 0.0f, 10000.0f, 1001.0f},
      {"on", 1, 5.0f, 20.0f, 60.0f, 250.0f},
      // The focus end is cut at 310 m and the far blur starts 20 m beyond; a near blur past the
      // focus ends 1 m before it.
      {"deep", 1, 199.0f, 200.0f, 310.0f, 330.0f},
  };
  for (const auto& k : cases) {
    camera_view_apply(views(), camera_view_find(k.view), true);
    camera_publish();
    const camera_dof& dof = camera_dof_params();
    EXPECT_EQ(dof.enabled, k.enabled) << k.view;
    EXPECT_FLOAT_EQ(dof.focal[0], k.near) << k.view;
    EXPECT_FLOAT_EQ(dof.focal[1], k.focus) << k.view;
    EXPECT_FLOAT_EQ(dof.focal[2], k.end) << k.view;
    EXPECT_FLOAT_EQ(dof.focal[3], k.far) << k.view;
  }
  // In mode 1 the depth of field is never switched on.
  camera_mode_push(CAMERA_MODE_ON_FOOT_ZOOM);
  camera_publish();
  EXPECT_EQ(camera_dof_params().enabled, 0);
}

TEST_F(camera_views_test, a_narrow_display_widens_every_field_of_view) {
  load(view("normal", 0, "medium", "<fov_min>50</fov_min>"));
  // The factor is 1.125: 50 becomes 56.25 at 4:3 and 5:4, while 1.4 keeps 50, so the widening
  // begins somewhere below 1.4. The aspect has to be set before the apply that fills desired_fov.
  const struct {
    float aspect, fov;
  } cases[] = {{4.0f / 3.0f, 56.25f}, {16.0f / 9.0f, 50.0f}, {1.4f, 50.0f}, {5.0f / 4.0f, 56.25f}};
  for (const auto& k : cases) {
    camera_view_set_aspect(k.aspect);
    camera_view_apply(views(), camera_view_find("normal"), true);
    EXPECT_FLOAT_EQ(camera_record().desired_fov, k.fov) << k.aspect;
  }
}

TEST_F(camera_views_test, a_view_change_blends_the_field_of_view_and_reaches_the_follow_records) {
  load(view("normal", 0, "medium") + view("wide", 1000, "medium", "<fov_min>65</fov_min>"));
  follow_camera_settings_reset();
  camera_view_apply(views(), camera_view_find("normal"), true);
  camera_view_apply(views(), camera_view_find("wide"), false);
  // The follow record gets the target of 65 at once. Only desired_fov is blended, starting from
  // 45, the angle of a view without fov_min.
  EXPECT_FLOAT_EQ(follow_camera_record(7)->fov, 65.0f);
  advance_ms(250);
  camera_view_on_foot_frame();
  EXPECT_NEAR(camera_record().desired_fov, 45.0f + 20.0f * 0.25f, 1e-3f);
  advance_ms(750);
  camera_view_on_foot_frame();
  EXPECT_FLOAT_EQ(camera_record().desired_fov, 65.0f);
}

TEST_F(camera_views_test, the_view_effect_starts_when_the_change_ends_and_stops_on_the_next) {
  // The lambdas below capture nothing and can reach these counters only because they are static.
  // Static initialisers run once, so the assignment on the next line is what zeroes them if the
  // test runs again in the same process.
  static int created = 0, stopped = 0;
  created = stopped = 0;
  camera_subject_hooks& hooks = camera_subject_hooks_get();
  hooks.effect_find = [](const char* name) { return std::strcmp(name, "haze") == 0 ? 7 : -1; };
  hooks.view_effect_create = [](int32_t row, const vector3&) {
    ++created;
    return row == 7 ? object_handle{0x00010007} : OBJECT_HANDLE_NONE;
  };
  hooks.view_effect_stop = [](object_handle) { ++stopped; };
  load(view("normal", 0, "medium") + view("hazy", 400, "medium", "<Effect>haze</Effect>"));
  camera_view_apply(views(), camera_view_find("normal"), true);
  camera_view_apply(views(), camera_view_find("hazy"), false);
  camera_view_frame();
  EXPECT_EQ(created, 0);
  advance_ms(400);
  camera_view_frame();
  camera_view_frame();
  EXPECT_EQ(created, 1);
  camera_view_apply(views(), camera_view_find("normal"), false);
  // The apply itself stops the effect; no frame call comes between.
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(views().view_effect_handle, OBJECT_HANDLE_NONE);
  // TearDown has no call that restores these hooks. Without this line later tests could run with
  // the lambdas above.
  camera_subject_hooks_reset();
}

TEST_F(camera_views_test, the_zoom_views_and_the_zoom_view_flag) {
  load(view("normal", 0, "medium") + view("scope", 0, "scope") + view("fine_aim", 0, "close"));
  EXPECT_TRUE(camera_view_for_zoom(3, true));
  EXPECT_FLOAT_EQ(camera_view_fog_scale(), 0.6f);
  EXPECT_EQ(views().current_view, camera_view_find("scope"));
  EXPECT_TRUE(camera_view_for_zoom(2, false));
  EXPECT_FLOAT_EQ(camera_view_fog_scale(), 1.0f);
  EXPECT_FALSE(camera_view_for_zoom(1, false));  // no "sprint" in this table
  // The count follows changes, not calls: setting the flag twice leaves it at 1, and clearing it
  // twice does not take it below 0.
  zoom_view_set(true);
  zoom_view_set(true);
  EXPECT_EQ(zoom_view_count(), 1);
  zoom_view_set(false);
  zoom_view_set(false);
  EXPECT_FALSE(zoom_view_on());
  EXPECT_EQ(zoom_view_count(), 0);
}

}  // namespace
