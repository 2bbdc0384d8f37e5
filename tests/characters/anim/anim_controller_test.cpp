// The animation controller: base cross-fades and transitions, actions and their slots, slot
// removal, set variants and the id rules, over the fixture set "human".
#include "characters/anim/anim_controller.h"

#include <gtest/gtest.h>

#include "base/mempool_page.h"
#include "characters/anim/anim_playback.h"
#include "tests/characters/anim/anim_controller_fixture.h"

namespace {

// The second column counts clip frames at 60 per second: radio's 30 frames give the 0.5 s that the
// length query expects, and cough's 240 give 4 s, long enough that no test here reaches its end.
// Changing a length shifts the numbers expected below.
const std::vector<controller_clip> CLIPS = {
    {"h\\stand.anim", 60, 6, 6},         {"h\\walk.anim", 60, 6, 6},
    {"h\\run.anim", 40, 6, 6},           {"h\\sit.anim", 60, 6, 6},
    {"h\\stand_to_sit.anim", 48, 3, 3},  {"h\\cough.anim", 240, 3, 3},
    {"h\\radio.anim", 30, 3, 3},         {"h\\hold.anim", 60, 6, 3, "<Flags><Flag>Transition_Action</Flag></Flags>"},
    {"h\\wounded_stand.anim", 60, 6, 6}, {"h\\drunk_stand.anim", 60, 6, 6},
};

std::string human_groups() {
  return default_group(set_id("State", "stand", "h\\stand.anim") + set_id("State", "walk", "h\\walk.anim") +
                           set_id("State", "run", "h\\run.anim") + set_id("State", "sitting", "h\\sit.anim"),
                       set_id("Action", "land normal", "h\\stand_to_sit.anim") +
                           set_id("Action", "cough", "h\\cough.anim") + set_id("Action", "radio", "h\\radio.anim") +
                           set_id("Action", "reload", "h\\hold.anim"));
}

const char* const STAND_TO_SIT =
    "<Anim_Transition><From_State>stand</From_State><To_State>sitting</To_State><Action>land normal</Action>"
    "</Anim_Transition>";

// "human_wounded" replaces "stand"; "human_drunk" (a variant of the wounded set) replaces it again.
std::string variant_sets() {
  // The wounded set replaces only "stand" and the drunk set names the wounded one as its parent,
  // so a lookup of "walk" has to climb to human to be answered.
  return "<Skeleton_Set><Name>human_wounded</Name><Parent_Skeleton>human</Parent_Skeleton><Variant_Type>wounded"
         "</Variant_Type><Groups>" +
         default_group(set_id("State", "stand", "h\\wounded_stand.anim")) +
         "</Groups></Skeleton_Set>"
         "<Skeleton_Set><Name>human_drunk</Name><Parent_Skeleton>human_wounded</Parent_Skeleton><Variant_Type>drunk"
         "</Variant_Type><Groups>" +
         default_group(set_id("State", "stand", "h\\drunk_stand.anim")) + "</Groups></Skeleton_Set>";
}

// Counts the leading run of slots in use and stops at the first free one. That is the full count
// only while removal keeps the used slots packed at the front of the array; a hole would show up
// as a count that is too small.
int used_slots(const anim_controller* c) {
  int n = 0;
  while (n < c->slot_count && (c->slots[n].flags & ANIM_SLOT_IN_USE)) ++n;
  return n;
}

// ---- base cross-fades ----

using anim_base_fade_test = anim_controller_test;

TEST_F(anim_base_fade_test, a_half_second_blend_takes_fifteen_updates_and_eases_the_weights_handed_on) {
  load(CLIPS, human_groups());
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  frame();
  EXPECT_FLOAT_EQ(slot(ANIM_ID_BASE_SLOT).weight, 1.0f);
  // At 30 updates a second 0.5 s is 15 updates, so the weight moves by 1/15 in each.
  anim_controller_set_base_state(c_, 0.5f, id("walk"), -1, -1, -1);
  anim_slot* old = anim_controller_get_slot(id("stand"), c_);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old, c_->secondary_slot);
  for (int k = 1; k <= 15; ++k) {
    frame();
    float walk = slot(id("walk")).weight;
    if (k < 15) {
      EXPECT_LT(walk, 1.0f) << k;
      EXPECT_NEAR(walk, k / 15.0f, 1e-4f) << k;
      EXPECT_NEAR(slot(id("stand")).weight, 1.0f - k / 15.0f, 1e-4f) << k;
      // The slot keeps the linear weight while the player gets an eased one. At k = 5 the slot
      // holds 1/3 and the target is 2 x 1/9 = 0.222; at k = 10 it holds 2/3 and the target is 1 -
      // 2 x 1/9 = 0.778. The two halves meet at 0.5.
      float eased = walk < 0.5f ? 2.0f * walk * walk : 1.0f - 2.0f * (1.0f - walk) * (1.0f - walk);
      EXPECT_NEAR(target_weight("h\\walk.anim"), eased, 1e-5f) << k;
    } else {
      EXPECT_FLOAT_EQ(walk, 1.0f);
    }
  }
  // The old base at weight 0 left in the removal pass.
  EXPECT_EQ(anim_controller_find_slot(id("stand"), c_), -1);
  EXPECT_EQ(used_slots(c_), 1);
}

