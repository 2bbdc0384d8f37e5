// What the visibility manager lets through, over the null device with its configurable query
// results: the smoothing of GPU query results, the camera inside an entity's guard box, camera
// jumps and unread records, the full record pool, the view table (its limit, layer, overlay and
// shadow views), occluders (selection, hiding an entity in the same frame, the scene's list) and
// the output lists with their overflow.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/random.h"
#include "render/core/camera.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/resources/light.h"
#include "render/scene/local_lights.h"
#include "render/scene/occluder.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/visibility.h"
#include "render/scene/visibility_queries.h"
#include "tests/render/render_world_fixture.h"

namespace {

using render_test::render_world_fixture;

// Hides boxes that lie wholly beyond z = depth inside |x| < half_width; a small box at its plane.
struct wall_occluder final : rl_occluder {
  // The hiding test uses these two numbers alone. Moving the wall with set_position moves its own
  // bounds but not the region it hides, which stays centred on x = 0 and y = 0.
  float depth;
  float half_width;
  bool useful = true;
  wall_occluder(float z, float half) : depth(z), half_width(half) {
    set_position({0.0f, 0.0f, z});
    bounding_volume b;
    bbox_to_bounding_volume({-half, -half, -0.1f}, {half, half, 0.1f}, b);
    set_local_bounds(b);
  }
  // The region is a straight square tube, not a shadow widening away from the camera. With depth
  // 20 and half_width 5, a cube of half size 0.5 at (0, 0, 40) spans z from 39.5 and x from -0.5
  // to 0.5, so it is hidden; at x = 20 it is not. A box that only touches the limits is not
  // hidden, since the comparisons are strict.
  bool hides_box(const bbox& box) const override {
    return box.min.z > depth && box.min.x > -half_width && box.max.x < half_width && box.min.y > -half_width &&
           box.max.y < half_width;
  }
  // The world bounds are refreshed first, because the entity may have moved since they were last
  // worked out; a stale box would give the answer for its old place.
  bool hides_entity(rl_scene_entity* e) const override {
    rl_scene_entity_refresh_world_bounds(e);
    bbox box;
    bounding_volume_to_bbox(e->world_bounds, box.min, box.max);
    return hides_box(box);
  }
  bool may_hide_entity(rl_scene_entity*) const override { return true; }
  bool is_useful(const vector3&) const override { return useful; }
  // The object deletes itself, so it must come from new and must not be used after this call.
  void release() override { delete this; }
};

// A probe that counts its `on_visible` calls.
struct counting_probe final : rl_renderable_instance {
  int visible_calls = 0;
  // Position and local bounds are both set before rl_scene_entity_moved, so that the notice is
  // sent with the final placement and size.
  explicit counting_probe(const vector3& at, float half = 0.5f) {
    set_position(at);
    bounding_volume b;
    bbox_to_bounding_volume({-half, -half, -half}, {half, half, half}, b);
    set_local_bounds(b);
    rl_scene_entity_moved(this);
    list_selector = 1;
  }
  void on_visible(const rl_view*) override { ++visible_calls; }
  void draw(rl_draw_context*, const rl_view*, uint32_t) override {}
  void draw_default(rl_draw_context*, const rl_view*, uint32_t, uint32_t) override {}
  void release() override { delete this; }
};

// A bare entity outside every partition, for filling the record pool.
struct bare_entity final : rl_scene_entity {
  void release() override { delete this; }
};

// Shared set-up for the tests: entities from make live until TearDown, frames are run with
// frame(), and the results are then read from the manager, the scene renderer's lists and the
// entities themselves.
struct visibility : render_world_fixture {
  std::vector<rl_scene_entity*> owned;
  // The hook table outlives a single test, so the entry is kept here and put back in TearDown;
  // otherwise later tests would run without their shadow step.
  void (*saved_shadow_views)(rl_scene_renderer*, rl_scene_frame&) = nullptr;

