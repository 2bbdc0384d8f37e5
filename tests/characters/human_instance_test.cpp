// The character instance of a human: hit points, team and animation instance from the character
// row, the creation properties it reads and writes (a damaged one fails the read and gives the
// record back), streaming in and out with the rig, skin and character body, and the object
// operations every human shares; the foley names the characters' start-up looks up.
#include "tests/characters/human_instance_fixture.h"

#include <cstring>

#include "base/xtbl.h"
#include "characters/anim/anim_controller.h"
#include "characters/human_movement.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "services/audio_services.h"
#include "world/ladder.h"

namespace {

TEST_F(human_instance_test, the_instance_takes_hit_points_team_and_controller_from_the_row) {
  const int free_instances = anim_instances_free_count();
  ASSERT_TRUE(human_create_character_instance(&npc_)) << thread_scratch_text();
  EXPECT_EQ(npc_.team, HUMAN_DEFAULT_TEAM) << "team 0 becomes 2";
  EXPECT_EQ(human_instance_of(&npc_)->initial_team, HUMAN_DEFAULT_TEAM);
  EXPECT_EQ(npc_.max_hit_points, 150);
  EXPECT_FLOAT_EQ(npc_.hit_points, 150.0f);
  ASSERT_NE(npc_.human_actor::anim.controller, nullptr);
  EXPECT_EQ(npc_.human_actor::anim.controller->owner, &human_instance_of(&npc_)->motion);
  EXPECT_EQ(human_instance_of(&npc_)->motion.position, &npc_.position);
  EXPECT_EQ(anim_instances_free_count(), free_instances - 1);
  EXPECT_FLOAT_EQ(human_get_mass(&npc_), 90.0f);
  EXPECT_EQ(human_get_material(&npc_), material_id_from_name("Flesh"));
  vector3 min, max;
  human_get_local_bbox(&min, &max);
  EXPECT_FLOAT_EQ(max.x - min.x, 1.0f);
  EXPECT_FLOAT_EQ(max.z - min.z, 1.0f);
  EXPECT_TRUE(human_set_team(&npc_, 3));
  EXPECT_FALSE(human_set_team(&npc_, 4));
  EXPECT_EQ(npc_.team, 3);
  EXPECT_TRUE(human_detach_all(&npc_));
  EXPECT_EQ(npc_.human_actor::anim.controller, nullptr);
  EXPECT_EQ(human_instances_used(), 0);
  EXPECT_EQ(anim_instances_free_count(), free_instances);
}

TEST_F(human_instance_test, a_failed_controller_gives_the_message_and_keeps_nothing) {
  info_.anim_set = "nobody";
  const int free_instances = anim_instances_free_count();
  EXPECT_FALSE(human_create_character_instance(&npc_));
  EXPECT_STREQ(thread_scratch_text(), "Unable to create character instance for character 'guard'!\n");
  EXPECT_EQ(human_instances_used(), 0);
  EXPECT_EQ(anim_instances_free_count(), free_instances);
  EXPECT_EQ(npc_.human_actor::anim.controller, nullptr);
}

TEST_F(human_instance_test, properties_round_trip_and_a_damaged_one_fails_the_read) {
  prop_block block;
  const uint32_t flags[4] = {0x1, 0x20, 0x300, 0x4000};
  const uint32_t nav_cell[2] = {7, 9};
  ASSERT_TRUE(prop_block_set_value(&block, pk_human_flags.hash, flags, sizeof flags));
  ASSERT_TRUE(prop_block_set_value(&block, pk_nav_cell.hash, nav_cell, sizeof nav_cell));
  ASSERT_TRUE(human_instance_serialize(&npc_, &block, true)) << thread_scratch_text();
  EXPECT_EQ(npc_.human_flags[0], 0x1u | HUMAN_F0_READ_SET);
  EXPECT_EQ(npc_.human_flags[1], 0x20u);
  EXPECT_EQ(npc_.human_flags[3], 0x4000u);
  EXPECT_EQ(human_instance_of(&npc_)->nav_cell[1], 9u);
  human_instance_of(&npc_)->importance = 4;
  prop_block written;
  ASSERT_TRUE(human_instance_serialize(&npc_, &written, false));
  int32_t importance = 0;
  EXPECT_TRUE(prop_block_get_value(pk_importance.hash, &written, &importance, sizeof importance));
  EXPECT_EQ(importance, 4);
  human_detach_all(&npc_);
  prop_block_free(&written);
  prop_block_free(&block);

  struct damaged {
    const prop_key* key;
    uint16_t size;
  };
  const damaged cases[] = {{&pk_human_flags, 12}, {&pk_nav_cell, 4}, {&pk_nav_cell, 16}};
  for (const damaged& d : cases) {
    prop_block bad;
    const uint8_t bytes[16] = {};
    ASSERT_TRUE(prop_block_set_value(&bad, d.key->hash, bytes, d.size));
    const int free_instances = anim_instances_free_count();
    EXPECT_FALSE(human_instance_serialize(&npc_, &bad, true)) << d.size;
    EXPECT_EQ(human_instances_used(), 0) << d.size;
    EXPECT_EQ(anim_instances_free_count(), free_instances) << d.size;
    prop_block_free(&bad);
  }
  // A read without a character row fails too.
  npc_.info = nullptr;
  prop_block empty;
  EXPECT_FALSE(human_instance_serialize(&npc_, &empty, true));
  EXPECT_EQ(human_instances_used(), 0);
}

TEST_F(human_instance_test, streaming_in_binds_rig_skin_and_body_and_streaming_out_releases_them) {
  character_rig(3);
  ASSERT_TRUE(human_create_character_instance(&npc_)) << thread_scratch_text();
  ASSERT_TRUE(human_stream_in_out(&npc_, true));
  const human_instance* r = human_instance_of(&npc_);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->rig, nullptr);
  ASSERT_NE(r->anim, nullptr);
  EXPECT_TRUE(r->anim->has_skin);
  EXPECT_NE(r->anim->skin, nullptr);
  EXPECT_GE(npc_.human_actor::anim.controller->player, 0);
  EXPECT_TRUE(r->has_body) << thread_scratch_text();
  EXPECT_EQ(npc_.controller, &r->body);
  EXPECT_EQ(anim_instances_attached_count(), 1);

