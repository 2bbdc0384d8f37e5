// The world update's hook table: its defaults, an installed table and the reset back to it.
#include "world/world_hooks.h"

#include <gtest/gtest.h>

namespace {

bool flushed = false;
void flush() { flushed = true; }
bool refuse_zone_object(object*) { return false; }

// The hook table is one global, so the fixture keeps a copy of it and puts that back after each
// test, whatever the test wrote into it.
class world_hooks_test : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = world_hooks_get(); }
  void TearDown() override { world_hooks_install(saved_); }
  world_hooks saved_{};
};

TEST_F(world_hooks_test, the_defaults_answer_as_without_the_other_subsystems) {
  // No entry is set here; installing the table fills the empty ones with the defaults, so the
  // calls below need no null check.
  world_hooks_install(world_hooks{});
  const world_hooks& h = world_hooks_get();
  h.physics_flush();
  EXPECT_TRUE(h.zone_object_activate(nullptr)) << "no terrain to attach is no failure";
  EXPECT_TRUE(h.world_save_begin(nullptr));
  EXPECT_TRUE(h.world_save_finish(nullptr));
  mover_facts facts;
  EXPECT_FALSE(h.mover_read_facts(nullptr, &facts));
  EXPECT_EQ(h.fine_cell_at({}), -1);
  EXPECT_EQ(h.streamer_radius(0), WORLD_FINE_RADIUS_DEFAULT);
  EXPECT_EQ(h.streamer_radius(1), WORLD_COARSE_RADIUS_DEFAULT);
}

TEST_F(world_hooks_test, a_reset_goes_back_to_the_installed_table_and_its_empty_entries_take_the_defaults) {
  world_hooks table{};
  table.physics_flush = flush;
  world_hooks_install(table);
  ASSERT_NE(world_hooks_get().zone_object_activate, nullptr);
  EXPECT_EQ(world_hooks_get().zone_object_activate, world_hooks_defaults().zone_object_activate);
  // Both writes go into the live table only. The reset copies the installed one over them, which
  // drops the fake and brings flush back.
  world_hooks_get().zone_object_activate = refuse_zone_object;  // a test's fake
  world_hooks_get().physics_flush = nullptr;
  world_hooks_reset();
  EXPECT_EQ(world_hooks_get().zone_object_activate, world_hooks_defaults().zone_object_activate);
  // Cleared so that only the call below can set it.
  flushed = false;
  world_hooks_get().physics_flush();
  EXPECT_TRUE(flushed);
}

}  // namespace
