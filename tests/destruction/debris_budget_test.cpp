/*
 * Checks which debris the budget code removes, and how much of it, against three in-memory lists.
 * The hooks set in SetUp supply the lists, the render instance count and each body's activity, and
 * they mark a removed piece in place of destroying it. Tests fill the lists with add, set the
 * instance count or the override, run a pass and count the marked pieces.
 */
#include "destruction/debris_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "destruction/destruction_tweaks.h"
#include "tests/destruction/destruction_fixture.h"

namespace {

// A loose piece of debris carried by a general mover.
class debris_mover : public object_mover {
 public:
  debris_mover() {
    type = 2;
    subtype = 0;
    mover_flags = MOVER_DEBRIS;
    body = 1;  // stands for a body; its activity comes from `active`
  }
  const char* get_class_name() override { return "debris_mover"; }
  void release() override {}
  float get_mass() override { return mass; }
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {};
    *max = {1, 1, 1};
  }
  bool active = false;
  float mass = 10.0f;
  int removals = 0;
};

struct debris_world {
  static inline std::vector<debris_mover*> lists[3];
  static inline int instances = 0;
};

class debris_budget_test : public destruction_test {
 protected:
  void SetUp() override {
    destruction_test::SetUp();
    for (auto& l : debris_world::lists) l.clear();
    debris_world::instances = 0;
    debris_budget_hooks& h = debris_budget_hooks_get();
    h.list_count = [](int list) { return static_cast<int>(debris_world::lists[list].size()); };
    h.list_at = [](int list, int i) -> object* { return debris_world::lists[list][i]; };
    // The piece is only marked and stays in its list, so list lengths and indexes hold still
    // during a pass.
    h.destroy_object = [](object* o) {
      ++static_cast<debris_mover*>(o)->removals;
      o->flags_a |= OBJECT_A_BEING_DESTROYED;
    };
    h.schedule_removal = [](object* o, int32_t) {
      auto* m = static_cast<debris_mover*>(o);
      ++m->removals;
      m->mover_flags |= MOVER_REMOVAL_PENDING;
    };
    h.debris_fade = [](object* o, int32_t) { debris_budget_hooks_get().destroy_object(o); };
    h.render_instances_used = [] { return debris_world::instances; };
    h.replicated = [](object*) { return true; };
    h.body_active = [](object* o) { return static_cast<debris_mover*>(o)->active; };
    // With the camera at the origin, x in a piece's position is its distance; the default of 100
    // lies well beyond the 15 m limit.
    camera_set_world_position({0, 0, 0});
  }
  void TearDown() override {
    // The static lists point into pieces_, so they are emptied before the pieces are freed.
    for (auto& l : debris_world::lists) l.clear();
    pieces_.clear();
    debris_set_override(0);
    destruction_test::TearDown();
  }
  debris_mover* add(int list, vector3 at = {100, 0, 0}) {
    pieces_.push_back(std::make_unique<debris_mover>());
    debris_mover* m = pieces_.back().get();
    m->position = at;
    debris_world::lists[list].push_back(m);
    return m;
  }
  int removed() const {
    int n = 0;
    for (const auto& p : pieces_) n += p->removals > 0;
    return n;
  }
  std::vector<std::unique_ptr<debris_mover>> pieces_;
};

TEST_F(debris_budget_test, nothing_within_15_m_of_the_camera_goes_unless_the_override_is_2) {
  debris_mover* near = add(DEBRIS_GENERAL_MOVERS, {10, 0, 0});
  debris_mover* far = add(DEBRIS_GENERAL_MOVERS, {16, 0, 0});
  EXPECT_FALSE(debris_is_removable(near));
  EXPECT_TRUE(debris_is_removable(far));
  debris_set_override(1);
  EXPECT_FALSE(debris_is_removable(near));
  debris_set_override(2);
  EXPECT_TRUE(debris_is_removable(near));
  // Override 2 also lets moving bodies go, as the release-all test shows, so the check below needs
  // it off.
  debris_set_override(0);
  far->active = true;
  EXPECT_FALSE(debris_is_removable(far)) << "a moving body stays";
  far->active = false;
  far->mover_flags &= ~MOVER_DEBRIS;
  EXPECT_FALSE(debris_is_removable(far)) << "only debris pieces go";
}

