// The human class: its box, death, team, tags, off-screen test, destruction and the one object
// that every folder's part of a human names.
#include "characters/human.h"
#include "characters/npc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/geometry.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/human_classes.h"
#include "characters/human_instance.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "physics/human_proxy_state.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/characters/anim_test_pose.h"
#include "tests/characters/demo_anim_set.h"
#include "world/human_actor.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

// What the fake services write down during a test. SetUp replaces the whole record, so the counts
// a test reads begin at zero for that test.
struct service_calls {
  std::vector<int> events;
  std::vector<uint32_t> event_handles;
  int seats = 0;
  // True when the human could still be looked up by its handle at the moment its seat was
  // released. This records an order of steps, which a plain call count could not show.
  bool in_play_at_seat = false;
  std::vector<int32_t> sounds;
};
// The fake services are lambdas without captures, so what they record has to live at namespace
// scope.
service_calls g_calls;

// Uses EXPECT, not ASSERT, so a wrong x does not hide a wrong y or z. A failure is reported at
// these lines and not at the caller's.
void expect_vector(const vector3& a, const vector3& b) {
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_FLOAT_EQ(a.z, b.z);
}

// Puts recording fakes in place of the script event, the seat release and the sound stop, so a
// test can see what a human asks of other subsystems without those subsystems running.
class human_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = service_calls{};
    character_vehicle_services& vehicles = character_vehicle_services_get();
    script_services_get().raise_event = [](int event, uint32_t a, uint32_t) {
      g_calls.events.push_back(event);
      g_calls.event_handles.push_back(a);
    };
    // The lookup has to happen inside the callback: after on_destroy returns it could no longer
    // tell whether the seat or the registry entry went first.
    vehicles.human_release_vehicle_seat = [](human* h) {
      ++g_calls.seats;
      g_calls.in_play_at_seat = human_from_handle(h->handle) == h;
    };
    audio_services_get().sound_stop = [](int32_t sound) { g_calls.sounds.push_back(sound); };
  }
  // The services, the camera view and the list of humans are shared by the whole process. Whatever
  // a test leaves in them would be met by the next test, so each is put back here.
  void TearDown() override {
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    multiplayer_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
    camera_view_reset();
    humans_clear();
  }
};

// A refused team must leave the old one in place. The accepted values end with 3, so reading 3
// again after 4 and -2 were refused shows that nothing was written. The value -1 is both what a
// new human starts with and a value that may be set.
TEST_F(human_test, the_team_takes_minus_1_to_3_only) {
  npc h;
  EXPECT_EQ(h.team, -1);
  for (int team : {-1, 0, 3}) EXPECT_TRUE(h.set_team(team)) << team;
  EXPECT_EQ(h.team, 3);
  for (int team : {4, -2}) EXPECT_FALSE(h.set_team(team)) << team;
  EXPECT_EQ(h.team, 3);
}

// A class of the game's own derived from the character's, and an object of another class that
// carries the human type (a default object's type is the human one).
class derived_npc : public npc {};
// Its release does nothing because the test keeps the object on the stack, where there is no pool
// to give it back to.
class other_object : public object {
 public:
  const char* get_class_name() override { return "other"; }
  void release() override {}
};

