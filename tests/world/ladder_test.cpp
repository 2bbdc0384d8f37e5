// Ladders: rung geometry, properties, building damage, and climbing with recorded animation calls.
#include "world/ladder.h"

#include "app/match_state.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "destruction/zvk_mover.h"
#include "game/world_wiring.h"
#include "tests/world/recorded_human_anim.h"
#include "tests/world/world_fixture.h"
#include "world/human_actor.h"
#include "world/script_listeners.h"

namespace {

// The climbing sounds' foley ids, as the characters' start-up gives them.
constexpr int32_t LOOP_FOLEY = 31;
constexpr int32_t RELEASE_FOLEY = 32;
int g_loops_started = 0;   // the loops' handles: each start gives the next
int g_loop_foley = -1;     // the foley of the last loop started
int g_last_one_shot = -1;  // the last foley one-shot the ladders played

class ladder_test : public world_test {
 protected:
  void SetUp() override {
    world_test::SetUp();
    // The game's hooks go in first; the recorded animations and the ladder hooks below then
    // replace what they set.
    ASSERT_TRUE(world_wiring_install_hooks());
    recorded_human_anim_install();
    humans_clear();
    ladder_hooks_reset();
    ladder_hooks& hooks = ladder_hooks_get();
    // The hooks capture nothing and reach the test through statics, so a test can change the
    // answer halfway by setting the flag.
    hooks.ground_below = [](const vector3&, const vector3&) { return ground; };
    // The audio's loops; the test hears the one-shots.
    hooks.foley_loop_start = [](int foley, const vector3&, bool) {
      g_loop_foley = foley;
      return ++g_loops_started;
    };
    hooks.foley_loop_update = [](int, const vector3&, float) {};
    hooks.foley_loop_stop = [](int) {};
    hooks.foley_play = [](int foley, const vector3&) { g_last_one_shot = foley; };
    ladder_foleys_set(LOOP_FOLEY, RELEASE_FOLEY);
    ground = true;
    // The count of started loops is not reset, so handles keep growing from test to test; compare
    // a handle with the current count, not with a fixed number.
    g_loop_foley = g_last_one_shot = -1;
    z_ = zone("terr_07_07");
    g_multi_match = multi_match_state();
  }
  void TearDown() override {
    // The humans are owned by the fixture and die after this, so they leave the register first;
    // otherwise it would keep pointers to destroyed objects.
    humans_clear();
    ladder_hooks_reset();
    ladder_foleys_set(-1, -1);
    world_wiring_install_hooks();  // the game's controller calls again
    g_multi_match = multi_match_state();
    world_test::TearDown();
  }

  ladder* make(int rungs, vector3 base = {10.0f, 2.0f, 10.0f}) {
    auto* l = static_cast<ladder*>(create("ladder", base, z_));
    EXPECT_NE(l, nullptr) << message();
    // The rung count is set after creation; the property tests pass 0 so that a later value can
    // only come from the block.
    if (l) l->rungs = rungs;
    return l;
  }
  // A climber facing the ladder (the ladder's forward axis), feet at height y.
  human_actor* climber(ladder* l, float y, bool player = false) {
    // The fixture owns the climbers and has eight slots, so a test that needs more has to start
    // over from slot 0.
    humans_[used_] = std::make_unique<npc>();
    human_actor* h = humans_[used_++].get();
    h->position = {l->position.x, y, l->position.z - 0.6f};
    h->is_player = h->is_local_player = player;
    human_register(h);
    return h;
  }
  // Puts the human straight into a slide without mounting, so the ladder's user count is not
  // raised and no climbing loop is started.
  void start_slide(human_actor* h, ladder* l, float speed) {
    h->ladder.ladder = l->handle;
    h->ladder.on_ladder = true;
    recorded_set_base_state(h, "ladder slide", 0.0f);
    h->ladder.slide_speed = speed;
    h->on_ground = false;
  }