  // The shadow system hands the manager its caster volumes every frame; here the tests set the
  // volumes themselves, so the frame's step that would overwrite them is taken out.
  void SetUp() override {
    // The base set-up comes first because manager() looks the manager up from the base fixture's
    // scene.
    render_world_fixture::SetUp();
    saved_shadow_views = rl_scene_renderer_hooks_get().shadow_views;
    rl_scene_renderer_hooks_get().shadow_views = nullptr;
    rl_visibility_manager* m = manager();
    // With the hook gone, no step of the frame replaces these volumes. They start empty so that a
    // shadow view exists only where a test sets one.
    for (int32_t i = 0; i < RL_SHADOW_VIEW_COUNT; ++i) rl_visibility_set_shadow_volume(m, i, nullptr, 0);
    rl_visibility_set_drop_shadow_volume(m, nullptr, 0);
  }
  void TearDown() override {
    // The entities are released while the scene still stands; the base fixture is taken down last.
    for (rl_scene_entity* e : owned) e->release();
    owned.clear();
    rl_scene_renderer_hooks_get().shadow_views = saved_shadow_views;
    render_world_fixture::TearDown();
  }
  template <typename T, typename... A>
  T* make(A&&... args) {
    // The fixture owns the result. A test that releases an entity itself must use plain new, or
    // TearDown would release it a second time.
    T* e = new T(std::forward<A>(args)...);
    owned.push_back(e);
    return e;
  }
  rl_visibility_manager* manager() const { return rl_visibility_manager_of(scene); }
  rl_camera* camera() const { return render_world_main_camera(); }
  // This reads the list left by the latest frame, so the answer holds only until the next one.
  bool listed(const rl_scene_entity* e) const {
    for (int32_t i = 0; i < scene_renderer->visible.count; ++i)
      if (scene_renderer->visible.entities[i] == e) return true;
    return false;
  }
  // The result is a copy: fetch it again after a read or an issue to see the new counters.
  rl_vis_query record(const rl_scene_entity* e) const {
    rl_vis_query r;
    EXPECT_TRUE(rl_vis_query_get(e->visibility_slot, &r));
    return r;
  }
  // Seeds the records' jitter so that the next `zeros` visible reads set countdown 3.
  static void seed_for_countdown_three(int zeros) {
    // The search replays the generator for seeds 1, 2, 3 and so on until the first `zeros` numbers
    // all leave remainder 0 when divided by 3, which stands for a countdown of 3. For zeros = 3
    // about one seed in 27 fits. It depends on the records drawing one number per visible read and
    // reducing it the same way; a change there must be mirrored here.
    for (uint32_t seed = 1;; ++seed) {
      mt_random_generator g(seed);
      int n = 0;
      while (n < zeros && g.next() % 3u == 0) ++n;
      if (n == zeros) {
        rl_vis_query_seed(seed);
        return;
      }
    }
  }
};

// ---- query smoothing ----

TEST_F(visibility, query_reads_smooth_the_results_into_verdicts) {
  constexpr int U = RL_VIS_UNDECIDED, H = RL_VIS_HIDDEN, V = RL_VIS_VISIBLE;
  struct row {
    const char* what;
    std::vector<int32_t> results;  // the device's answer at each read (-1: not ready)
    // The loop indexes this by the positions of `results`, so both lists of a row must have the
    // same length.
    std::vector<int32_t> verdicts;
  };
  // Each read is followed by an issue; the first read has no query in flight yet.
  const row rows[] = {
      {"four zero reads in a row hide, not before", {0, 0, 0, 0, 0, 0}, {U, U, U, U, H, H}},
      {"a first result of 0 still leaves the new record undecided", {0, 0}, {U, U}},
      {"a visible read resets the count", {0, 0, 0, 50, 0, 0, 0, 0}, {U, U, U, V, U, U, U, H}},
      {"visible results stay visible", {7, 7, 7}, {U, V, V}},
      {"results that never arrive decide nothing", {-1, -1, -1, -1, -1, -1}, {U, U, U, U, U, U}},
  };
  rl_camera* cam = camera();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Seeding again for each row keeps the rows independent. The row with the most visible reads
    // has two, so three prepared draws are enough.
    seed_for_countdown_three(3);
    auto* e = make<bare_entity>();
    e->set_position({0.0f, 0.0f, 20.0f});
    ASSERT_TRUE(rl_vis_query_create(e, cam->near_distance));
    for (size_t i = 0; i < r.results.size(); ++i) {
      // The answer is set before the read and applies to queries issued after earlier reads. In
      // the third row the 50 at read 3 sets the countdown to 3, the zeros at reads 4 to 6 leave
      // the entity undecided, and the fourth zero, at read 7, hides it.
      gfx->config().query_result = r.results[i];
      EXPECT_EQ(rl_vis_query_read(e), r.verdicts[i]) << "read " << i;
      rl_vis_query_issue(cam);
      // The row of -1 results puts this bound to the test: six issues without one answer must not
      // let the pending count grow past the limit.
      EXPECT_LE(record(e).pending, RL_VIS_QUERY_ISSUE_LIMIT);
    }
    // The record is given back at the end of each row, since the entity itself stays alive until
    // TearDown and would otherwise keep its slot.
    rl_vis_query_release(e);
    EXPECT_EQ(e->visibility_slot, -1);
  }
  EXPECT_EQ(rl_vis_query_used_count(), 0);
}

