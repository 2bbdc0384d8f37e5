/*
 * Drives the stress stage machine over small grid buildings and checks what it leaves in its
 * rings, its node pool and the destruction queue. The fixture loads a controls table in SetUp; a
 * case then registers a building, advances the machine one stress_update at a time or through
 * run_pass, and reads the results back. Controls, rings, hooks, match state and camera are global,
 * so a case that changes them can affect the next one unless they are put back. Link strengths are
 * set by hand and the random draw is replaced where a case must know which rule breaks a link.
 */
#include "destruction/stress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/match_state.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/base/test_files.h"
#include "tests/destruction/building_scene.h"
#include "world/camera_position.h"

namespace {

class stress_test : public building_scene {
 protected:
  // The base scene is set up before the table is loaded. The entry is named Default because a
  // table without that name makes the read return false, even when its entries are stored.
  void SetUp() override {
    building_scene::SetUp();
    load_controls(
        "<Stress_Control><Name>Default</Name><Objects_Per_Frame>4</Objects_Per_Frame>"
        "<Repeat_Delay_Min>1000</Repeat_Delay_Min><Repeat_Delay_Max>10000</Repeat_Delay_Max>"
        "<Force_Scalar>1.0</Force_Scalar><Parent_Yield_Scalar>1</Parent_Yield_Scalar></Stress_Control>");
  }
  void TearDown() override {
    // Both are globals outside the scene. A network mode left at 1 would make a forced
    // registration in a later case do nothing, and a camera left elsewhere would change an order
    // that goes by distance.
    g_multi_match = multi_match_state{};
    camera_set_world_position({});
    building_scene::TearDown();
  }

  // The result is kept in a local so the table can be closed on success and failure alike. False
  // does not mean that nothing was loaded: two entries without a Default give false, yet both can
  // be found afterwards.
  static bool load_controls(const std::string& entries) {
    xml_node* table = xtbl_open_text(("<root><Table>" + entries + "</Table></root>").c_str());
    const bool ok = stress_controls_read(table);
    xtbl_close(table);
    return ok;
  }

  // A column of 1 m boxes standing on the world (its lowest piece anchored), every link given
  // the strength.
  zvk_mover* tower(const char* name, int height, int32_t strength, uint32_t key) {
    // Either failure gives null, so callers assert on the result before they use the mover.
    if (!load_grid(name, 1, height, 1)) return nullptr;
    zvk_mover* m = building(name, {0, 0, 0}, key);
    if (!m) return nullptr;
    building_anchor_contact(m, 0, nullptr, 0);
    // Strengths live in the state of this building's shape, not in the shared base, so the loop
    // has to run after the building exists and leaves other buildings of the chunk alone.
    for (uint32_t l = 0; l < m->shape->base->link_count; ++l) m->shape->state->links[l] = strength;
    return m;
  }

  // Runs the stage machine until it is idle again (bounded).
  static int run_pass() {
    // The count starts at one because the body runs before the test. A pass that does not settle
    // returns 1000, so a caller proves that the machine came to rest by checking for less. The
    // parked ring is not looked at.
    int frames = 0;
    do {
      stress_update();
      ++frames;
    } while ((stress_current() || stress_ring_count(RING_QUEUE)) && frames < 1000);
    return frames;
  }