TEST_F(anim_base_fade_test, three_base_layer_slots_double_the_rate_and_the_second_strongest_loses_half) {
  load(CLIPS, human_groups());
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  frame();
  anim_controller_set_base_state(c_, 0.5f, id("walk"), -1, -1, -1);
  frames(5);
  ASSERT_NEAR(slot(id("walk")).weight, 1.0f / 3.0f, 1e-4f);
  anim_controller_set_base_state(c_, 0.5f, id("run"), -1, -1, -1);
  EXPECT_EQ(c_->secondary_slot, &slot(id("stand")));  // the strongest of the old ones
  frame();
  // With three slots in the layer the step is 2 x 1/15 for the new base, and the two old ones pay
  // 1/15 each. The sum stays 2/15 + 4/15 + 9/15 = 1.
  EXPECT_NEAR(slot(id("run")).weight, 2.0f / 15.0f, 1e-4f);
  EXPECT_NEAR(slot(id("walk")).weight, 1.0f / 3.0f - 1.0f / 15.0f, 1e-4f);
  EXPECT_NEAR(slot(id("stand")).weight, 2.0f / 3.0f - 1.0f / 15.0f, 1e-4f);
}

TEST_F(anim_base_fade_test, the_state_already_played_restarts_nothing_and_keeps_the_action_group) {
  load(CLIPS, human_groups());
  anim_controller_set_base_state(c_, 0.0f, id("stand"), 990, -1, -1);
  frame();
  int32_t before = entry(lib("h\\stand.anim"))->time;
  anim_controller_set_base_state(c_, 0.3f, id("stand"), 995, -1, -1);
  frame();
  // The repeated request is dropped whole: group 995 isn't taken over, the 0.3 s blend doesn't
  // lower the weight, and the clip's time runs on instead of starting again.
  EXPECT_EQ(slot(ANIM_ID_BASE_SLOT).action_group, 990);
  EXPECT_GT(entry(lib("h\\stand.anim"))->time, before);
  EXPECT_FLOAT_EQ(slot(ANIM_ID_BASE_SLOT).weight, 1.0f);
  EXPECT_EQ(used_slots(c_), 1);
  EXPECT_TRUE(anim_controller_base_is(c_, id("stand")));
  EXPECT_TRUE(anim_controller_base_is(c_, 990));
}

// ---- transitions ----

using anim_transition_play_test = anim_controller_test;