// The jitter comes from the records' own generator: reads on the walk's worker threads leave the
// game's generator alone, so runs with a fixed frame time repeat.
TEST_F(visibility, a_visible_read_sets_the_countdown_to_three_to_five) {
  auto* e = make<bare_entity>();
  e->set_position({0.0f, 0.0f, 20.0f});
  ASSERT_TRUE(rl_vis_query_create(e, camera()->near_distance));
  gfx->config().query_result = 9;
  // The game's generator gets a known state here, so that its next number can be compared at the
  // end with the first number of a fresh generator of seed 7. A single draw in between would shift
  // it.
  random_seed(7);
  bool seen[6] = {};
  // If the three countdowns are equally likely, the chance of missing one in 60 reads is about one
  // in ten thousand million, so no seed is needed.
  for (int i = 0; i < 60; ++i) {
    rl_vis_query_issue(camera());
    rl_vis_query_read(e);
    const int countdown = record(e).countdown;
    // These two checks stop the test before `countdown` is used as an index into `seen`, which has
    // room for 0 to 5 only.
    ASSERT_GE(countdown, 3);
    ASSERT_LE(countdown, 5);
    seen[countdown] = true;
  }
  EXPECT_TRUE(seen[3] && seen[4] && seen[5]);
  EXPECT_EQ(random_uint(), mt_random_generator(7).next()) << "a read drew from the game's generator";
}

TEST_F(visibility, the_camera_inside_the_guard_box_counts_as_visible_and_frees_the_queries) {
  auto* e = make<bare_entity>();
  e->set_position({0.0f, 0.0f, 20.0f});
  ASSERT_TRUE(rl_vis_query_create(e, camera()->near_distance));
  gfx->config().query_result = 0;
  rl_vis_query_issue(camera());
  // A query has to be in flight before the camera enters the box; otherwise the later check that
  // pending falls to 0 would prove nothing.
  ASSERT_EQ(record(e).pending, 1);
  // The guard box reaches 1 (the box) + 0.1 + near + 1.1 from the centre: 1.5 units away is inside.
  e->set_position({0.0f, 0.0f, 1.5f});
  rl_vis_query_issue(camera());
  EXPECT_EQ(record(e).pending, 1) << "no query while the camera is inside";
  // The device still answers 0, so the verdict comes from the camera's position and not from a
  // query. It is this read, not the issue before it, that clears the pending query.
  EXPECT_EQ(rl_vis_query_read(e), RL_VIS_VISIBLE);
  const rl_vis_query r = record(e);
  EXPECT_EQ(r.pending, 0);
  EXPECT_EQ(r.countdown, 3);
  EXPECT_EQ(r.queries[0].index, -1);
}

