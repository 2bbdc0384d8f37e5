/*
 * Builds one small world per test and takes it down again. SetUp first puts the process-wide
 * tables and flags into a known state, then loads what humans depend on (classes, world module,
 * animation set, character rows, zone) and picks a point inside the zone. Tests then make humans
 * through make_npc and make_player, which both go through create and place them relative to that
 * point. TearDown releases the world before the character rows and hook tables, since the humans
 * hold pointers to their rows.
 */
#pragma once
// Humans in a world of one zone for damage, stimuli, footsteps and voice lines: a character table
// with a Korid guard, a VIZ ally and a civilian, plain single player at difficulty level 1 (every value 1.0), a
// stepped game clock, the hook tables of damage, stimuli, footsteps and voice at their defaults, an
// empty stimulus queue and statistics recording on.

#include <gtest/gtest.h>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/match_state.h"
#include "app/statistics.h"
#include "base/clock.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/human_damage.h"
#include "characters/human_footsteps.h"
#include "characters/human_pass_services.h"
#include "characters/human_passes.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/stimuli.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "render/scene/render_world.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/characters/demo_anim_set.h"
#include "world/camera_position.h"
#include "world/object.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

namespace damage_testing {

// The Name of a row is what create passes as the pk_npc_type property. The three rows have equal
// hit points and animation set and differ in team and model, so a test that swaps the type changes
// whose side the human is on.
inline const char* const TABLE_TEXT =
    "<root><Table>"
    "<Character><Name>guard</Name><Model><Filename>g.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
    "</Rig><Anim_Set>demo_human</Anim_Set><Team>Korid</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
    "knock_down_hits><Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
    "<Character><Name>ally</Name><Model><Filename>a.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
    "</Rig><Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
    "knock_down_hits><Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
    "<Character><Name>civilian</Name><Model><Filename>c.cmesh_pc</Filename></Model><Rig><Filename>c</Filename>"
    "</Rig><Anim_Set>demo_human</Anim_Set><Team>Civilian</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
    "knock_down_hits><Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
    "</Table></root>";

// Moves both clock arguments by the same amount, so 250 gives 250000 for each. The cast comes
// before the multiplication because 3000000 ms times 1000 would not fit a 32-bit int.
inline void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

class damage_world_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resets run here as well as in TearDown, so a test does not depend on what another
    // fixture in the same process left behind.
    npc_services_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    character_world_state_services_reset();
    human_pass_services_reset();
    script_services_reset();
    character_vehicle_services_reset();
    human_pass_table_reset();
    human_damage_hooks_reset();
    activity_services_reset();
    stimulus_hooks_reset();
    audio_services_reset();
    footstep_hooks_reset();
    npc_sound_info_queue_clear();
    human_kills_clear();
    g_multi_match = multi_match_state{};
    game_mode_set_bits(0);
    difficulty_reset();
    // A fixed seed makes random rolls repeat from run to run.
    random_seed(7);
    statistics_recording_flag = true;
    stats_tracking_off = stats_cheat_used = stats_blocked = false;
    // Passes when the install succeeds or when the "npc" class already answers with a count of
    // zero or more, as it can when an earlier test registered the classes.
    ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0);
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    w_ = &world_main();
    // Comes before any human is created, because the rows name this set for their animation
    // controllers.
    ASSERT_TRUE(demo_anim_set_load()) << thread_scratch_text();
    character_tables_clear();
    const xml_node* parsed = xtbl_open_text(TABLE_TEXT);
    ASSERT_NE(parsed, nullptr);
    // The rows are read with the fixture's own pool, so the character tables must be cleared
    // before the fixture object goes away.
    ASSERT_TRUE(character_table_read(parsed, "test", &pool_, true, nullptr)) << thread_scratch_text();
    xtbl_close(parsed);
    zone_ = world_zone_add(w_, "terr_07_07");
    ASSERT_NE(zone_, nullptr) << thread_scratch_text();
    // The state is assigned by hand, with no zone load behind it.
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    bool found = false;
    for (int column = 0; column < 16 && !found; ++column) {
      for (int row = 0; row < 16 && !found; ++row) {
        // Tries the centre of each cell in a 16 by 16 grid of 511-unit cells until one lies in the
        // zone. Column 0 gives x = -3832.5 and column 15 gives 3832.5; rows run the other way,
        // from z = 3832.5 down.
        const vector3 at{-4088.0f + (column + 0.5f) * 511.0f, 0.0f, 4088.0f - (row + 0.5f) * 511.0f};
        if (zone_from_position(w_, at) == zone_) {
          origin_ = at;
          found = true;
        }
      }
    }
    ASSERT_TRUE(found);
    camera_view_clear();
  }
  void TearDown() override {
    npc_sound_info_queue_clear();
    // Cleared before the world goes, so the handle does not outlive the player it names.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    world_release(w_);
    character_tables_clear();
    npc_services_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    character_world_state_services_reset();
    human_pass_services_reset();
    script_services_reset();
    character_vehicle_services_reset();
    human_pass_table_reset();
    human_damage_hooks_reset();
    activity_services_reset();
    stimulus_hooks_reset();
    audio_services_reset();
    footstep_hooks_reset();
    camera_view_reset();
    g_multi_match = multi_match_state{};
    game_mode_set_bits(0);
    difficulty_reset();
  }

  // Makes an object of the class at origin_ plus the offset. The origin is a cell centre, so an
  // offset under 255.5 on x and z stays inside that cell.
  object* create(const char* class_name, const char* type, vector3 offset) {
    prop_block block;
    const vector3 at = origin_ + offset;
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string(type, &block, pk_npc_type);
    return object_create(w_, object_type_id(class_name), &block, zone_, OBJECT_HANDLE_NONE);
  }
  npc* make_npc(vector3 offset = {}, const char* type = "guard") {
    npc* n = static_cast<npc*>(create("npc", type, offset));
    // A fatal ASSERT needs a function returning void, hence EXPECT followed by an explicit null
    // return.
    EXPECT_NE(n, nullptr) << thread_scratch_text();
    if (!n) return nullptr;
    n->hit_points = 100.0f;
    // Takes the team from the character row when the human has one.
    if (n->info) n->team = n->info->team;
    return n;
  }
  // The local player (on the player's team 1).
  player* make_player(vector3 offset = {}) {
    player* p = static_cast<player*>(create("player", "guard", offset));
    EXPECT_NE(p, nullptr) << thread_scratch_text();
    if (!p) return nullptr;
    p->is_player = p->is_local_player = true;
    p->hit_points = 100.0f;
    // The "guard" row belongs to Korid, so the team is written over after creation.
    p->team = 1;
    local_player_set_handle(p->handle);
    return p;
  }

  alignas(16) uint8_t buffer_[1 << 14];
  mempool pool_{buffer_, sizeof buffer_, "damage test", 8};
  world* w_ = nullptr;
  world_zone* zone_ = nullptr;
  vector3 origin_;
};

}  // namespace damage_testing