  static inline bool ground = true;
  world_zone* z_ = nullptr;
  std::unique_ptr<npc> humans_[8];
  int used_ = 0;
};

TEST_F(ladder_test, rungs_give_the_height_box_and_rung_indexes) {
  ladder* l = make(24);
  vector3 min, max;
  l->get_local_bbox(&min, &max);
  // 24 rungs at 0.25 each give a height of 6.0.
  EXPECT_FLOAT_EQ(max.y, 6.0f);
  EXPECT_FLOAT_EQ(min.x, -0.85f);
  // Rungs are counted from a point above the feet: with the feet at the base the rung is 7, and
  // 0.3 lower it is 6. Going 5.0 lower would be 20 rungs down, below the first, so the index is
  // held at 0.
  EXPECT_EQ(ladder_rung_at(l, l->position.y - 0.3f), 6);
  EXPECT_EQ(ladder_rung_at(l, l->position.y), 7);
  EXPECT_EQ(ladder_rung_at(l, l->position.y - 5.0f), 0);
  vector3 hang = ladder_hanging_point(l, 10);
  // Hanging at rung 10 puts the feet 0.875 above the base and 0.555 in front of the ladder.
  EXPECT_NEAR(hang.y, l->position.y + 1.0f - 0.125f, 1e-5f);
  EXPECT_NEAR(hang.z, l->position.z - 0.555f, 1e-5f);
  npc h;
  h.position = l->position;
  EXPECT_EQ(human_ladder_rung(&h, l->handle), 7);
  EXPECT_EQ(human_ladder_rung(&h, OBJECT_HANDLE_NONE), 0);
}

TEST_F(ladder_test, properties_read_and_write_rungs_and_the_enabled_byte) {
  ladder* l = make(0);
  prop_block block;
  int32_t rungs = 16;
  prop_block_set_value(&block, pk_ladder_rungs.hash, &rungs, 4);
  // A leftover count: reading properties has to put it back to 0.
  l->users = 3;
  ASSERT_TRUE(l->serialize_prop_block(&block, true));
  EXPECT_EQ(l->rungs, 16);
  EXPECT_EQ(l->enabled, 1);  // no key: enabled
  EXPECT_EQ(l->users, 0);
  // An enabled ladder does not ask for its properties to be saved; disabling it does, since that
  // state has to survive a reload.
  EXPECT_EQ(l->get_save_kind(), SAVE_KIND_KEEP);
  l->set_enabled(false);
  EXPECT_EQ(l->get_save_kind(), SAVE_KIND_PROPERTIES);
  prop_block written;
  ASSERT_TRUE(l->serialize_prop_block(&written, false));
  // The copy starts with no rungs and enabled, so 16 and 0 can only come from the written block.
  ladder* copy = make(0);
  ASSERT_TRUE(copy->serialize_prop_block(&written, true));
  EXPECT_EQ(copy->rungs, 16);
  EXPECT_EQ(copy->enabled, 0);
}

TEST_F(ladder_test, building_damage_disables_its_ladder_and_repair_enables_it) {
  auto* building = static_cast<zvk_mover*>(object_init_new(w_, class_id("zvk_mover"), z_, OBJECT_HANDLE_NONE));
  ASSERT_NE(building, nullptr) << message();
  ladder* l = make(12);
  // The building reaches its ladder as an attached child.
  ASSERT_TRUE(object_attach_child(l, building)) << message();
  ASSERT_TRUE(ladder_install());
  EXPECT_GE(script_listeners_dispatch(0, l->handle, OBJECT_HANDLE_NONE, 0.0f), 1);  // the listener is there
  // The order matters. Damage of 0.02 leaves an enabled ladder alone and 0.03 disables it, but
  // going back to 0.02 does not enable it again; only full repair at 0 does.
  const struct {
    float damage;
    bool enabled;
  } steps[] = {{0.02f, true}, {0.03f, false}, {0.02f, false}, {0.0f, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.damage);
    building->damage_percent = step.damage;
    EXPECT_TRUE(ladder_building_changed(building));
    EXPECT_EQ(l->enabled, step.enabled);
  }
  EXPECT_EQ(ladder_on_building_event(0, l->handle, OBJECT_HANDLE_NONE, 0.0f, 0), 0);  // not a building
  EXPECT_EQ(ladder_on_building_event(0, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, 0.0f, 0), 0);
  // A building that starts to move disables the ladder of a climber.
  building->mtype = 1;
  // With no damage left the previous step had enabled the ladder, so it is the changed type alone
  // that disables it here.
  building->damage_percent = 0.0f;
  ladder_building_changed(building);
  EXPECT_EQ(l->enabled, 0);
  // Detached first, so that the ladder is not left as the child of a destroyed building.
  object_detach_child(l, building);
  object_destroy(building, w_, false);
}

TEST_F(ladder_test, mounting_picks_bottom_top_or_air_grab) {
  ladder* l = make(24);
  human_actor* bottom = climber(l, l->position.y);
  // Stands 1.0 to the side, close enough for the mount to push it away once; the one who mounts is
  // not pushed.
  human_actor* bystander = climber(l, l->position.y);
  bystander->position.x += 1.0f;
  bottom->weapon_held = true;
  human_ladder_mount(bottom, l);
  EXPECT_TRUE(recorded_action_is(bottom, "ladder enter a"));  // k = 0: (24 - 0 - 6) mod 3 = 0
  EXPECT_TRUE(recorded_base_state_is(bottom, "ladder idle left"));
  EXPECT_EQ(bottom->movement_state, HUMAN_MOVE_LADDER);
  EXPECT_EQ(l->users, 1);
  EXPECT_FALSE(bottom->weapon_held);
  EXPECT_EQ(bystander->pushes, 1);
  EXPECT_EQ(bottom->pushes, 0);

  // Feet 0.3 below the top and off the ground choose the top entry, which leads into a slide and
  // not into hanging.
  human_actor* top = climber(l, l->position.y + 6.0f - 0.3f);
  top->on_ground = false;
  human_ladder_mount(top, l);
  EXPECT_TRUE(recorded_action_is(top, "ladder enter top"));
  EXPECT_TRUE(recorded_base_state_is(top, "ladder slide"));
  EXPECT_EQ(g_loop_foley, LOOP_FOLEY) << "the top mount starts the climbing loop";
  EXPECT_EQ(top->ladder.foley, g_loops_started);

  // Off the ground at half height, too far from both ends, the climber grabs the ladder in the
  // air.
  human_actor* air = climber(l, l->position.y + 3.0f);
  air->on_ground = false;
  human_ladder_mount(air, l);
  EXPECT_TRUE(recorded_action_is(air, "ladder grab air front"));
  EXPECT_EQ(l->users, 3);
}

TEST_F(ladder_test, near_the_top_of_a_disabled_ladder_the_character_jumps_down) {
  ladder* l = make(24);
  l->set_enabled(false);
  human_actor* h = climber(l, l->position.y + 6.0f - 0.35f);
  human_ladder_mount(h, l);
  EXPECT_TRUE(recorded_action_is(h, "jump down"));
  // Running selects the other jump. The detach in between lets the same character mount a second
  // time.
  h->running = true;
  human_ladder_detach(h);
  human_ladder_mount(h, l);
  EXPECT_TRUE(recorded_action_is(h, "jump from building"));
  // The update lets go of the disabled ladder.
  recorded_action_finish(h);
  human_ladder_update(h, 0.0f);
  EXPECT_EQ(h->ladder.ladder, OBJECT_HANDLE_NONE);
  EXPECT_EQ(l->users, 0);
}

TEST_F(ladder_test, climbing_goes_rung_by_rung_and_exits_at_the_top) {
  ladder* l = make(12);
  human_actor* h = climber(l, l->position.y + 1.0f);
  h->weapon_held = true;
  h->equipped_entry = reinterpret_cast<inventory_entry*>(h);  // any entry: re-equipped on leaving
  h->on_ground = false;
  human_ladder_mount(h, l);
  recorded_action_finish(h);
  // The last argument is the climbing input: 1 goes up, -1 down, 0 is released. One update starts
  // one rung and swaps the hand, so climbing with the left ends in the idle of the right.
  human_ladder_update(h, 1.0f);
  EXPECT_TRUE(recorded_action_is(h, "ladder climb left"));
  EXPECT_TRUE(recorded_base_state_is(h, "ladder idle right"));
  recorded_action_finish(h);
  // 12 rungs at 0.25 are 3.0 high. The exit is the right-hand one because the last rung ended in
  // the right idle.
  h->position.y = l->position.y + 3.0f;  // top rung reached
  human_ladder_update(h, 1.0f);
  EXPECT_TRUE(recorded_action_is(h, "ladder exit top right"));
  EXPECT_TRUE(h->ladder.leaving);
  // The ladder is held until the exit action has finished; only the update after that lets go,
  // lowers the user count and brings the weapon back.
  human_ladder_update(h, 0.0f);  // the exit still runs
  EXPECT_EQ(h->ladder.ladder, l->handle);
  recorded_action_finish(h);
  human_ladder_update(h, 0.0f);
  EXPECT_EQ(h->ladder.ladder, OBJECT_HANDLE_NONE);
  EXPECT_TRUE(h->weapon_held);
  EXPECT_EQ(l->users, 0);
}

TEST_F(ladder_test, a_released_slide_at_full_speed_stops_beyond_its_braking_distance) {
  ladder* l = make(40);
  // The starts spread over 1.8 rungs, so the slide begins at different distances from the next
  // possible stop.
  for (float start : {8.0f, 8.1f, 8.2f, 8.45f}) {
    SCOPED_TRACE(start);
    human_actor* h = climber(l, l->position.y + start);
    start_slide(h, l, LADDER_SLIDE_SPEED);
    human_ladder_update(h, 0.0f);
    ASSERT_GE(h->ladder.stop_rung, 0);
    // The distance still to slide, from the fractional rung position to the chosen stop, at 0.25 a
    // rung.
    float gap = (ladder_rung_position(l, h->position.y) - static_cast<float>(h->ladder.stop_rung)) * 0.25f;
    // 0.615 is about two and a half rungs. A stop one rung below, at 0.25, would be too near, so
    // the one three rungs further down, at 1.0, has to be taken.
    EXPECT_GE(gap, 0.615f);
    // Stops lie every third rung counted from the top: with 40 rungs, 22 gives 22 - 40 + 3000 =
    // 2982, which 3 divides. Adding 3000, itself a multiple of 3, only keeps the number positive.
    EXPECT_EQ((h->ladder.stop_rung - l->rungs + 3000) % 3, 0);
  }
}

TEST_F(ladder_test, a_slide_ends_at_its_stop_rung_or_at_the_bottom) {
  ladder* l = make(40);
  human_actor* h = climber(l, l->position.y + 4.0f);
  start_slide(h, l, 0.0f);
  // Any handle other than -1 will do; the stop has to reset it to -1.
  h->ladder.foley = 7;
  h->ladder.stop_rung = ladder_rung_at(l, h->position.y) - 1;
  // Only 0.03 above the hanging height of the stop rung, so a single update ends the slide.
  h->position.y = ladder_hanging_point(l, h->ladder.stop_rung).y + 0.03f;
  human_ladder_update(h, 0.0f);
  EXPECT_TRUE(recorded_action_is(h, "ladder slide stop"));
  EXPECT_TRUE(recorded_base_state_is(h, "ladder idle left"));
  EXPECT_EQ(h->ladder.foley, -1);

  human_actor* low = climber(l, l->position.y + 0.02f);
  start_slide(low, l, 3.0f);
  human_ladder_update(low, -1.0f);
  EXPECT_TRUE(recorded_action_is(low, "ladder exit bottom"));
  EXPECT_TRUE(low->ladder.leaving);
  EXPECT_EQ(g_last_one_shot, RELEASE_FOLEY);
  // With no ground below there is nothing to step onto, so the same slide ends in letting go
  // instead of the bottom exit.
  ground = false;
  human_actor* above_gap = climber(l, l->position.y + 0.02f);
  start_slide(above_gap, l, 3.0f);
  recorded_set_base_state(above_gap, "ladder slide", 0.0f);
  human_ladder_update(above_gap, -1.0f);
  EXPECT_EQ(above_gap->ladder.ladder, OBJECT_HANDLE_NONE);  // jumped off
}

TEST_F(ladder_test, in_a_match_the_local_player_jumps_off_below_a_close_climber) {
  ladder* l = make(40);
  g_multi_match.network_mode = 1;
  // One climber within the limit of 1.6 and one beyond it.
  for (float above : {1.0f, 2.0f}) {
    SCOPED_TRACE(above);
    // The register is cleared before the slots are used again, because filling a slot destroys the
    // human it held.
    humans_clear();
    used_ = 0;
    human_actor* me = climber(l, l->position.y + 2.0f, true);
    human_actor* other = climber(l, l->position.y + 2.0f + above, true);
    // The helper sets both player flags together; clearing this one makes the other a remote
    // player.
    other->is_local_player = false;
    for (human_actor* h : {me, other}) {
      h->ladder.ladder = l->handle;
      h->ladder.on_ladder = true;
      recorded_set_base_state(h, "ladder idle left", 0.0f);
    }
    // Set by hand, since neither of them went through the mount that counts users.
    l->users = 2;
    human_ladder_update(me, 0.0f);
    EXPECT_EQ(me->ladder.ladder == OBJECT_HANDLE_NONE, above < 1.6f);
    EXPECT_EQ(recorded_action_is(me, "ladder jump left"), above < 1.6f);
  }
}

}  // namespace