TEST_F(visibility, the_end_of_frame_drops_unread_records_and_a_camera_jump_drops_all) {
  auto* a = make<bare_entity>();
  auto* b = make<bare_entity>();
  const float near = camera()->near_distance;
  ASSERT_TRUE(rl_vis_query_create(a, near));
  ASSERT_TRUE(rl_vis_query_create(b, near));
  // This call also fixes the camera position from which the next call measures its move.
  rl_vis_query_end_frame({0, 0, 0});  // both were read at creation
  EXPECT_EQ(rl_vis_query_used_count(), 2);
  rl_vis_query_read(a);
  rl_vis_query_end_frame({0, 0, 2.9f});
  EXPECT_EQ(b->visibility_slot, -1) << "not read this frame";
  EXPECT_NE(a->visibility_slot, -1) << "a move of 2.9 keeps the records";
  // The new record counts as read in this frame, and `a` is read on the next line, so neither can
  // be dropped for being unread. Only the camera jump can remove them.
  ASSERT_TRUE(rl_vis_query_create(b, near));
  rl_vis_query_read(a);
  // The jump is measured from the previous call's position: from (0, 0, 2.9) to (3.1, 0, 2.9) is
  // 3.1, while the earlier move of 2.9 was within the limit.
  rl_vis_query_end_frame({3.1f, 0, 2.9f});
  EXPECT_EQ(a->visibility_slot, -1);
  EXPECT_EQ(b->visibility_slot, -1);
  EXPECT_EQ(rl_vis_query_used_count(), 0);
}

TEST_F(visibility, the_2049th_record_is_not_given_and_that_entity_is_judged_by_occluders) {
  const float near = camera()->near_distance;
  // The pool is filled before the probes exist, so no record is left for them when the frame runs.
  for (int i = 0; i < RL_VIS_QUERY_CAPACITY; ++i) ASSERT_TRUE(rl_vis_query_create(make<bare_entity>(), near));
  auto* behind = make<counting_probe>(vector3{0.0f, 0.0f, 40.0f});
  auto* beside = make<counting_probe>(vector3{20.0f, 0.0f, 40.0f});
  EXPECT_FALSE(rl_vis_query_create(behind, near));
  // The wall hides the tube beyond z = 20 with x and y between -5 and 5. The cube `behind` lies in
  // it, while `beside` spans x from 19.5 to 20.5 and stays in view.
  make<wall_occluder>(20.0f, 5.0f);
  gfx->config().query_result = 0;
  frame();
  EXPECT_EQ(behind->visibility_slot, -1);
  EXPECT_FALSE(listed(behind));
  EXPECT_TRUE(listed(beside));
}

TEST_F(visibility, records_released_from_another_thread_keep_the_pool_whole) {
  constexpr int COUNT = 500;
  std::vector<bare_entity*> entities;
  for (int i = 0; i < COUNT; ++i) {
    entities.push_back(make<bare_entity>());
    ASSERT_TRUE(rl_vis_query_create(entities.back(), 0.1f));
  }
  // The releases run against the reads, issues and ends of frame below, so a record may be given
  // back by either thread. Each must return to the pool once.
  std::thread releaser([&] {
    for (bare_entity* e : entities) rl_vis_query_release(e);
  });
  for (int i = 0; i < 200; ++i) {
    // Only 10 of the 500 entities are read in a round. The others are dropped as unread at the end
    // of the second round if the releaser has not reached them, so its releases can also meet
    // entities whose record is already gone.
    for (int k = 0; k < COUNT; k += 50) rl_vis_query_read(entities[k]);
    rl_vis_query_issue(camera());
    rl_vis_query_end_frame({0, 0, 0});
  }
  // The thread uses `entities` by reference and changes the slots, so it must finish before the
  // checks and before the vector goes away.
  releaser.join();
  EXPECT_EQ(rl_vis_query_used_count(), 0);
  for (bare_entity* e : entities) EXPECT_EQ(e->visibility_slot, -1);
}

// ---- views ----

TEST_F(visibility, the_32nd_view_is_not_created) {
  rl_visibility_manager* m = manager();
  ASSERT_NE(m, nullptr);
  // Emptying the table makes the next index 0, whatever views were there before.
  m->view_count = 0;
  for (int i = 0; i < RL_VIEW_CAPACITY; ++i) ASSERT_EQ(rl_visibility_add_view(m, RL_VIEW_FRUSTUM, 0), i);
  EXPECT_EQ(rl_visibility_add_view(m, RL_VIEW_FRUSTUM, 0), RL_VIEW_ABSENT);
  EXPECT_EQ(m->view_count, RL_VIEW_CAPACITY);
  // A view's bit is 1 shifted by its index, so the 31 views use bits 0 to 30 of the 32-bit masks.
  EXPECT_EQ(m->views[30].bit, 1u << 30);
}