TEST_F(anim_transition_play_test, the_table_starts_the_transition_action_and_a_later_change_fades_it) {
  load(CLIPS, human_groups(), STAND_TO_SIT);
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  frame();
  anim_controller_set_base_state(c_, 0.25f, id("sitting"), -1, -1, -1);
  const anim_slot& a = slot(id("land normal"));
  EXPECT_TRUE(a.flags & ANIM_SLOT_TRANSITION);
  EXPECT_TRUE(a.play_flags & ANIM_PLAY_LAYER1);
  EXPECT_TRUE(entry(lib("h\\stand_to_sit.anim"))->flags & ANIM_PLAY_LAYER1);
  // The blend time comes from the transition clip and not from the 0.25 s passed in: 48 frames at
  // 60 per second are 0.8 s, less 0.1 s.
  EXPECT_NEAR(c_->base_blend_time, 0.8f - 0.1f, 1e-5f);
  // The handle is copied because the next state change can add a slot and move the array, which
  // would leave the reference a dangling.
  int play = a.play;
  frames(3);
  anim_controller_set_base_state(c_, 0.25f, id("walk"), -1, -1, -1);
  EXPECT_TRUE(anim_player_is_fading_out(player_, play));
  EXPECT_EQ(entry(lib("h\\stand_to_sit.anim"))->fade_length, 960);  // 0.2 s
}

TEST_F(anim_transition_play_test, a_transition_action_fading_in_holds_the_cross_fade_until_it_weighs_1) {
  load(CLIPS, human_groups());
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  frame();
  int hold = anim_play_action(c_, id("reload"), -1, 0, 1.0f, 1.0f);
  ASSERT_NE(hold, -1);
  EXPECT_TRUE(slot(hold).flags & ANIM_SLOT_HOLDS_BASE_FADE);
  anim_controller_set_base_state(c_, 0.5f, id("walk"), -1, -1, -1);
  int held = 0;
  // The bound of 20 updates keeps a hold that never ends from hanging the run.
  while (anim_player_get_weight(player_, hold) < 1.0f && held < 20) {
    frame();
    ++held;
    // While held, the new base creeps up by 0.0001 an update in place of the usual 1/15, so after
    // three updates it weighs 0.0003.
    EXPECT_NEAR(slot(id("walk")).weight, 0.0001f * static_cast<float>(held), 1e-6f) << held;
  }
  EXPECT_GE(held, 5);
  // Once the action has full weight, a single update completes the cross-fade; the rest of the 0.5
  // s isn't played out.
  frame();
  EXPECT_FLOAT_EQ(slot(id("walk")).weight, 1.0f);
}

// ---- actions and slots ----

using anim_action_slot_test = anim_controller_test;

TEST_F(anim_action_slot_test, the_same_action_reuses_its_slot_unless_a_new_slot_is_asked_for) {
  load(CLIPS, human_groups());
  int first = anim_play_action(c_, id("cough"), 990, 0, 1.0f, 1.0f);
  int again = anim_play_action(c_, id("cough"), 990, 0, 1.0f, 1.0f);
  ASSERT_NE(first, -1);
  ASSERT_NE(again, -1);
  // The second request starts a new play with its own handle, though the slot is shared; group 990
  // then answers with the newer one.
  EXPECT_NE(first, again);
  EXPECT_EQ(used_slots(c_), 1);
  EXPECT_EQ(anim_controller_get_play(990, c_), again);
  int third = anim_play_action(c_, id("cough"), 991, ANIM_REQUEST_NEW_SLOT, 1.0f, 1.0f);
  EXPECT_NE(third, -1);
  EXPECT_EQ(used_slots(c_), 2);
  EXPECT_EQ(anim_controller_get_action(991, c_), id("cough"));
}

TEST_F(anim_action_slot_test, two_slots_of_one_animation_drive_one_player_entry) {
  load(CLIPS, human_groups());
  for (float weight : {0.7f, 0.6f}) {
    ASSERT_TRUE(anim_controller_add_slot(c_));
    anim_slot& s = c_->slots[c_->slot_count - 1];
    // A slot names its animation by table row while a player entry uses the library index, hence
    // row() here and lib() in the count below.
    s.anim = row("h\\stand.anim");
    s.flags = ANIM_SLOT_IN_USE | ANIM_SLOT_BASE_LAYER;
    s.weight = weight;
  }
  frame();
  int entries = 0;
  const anim_player_record* r = anim_player_resolve(player_);
  for (int i = 0; i < r->play_count; ++i) entries += r->plays[i].anim == lib("h\\stand.anim");
  EXPECT_EQ(entries, 1);
  // The two slots add up to more than 1 (0.7 + 0.6 = 1.3), and the entry they share is capped at
  // 1.
  EXPECT_FLOAT_EQ(target_weight("h\\stand.anim"), 1.0f);
}