  // Collects link indices from the queued link requests. Requests flagged as carrying piece
  // entries are skipped, since their numbers would be taken for links. Nothing is removed from the
  // queue, so a second call returns the same links again while the requests stay there.
  static std::vector<int32_t> broken_links() {
    std::vector<int32_t> out;
    for (int i = 0; i < destruction_queue_count(); ++i) {
      const destruction_request* r = destruction_queue_at(i);
      if (r->kind != DESTRUCTION_LINK_BROKEN || (r->flags & REQUEST_PIECE_ENTRIES)) continue;
      for (int e = 0; e < r->entry_count; ++e) out.push_back(r->entries.links[e]);
    }
    return out;
  }
};

TEST_F(stress_test, the_controls_table_falls_back_to_its_first_entry_or_built_in_values) {
  // Names are matched without regard to case: "default" finds Default here, and "SLOW" finds Slow
  // further down.
  EXPECT_EQ(stress_control_find("default"), 0);
  EXPECT_EQ(stress_control_current()->objects_per_frame, 4);
  const std::string fast =
      "<Stress_Control><Name>Fast</Name><Objects_Per_Frame>-7</Objects_Per_Frame></Stress_Control>";
  const std::string slow = "<Stress_Control><Name>Slow</Name><Objects_Per_Frame>9</Objects_Per_Frame></Stress_Control>";
  // The read reports false because no entry is named Default, but both entries are kept and the
  // first one becomes current.
  EXPECT_FALSE(load_controls(fast + slow));
  EXPECT_NE(std::string(thread_scratch_text()).find("Default"), std::string::npos) << thread_scratch_text();
  EXPECT_STREQ(stress_control_current()->name, "Fast");
  EXPECT_EQ(stress_control_current()->objects_per_frame, -7) << "a leading '-' reads as negative";
  EXPECT_EQ(stress_control_find("SLOW"), 1);
  EXPECT_EQ(stress_control_find("Default"), -1);
  // An empty table clears the entries of the previous load instead of keeping them, which leaves
  // the built-in values.
  EXPECT_FALSE(load_controls(""));
  EXPECT_EQ(stress_control_count(), 0);
  EXPECT_EQ(stress_control_current()->objects_per_frame, STRESS_CONTROL_BUILT_IN.objects_per_frame);
  // Entries with the same name take a slot each, so the four before it fill the table and the
  // Default in fifth place is dropped. The read is false for that reason.
  EXPECT_FALSE(load_controls(fast + slow + fast + slow + "<Stress_Control><Name>Default</Name></Stress_Control>"));
  EXPECT_EQ(stress_control_count(), STRESS_CONTROLS_MAX) << "a fifth entry is ignored";
}

// A controls table cut in half is not read silently: the manager's install warns, naming the file,
// and the built-in control serves.
TEST_F(stress_test, a_damaged_controls_table_is_named_in_a_warning) {
  const std::string table =
      "<root><Table><Stress_Control><Name>Default</Name><Objects_Per_Frame>4</Objects_Per_Frame>"
      "</Stress_Control></Table></root>";
  // The text has 121 characters, so the cut at 60 falls inside the opening Objects_Per_Frame tag
  // and every element before it except Name is left unclosed.
  write_test_file("zvk_stress_controls.xtbl", table.substr(0, table.size() / 2));
  cf_init(test_folder().c_str());
  // The sink lambda captures nothing, so the string it fills must be static, and it is cleared
  // because a static outlives the run.
  static std::string warnings;
  warnings.clear();
  debug_set_sink([](const char* line) { warnings += line; });
  destruction_manager_install();
  debug_set_sink(nullptr);
  cf_shutdown();
  EXPECT_NE(warnings.find("zvk_stress_controls.xtbl"), std::string::npos) << warnings;
  // SetUp had loaded one entry, so a count of zero shows that the failed install also dropped the
  // old table.
  EXPECT_EQ(stress_control_count(), 0);
  EXPECT_EQ(stress_control_current()->objects_per_frame, STRESS_CONTROL_BUILT_IN.objects_per_frame);
}

TEST_F(stress_test, registration_by_distance_keeps_the_queue_sorted_and_forced_ones_park) {
  ASSERT_NE(load_grid("hut", 1, 1, 1), nullptr);
  zvk_mover* far = building("hut", {30, 0, 0}, 701);
  zvk_mover* near = building("hut", {10, 0, 0}, 702);
  zvk_mover* middle = building("hut", {20, 0, 0}, 703);
  zvk_mover* forced = building("hut", {40, 0, 0}, 704);
  ASSERT_TRUE(far && near && middle && forced);
  // Registered at x 30, 10 and 20, so neither the order of the calls nor its reverse gives the
  // expected near, middle, far.
  for (zvk_mover* m : {far, near, middle}) EXPECT_TRUE(stress_register(m, false, true));
  EXPECT_FALSE(stress_register(near, false, true)) << "already queued";
  std::vector<zvk_mover*> order;
  zvk_mover* q = stress_ring_head(RING_QUEUE);
  // The walk takes as many steps as the ring counts and does not look for a null link at the end.
  for (int i = 0; i < stress_ring_count(RING_QUEUE); ++i, q = building_runtime_find(q)->list_next) order.push_back(q);
  EXPECT_EQ(order, (std::vector<zvk_mover*>{near, middle, far}));

  g_multi_match.network_mode = 1;
  EXPECT_FALSE(stress_register(forced, true, false)) << "a forced registration in a match does nothing";
  EXPECT_FALSE(stress_is_registered(forced));
  g_multi_match.network_mode = 0;
  EXPECT_TRUE(stress_register(forced, true, false));
  EXPECT_EQ(stress_ring_count(RING_PARKED), 1);
  EXPECT_FALSE(stress_is_registered(forced)) << "parked without a look-again request";
  // The result tells whether the building was queued: the first call takes the count from 3 to 2,
  // the second finds nothing to remove.
  EXPECT_TRUE(stress_unregister(far));
  EXPECT_EQ(stress_ring_count(RING_QUEUE), 2);
  EXPECT_FALSE(stress_unregister(far));
}

TEST_F(stress_test, strong_layers_never_lose_links_by_the_weak_link_rule) {
  // The draw is the largest possible: only a layer summing to 32768 or more is safe.
  stress_hooks_get().random_range = [](int32_t, int32_t max) { return max; };
  // The column is one piece wide, so a layer's sum is the strength of its single link: exactly the
  // limit here, which holds, and two below it in the second half, which breaks.
  zvk_mover* strong = tower("strong", 3, STRESS_WEAK_LINK_LIMIT, 711);  // light enough to hold
  ASSERT_NE(strong, nullptr);
  ASSERT_TRUE(stress_register(strong, false, false));
  EXPECT_LT(run_pass(), 1000);
  EXPECT_TRUE(broken_links().empty());
  EXPECT_EQ(stress_nodes_free(), STRESS_NODE_POOL_SIZE);

  for (uint32_t l = 0; l < strong->shape->base->link_count; ++l)
    strong->shape->state->links[l] = STRESS_WEAK_LINK_LIMIT - 2;
  ASSERT_TRUE(stress_register(strong, false, false));
  run_pass();
  // The first pass queued no broken links, so this count belongs to the second pass alone. A link
  // reported twice would make it too large.
  EXPECT_EQ(broken_links().size(), strong->shape->base->link_count) << "every link of the column, once";
}

TEST_F(stress_test, an_overloaded_layer_breaks_its_links_through_link_broken_requests) {
  // With the smallest draw the breaks below can come from the load alone.
  stress_hooks_get().random_range = [](int32_t min, int32_t) { return min; };  // the weak-link rule never fires
  zvk_mover* weak = tower("weak", 6, 10, 721);
  ASSERT_NE(weak, nullptr);
  ASSERT_TRUE(stress_register(weak, false, false));
  const int frames = run_pass();
  EXPECT_LT(frames, 100);
  const std::vector<int32_t> broken = broken_links();
  ASSERT_FALSE(broken.empty());
  for (int32_t link : broken) EXPECT_LT(static_cast<uint32_t>(link), weak->shape->base->link_count);
  EXPECT_EQ(stress_stage_now(), STRESS_PICK);
  EXPECT_EQ(stress_current(), nullptr);
  EXPECT_TRUE(timestamp_valid(building_runtime_find(weak)->stress_timer)) << "looked at again later";
}

TEST_F(stress_test, a_building_without_support_ends_its_pass_at_gather) {
  ASSERT_NE(load_grid("loose", 1, 3, 1), nullptr);
  zvk_mover* m = building("loose", {0, 0, 0}, 731);
  ASSERT_NE(m, nullptr);
  // The mark is set by hand. Unlike tower(), this case anchors no piece, so the gather stage finds
  // nothing to start from.
  building_runtime_of(m)->marks |= BUILDING_HAS_DYNAMIC_LINKS;  // linked, but resting on nothing
  ASSERT_TRUE(stress_register(m, false, false));
  stress_update();  // pick
  EXPECT_EQ(stress_stage_now(), STRESS_GATHER);
  stress_update();  // gather: no support
  EXPECT_EQ(stress_stage_now(), STRESS_PICK);
  // The building goes back into the ring, and run_pass waits for that ring to empty, so this case
  // steps the machine itself and unregisters the building at the end.
  EXPECT_EQ(stress_ring_count(RING_QUEUE), 1) << "queued again";
  stress_unregister(m);
}

TEST_F(stress_test, a_building_streamed_out_mid_pass_is_queued_again_at_stream_in) {
  // A strength of 1048576 keeps the column whole while the pass is under way.
  zvk_mover* m = tower("away", 4, 1 << 20, 741);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(stress_register(m, false, false));
  stress_update();
  stress_update();
  ASSERT_EQ(stress_current(), m);
  // The notice comes before stream_in_out(false), while the shape still exists, so the pass lets
  // go of the building first and leaves a flag on it as a reminder.
  destruction_building_streamed(m, false);
  EXPECT_TRUE(m->zvk_flags & ZVK_STRESS_QUEUED);
  EXPECT_EQ(stress_current(), nullptr);
  ASSERT_TRUE(m->stream_in_out(false));
  stress_update();  // nothing to do, nothing touched
  EXPECT_EQ(stress_nodes_free(), STRESS_NODE_POOL_SIZE);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  // The building's own stream-in clears the remembered flag; it is to hand it here first.
  m->zvk_flags |= ZVK_STRESS_QUEUED;
  // The flag is used up: it turns into one queue entry and is cleared.
  destruction_building_streamed(m, true);
  EXPECT_EQ(stress_ring_count(RING_QUEUE), 1);
  EXPECT_FALSE(m->zvk_flags & ZVK_STRESS_QUEUED);
  destruction_building_removed(m);
  EXPECT_FALSE(stress_is_registered(m));
}

// Both expected arms run to the face of the box at 1 and not to the fourth argument's 1.5: 2.5 - 1
// = 1.5, times a quarter is 0.375, and 1 - (-1) = 2.
TEST_F(stress_test, the_lever_weighs_a_load_above_its_support_at_a_quarter) {
  const vector3 lo{0, 0, 0}, hi{1, 1, 1};
  // Straight above the top face's centre: arm 1.5 at a quarter.
  EXPECT_NEAR(stress_lever(lo, hi, {0.5f, 2.5f, 0.5f}, {0.5f, 1.5f, 0.5f}), 0.375f, 1e-4f);
  // Level with the side contact: the whole arm.
  EXPECT_NEAR(stress_lever(lo, hi, {-1.0f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}), 2.0f, 1e-4f);
}

}  // namespace