// Covers both conditions of human_of: the object must carry the human type, and its class must be
// a human's. Either one missing gives null.
TEST_F(human_test, humans_are_found_by_their_class_and_another_object_of_the_human_type_is_none) {
  npc n;
  derived_npc d;
  player p;
  other_object other;
  object* const all[] = {&n, &d, &p, &other};
  // All four objects get the same type, so whatever human_of answers differently for them can only
  // come from their class.
  for (object* o : all) {
    o->type = OBJECT_TYPE_HUMAN;
    o->subtype = o == &p ? OBJECT_SUBTYPE_PLAYER : OBJECT_SUBTYPE_NPC;
  }
  EXPECT_EQ(human_of(&n), &n);
  EXPECT_EQ(human_of(&d), &d) << "a derived class goes through the cast";
  EXPECT_EQ(human_of(&p), &p);
  EXPECT_EQ(human_of(&other), nullptr);
  ASSERT_TRUE(n.set_team(2));
  ASSERT_TRUE(d.set_team(1));
  EXPECT_EQ(object_get_team(&n), 2);
  EXPECT_EQ(object_get_team(&d), 1);
  // An object that is no human answers -1, the same value a human without a team has, so a caller
  // cannot tell the two apart by the team alone.
  EXPECT_EQ(object_get_team(&other), -1);
  // The reverse of other_object: the class is still npc but the type no longer fits, so the type
  // has to be looked at as well as the class.
  n.type = OBJECT_TYPE_HUMAN + 1;
  EXPECT_EQ(human_of(&n), nullptr) << "another type is no human, whatever its class";
}

// Pins the edge of the test for death: 0 counts as dead, while 0.01 is still alive.
TEST_F(human_test, hit_points_of_exactly_0_are_death) {
  npc h;
  h.hit_points = 0.0f;
  EXPECT_TRUE(h.is_dead());
  h.hit_points = 0.01f;
  EXPECT_FALSE(h.is_dead());
}

// The position is the middle of the box's base, not its centre. At (3, 4, 5) the box runs from 3 -
// 0.5 to 3 + 0.5 in x, from 4 to 4 + 1.9 in y and from 5 - 0.5 to 5 + 0.5 in z.
TEST_F(human_test, the_local_box_is_fixed_in_every_pose_and_stands_on_the_position) {
  npc h;
  h.position = {3.0f, 4.0f, 5.0f};
  // The expected corners are the same for each posture, so code that needs a lower box for another
  // posture cannot get it from these two methods.
  for (int posture : {0, 1, 2}) {
    h.posture = posture;
    vector3 min, max;
    h.get_local_bbox(&min, &max);
    expect_vector(min, vector3{-0.5f, 0.0f, -0.5f});
    expect_vector(max, vector3{0.5f, 1.9f, 0.5f});
    h.get_world_bbox(&min, &max);
    expect_vector(min, vector3{2.5f, 4.0f, 4.5f});
    expect_vector(max, vector3{3.5f, 5.9f, 5.5f});
  }
}