  ASSERT_TRUE(human_stream_in_out(&npc_, false));
  EXPECT_FALSE(r->has_body);
  EXPECT_EQ(npc_.controller, nullptr);
  EXPECT_FALSE(r->anim->has_skin);
  EXPECT_EQ(npc_.human_actor::anim.controller->player, -1);
  EXPECT_EQ(anim_instances_attached_count(), 0);
  // In again: the same rig instance is found and bound.
  ASSERT_TRUE(human_stream_in_out(&npc_, true));
  EXPECT_TRUE(r->anim->has_skin);
  EXPECT_TRUE(human_detach_all(&npc_));
  EXPECT_EQ(anim_instances_attached_count(), 0);
}

// A human placed by its creation properties gets its instance from its object operations: the read
// makes the controller of its row's set, streaming in binds rig, skin, player and body, streaming
// out and removal give them back. A row whose set does not exist fails the read, as a missing row
// does, and keeps nothing.
TEST_F(human_instance_test, the_object_operations_make_stream_and_release_the_instance) {
  character_rig(3);
  alignas(16) static uint8_t buffer[1 << 14];
  mempool pool{buffer, sizeof buffer, "instance rows", 8};
  character_tables_clear();
  xml_node* parsed = xtbl_open_text(
      "<root><Table><Character><Name>guard</Name><Model><Filename>guard.cmesh_pc</Filename></Model><Rig><Filename>"
      "guard_rig</Filename></Rig><Anim_Set>human</Anim_Set><Team>VIZ</Team><max_hit_points>80</max_hit_points>"
      "<knock_down_hits>1</knock_down_hits><Flags></Flags><Sex>Male</Sex></Character><Character><Name>lost</"
      "Name><Model><Filename>guard.cmesh_pc"
      "</Filename></Model><Rig><Filename>guard_rig</Filename></Rig><Anim_Set>no_such_set</Anim_Set><Team>VIZ</Team>"
      "<max_hit_points>80</max_hit_points><knock_down_hits>1</knock_down_hits><Flags></Flags><Sex>Male</Sex></"
      "Character>"
      "</Table></root>");
  ASSERT_NE(parsed, nullptr);
  ASSERT_TRUE(character_table_read(parsed, "test", &pool, true, nullptr)) << thread_scratch_text();
  xtbl_close(parsed);
  const character_info* row = character_info_find("guard");
  ASSERT_NE(row, nullptr);
  const_cast<character_info*>(row)->container = &container_;

  npc guard;
  prop_block block;
  prop_block_add_string("guard", &block, pk_npc_type);
  ASSERT_TRUE(guard.serialize_prop_block(&block, true)) << thread_scratch_text();
  const human_instance* r = human_instance_of(&guard);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(guard.max_hit_points, 80);
  ASSERT_NE(guard.human_actor::anim.controller, nullptr);
  EXPECT_EQ(guard.anim, nullptr) << "no player before the human streams in";
  ASSERT_TRUE(guard.stream_in_out(true));
  EXPECT_TRUE(r->anim->has_skin);
  ASSERT_NE(guard.anim, nullptr);
  EXPECT_TRUE(anim_player_has_rig(guard.anim));
  EXPECT_EQ(guard.anim->handle, guard.human_actor::anim.controller->player);
  EXPECT_EQ(guard.controller, &r->body);
  ASSERT_TRUE(guard.stream_in_out(false));
  EXPECT_EQ(guard.anim, nullptr);
  EXPECT_EQ(guard.controller, nullptr);
  EXPECT_EQ(anim_instances_attached_count(), 0);
  ASSERT_TRUE(guard.stream_in_out(true));
  guard.detach_all();
  EXPECT_EQ(human_instance_of(&guard), nullptr);
  EXPECT_EQ(guard.anim, nullptr);
  EXPECT_EQ(anim_instances_attached_count(), 0);
  prop_block_free(&block);

  const int free_instances = anim_instances_free_count();
  npc lost;
  prop_block lost_block;
  prop_block_add_string("lost", &lost_block, pk_npc_type);
  EXPECT_FALSE(lost.serialize_prop_block(&lost_block, true));
  EXPECT_STREQ(thread_scratch_text(), "Unable to create character instance for character 'lost'!\n");
  EXPECT_EQ(human_instance_of(&lost), nullptr);
  EXPECT_EQ(anim_instances_free_count(), free_instances);
  prop_block_free(&lost_block);
  character_tables_clear();
}

}  // namespace

