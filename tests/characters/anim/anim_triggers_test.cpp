// Firing animation triggers: foley sounds at the frames a play passes (once a cycle), the gates of
// base-layer slots, prop triggers once per play with frame 0 never passed, the early release of a
// grenade's props, and prop triggers without a destination.
#include "characters/anim/anim_triggers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/anim/anim_trigger_tables.h"
#include "services/audio_services.h"
#include "tests/characters/equipment_fixture.h"
#include "world/object_attach.h"

namespace {

// The fake lookup gives this id for every name, and the fake player records only sounds that carry
// it.
constexpr int FOLEY_ID = 77;
// Must equal the number the table reader gives to the name "grenade1": the clips below use the
// name, while the fake item lookup answers with this number.
constexpr int GRENADE_PROP = 7;  // "grenade1"

// Records what the fake services were asked to do. The prop field works the other way round: a
// test sets it to choose which object passes for a grenade.
struct trigger_log {
  std::vector<object_handle> foley_owners;
  std::vector<object_handle> dropped;
  int creations = 0;
  object_handle prop = OBJECT_HANDLE_NONE;
};
// The fakes are lambdas without captures, so they reach the running test's log through this
// pointer. It is valid only between SetUp and TearDown.
trigger_log* g_log = nullptr;

std::string sound(int frame) {
  return "<Sounds><Sound><Frame>" + std::to_string(frame) + "</Frame><Looping>False</Looping><Foley>step</Foley>" +
         "</Sound></Sounds>";
}

// Without a destination the Dest_Owner element is left out entirely, as the Delete triggers need
// none.
std::string prop(const char* owner, const char* type, const char* action, int frame, const char* dest = nullptr) {
  std::string text = std::string("<Prop><Owner>") + owner + "</Owner><Type>" + type + "</Type><Action>" + action +
                     "</Action><Frame>" + std::to_string(frame) + "</Frame>";
  if (dest) text += std::string("<Dest_Owner>") + dest + "</Dest_Owner>";
  return text + "</Prop>";
}

class anim_triggers : public equipment_test {
 protected:
  void SetUp() override {
    equipment_test::SetUp();
    g_log = &log_;
    audio_services_get().foley_get_id = [](const char*, int* id) {
      *id = FOLEY_ID;
      return 0;
    };
    anim_trigger_services& s = anim_trigger_services_get();
    audio_services_get().foley_play_at_object = [](int id, object_handle owner) {
      if (id == FOLEY_ID) g_log->foley_owners.push_back(owner);
    };
    // Every object other than the chosen one has type -1, so no prop trigger can match it by
    // accident.
    s.item_prop_type = [](object* obj) { return obj && obj->handle == g_log->prop ? GRENADE_PROP : -1; };
    s.item_drop_into_world = [](object* obj) { g_log->dropped.push_back(obj->handle); };
    s.item_create_props = [](object*, int, object*, int) { return ++g_log->creations; };
  }
  // The fakes are taken out before the log pointer is cleared, so none of them can run with a null
  // log.
  void TearDown() override {
    anim_trigger_services_reset();
    audio_services_reset();
    g_log = nullptr;
    equipment_test::TearDown();
  }
  // The set: a looping base state "stand" 1 s long with a sound at frame 15, a "throw item" action
  // with prop triggers at frames 0 and 5, and a grenade held ready with a move into the world.
  void load_set() {
    load({controller_clip("demo_stand.anim", 60), controller_clip("t\\stand.anim", 60, 3, 3, sound(15)),
          controller_clip(
              "t\\throw.anim", 60, 3, 3,
              "<Props>" + prop("Self", "grenade1", "Delete", 0) + prop("Self", "ammo", "Delete", 5) + "</Props>"),
          controller_clip("t\\ready.anim", 60, 3, 3,
                          "<Props>" + prop("Self", "grenade1", "Move", 20, "World") + "</Props>")},
         default_group(set_id("State", "stand", "t\\stand.anim"),
                       set_id("Action", "throw item", "t\\throw.anim") + set_id("Action", "reload", "t\\ready.anim")),
         "", "", demo_anim_set_record());
  }
  // One frame of the game: the animation, then the firing pass.
  void fire_frame(object* owner) {
    // The order matters: the update moves the play's previous and current times, and the firing
    // pass then looks at the span between them.
    frame();
    anim_controller_fire_triggers(c_, owner);
  }