TEST_F(visibility, a_layer_view_follows_the_main_view_and_sees_only_its_layer) {
  scene->outline_layers[2] = 1;
  auto* in_layer = make<counting_probe>(vector3{0.0f, 0.0f, 30.0f});
  // Layer n is matched by the render flag 0x10 << n. For layer 2 that is 0x40, the value expected
  // in the view's mask_two below.
  in_layer->set_render_flags(0x10 << 2);
  auto* plain = make<counting_probe>(vector3{2.0f, 0.0f, 30.0f});
  auto* behind = make<counting_probe>(vector3{0.0f, 0.0f, -30.0f});
  behind->set_render_flags(0x10 << 2);
  frame();
  rl_visibility_manager* m = manager();
  ASSERT_NE(m->layer_views[2], RL_VIEW_ABSENT);
  EXPECT_EQ(m->layer_views[0], RL_VIEW_ABSENT);
  const rl_view& layer = m->views[m->layer_views[2]];
  EXPECT_EQ(layer.flags, RL_VIEW_DERIVED | RL_VIEW_MASK_TWO);
  EXPECT_EQ(layer.parent, m->main_view);
  EXPECT_EQ(layer.mask_two, 0x40u);
  const uint32_t main_bit = m->views[m->main_view].bit;
  // `plain` stands in the same part of the view but lacks the flag, so its mask keeps the main bit
  // alone. The two probes together show that the flag decides.
  EXPECT_EQ(in_layer->layer_mask, main_bit | layer.bit);
  EXPECT_EQ(plain->layer_mask, main_bit);
  EXPECT_EQ(behind->layer_mask, 0u) << "the layer view sees only what the main view sees";
}

TEST_F(visibility, the_overlay_views_use_the_sphere_of_radius_50_around_the_camera) {
  auto* near_one = make<counting_probe>(vector3{0.0f, 0.0f, 45.0f});
  auto* far_one = make<counting_probe>(vector3{0.0f, 0.0f, 60.0f});
  // Both probes carry the same flag, so only their distance can tell them apart in the overlay
  // view: the near cube lies within 50 units, while the far one begins at 59.5.
  near_one->set_render_flags(0x100);
  far_one->set_render_flags(0x100);
  frame();
  // The record with its initial values (40 + 10), drawn without the update that rewrites it.
  scene->overlay = rl_scene_overlay{};
  scene->overlay.enabled = 1;
  gameplay_render(true);
  rl_visibility_manager* m = manager();
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(m->overlay_views[i], RL_VIEW_ABSENT);
    const rl_view& v = m->views[m->overlay_views[i]];
    EXPECT_FLOAT_EQ(v.sphere_radius, 50.0f);
    EXPECT_EQ(v.parent, m->main_view);
  }
  // The two views share the bits 0x05 and differ in 0x08 for the first against 0x10 for the
  // second.
  EXPECT_EQ(m->views[m->overlay_views[0]].flags, 0x0Du);
  EXPECT_EQ(m->views[m->overlay_views[1]].flags, 0x15u);
  const uint32_t overlay_bit = m->views[m->overlay_views[0]].bit;
  EXPECT_NE(near_one->layer_mask & overlay_bit, 0u);
  EXPECT_EQ(far_one->layer_mask & overlay_bit, 0u);
  EXPECT_NE(far_one->layer_mask, 0u) << "still seen by the main view";
}