namespace {

// A landing human tilted off the vertical blends its up axis back through its controller, which
// turns its own placement; a human without an instance has nothing to blend with.
TEST_F(human_instance_test, a_tilted_human_blends_its_up_axis_back_through_its_instance) {
  const vector3 up{0.0f, 1.0f, 0.0f};
  human_movement_hooks_get().blend_up(&npc_, up, 0.4f);  // no instance yet: nothing happens
  ASSERT_TRUE(human_create_character_instance(&npc_)) << thread_scratch_text();
  anim_controller* c = npc_.human_actor::anim.controller;
  ASSERT_NE(c, nullptr);
  npc_.orientation = matrix33_make_euler(0.0f, 0.3f, 0.0f);  // banked: up leans sideways
  human_movement_hooks_get().blend_up(&npc_, up, 0.4f);
  EXPECT_TRUE(c->flags & ANIM_CTRL_UP_BLEND);
  EXPECT_EQ(c->owner, &human_instance_of(&npc_)->motion);
  EXPECT_FLOAT_EQ(c->up_blend_time, 0.4f);
  EXPECT_TRUE(human_detach_all(&npc_));
}

}  // namespace

namespace {

bool g_library_runs = false;
int g_loop_started = -2;

// The foley library of the case: the four names the characters look up, by their place in the list.
int fake_foley_find(const char* name) {
  static const char* const names[] = {"MOV_FOLEY_LADDER_LOOP_01", "MOV_FOLEY_LADDER_RELEASE_01", "HUD_COMM_RANGE_IN",
                                      "HUD_COMM_RANGE_OUT"};
  for (int i = 0; i < 4 && g_library_runs; ++i)
    if (std::strcmp(names[i], name) == 0) return 20 + i;
  return -1;
}

// The humans' start-up hands the climbing loop's id to the ladders, and the player's finds the comm
// range cues; without a running library each stays -1.
TEST(characters_startup, the_climbing_loop_and_comm_range_cues_get_the_librarys_ids) {
  audio_services_get().foley_find = fake_foley_find;
  ladder_hooks_get().foley_loop_start = [](int foley, const vector3&, bool) {
    g_loop_started = foley;
    return -1;
  };
  const struct {
    bool runs;
    int loop, in, out;
  } cases[] = {{true, 20, 22, 23}, {false, -1, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runs ? "running" : "not running");
    g_library_runs = c.runs;
    ASSERT_TRUE(humans_module_init());
    player_load_sound_ids();
    npc climber;
    ladder_foley_start(&climber);
    EXPECT_EQ(g_loop_started, c.loop);
    EXPECT_EQ(player_sound_ids_get().comm_range_in, c.in);
    EXPECT_EQ(player_sound_ids_get().comm_range_out, c.out);
  }
  ladder_foleys_set(-1, -1);
  ladder_hooks_reset();
  audio_services_reset();
}

}  // namespace