TEST_F(anim_action_slot_test, stop_freezes_the_pose_while_fade_out_lets_it_play_on) {
  load(CLIPS, human_groups());
  struct kind {
    // Both functions have the same signature, so one loop runs them and only the expected clock
    // differs. The second round also shows that group 990 can be used again after the first.
    int (*end)(int, anim_controller*, int);
    bool frozen;
  };
  for (const kind& k : {kind{anim_stop_action, true}, kind{anim_fade_out_action, false}}) {
    int play = anim_play_action(c_, id("cough"), 990, 0, 1.0f, 1.0f);
    frames(3);
    ASSERT_EQ(k.end(990, c_, 15), 0);
    // The 15 passed in counts updates of 160 ticks: 15 x 160 = 2400.
    EXPECT_EQ(entry(lib("h\\cough.anim"))->fade_length, 2400);  // 0.5 s
    int32_t before = anim_player_get_current_time(player_, play);
    frames(3);
    EXPECT_EQ(anim_player_get_current_time(player_, play) == before, k.frozen);
    // Together with the three above that is 23 updates, past the 15 of the fade. The 4 s clip is
    // far from its end, so the slot can only have gone because of the fade.
    frames(20);
    EXPECT_EQ(anim_controller_find_slot(990, c_), -1);
  }
  EXPECT_EQ(anim_fade_out_action(990, c_, 15), -1);
  EXPECT_EQ(anim_stop_action(990, c_, 15), -1);
}

TEST_F(anim_action_slot_test, removing_the_first_of_three_moves_the_third_and_its_base_pointer) {
  load(CLIPS, human_groups());
  anim_play_action(c_, id("cough"), -1, 0, 1.0f, 1.0f);
  anim_play_action(c_, id("radio"), -1, 0, 1.0f, 1.0f);
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  ASSERT_EQ(c_->base_slot, &c_->slots[2]);
  anim_controller_remove_slot(0, c_);
  // Removal moves the last slot into the hole rather than shifting the rest, so radio keeps index
  // 1 while the base goes from 2 to 0 and its pointer must follow. The vacated slot is reset, with
  // -1 as its empty animation.
  EXPECT_EQ(c_->base_slot, &c_->slots[0]);
  EXPECT_EQ(c_->slots[0].action, id("stand"));
  EXPECT_EQ(c_->slots[1].action, id("radio"));
  EXPECT_EQ(c_->slots[2].anim, -1);
  EXPECT_EQ(c_->slots[2].flags, 0u);
  EXPECT_EQ(used_slots(c_), 2);
}

TEST_F(anim_action_slot_test, a_moved_secondary_slot_keeps_its_pointer_when_the_base_is_removed) {
  load(CLIPS, human_groups());
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  anim_play_action(c_, id("radio"), -1, 0, 1.0f, 1.0f);
  anim_controller_set_base_state(c_, 0.5f, id("walk"), -1, -1, -1);
  // The base first, the secondary last.
  c_->base_slot = &c_->slots[0];
  // The calls above left these two pointers the other way round. Swapped, index 0 is both the slot
  // that goes and the place the secondary moves into, so clearing the base pointer must not also
  // clear the secondary.
  c_->secondary_slot = &c_->slots[2];
  anim_controller_remove_slot(0, c_);
  EXPECT_EQ(c_->base_slot, nullptr);
  EXPECT_EQ(c_->secondary_slot, &c_->slots[0]);
  EXPECT_EQ(c_->slots[0].action, id("walk"));
}

