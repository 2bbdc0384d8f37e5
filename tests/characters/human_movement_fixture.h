/*
 * Puts the process-wide tweaks, hooks, services and counters into a known state before a test and
 * restores or resets them afterwards, so that one test does not feed the next. Humans come from
 * the type registry and are noted in a list, through which the teardown detaches and releases
 * them. A test that needs animation loads a set first, then hands the base fixture's controller to
 * a human and reads the chosen actions back from that same controller. A derived SetUp must call
 * this one before it installs hooks of its own, because this one resets them.
 */
#pragma once
// Humans from the class registry with an animation controller over a small set that holds the
// locomotion, jump and fall states and the landing actions; the six fall speeds set, a stepped
// game clock, the movement's and base state's hooks at their defaults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_base_state.h"
#include "characters/human_classes.h"
#include "characters/human_damage.h"
#include "characters/human_movement.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "tests/characters/anim/anim_controller_fixture.h"
#include "world/human_actor.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"

// The six speeds are all different, so a test that reads the wrong one (player for character, safe
// for fatal, jump for plain fall) gets a wrong number rather than a lucky match.
constexpr float TEST_PLAYER_SAFE = 15.0f;
constexpr float TEST_PLAYER_FATAL = 30.0f;
constexpr float TEST_NPC_SAFE = 12.0f;
constexpr float TEST_NPC_FATAL = 24.0f;
constexpr float TEST_NPC_JUMP_SAFE = 14.0f;
constexpr float TEST_NPC_JUMP_FATAL = 28.0f;

class human_movement_test : public anim_controller_test {
 protected:
  void SetUp() override {
    anim_controller_test::SetUp();
    // The tweaks are one global shared by all tests, so the whole table is copied before six of
    // its fields are overwritten; TearDown writes the copy back.
    saved_tweaks_ = g_character_tweaks;
    g_character_tweaks.player_safe_fall_speed = TEST_PLAYER_SAFE;
    g_character_tweaks.player_fatal_fall_speed = TEST_PLAYER_FATAL;
    g_character_tweaks.npc_safe_fall_speed = TEST_NPC_SAFE;
    g_character_tweaks.npc_fatal_fall_speed = TEST_NPC_FATAL;
    g_character_tweaks.npc_safe_jumping_fall_speed = TEST_NPC_JUMP_SAFE;
    g_character_tweaks.npc_fatal_jumping_fall_speed = TEST_NPC_JUMP_FATAL;
    human_movement_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    character_vehicle_services_reset();
    human_base_state_hooks_reset();
    character_ai_services_reset();
    character_world_state_services_reset();
    human_kills_clear();
    human_airborne_frames_clear();
    // A failed assertion returns from this function only: a derived SetUp still runs on, but the
    // test body is skipped and TearDown is still called.
    ASSERT_TRUE(human_classes_install());
    ASSERT_TRUE(world_classes_register());
  }
  void TearDown() override {
    // Each human lets go of the controller before it is released, and this happens before the base
    // TearDown, which comes last. Humans the test already detached are simply detached again.
    for (human* h : made_) {
      human_anim_attach(h, nullptr);
      h->release();
    }
    humans_clear();
    human_movement_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    character_vehicle_services_reset();
    human_base_state_hooks_reset();
    character_ai_services_reset();
    character_world_state_services_reset();
    human_kills_clear();
    g_character_tweaks = saved_tweaks_;
    anim_controller_test::TearDown();
  }

  // Loads the set: the base states and actions the movement and the choice use, every one a clip.
  void load_movement_set() {
    static const char* const states_named[] = {"stand",
                                               "walk",
                                               "run",
                                               "sprint",
                                               "jog",
                                               "crouch",
                                               "crouch walk",
                                               "stand jump start",
                                               "run jump start",
                                               "calm fall state",
                                               "calm fall run state",
                                               "worried fall",
                                               "low control stand",
                                               "low control stand 2",
                                               "stand ready",
                                               "walk ready"};
    static const char* const actions_named[] = {"land normal", "land normal stop",  "land run",        "land run stop",
                                                "land hard",   "land light",        "land melee hard", "facial flinch",
                                                "jump down",   "jump from building"};
    // Every name becomes one clip with a path of its own and one set entry, so the action found
    // playing tells exactly which name the code asked for.
    std::vector<controller_clip> clips;
    std::string states, actions;
    for (const char* name : states_named) {
      std::string path = std::string("m\\") + name + ".anim";
      clips.emplace_back(path);
      states += set_id("State", name, path);
    }
    for (const char* name : actions_named) {
      std::string path = std::string("m\\") + name + ".anim";
      clips.emplace_back(path, 120);
      actions += set_id("Action", name, path);
    }
    load(clips, default_group(states, actions));
  }

  // A human of the class ("npc" or "player") taken from its pool, standing at the origin.
  human* make(const char* class_name, object_handle handle) {
    const object_type_slot* slot = object_type_registry_find(object_type_id(class_name));
    // EXPECT only records the failure, so the null check after it is needed to keep the next line
    // from using a missing slot. Callers can get null here.
    EXPECT_NE(slot, nullptr);
    if (!slot) return nullptr;
    object* obj = slot->alloc();
    EXPECT_NE(obj, nullptr);
    if (!obj) return nullptr;
    slot->set_type(&obj->type, &obj->subtype);
    obj->handle = handle;
    human* h = human_of(obj);
    h->max_hit_points = 100;
    // Hit points above zero make the human alive; tests set them to 0 to get a dead one. The
    // maximum of 100 lets fall damage be read as a percentage.
    h->hit_points = 100.0f;
    made_.push_back(h);
    return h;
  }
  human* make_npc(object_handle handle = 0x7001) { return make("npc", handle); }
  human* make_player(object_handle handle = 0x7002) {
    human* p = make("player", handle);
    // Both flags are set, so a player is the local one by default; a test that needs a remote
    // player clears is_local_player afterwards.
    if (p) p->is_player = p->is_local_player = true;
    return p;
  }
  // The human with the fixture's controller.
  human* animated(human* h) {
    EXPECT_TRUE(human_anim_attach(h, c_));
    return h;
  }

  bool plays(const char* action) const {
    // An action name that is not known gives a negative id and counts as not playing, so a
    // misspelt name makes an EXPECT_FALSE pass.
    int id = anim_action_from_name(action);
    return id >= 0 && anim_controller_find_slot(id, c_) >= 0;
  }
  // Gives -1 both without a controller and with one that has no base slot yet.
  int base_state() const { return c_ && c_->base_slot ? c_->base_slot->action : -1; }
  // Milliseconds are widened to 64 bits before the multiplication by 1000, so long steps do not
  // overflow an int. Both clock arguments move by the same amount.
  static void advance_ms(int ms) { game_clock_advance(int64_t(ms) * 1000, int64_t(ms) * 1000); }

  character_tweak_values saved_tweaks_;
  // The humans to detach and release in TearDown; make is the place that adds to it.
  std::vector<human*> made_;
};