// A jump asked for on a ladder lets go only when the ladder allows it: the climber plays the
// jump-off of its hand, leaves the ladder and takes off; otherwise it keeps hanging there.
TEST_F(ladder_test, a_climber_jumps_off_only_when_no_ladder_action_plays_and_no_exit_has_started) {
  struct jump_case {
    const char* name;
    const char* base_state;
    const char* playing;  // "" none
    bool leaving;
    bool ladder_gone;
    bool allowed;
    const char* jump_action;  // "" none
  };
  // When the jump is refused, the last column repeats the action already playing, which must go on
  // undisturbed. A slide allows the jump but has no jump-off action of its own. In "exit ended"
  // nothing plays any more, and the leaving flag alone refuses.
  const jump_case cases[] = {
      {"hanging left", "ladder idle left", "", false, false, true, "ladder jump left"},
      {"hanging right", "ladder idle right", "", false, false, true, "ladder jump right"},
      {"sliding", "ladder slide", "", false, false, true, ""},
      {"mounting", "ladder idle left", "ladder enter a", false, false, false, "ladder enter a"},
      {"climbing a rung", "ladder idle right", "ladder climb left", false, false, false, "ladder climb left"},
      {"exit running", "stand", "ladder exit top left", true, false, false, "ladder exit top left"},
      {"exit ended", "stand", "", true, false, false, ""},
      {"ladder gone", "ladder idle left", "", false, true, false, ""},
  };
  ladder* l = make(24);
  human_actor* h = nullptr;
  for (const jump_case& c : cases) {
    SCOPED_TRACE(c.name);
    h = climber(l, l->position.y + 2.0f);
    // The same object as the climber, in the type the jump call takes. Eight cases use up all
    // eight slots.
    npc* n = humans_[used_ - 1].get();
    h->on_ground = false;
    // A real mount raises the user count; the lines after it then replace the state it left with
    // that of the case.
    human_ladder_mount(h, l);
    recorded_action_finish(h);
    recorded_set_base_state(h, c.base_state, 0.0f);
    if (c.playing[0]) recorded_play_action(h, c.playing, ANIM_LAYER_LADDER);
    h->ladder.leaving = c.leaving;
    // A handle that no ladder answers to.
    if (c.ladder_gone) h->ladder.ladder = 0x7777;
    const int users = l->users;
    // The jump counter shares this word with other flags, so it is masked out; the test looks for
    // a change, not for an amount.
    const uint32_t counter = n->human_flags[3] & HUMAN_F3_JUMP_COUNTER_MASK;
    ASSERT_EQ(human_ladder_jump_allowed(h), c.allowed);

    human_start_jump(n, false, false);
    EXPECT_EQ(h->ladder.on_ladder, !c.allowed);
    EXPECT_EQ(h->ladder.ladder == OBJECT_HANDLE_NONE, c.allowed);
    EXPECT_EQ(l->users, c.allowed ? users - 1 : users);
    EXPECT_EQ(n->move_mode == HUMAN_MODE_TAKE_OFF, c.allowed);
    EXPECT_EQ(n->loco.jump_flag, c.allowed ? 1 : 0);
    EXPECT_EQ((n->human_flags[3] & HUMAN_F3_JUMP_COUNTER_MASK) != counter, c.allowed);
    EXPECT_EQ(h->movement_state == HUMAN_MOVE_LADDER, !c.allowed);
    if (c.jump_action[0])
      EXPECT_TRUE(recorded_action_is(h, c.jump_action));
    else
      EXPECT_FALSE(recorded_action_running(h, ANIM_LAYER_LADDER));
    // The real handle goes back in so that the detach can find the ladder and lower its user
    // count. After an allowed jump the human is already off, and detaching again must not lower it
    // twice, or the count would not end at 0.
    if (c.ladder_gone) h->ladder.ladder = l->handle;
    human_ladder_detach(h);
  }
  EXPECT_EQ(l->users, 0);
  // Nobody off a ladder is let off one.
  EXPECT_FALSE(human_ladder_jump_allowed(nullptr));
  EXPECT_FALSE(human_ladder_jump_allowed(h));
}