TEST_F(anim_action_slot_test, slot_arrays_grow_one_slot_at_a_time_and_move_their_pointers) {
  load(CLIPS, human_groups());
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  const anim_slot* before = c_->slots;
  anim_play_action(c_, id("radio"), -1, 0, 1.0f, 1.0f);
  EXPECT_EQ(c_->slot_count, 2);
  EXPECT_NE(c_->slots, before);
  EXPECT_EQ(c_->base_slot, &c_->slots[0]);
  anim_controller_free(c_);
  EXPECT_EQ(c_->slots, nullptr);
  // All pages free again means that both the outgrown array and the last one were given back.
  EXPECT_EQ(anim_data_pool().free_pages(), anim_data_pool().page_count());
}

TEST_F(anim_action_slot_test, base_layer_slots_beyond_the_scratch_list_are_left_out_and_counted) {
  load(CLIPS, human_groups());
  anim_controller_set_base_state(c_, 0.5f, id("walk"), -1, -1, -1);
  // Nineteen old bases besides the new one, the weakest last: one more than the list holds.
  for (int k = 0; k < ANIM_BASE_LIST_MAX; ++k) {
    ASSERT_TRUE(anim_controller_add_slot(c_));
    anim_slot& s = c_->slots[c_->slot_count - 1];
    s.anim = row("h\\stand.anim");
    s.flags = ANIM_SLOT_IN_USE | ANIM_SLOT_BASE_LAYER;
    // The weights run from 0.9 down to 0.72 without ties, so which slot is left out is certain.
    s.weight = 0.9f - 0.01f * static_cast<float>(k);
  }
  anim_controller_update(c_);
  const anim_slot& weakest = c_->slots[c_->slot_count - 1];
  EXPECT_EQ(c_->scratch_overflows, 1);
  EXPECT_FLOAT_EQ(weakest.weight, 0.9f - 0.01f * (ANIM_BASE_LIST_MAX - 1));
  EXPECT_TRUE(weakest.flags & ANIM_SLOT_LEFT_OUT);
  // The new base always takes its share: 1/15 x 18, at most 1.
  EXPECT_FLOAT_EQ(slot(id("walk")).weight, 1.0f);
  // The second weakest was in the list and lost the whole budget.
  EXPECT_FLOAT_EQ(c_->slots[c_->slot_count - 2].weight, 0.0f);
  anim_controller_remove_base_slots(c_);
  EXPECT_EQ(used_slots(c_), 0);
  EXPECT_EQ(c_->base_slot, nullptr);
}

// ---- ids, the pool and failures ----

using anim_controller_rules_test = anim_controller_test;

TEST_F(anim_controller_rules_test, ids_find_slots_by_action_group_handle_and_pointer) {
  load(CLIPS, human_groups());
  EXPECT_EQ(anim_controller_find_slot(ANIM_ID_BASE_SLOT, c_), -1);
  anim_controller_set_base_state(c_, 0.0f, id("stand"), 1000, -1, -1);
  int play = anim_play_action(c_, id("cough"), 990, 0, 1.0f, 1.0f);
  struct lookup {
    int id;
    int slot;
  };
  // Slot 0 is the base with group 1000 and slot 1 the action with group 990. No fade is running,
  // so there is no secondary. 0 and -1 match nothing, even though -1 is what callers pass when
  // they give no group.
  const lookup cases[] = {{0, -1},
                          {ANIM_ID_BASE_SLOT, 0},
                          {ANIM_ID_SECONDARY_SLOT, -1},
                          {id("stand"), 0},
                          {1000, 0},
                          {990, 1},
                          {id("cough"), 1},
                          {play, 1},
                          {-1, -1},
                          {id("walk"), -1},
                          {991, -1}};
  for (const lookup& l : cases) {
    EXPECT_EQ(anim_controller_find_slot(l.id, c_), l.slot) << l.id;
    if (l.slot >= 0) {
      EXPECT_TRUE(anim_controller_slot_matches(l.slot, l.id, c_)) << l.id;
    }
  }
}

