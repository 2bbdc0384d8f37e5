/*
 * Damage, collapse and stress of buildings raise sound stimuli for NPCs, and these tests read them
 * back from the sound queue. Each test raises stimuli directly, then drains the queue and compares
 * the kinds, with hooks standing in for the driver lookup and the effect player.
 */
#include "destruction/building_stimuli.h"

#include <gtest/gtest.h>

#include "tests/destruction/destruction_fixture.h"

namespace {

class building_stimuli_test : public destruction_test {
 protected:
  // The clear after the loop lets the next drain report only what was raised since this one.
  static std::vector<int> drain() {
    std::vector<int> kinds;
    while (npc_sound_info* s = npc_sound_info_queue_take()) kinds.push_back(s->kind);
    npc_sound_info_queue_clear();
    return kinds;
  }
};

TEST_F(building_stimuli_test, hits_within_5000_ms_raise_one_damage_stimulus_and_small_hits_none) {
  zvk_mover b;
  b.handle = 10;
  test_mover human(0);
  human.type = 0;
  human.handle = 11;
  building_damage_stimulus(&b, &human, {1, 2, 3}, 9.5f);
  EXPECT_TRUE(drain().empty()) << "damage below 10";
  building_damage_stimulus(&b, &human, {1, 2, 3}, 10.0f);
  // The clock advances in microseconds, so this is 4999 ms, one short of the wait, and the next
  // hit is swallowed. The later 2000 ms bring the total to 6999. The 9.5 hit did not start the
  // wait, or the 10.0 hit would have been lost.
  game_clock_advance(4999 * 1000, 4999 * 1000);
  building_damage_stimulus(&b, &human, {1, 2, 3}, 50.0f);
  EXPECT_EQ(drain(), std::vector<int>{NPC_SOUND_BUILDING_DAMAGE});
  game_clock_advance(2000 * 1000, 2000 * 1000);
  building_damage_stimulus(&b, &human, {1, 2, 3}, 50.0f);
  EXPECT_EQ(drain(), std::vector<int>{NPC_SOUND_BUILDING_DAMAGE});
}

TEST_F(building_stimuli_test, a_vehicle_raises_through_its_driver_and_without_one_nothing) {
  zvk_mover b;
  b.handle = 20;
  test_mover car(0);
  car.type = 3;
  building_damage_stimulus(&b, &car, {}, 100.0f);
  EXPECT_TRUE(drain().empty());
  // The hit without a driver must not have started the wait either, since the same building raises
  // a stimulus right after this. The driver's handle, not the car's, is reported as the attacker.
  building_stimuli_hooks_get().vehicle_driver = [](object*) { return object_handle{77}; };
  building_damage_stimulus(&b, &car, {}, 100.0f);
  npc_sound_info* s = npc_sound_info_queue_take();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(static_cast<npc_sound_info_building_damage*>(s)->attacker, 77u);
  EXPECT_EQ(s->link.owner, s);
}

TEST_F(building_stimuli_test, a_part_sounds_its_collapse_once) {
  // Static because the hook's lambda captures nothing and so cannot reach a local; it is zeroed on
  // the next line for repeated runs.
  static int played;
  played = 0;
  destruction_handler_hooks_get().material_effect_play = [](uint8_t, int kind, int, const vector3&) {
    played += kind == 6;
    return true;
  };
  zvk_mover building, part;
  building.handle = 30;
  part.world_box = {{0, 0, 0}, {4, 2, 4}};
  building_collapse_stimulus(&building, &part);
  building_collapse_stimulus(&building, &part);
  EXPECT_EQ(played, 1);
  EXPECT_EQ(drain(), std::vector<int>{NPC_SOUND_BUILDING_COLLAPSE});
  building.mtype = 1;
  // A fresh part, so the silence cannot come from having sounded already.
  zvk_mover other_part;
  building_collapse_stimulus(&building, &other_part);
  EXPECT_TRUE(drain().empty()) << "only a fixed building's parts sound";
}

TEST_F(building_stimuli_test, an_exhausted_pool_raises_nothing) {
  const size_t blocks = NPC_SOUND_INFO_POOL_BYTES / npc_sound_info_block_size(NPC_SOUND_STRESS);
  for (size_t i = 0; i < blocks; ++i) building_stress_stimulus(5, 1.0f);
  EXPECT_EQ(npc_sound_info_pool_used(), NPC_SOUND_INFO_POOL_BYTES);
  // The pool is full to the byte, so this one is dropped and the drain still returns the earlier
  // count.
  building_stress_stimulus(5, 1.0f);
  EXPECT_EQ(drain().size(), blocks);
}

}  // namespace