// A new human must read as having no vehicle, no cover node and no running timer before anything
// else touches it. Zero would not do for the handles, which are compared with OBJECT_HANDLE_NONE.
TEST_F(human_test, construction_sets_handles_and_timers_to_none_and_the_node_list_to_its_own_storage) {
  player p;
  for (uint32_t word : p.human_flags) EXPECT_EQ(word, 0u);
  EXPECT_EQ(p.vehicle_handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(p.status.cover_node, OBJECT_HANDLE_NONE);
  for (const timestamp& t : p.status.timers) EXPECT_FALSE(timestamp_valid(t));
  // The list points into the human itself and starts empty with room for four, so the pointer is
  // only good while this object stays where it is.
  EXPECT_EQ(p.action_node_list, p.action_node_storage);
  EXPECT_EQ(p.action_node_capacity, 4);
  EXPECT_EQ(p.action_node_count, 0);
  EXPECT_FLOAT_EQ(p.get_mass(), 90.0f);
  EXPECT_STREQ(p.get_class_name(), "player");
  npc n;
  EXPECT_STREQ(n.get_class_name(), "npc");
}

// Follows a tag from its name to a bone index and from there to a place in the world, then repeats
// the last step with the animation taken away.
TEST_F(human_test, tags_need_a_name_a_rig_and_the_bone) {
  npc h;
  EXPECT_EQ(h.find_tag("head"), -1) << "no animation controller";
  anim_rig rig;
  matrix43 pose[ANIM_TEST_HUMAN_BONES];
  anim_test_human_rig(&rig, pose);
  anim_lib_init();
  anim_player player;
  std::vector<uint8_t> clip;
  ASSERT_TRUE(anim_test_pose::pose_player(&player, &rig, pose, &clip)) << thread_scratch_text();
  // h was declared before player and is therefore destroyed after it. The pointer is set back to
  // null further down, before player goes away.
  h.anim = &player;
  EXPECT_EQ(h.find_tag(nullptr), -1);
  EXPECT_EQ(h.find_tag("no such bone"), -1);
  // The tag is the index of the bone in the rig, so the name of bones[1] has to give 1.
  const int bone = h.find_tag(rig.bones[1].name);
  ASSERT_EQ(bone, 1);
  vector3 offset;
  // The local offset is the bone's position in the animated pose, before the human's own position
  // is added. The last argument is null because the orientation is not wanted here.
  ASSERT_TRUE(h.get_tag_local_transform(bone, &offset, nullptr));
  expect_vector(offset, anim_player_get_rig(&player)[1].position);
  h.position = {10.0f, 0.0f, 0.0f};
  vector3 at;
  matrix33 turn;
  // With no base given, the human's own place is used: the result is (10, 0, 0) plus the bone's
  // local position, as the human has not been turned.
  h.get_tag_transform(bone, &at, &turn, nullptr, nullptr);
  expect_vector(at, h.position + anim_player_get_rig(&player)[1].position);
  // Without a rig: the base transform, and no local transform.
  h.anim = nullptr;
  const vector3 base{1.0f, 2.0f, 3.0f};
  h.get_tag_transform(bone, &at, &turn, &base, nullptr);
  // With no rig there is no offset to add, so the base comes back unchanged. The local query has
  // nothing to fall back on and reports failure instead.
  expect_vector(at, base);
  EXPECT_FALSE(h.get_tag_local_transform(bone, &offset, nullptr));
}

// Two things decide the answer: the human must have on_screen_test set, and its bounding sphere
// must lie wholly outside the view. Without the flag, even a human behind the camera is not off
// screen.
TEST_F(human_test, a_human_behind_the_camera_is_off_screen_and_one_in_front_is_not) {
  view_frustum front;  // everything with z >= 0 is in view
  front.plane_count = 1;
  // The normal points out of the view. For a point at z = -10 the dot product is +10, which is
  // outside; at z = 10 it is -10, which is inside.
  front.planes[0].normal = {0.0f, 0.0f, -1.0f};
  front.planes[0].d = 0.0f;
  front.planes[0].nearest_corner = 0;
  front.planes[0].farthest_corner = 7;
  camera_view_set(front);
  npc ahead, behind;
  ahead.position = {0.0f, 0.0f, 10.0f};
  behind.position = {0.0f, 0.0f, -10.0f};
  EXPECT_FALSE(behind.is_off_screen()) << "no on-screen test: never off screen";
  ahead.on_screen_test = behind.on_screen_test = true;
  EXPECT_FALSE(ahead.is_off_screen());
  EXPECT_TRUE(behind.is_off_screen());
  behind.position.z = -1.2f;  // the sphere of 1.25 still reaches into view
  // The centre is 1.2 outside the plane and the radius is 1.25, so 0.05 of the sphere is still in
  // view. A test of the centre alone would answer wrongly here.
  EXPECT_FALSE(behind.is_off_screen());
}

// on_destroy tells the scripts, frees the seat and stops the voice. The seat has to go back while
// the human can still be found by its handle, since whoever releases it may look the human up.
TEST_F(human_test, destruction_raises_event_58_gives_the_seat_back_while_in_play_and_stops_the_voice) {
  npc h;
  h.type = OBJECT_TYPE_HUMAN;
  h.handle = 0x1234u;
  // Without this the lookup in the seat callback would find nothing, and in_play_at_seat would be
  // false whatever the order of steps.
  ASSERT_TRUE(human_register(&h));
  // No object has to stand behind this handle: that it is not the none value is enough for the
  // seat to be released.
  h.vehicle_handle = 0x777u;
  h.voice_sound = 9;
  h.on_destroy();
  ASSERT_EQ(g_calls.events.size(), 1u);
  EXPECT_EQ(g_calls.events[0], 58);
  EXPECT_EQ(g_calls.event_handles[0], 0x1234u);
  EXPECT_EQ(g_calls.seats, 1);
  EXPECT_TRUE(g_calls.in_play_at_seat) << "the seat goes back before the human leaves play";
  ASSERT_EQ(g_calls.sounds.size(), 1u);
  EXPECT_EQ(g_calls.sounds[0], 9);
  // Setting the sound back to -1 keeps a later stop from reaching a sound this human no longer
  // owns.
  EXPECT_EQ(h.voice_sound, -1);
  // On foot and silent: only the event.
  npc walker;
  walker.on_destroy();
  // The totals run on from the first human: events go from 1 to 2, while seats and sounds stay at
  // 1.
  EXPECT_EQ(g_calls.events.size(), 2u);
  EXPECT_EQ(g_calls.seats, 1);
  EXPECT_EQ(g_calls.sounds.size(), 1u);
}

// The lookups used by the different folders must all give the address the registry's slot handed
// out, so that a human is one object and not several records kept in step.
TEST_F(human_test, an_npc_from_the_class_registry_is_the_one_object_every_part_names) {
  ASSERT_TRUE(human_classes_install());
  ASSERT_TRUE(world_classes_register());
  const object_type_slot* slot = object_type_registry_find(object_type_id("npc"));
  ASSERT_NE(slot, nullptr);
  object* obj = slot->alloc();
  ASSERT_NE(obj, nullptr);
  // The slot does not leave the type to the caller: it writes type and subtype itself. The handle
  // is then set by hand, and the lookups below find the object without a call to human_register.
  slot->set_type(&obj->type, &obj->subtype);
  obj->handle = 0x5151u;
  EXPECT_EQ(human_get(obj), obj);
  EXPECT_EQ(human_actor_from_handle(0x5151u), obj);
  EXPECT_EQ(human_from_handle(0x5151u), obj);
  EXPECT_EQ(npc_from_handle(0x5151u), obj);
  // The handle is a living human's, but that human is an npc, so the lookup for players must
  // refuse it.
  EXPECT_EQ(player_from_handle(0x5151u), nullptr);
  EXPECT_EQ(human_record_from_handle(0x5151u), obj);
  EXPECT_EQ(world_class_objects_used("npc"), 1);
  // Gives the object back to its class, which takes the used count from 1 to 0. After this, obj is
  // only compared through its handle and must not be followed.
  obj->release();
  EXPECT_EQ(human_from_handle(0x5151u), nullptr) << "a human given back is out of play";
  EXPECT_EQ(world_class_objects_used("npc"), 0);
}

// Creation reads the flag words and the entry; the riot shield follows the entry's flag; a block
// without a known entry makes no human.
TEST_F(human_test, creation_copies_the_flag_words_and_the_entry_s_riot_shield) {
  // The two entries differ in their name and in the riot shield flag alone, so a different result
  // for them comes from that flag.
  const char* const table_text =
      "<root><Table>"
      "<Character><Name>shield_guard</Name><Model><Filename>g.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
      "</Rig><Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
      "knock_down_hits><Flags><Flag>riot shield</Flag>"
      "</Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
      "<Character><Name>plain_guard</Name><Model><Filename>g.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
      "</Rig><Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
      "knock_down_hits><Flags></Flags>"
      "<Sex>Male</Sex><Inventory></Inventory></Character>"
      "</Table></root>";
  // 16384 bytes of static storage, which keeps the block off the stack.
  alignas(16) static uint8_t buffer[1 << 14];
  mempool pool{buffer, sizeof buffer, "human test", 8};
  // Both entries name demo_human as their animation set, so the set is loaded before the table
  // that refers to it is read.
  ASSERT_TRUE(demo_anim_set_load()) << thread_scratch_text();
  character_tables_clear();
  const xml_node* parsed = xtbl_open_text(table_text);
  ASSERT_NE(parsed, nullptr) << thread_scratch_text();
  ASSERT_TRUE(character_table_read(parsed, "test", &pool, true, nullptr)) << thread_scratch_text();
  // The humans below are made after the parsed text is closed, so an entry must not depend on it
  // once the table has been read.
  xtbl_close(parsed);

  struct row {
    const char* npc_type;  // null: no "npc_type"
    bool with_flags;
    uint32_t word0;  // expected
    bool entry;
  };
  // The riot shield bit is given on purpose: the entry has the last word on it. For plain_guard
  // the saved word holds both bits, and only HUMAN_F0_PROTECTED may remain.
  const uint32_t given[4] = {HUMAN_F0_PROTECTED | HUMAN_F0_RIOT_SHIELD, HUMAN_F1_BODY_CLEARABLE, 0x7, 0x8};
  // The shield is set from the entry even when no flags were saved (second row) and cleared when
  // the entry lacks it (third row). The last two rows have no usable entry: one block names no
  // character, the other an unknown one.
  const row rows[] = {
      {"shield_guard", true, HUMAN_F0_PROTECTED | HUMAN_F0_RIOT_SHIELD, true},
      {"shield_guard", false, HUMAN_F0_RIOT_SHIELD, true},
      {"plain_guard", true, HUMAN_F0_PROTECTED, true},
      {"plain_guard", false, 0, true},
      {nullptr, true, HUMAN_F0_PROTECTED | HUMAN_F0_RIOT_SHIELD, false},
      {"nobody", false, 0, false},
  };
  for (const row& r : rows) {
    prop_block block;
    if (r.npc_type) {
      ASSERT_NE(prop_block_add_string(r.npc_type, &block, pk_npc_type), nullptr);
    }
    if (r.with_flags) {
      // All four words are stored as one value of 16 bytes, not as four separate properties.
      ASSERT_TRUE(prop_block_set_value(&block, pk_human_flags.hash, given, sizeof given));
    }
    npc h;
    // Records are used again, so reading must overwrite these words even when the block holds no
    // flags. In the second row word 1 has to go from 0xffffffff to 0.
    h.human_flags[1] = h.human_flags[2] = 0xffffffffu;  // left over from the record's last use
    const char* name = r.npc_type ? r.npc_type : "(none)";
    // Removes the text of the row before, so that an old failure message cannot satisfy the
    // searches below.
    msg_clear();
    // Without a character-table entry there is no human: the read fails and names the character.
    ASSERT_EQ(h.serialize_prop_block(&block, true), r.entry) << name;
    if (!r.entry) {
      EXPECT_NE(strstr(thread_scratch_text(), "Unable to create character instance"), nullptr) << name;
      // A block without a character name shows up in the message as an empty pair of quotes.
      EXPECT_NE(strstr(thread_scratch_text(), r.npc_type ? r.npc_type : "''"), nullptr) << thread_scratch_text();
      EXPECT_EQ(h.info, nullptr) << name;
      continue;
    }
    // Every read also marks word 0 with the bits a new human starts with.
    EXPECT_EQ(h.human_flags[0], r.word0 | HUMAN_F0_READ_SET) << name << " flags " << r.with_flags;
    EXPECT_EQ(h.human_flags[1], r.with_flags ? given[1] : 0u) << name;
    EXPECT_EQ(h.human_flags[3], r.with_flags ? given[3] : 0u) << name;
    EXPECT_EQ(h.info != nullptr, r.entry) << name;
    prop_block written;
    // The second argument picks the direction: true reads the block into the human, false writes
    // the human into the block. Writing must give back the name that was read.
    ASSERT_TRUE(h.serialize_prop_block(&written, false));
    const char* saved = prop_block_get_text(pk_npc_type, &written);
    EXPECT_STREQ(saved, r.entry ? r.npc_type : nullptr) << name;
    prop_block_free(&written);
    // Takes the character instance off the human before the local human goes out of scope at the
    // end of the row.
    h.detach_all();
    EXPECT_EQ(human_instance_of(&h), nullptr) << name;
  }
  character_tables_clear();
}

}  // namespace