TEST_F(debris_budget_test, above_the_peak_a_cleanup_removes_the_excess_within_its_examination_limit) {
  for (int i = 0; i < 120; ++i) add(DEBRIS_GENERAL_MOVERS);
  // The reported count stays at peak + 50 however many pieces go, so the pass has to stop by its
  // own tally, the excess of 50.
  debris_world::instances = desired_destroyable_peak() + 50;
  debris_cleanup();
  EXPECT_EQ(removed(), 50);
  // Wipes the marks left by the removal hooks, so that the second pass sees 120 untouched pieces.
  for (auto& p : pieces_) p->removals = 0, p->flags_a = 0, p->mover_flags = MOVER_DEBRIS;
  debris_world::instances = desired_destroyable_peak();
  debris_cleanup();
  EXPECT_EQ(removed(), 10) << "at the peak it removes n = 10";
}

TEST_F(debris_budget_test, a_cleanup_examines_at_most_twice_its_count_and_then_turns_to_buildings) {
  // The excess is 50, so at most 100 entries are examined, and those all lie 1 m from the camera.
  // The 30 removable ones behind them are not reached, and the building list gives up 10 of its
  // 20.
  for (int i = 0; i < 130; ++i) add(DEBRIS_GENERAL_MOVERS, i < 100 ? vector3{1, 0, 0} : vector3{100, 0, 0});
  for (int i = 0; i < 20; ++i) add(DEBRIS_BUILDING_MOVERS);
  debris_world::instances = desired_destroyable_peak() + 50;
  debris_cleanup();
  int general = 0, buildings = 0;
  for (debris_mover* m : debris_world::lists[DEBRIS_GENERAL_MOVERS]) general += m->removals > 0;
  for (debris_mover* m : debris_world::lists[DEBRIS_BUILDING_MOVERS]) buildings += m->removals > 0;
  EXPECT_EQ(general, 0) << "the first 100 entries lie near the camera";
  EXPECT_EQ(buildings, 10);
}

TEST_F(debris_budget_test, a_networked_host_keeps_the_ten_most_important_active_debris_movers) {
  g_multi_match.network_mode = 1;
  g_multi_match.host = 1;
  for (int i = 0; i < 12; ++i) {
    debris_mover* m = add(DEBRIS_GENERAL_MOVERS);
    m->active = true;
    // 7 and 12 share no factor, so the masses take each value from 100 to 210 in steps of 10 once,
    // out of list order. Distances are equal, which leaves mass to rank them; the two lightest sit
    // at i = 0 and i = 7.
    m->mass = 100.0f + 10.0f * static_cast<float>((i * 7) % 12);
  }
  debris_trim_network();
  std::vector<float> gone;
  for (debris_mover* m : debris_world::lists[DEBRIS_GENERAL_MOVERS])
    if (m->removals) gone.push_back(m->mass);
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, (std::vector<float>{100.0f, 110.0f}));
}

TEST_F(debris_budget_test, release_all_under_memory_pressure_removes_every_removable_object) {
  // Spreads 40 pieces over the three lists, at 0 to 39 m, every second one moving. Override 2
  // lifts both the distance and the activity rule, so all 40 go.
  for (int i = 0; i < 40; ++i) add(i % 3, vector3{static_cast<float>(i), 0, 0})->active = i % 2;
  debris_mover* keep = add(DEBRIS_OBJECTS);
  keep->mover_flags = 0;
  keep->type = 2;
  debris_set_override(2);
  debris_release_all();
  EXPECT_EQ(removed(), 40);
  EXPECT_EQ(keep->removals, 0);
}

TEST_F(debris_budget_test, the_load_decays_and_notes_count_only_debris_movers) {
  debris_mover piece;
  for (int i = 0; i < 50; ++i) destruction_note_dynamic(&piece);
  debris_mover placed;
  placed.mover_flags = 0;
  destruction_note_dynamic(&placed);
  EXPECT_EQ(destruction_activity(), 50.0f);
  EXPECT_EQ(destruction_recent_dynamic(), 5.0f) << "capped";
  // A physics step of 13125 us gives a load of 1.0. The frame then multiplies activity and recent
  // count by 0.95: 50 becomes 47.5 and 5 becomes 4.75. The load holds, as the hook still reports
  // the same step time.
  debris_budget_hooks_get().physics_step_us = [] { return int32_t{13125}; };
  EXPECT_FLOAT_EQ(destruction_load_update(), 1.0f);
  destruction_budget_frame();
  EXPECT_FLOAT_EQ(destruction_load(), 1.0f);
  EXPECT_FLOAT_EQ(destruction_activity(), 47.5f);
  EXPECT_FLOAT_EQ(destruction_recent_dynamic(), 4.75f);
}

}  // namespace