TEST_F(visibility, shadow_views_exist_while_their_volume_is_set_and_widen_the_height_range) {
  rl_visibility_manager* m = manager();
  // A box volume around x in [-10, 10], y in [-10, 10], z in [80, 120] (behind nothing).
  const plane volume[6] = {{{1, 0, 0}, -10},  {{-1, 0, 0}, -10}, {{0, 1, 0}, -10},
                           {{0, -1, 0}, -10}, {{0, 0, 1}, -120}, {{0, 0, -1}, 80}};
  // Renderable instances carry flag bits 6 and 8, which meet both shadow masks.
  auto* caster = make<counting_probe>(vector3{0.0f, 3.0f, 100.0f});
  // The plane normals point outwards, so a positive value means outside. For the plane x = 10 this
  // cube's nearest face gives 29.5 - 10 = 19.5, and the shadow views reject it.
  auto* outside = make<counting_probe>(vector3{30.0f, 3.0f, 100.0f});
  frame();
  EXPECT_EQ(m->first_shadow_view, RL_VIEW_ABSENT);
  // With no shadow view the range stays inverted, minimum above maximum, which marks it as empty
  // and lets the first caster set both ends.
  EXPECT_FLOAT_EQ(m->height_min, 1000.0f);
  EXPECT_FLOAT_EQ(m->height_max, -1000.0f);

  rl_visibility_set_shadow_volume(m, 0, volume, 6);
  rl_visibility_set_drop_shadow_volume(m, volume, 6);
  frame();
  ASSERT_NE(m->first_shadow_view, RL_VIEW_ABSENT);
  const rl_view& shadow = m->views[m->first_shadow_view];
  EXPECT_EQ(shadow.flags, 0x32u);
  // 0x440 is bits 6 and 10, so the probes meet this mask through bit 6; the drop shadow's 0x100 is
  // met through bit 8.
  EXPECT_EQ(shadow.mask_one, 0x440u);
  ASSERT_NE(m->drop_shadow_view, RL_VIEW_ABSENT);
  EXPECT_EQ(m->views[m->drop_shadow_view].mask_one, 0x100u);
  EXPECT_NE(caster->layer_mask & shadow.bit, 0u);
  EXPECT_NE(caster->layer_mask & m->views[m->drop_shadow_view].bit, 0u);
  EXPECT_EQ(outside->layer_mask & (shadow.bit | m->views[m->drop_shadow_view].bit), 0u);
  // The caster is centred at y = 3 with half size 0.5, which gives 2.5 to 3.5.
  EXPECT_FLOAT_EQ(m->height_min, 2.5f);
  EXPECT_FLOAT_EQ(m->height_max, 3.5f);

  // A null volume with count 0 takes away shadow view 0 from the next frame on. The drop shadow
  // volume is set separately and stays.
  rl_visibility_set_shadow_volume(m, 0, nullptr, 0);
  frame();
  EXPECT_EQ(m->first_shadow_view, RL_VIEW_ABSENT);
}

// ---- occluders and outputs ----

TEST_F(visibility, an_occluded_cube_is_missing_in_the_same_frame_and_a_visible_one_is_listed_once) {
  auto* hidden = make<counting_probe>(vector3{0.0f, 0.0f, 40.0f});
  auto* shown = make<counting_probe>(vector3{20.0f, 0.0f, 40.0f});
  make<wall_occluder>(20.0f, 5.0f);
  frame();
  EXPECT_FALSE(listed(hidden));
  EXPECT_EQ(hidden->layer_mask, 0u);
  EXPECT_EQ(hidden->visible_calls, 0);
  ASSERT_TRUE(listed(shown));
  // Equality, not a bit test: no other view may have left a bit in this mask.
  EXPECT_EQ(shown->layer_mask, manager()->views[manager()->main_view].bit);
  EXPECT_EQ(scene_renderer->main_view_bit, manager()->views[manager()->main_view].bit);
  EXPECT_EQ(shown->visible_calls, 1);
  // The stamp tells that layer_mask belongs to this frame. An entity the walk does not reach keeps
  // an older mask, so the two must be read together.
  EXPECT_EQ(shown->visible_stamp, manager()->frame_stamp);
}

TEST_F(visibility, a_sector_hidden_whole_spares_its_entities_their_queries) {
  auto* narrow = make<counting_probe>(vector3{0.0f, 0.0f, 40.0f});
  // This wall is wide enough for the cube but not for the sector around it, so the walk still goes
  // down to the entity.
  make<wall_occluder>(20.0f, 5.0f);
  frame();
  EXPECT_FALSE(listed(narrow));
  EXPECT_NE(narrow->visibility_slot, -1) << "only the entity was hidden: it was queried first";
  // A wall that hides the sectors around the cube as well: the walk stops above the cube.
  auto* wide_hidden = make<counting_probe>(vector3{60.0f, 0.0f, 170.0f});
  auto* wide = make<wall_occluder>(130.0f, 60.0f);
  wide->set_position({60.0f, 0.0f, 130.0f});
  // Only the hiding test is widened; the wall's own bounds keep their 60 units to each side. Any
  // box beyond z = 130 now passes the test, including the boxes of whole sectors.
  wide->half_width = 1e6f;
  frame();
  EXPECT_FALSE(listed(wide_hidden));
  EXPECT_EQ(wide_hidden->visibility_slot, -1);
}

