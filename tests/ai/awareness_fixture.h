#pragma once
// Non-player characters with AI records in a world of one zone (the characters' damage fixture),
// the AI's view tweaks at the tweak table's values, and the awareness pool and pair table clean.

#include "ai/navigation/ai_queue.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/los_table.h"
#include "ai/perception/target_acquisition.h"
#include "tests/ai/real_ai_records.h"
#include "tests/ai/view_tweaks.h"
#include "tests/characters/damage_fixture.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"

namespace awareness_testing {

using damage_testing::advance_ms;

class awareness_test : public damage_testing::damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    saved_tweaks_ = ai_tweaks_get();
    ai_view_tweaks_set();
    // Every character gets a real AI record (the characters' stand-in hands out tokens).
    use_real_ai_records();
    ai_awareness_pool_init();
    ai_los_tables_clear();
    ai_building_queue_clear();
    // Characters of the last scene may still wait in the path queue under handles used again.
    ai_queue_clear(ai_path_request_queue());
    free_at_start_ = ai_awareness_pool_free_count();
  }
  void TearDown() override {
    player_set_local(nullptr);
    ai_los_tables_clear();
    ai_building_queue_clear();
    ai_tweaks_get() = saved_tweaks_;
    damage_world_test::TearDown();
    EXPECT_EQ(ai_awareness_pool_free_count(), free_at_start_) << "awareness entries leaked";
  }
  // A character with its AI record, facing +z.
  npc* thinker(vector3 offset = {}, const char* type = "guard") {
    npc* n = make_npc(offset, type);
    if (!n) return nullptr;
    EXPECT_NE(aw(n), nullptr);
    n->human_flags[1] |= HUMAN_F1_ACTIVE;
    return n;
  }
  // The local player (team 1), known to local_player_get.
  player* local_player(vector3 offset = {}) {
    player* p = make_player(offset);
    if (p) player_set_local(p);
    return p;
  }
  static ai_awareness* aw(npc* n) { return n && n->ai_info ? &n->ai_info->awareness : nullptr; }
  // An object of the class `at` from the origin, unturned, attached to `parent` when one is given;
  // null when it cannot be made.
  object* place(const char* class_name, vector3 at, object* parent = nullptr) {
    prop_block block;
    object* made = nullptr;
    if (prop_block_make_transform(origin_ + at, &block, matrix33{}, nullptr))
      made = object_create(w_, object_type_id(class_name), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    if (made && parent) {
      EXPECT_TRUE(object_attach_child(made, parent)) << thread_scratch_text();
    }
    return made;
  }

  ai_tweaks saved_tweaks_;
  int free_at_start_ = 0;
};

}  // namespace awareness_testing