TEST_F(anim_controller_rules_test, the_pool_holds_296_controllers_and_an_unknown_set_plays_nothing) {
  load(CLIPS, human_groups());
  std::vector<anim_controller*> taken;
  for (int i = 1; i < ANIM_CONTROLLERS_MAX; ++i) taken.push_back(anim_controller_alloc("nobody"));
  EXPECT_EQ(anim_controller_alloc("human"), nullptr);
  anim_controller* none = taken.back();
  EXPECT_NE(none, nullptr);
  EXPECT_EQ(none->current_set, nullptr);
  // With a player in place, the refusals below can only come from the missing set.
  none->player = player_;
  EXPECT_EQ(anim_play_action(none, id("cough"), -1, 0, 1.0f, 1.0f), -1);
  anim_controller_set_base_state(none, 0.0f, id("stand"), -1, -1, -1);
  EXPECT_EQ(none->base_slot, nullptr);
  anim_controller_free(none);
  // The pool was full, so the place just freed is the only one that can be handed out.
  EXPECT_EQ(anim_controller_alloc("human"), none);
  // Without a player nothing plays.
  c_->player = -1;
  EXPECT_EQ(anim_play_action(c_, id("cough"), -1, 0, 1.0f, 1.0f), -1);
}

TEST_F(anim_controller_rules_test, set_variants_switch_the_lookups_and_fall_back_to_the_base_set) {
  load(CLIPS, human_groups(), "", "", variant_sets());
  int wounded = anim_variant_type_from_name("wounded");
  int drunk = anim_variant_type_from_name("drunk");
  int tired = anim_variant_type_from_name("tired");
  anim_controller_set_variant(wounded, c_);
  EXPECT_EQ(c_->primary_variant, wounded);
  EXPECT_EQ(anim_controller_find_anim(c_, id("stand"), 0), row("h\\wounded_stand.anim"));
  EXPECT_EQ(anim_controller_find_anim(c_, id("walk"), 0), row("h\\walk.anim"));  // from the parent set
  // The secondary variant is looked up under the set of the primary one: drunk has human_wounded
  // as its parent. Taking it away uncovers wounded again and not the base set.
  anim_controller_set_secondary_variant(drunk, c_);
  EXPECT_EQ(anim_controller_find_anim(c_, id("stand"), 0), row("h\\drunk_stand.anim"));
  anim_controller_set_secondary_variant(-1, c_);
  EXPECT_EQ(anim_controller_find_anim(c_, id("stand"), 0), row("h\\wounded_stand.anim"));
  anim_controller_set_variant(tired, c_);
  EXPECT_EQ(c_->primary_variant, -1);
  EXPECT_EQ(c_->current_set, c_->base_set);
  EXPECT_EQ(anim_controller_find_anim(c_, id("stand"), 0), row("h\\stand.anim"));
  anim_controller_set_variant(12, c_);  // outside the types: ignored
  EXPECT_EQ(c_->primary_variant, -1);
}

TEST_F(anim_controller_rules_test, queries_answer_from_the_slots_and_zero_without_one) {
  load(CLIPS, human_groups());
  anim_play_action(c_, id("radio"), 990, 0, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(anim_get_length(990, c_), 0.5f);
  EXPECT_EQ(anim_controller_dominant_anim(990, c_), row("h\\radio.anim"));
  EXPECT_EQ(anim_controller_get_frame(990, c_), 0);
  frames(3);
  // Frames are reported at 30 per second, one an update, although the clip has 60: after 0.1 s the
  // answer is 3 and not 6.
  EXPECT_EQ(anim_controller_get_frame(990, c_), 3);
  EXPECT_FALSE(anim_controller_slot_ending(990, c_));
  // 14 of the clip's 15 updates have now passed, so the slot still exists and is in its closing
  // part.
  frames(11);
  EXPECT_TRUE(anim_controller_slot_ending(990, c_));
  EXPECT_FLOAT_EQ(anim_get_length(991, c_), 0.0f);
  EXPECT_EQ(anim_controller_dominant_anim(991, c_), -1);
  EXPECT_EQ(anim_controller_get_action(991, c_), -1);
  EXPECT_EQ(anim_controller_get_frame(991, c_), -1);
  EXPECT_FLOAT_EQ(anim_controller_scripted_time(c_), -1.0f);
}

}  // namespace