TEST_F(visibility, a_full_output_list_drops_the_entity_and_raises_0x1000) {
  make<counting_probe>(vector3{0.0f, 0.0f, 30.0f});
  make<counting_probe>(vector3{3.0f, 0.0f, 30.0f});
  const int32_t capacity = scene_renderer->visible.capacity;
  // Only the limit is lowered, not the storage, so two cubes in view compete for one place.
  scene_renderer->visible.capacity = 1;
  frame();
  // The results are copied out and the real capacity restored before the checks, so the shared
  // list is in order again whatever they find.
  const int32_t count = scene_renderer->visible.count;
  const uint32_t overflow = renderer->metrics->overflow;
  scene_renderer->visible.capacity = capacity;
  EXPECT_EQ(count, 1);
  EXPECT_NE(overflow & RL_OVERFLOW_VISIBILITY_OUTPUT, 0u);
}

TEST_F(visibility, selection_keeps_useful_occluders_in_view_nearest_first_without_hidden_ones) {
  auto* far_wall = make<wall_occluder>(60.0f, 2.0f);  // inside the near wall's hidden region
  auto* near_wall = make<wall_occluder>(20.0f, 5.0f);
  auto* useless = make<wall_occluder>(30.0f, 20.0f);
  useless->useful = false;
  // This wall stands at z = -30, behind the camera, and so must not become a candidate, although
  // it counts as useful.
  auto* behind = make<wall_occluder>(-30.0f, 5.0f);
  auto* side = make<wall_occluder>(40.0f, 1.0f);
  side->set_position({20.0f, 0.0f, 40.0f});
  rl_visibility_manager* m = manager();
  frame();
  // Two of the five walls drop out early, the useless one and the one behind. The rest are sorted
  // by distance to their boxes: 19.9, about 44.2 and 59.9.
  ASSERT_EQ(m->candidate_count, 3);
  EXPECT_EQ(m->candidates[0], near_wall);
  EXPECT_EQ(m->candidates[1], side);
  EXPECT_EQ(m->candidates[2], far_wall);
  // `far_wall` spans x from -2 to 2 beyond z = 20, inside the tube of `near_wall`, so it stays a
  // candidate, marked, but is not used. `side` spans x from 19 to 21 and is kept.
  ASSERT_EQ(m->occluder_count, 2);
  EXPECT_EQ(m->occluders[0], near_wall);
  EXPECT_EQ(m->occluders[1], side);
  EXPECT_NE(far_wall->occluder_flags & RL_OCCLUDER_MARKED, 0);
  (void)behind;
}

TEST_F(visibility, destroying_an_occluder_moves_the_last_one_into_its_place) {
  // Counts and indices are checked relative to this number, so the test does not need an empty
  // list at the start.
  const int32_t before = scene->occluder_count;
  // Plain new is used because the test releases these walls itself; make would add them to the
  // fixture's list as well.
  auto* a = new wall_occluder(20.0f, 5.0f);
  auto* b = new wall_occluder(30.0f, 5.0f);
  auto* c = new wall_occluder(40.0f, 5.0f);
  ASSERT_EQ(scene->occluder_count, before + 3);
  EXPECT_EQ(b->list_index, before + 1);
  // The list goes from a, b, c to c, b. The moved wall must get its new list_index too, since its
  // own removal depends on it.
  a->release();
  EXPECT_EQ(scene->occluder_count, before + 2);
  EXPECT_EQ(scene->occluders[before], c);
  EXPECT_EQ(c->list_index, before);
  b->release();
  c->release();
  EXPECT_EQ(scene->occluder_count, before);
}