  trigger_log log_;
};

TEST_F(anim_triggers, a_foley_sound_plays_in_the_update_that_passes_its_frame_once_a_cycle) {
  load_set();
  human* h = make_npc();
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  std::vector<int> heard_at;
  for (int i = 1; i <= 60; ++i) {
    // Comparing the size before and after the update shows in which update the sound fired, not
    // just that it did.
    const size_t before = log_.foley_owners.size();
    fire_frame(h);
    if (log_.foley_owners.size() > before) {
      heard_at.push_back(i);
      const int play = c_->base_slot->play;
      // A trigger fires when its time lies after the previous time and at or before the current
      // one. Because neighbouring spans share just one end, a frame that falls exactly on an
      // update is heard once.
      EXPECT_LT(anim_player_get_previous_time(player_, play), 15 * ANIM_TICKS_PER_FRAME);
      EXPECT_GE(anim_player_get_current_time(player_, play), 15 * ANIM_TICKS_PER_FRAME);
    }
  }
  // Sixty updates cover two cycles of the one-second loop, so the sound is heard twice, 30 updates
  // apart.
  ASSERT_EQ(heard_at.size(), 2u);
  EXPECT_EQ(heard_at[1] - heard_at[0], 30);
  EXPECT_EQ(log_.foley_owners[0], h->handle);
}

TEST_F(anim_triggers, a_base_layer_slot_is_heard_from_weight_0_3_and_not_during_a_transition) {
  load_set();
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  int play = -1;
  for (int i = 0; i < 30; ++i) {
    // Advances without firing, so the sound is still unheard when the loop stops at the update
    // that passes frame 15.
    frame();
    play = c_->base_slot->play;
    if (anim_player_get_current_time(player_, play) >= 15 * ANIM_TICKS_PER_FRAME) break;
  }
  // Confirms that the loop stopped on the crossing itself and did not start with a play already
  // past it.
  ASSERT_LT(anim_player_get_previous_time(player_, play), 15 * ANIM_TICKS_PER_FRAME);
  anim_slot& base = *c_->base_slot;
  ASSERT_TRUE(base.flags & ANIM_SLOT_BASE_LAYER);
  // The weight is set by hand and no update runs from here on. Each firing pass below sees the
  // same crossing, so only the weight or the flag can change the outcome.
  base.weight = 0.25f;
  anim_controller_fire_triggers(c_, nullptr);
  EXPECT_TRUE(log_.foley_owners.empty());
  base.weight = 0.3f;
  anim_controller_fire_triggers(c_, nullptr);
  ASSERT_EQ(log_.foley_owners.size(), 1u);
  // A null owner is allowed; the sound is then played with no object handle.
  EXPECT_EQ(log_.foley_owners[0], OBJECT_HANDLE_NONE);
  // The weight is still 0.3, which was enough a moment ago, so the transition flag alone must keep
  // the count at one.
  base.flags |= ANIM_SLOT_TRANSITION;
  anim_controller_fire_triggers(c_, nullptr);
  EXPECT_EQ(log_.foley_owners.size(), 1u);
}

TEST_F(anim_triggers, prop_triggers_fire_once_a_play_and_never_at_frame_0) {
  load_set();
  human* h = make_npc();
  const int handle = anim_play_action(c_, id("throw item"), HUMAN_GROUP_HELD_ACTION, 0, 1.0f, 1.0f);
  ASSERT_GE(handle, 0);
  for (int i = 0; i < 25; ++i) fire_frame(h);
  const anim_slot* s = anim_controller_get_slot(HUMAN_GROUP_HELD_ACTION, c_);
  ASSERT_NE(s, nullptr);
  // Each bit stands for one trigger by its position in the clip. The trigger at frame 5 is second,
  // so its bit is 0x2; bit 0, for the trigger at frame 0, stays clear.
  EXPECT_EQ(s->fired_prop_triggers, 0x2u);
}

TEST_F(anim_triggers, released_props_of_a_held_grenade_fire_at_once_and_not_again) {
  load_set();
  human* h = make_npc();
  object* grenade = make_object("item", h->position);
  ASSERT_NE(grenade, nullptr);
  // From here on the fake item lookup reports this object as the grenade that the trigger is
  // looking for.
  log_.prop = grenade->handle;
  ASSERT_TRUE(object_attach_child(grenade, h));
  ASSERT_GE(anim_play_action(c_, id("reload"), HUMAN_GROUP_GRENADE_READY, 0, 1.0f, 1.0f), 0);
  fire_frame(h);
  // One update does not reach frame 20, so the drop further down comes from the release and not
  // from normal playback.
  EXPECT_TRUE(log_.dropped.empty());
  anim_controller_release_props(c_, h);
  ASSERT_EQ(log_.dropped.size(), 1u);
  EXPECT_EQ(log_.dropped[0], grenade->handle);
  EXPECT_EQ(grenade->parent_handle, OBJECT_HANDLE_NONE);
  // The grenade is attached again so that a second firing would find it and drop it. The 30
  // updates then pass frame 20, and the count stays at one only because the trigger is already
  // marked as fired.
  ASSERT_TRUE(object_attach_child(grenade, h));
  for (int i = 0; i < 30; ++i) fire_frame(h);
  EXPECT_EQ(log_.dropped.size(), 1u);
}

TEST_F(anim_triggers, a_create_without_a_destination_does_nothing) {
  human* h = make_npc();
  prop_trigger create;
  create.owner = PROP_OWNER_SELF;
  create.type = GRENADE_PROP;
  create.action = PROP_ACTION_CREATE;
  // The first call leaves the destination unset, and the second names the world, which has no
  // object to create the props on. Neither may reach the create service.
  prop_trigger_execute(&create, h);
  create.dest_owner = PROP_OWNER_WORLD;
  prop_trigger_execute(&create, h);
  EXPECT_EQ(log_.creations, 0);
  create.dest_owner = PROP_OWNER_SELF;
  prop_trigger_execute(&create, h);
  EXPECT_EQ(log_.creations, 0);  // the source is a human and the type is not code-designated
  // A null trigger must simply be ignored.
  prop_trigger_execute(nullptr, h);
}

// A human carrying items of other types: a move or delete of a type it does not carry walks its
// children once and does nothing.
TEST_F(anim_triggers, a_prop_trigger_of_a_type_not_carried_leaves_the_other_items_alone) {
  human* h = make_npc();
  object* a = make_object("item", h->position);
  object* b = make_object("item", h->position);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(object_attach_child(a, h));
  ASSERT_TRUE(object_attach_child(b, h));
  // Neither item was entered in the log as the grenade, so both report type -1. Both actions must
  // leave the two items attached and alive.
  for (int action : {PROP_ACTION_MOVE, PROP_ACTION_DELETE}) {
    prop_trigger t;
    t.owner = PROP_OWNER_SELF;
    t.type = GRENADE_PROP;
    t.action = action;
    t.dest_owner = PROP_OWNER_WORLD;
    prop_trigger_execute(&t, h);
  }
  EXPECT_TRUE(log_.dropped.empty());
  EXPECT_EQ(object_child_count(h), 2);
  EXPECT_FALSE(a->is_being_destroyed() || b->is_being_destroyed());
}

}  // namespace
