#pragma once
// The behaviour test bed: characters with AI records in a world of one zone (the awareness
// fixture), the physics world, weapon rows (a rifle, a melee club and a sniper rifle) that
// characters are armed with, facts written into their awareness, and the behaviour rows of the
// action registry with the planner's step pool.

#include <gtest/gtest.h>

#include "ai/action_registry.h"
#include "ai/plan_search.h"
#include "characters/equipment_services.h"
#include "characters/human_equipment.h"
#include "physics/physics_world.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"

namespace behaviour_bed {

inline const weapon_info* row_of(object* o) {
  weapon* w = weapon_from_object(o);
  return w ? w->winfo : nullptr;
}

class armed_test : public awareness_testing::awareness_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(weapon_record("rifle", 2) + weapon_record("club", 3, "<Ammo_Type>melee</Ammo_Type>") +
                                 weapon_record("sniper", 4)))
        << thread_scratch_text();
    weapon_info_lookup_install(weapon_info_of_handle);
    equipment_services_get().weapon_row_of = row_of;
  }
  void TearDown() override {
    for (human* h : armed_) {
      if (!h) continue;
      h->inventory = h->equipped_entry = nullptr;
    }
    equipment_services_reset();
    weapon_info_lookup_install(nullptr);
    awareness_test::TearDown();
    physics_entity_remove_flush();
    weapon_table_main_clear();
  }

  // A new weapon of the row in the character's hand (the only entry of its inventory), loaded with
  // `rounds` (-1 keeps the new magazine).
  weapon* arm(human* n, const char* row, int32_t rounds = -1) {
    prop_block block;
    EXPECT_TRUE(weapon_create_props_init(&block, n->position, matrix33(), weapon_info_find(row)));
    weapon* w = weapon_from_object(object_create(w_, object_type_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    EXPECT_NE(w, nullptr) << thread_scratch_text();
    if (!w) return nullptr;
    if (rounds >= 0) weapon_set_clip_ammo(w, rounds);
    inventory_entry& e = entries_[entry_count_++ % ENTRIES];
    e = inventory_entry{};
    e.next = e.previous = &e;
    e.held = w->handle;
    n->inventory = n->equipped_entry = &e;
    armed_[armed_count_++ % ENTRIES] = n;
    return w;
  }
  ai_awareness_entry* know(npc* n, human* about, int kind) {
    return ai_awareness_new_entry(aw(n), about->handle, kind, OBJECT_TYPE_HUMAN, about->position, 1.0f, 0);
  }

  static constexpr int ENTRIES = 8;
  inventory_entry entries_[ENTRIES];
  int entry_count_ = 0;
  human* armed_[ENTRIES] = {};
  int armed_count_ = 0;
};

}  // namespace behaviour_bed