TEST_F(visibility, the_distance_query_measures_to_the_world_box_and_is_0_inside) {
  auto* wall = make<wall_occluder>(20.0f, 5.0f);
  wall->update({0.0f, 0.0f, 0.0f});
  // The distance is kept squared: the wall's near face is at 20 - 0.1 = 19.9, so the value is
  // about 396.
  EXPECT_FLOAT_EQ(wall->distance, 19.9f * 19.9f);
  // The point (1, 1, 20) is inside the box, which spans -5 to 5 in x and y and 19.9 to 20.1 in z.
  wall->update({1.0f, 1.0f, 20.0f});
  EXPECT_EQ(wall->distance, 0.0f);
  // The debug colour of an occluder: blue, each channel on the 8-bit scale.
  const vector4 blue = rl_entity_kind_debug_colour(RL_KIND_OCCLUDER);
  EXPECT_EQ(blue.z, 1.0f);
  EXPECT_EQ(blue.x, 0.0f);
  EXPECT_FLOAT_EQ(rl_entity_kind_debug_colour(RL_KIND_LIGHT).z, 51.0f / 255.0f);
}

TEST_F(visibility, zero_query_results_take_a_cube_out_of_the_frame_after_four_zero_reads) {
  seed_for_countdown_three(1);
  auto* cube = make<counting_probe>(vector3{0.0f, 0.0f, 30.0f});
  gfx->config().query_result = 0;
  std::vector<bool> shown;
  // The last two frames check that the verdict holds. A hidden cube must keep its record, because
  // a new one would start undecided and show the cube again, as in frame 1.
  for (int i = 0; i < 7; ++i) {
    frame();
    shown.push_back(listed(cube));
  }
  // Frame 1 creates the record; frames 2 to 5 read zeros; the fourth of them hides the cube.
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, false, false, false}));
  gfx->config().query_result = 12;
  frame();
  frame();
  EXPECT_TRUE(listed(cube)) << "a visible result brings it back";
}

}  // namespace

namespace {

// Lights filed in the scene's light partition reach the frame's light list when their reach meets
// the main view, and the frame's local lights are gathered from that list.
TEST_F(visibility, lights_reaching_the_main_view_are_listed_and_lit_by) {
  struct lamp_case {
    const char* what;
    vector3 at;
    bool listed;
  };
  // With a reach of 20, the lamp behind ends at z = -40 and misses the view. The one beside it has
  // its centre at x = -36 but reaches to x = -16, which is enough to be listed.
  const lamp_case cases[] = {
      {"ahead", {0.0f, 0.0f, 30.0f}, true},
      {"behind, out of reach", {0.0f, 0.0f, -60.0f}, false},
      {"beside the view, reaching into it", {-36.0f, 0.0f, 30.0f}, true},
  };
  rl_light lamps[3];
  for (int i = 0; i < 3; ++i) {
    rl_light& l = lamps[i];
    l.light_type = RL_LIGHT_POINT;
    l.far_range = 20.0f;
    l.set_position(cases[i].at);
    bounding_volume bounds;
    bounds.radius = 20.0f;
    bounds.half_extents = {20.0f, 20.0f, 20.0f};
    l.set_local_bounds(bounds);
    // The world bounds follow from the position and local bounds just set, so they are brought up
    // to date before the light is filed in the partition.
    rl_scene_entity_refresh_world_bounds(&l);
    rl_scene_add_light(scene, &l);
  }
  frame();
  int expected = 0;
  for (int i = 0; i < 3; ++i) {
    bool found = false;
    // Lights arrive in the renderer's `second` list, not in the `visible` list that listed()
    // searches.
    for (int32_t k = 0; k < scene_renderer->second.count; ++k) found |= scene_renderer->second.entities[k] == &lamps[i];
    EXPECT_EQ(found, cases[i].listed) << cases[i].what;
    expected += cases[i].listed ? 1 : 0;
  }
  EXPECT_EQ(rl_local_lights_frame().count, expected);
  // The lamps live on the stack, so they must leave the scene before the test returns, or it would
  // keep pointers to dead objects.
  for (rl_light& l : lamps) rl_scene_detach_light(scene, &l);
}

}  // namespace
