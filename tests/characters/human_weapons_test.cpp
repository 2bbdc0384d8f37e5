// Weapon handling over stand-in weapon objects: a player in the air only marks its shot pending,
// dry fire once per press, the game mode's veto in the weapon pass, the spread by stance and
// zoom, reloads and their refusals, the fire action by base state, dropping and holstering.

#include "characters/human_weapons.h"

#include <cmath>
#include <map>

#include "base/clock.h"

#include "characters/anim/anim_names.h"
#include "characters/human_base_state.h"
#include "characters/human_look.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "tests/characters/equipment_fixture.h"
#include "weapons/weapon_holding.h"

namespace {

// These values reach the tests through the view hook, and the spread test writes its expectations
// in the same constants, so changing one moves both sides together.
constexpr float NPC_MIN = 0.02f, NPC_MAX = 0.2f, PLAYER_MIN = 0.04f, PLAYER_MAX = 0.3f, FINE_MIN = 0.01f,
                FINE_MAX = 0.1f;
// The view hook reports this delay, and the reload test expects begin_reload to receive it
// unchanged.
constexpr int32_t RELOAD_DELAY_MS = 900;

// What the stand-in weapon objects keep beyond the equipment fixture's rounds.
struct fire_state {
  // A weapon starts with a single-shot trigger, so a test that wants fire in the weapon pass must
  // switch it to automatic itself.
  int32_t trigger_type = HUMAN_TRIGGER_SINGLE;
  // Set by press_trigger and cleared by release_trigger. can_fire refuses while it is set, which
  // limits a single-shot weapon to one round per pull.
  bool held = false;
  bool allowed = true;
  int fired = 0;
  int dry = 0;
  // -1 means no reload is running. Any value from 0 up counts as reloading in view, can_fire and
  // reload_test, and no hook counts it down, so a test that wants the reload to end must put -1
  // back.
  int reload_ms = -1;
  bool dropped = false;
  bool placed = false;
  bool charging = false;
  // Stamped by the drop hook and read by pickup_allowed, so the drop test can step the game clock
  // across the end of the block.
  timestamp block;
};
// The service hooks are lambdas without captures, so they reach the running test's state through
// this pointer. It is set only between SetUp and TearDown.
std::map<object_handle, fire_state>* g_fire = nullptr;
// The zoom hook returns this for whichever human it is asked about, so a test sets it before each
// query, and SetUp puts it back to 0.
int g_zoom = 0;
constexpr int ANY_CLASS = 3;  // neither a driver's nor a passenger's choice is skipped
// Scales by 1000 for both clock arguments, so 2400 becomes 2400000. The cast comes before the
// multiplication to keep the product in 64 bits.
void advance_ms(int ms) { game_clock_advance(int64_t(ms) * 1000, int64_t(ms) * 1000); }

// Creates a default state the first time an object is asked for. Map nodes don't move when others
// are inserted, so a test may keep the returned pointer while it arms more humans.
fire_state* state_of(object* obj) {
  if (!obj || !g_fire) return nullptr;
  return &(*g_fire)[obj->handle];
}

class human_weapons_test : public equipment_test {
 protected:
  // The resets come before the hooks are installed, since resetting afterwards would wipe them.
  // The fixture's own SetUp runs first because the hooks read its fakes.
  void SetUp() override {
    equipment_test::SetUp();
    g_fire = &fire_;
    g_zoom = 0;
    human_weapon_services_reset();
    human_movement_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    character_vehicle_services_reset();
    human_movement_hooks_get().player_zoom_mode = [](const human*) { return g_zoom; };
    human_weapon_services& s = human_weapon_services_get();
    // Returns false without touching the output when the object has no fake weapon or the weapon
    // has no row. The row index is used for the views and magazines below, so a negative one must
    // not get through.
    s.view = [](object* obj, human_weapon_view* out) {
      fake_weapon* w = weapon_state(obj);
      if (!w || w->row < 0) return false;
      const fire_state* f = state_of(obj);
      const weapon_row_view& row = g_fakes->views[w->row];
      out->weapon_class = row.weapon_class;
      out->ammo_type = row.ammo_type;
      out->trigger_type = f->trigger_type;
      out->npc_spread[0] = NPC_MIN;
      out->npc_spread[1] = NPC_MAX;
      out->player_spread[0] = PLAYER_MIN;
      out->player_spread[1] = PLAYER_MAX;
      out->fine_aim_spread[0] = FINE_MIN;
      out->fine_aim_spread[1] = FINE_MAX;
      out->reload_delay_ms = RELOAD_DELAY_MS;
      // The holder wins, and the owner stands in when nobody holds the weapon. Dropping clears
      // both, so a dropped weapon reports no holder.
      out->holder = w->holder != OBJECT_HANDLE_NONE ? w->holder : w->owner;
      out->trigger_held = f->held;
      out->reloading = f->reload_ms >= 0;
      out->magazine_rounds = w->loaded;
      out->reserve_rounds = w->reserve;
      out->magazine_size = g_fakes->magazines[w->row];
      out->charging = f->charging;
      return true;
    };
    // Three conditions must hold together: trigger up, no reload running and a round loaded. With
    // 8 rounds loaded and the trigger still held the answer is no.
    s.can_fire = [](object* obj) {
      const fire_state* f = state_of(obj);
      return !f->held && f->reload_ms < 0 && weapon_state(obj)->loaded > 0;
    };
    s.press_trigger = [](object* obj) { state_of(obj)->held = true; };
    s.release_trigger = [](object* obj) { state_of(obj)->held = false; };
    // Ignores the aim point and only counts the shot and takes one round, so a test can check
    // fired and loaded against each other.
    s.fire_round = [](object* obj, const vector3&) {
      ++state_of(obj)->fired;
      --weapon_state(obj)->loaded;
    };
    s.dry_fire_sound = [](object* obj, bool) { ++state_of(obj)->dry; };
    s.begin_reload = [](object* obj, int32_t ms) { state_of(obj)->reload_ms = ms; };
    // Needs room in the magazine, rounds in reserve and no reload already running. A weapon with
    // 10 rounds in a 30-round magazine passes, a full one doesn't, however large the reserve.
    s.reload_test = [](object* obj) {
      const fake_weapon* w = weapon_state(obj);
      return w->loaded < g_fakes->magazines[w->row] && w->reserve > 0 && state_of(obj)->reload_ms < 0;
    };
    // The game mode's veto, switched per weapon, so one weapon can be forbidden in the middle of a
    // test.
    s.use_allowed = [](human*, object* obj, bool) { return state_of(obj)->allowed; };
    // Records how the weapon left its human, starts the pick-up block, and clears holder and owner
    // together so that view can't fall back to the old owner.
    s.drop = [](object* obj, human*, bool place, bool) {
      fire_state* f = state_of(obj);
      f->dropped = true;
      f->placed = place;
      timestamp_set(f->block, WEAPON_DROP_BLOCK_MS);
      weapon_state(obj)->holder = weapon_state(obj)->owner = OBJECT_HANDLE_NONE;
    };
    s.pickup_allowed = [](object* obj) { return timestamp_elapsed(state_of(obj)->block); };
    // Writes at most capacity objects and returns how many it wrote.
    s.weapons_in_play = [](object** out, int capacity) {
      int n = 0;
      for (auto& [handle, w] : g_fakes->weapons)
        if (n < capacity) out[n++] = object_from_handle(g_fakes->w, handle);
      return n;
    };
  }
  // The hooks are reset before g_fire is cleared and before the fixture tears down its fakes, so
  // none of them stays installed while the state it reads goes away.
  void TearDown() override {
    human_weapon_services_reset();
    human_movement_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    character_vehicle_services_reset();
    g_fire = nullptr;
    equipment_test::TearDown();
  }
  // The human holding a rifle with the rounds given.
  object* armed(human* h, int32_t loaded, int32_t reserve) {
    // The entry is equipped directly, without going through a selection. The rounds are then
    // overwritten, so the counts are exactly those asked for, however give splits its ammunition.
    inventory_entry* e = give(h, 0, loaded);
    human_set_equipped_entry(h, e);
    object* w = object_from_handle(fakes_.w, e->held);
    weapon_state(w)->loaded = loaded;
    weapon_state(w)->reserve = reserve;
    return w;
  }
  // True when the test's controller has a slot for the named action. An unknown name gives a
  // negative id and counts as not playing, not as an error.
  bool plays(const char* name) const {
    const int id = anim_action_from_name(name);
    return id >= 0 && anim_controller_find_slot(id, c_) >= 0;
  }
  std::map<object_handle, fire_state> fire_;
};

TEST_F(human_weapons_test, a_player_in_the_air_only_marks_its_shot_pending_and_a_character_fires_at_once) {
  player* p = make_player();
  object* pw = armed(p, 10, 0);
  // Airborne is the state that defers the shot: human_fire_weapon sets shot_pending and all 10
  // rounds stay in the magazine.
  p->movement_state = HUMAN_ACTION_AIRBORNE;
  human_fire_weapon(p);
  EXPECT_TRUE(p->weapons.shot_pending);
  EXPECT_EQ(state_of(pw)->fired, 0);
  EXPECT_EQ(weapon_state(pw)->loaded, 10);
  human* n = make_npc();
  object* nw = armed(n, 10, 0);
  n->weapons.aim_point = vector3{1.0f, 2.0f, 3.0f};
  EXPECT_TRUE(human_pull_trigger(n, nw));
  EXPECT_EQ(state_of(nw)->fired, 1);
  EXPECT_TRUE(vector3_is_zero(n->weapons.aim_point)) << "the aim point goes with the shot";
  EXPECT_FALSE(human_pull_trigger(n, nw)) << "a single-shot trigger fires once per pull";
  human_release_trigger(n);
  EXPECT_TRUE(human_pull_trigger(n, nw));
  EXPECT_EQ(state_of(nw)->fired, 2);
  // The trigger is released after the lock is set and 8 rounds are left, so neither a held trigger
  // nor an empty magazine can explain the refusal below.
  n->weapon_lock = 1;
  human_release_trigger(n);
  EXPECT_FALSE(human_pull_trigger(n, nw)) << "a melee move owns the weapon";
}

// Global because the hook that returns it captures nothing.
object* g_turret_second = nullptr;

TEST_F(human_weapons_test, the_secondary_charge_is_the_operated_turrets_second_gun) {
  player* p = make_player();
  object* held = armed(p, 10, 0);
  g_turret_second = object_from_handle(fakes_.w, give(p, 1, 5)->held);
  ASSERT_NE(g_turret_second, nullptr);
  // The hook ignores the turret it is asked about, so the gun's own handle can serve as the
  // turret's handle below.
  equipment_services_get().turret_secondary_weapon = [](object_handle) { return g_turret_second; };
  state_of(g_turret_second)->charging = true;
  // The second gun is charging here, but with no turret operated the secondary query falls back to
  // the held weapon, which isn't.
  EXPECT_FALSE(human_weapon_is_charging(p, true)) << "off the turret the weapon in use answers";
  p->status.turret = g_turret_second->handle;
  EXPECT_TRUE(human_weapon_is_charging(p, true));
  EXPECT_FALSE(human_weapon_is_charging(p, false));
  // Swapping the two flags shows that each query reads its own weapon: the secondary one follows
  // the turret's gun, the primary one the held rifle.
  state_of(held)->charging = true;
  state_of(g_turret_second)->charging = false;
  EXPECT_FALSE(human_weapon_is_charging(p, true));
  EXPECT_TRUE(human_weapon_is_charging(p, false));
  p->status.turret = OBJECT_HANDLE_NONE;
}

TEST_F(human_weapons_test, an_empty_weapon_plays_its_dry_fire_sound_once_per_press) {
  human* n = make_npc();
  object* w = armed(n, 0, 0);
  // Five calls without a release count as one press. After the release, three more calls add one
  // sound, for two in all.
  for (int i = 0; i < 5; ++i) human_fire_weapon(n);
  EXPECT_EQ(state_of(w)->dry, 1);
  human_release_trigger(n);
  for (int i = 0; i < 3; ++i) human_fire_weapon(n);
  EXPECT_EQ(state_of(w)->dry, 2);
  EXPECT_EQ(state_of(w)->fired, 0);
}

TEST_F(human_weapons_test, a_weapon_the_game_mode_forbids_never_fires_and_the_pass_releases_its_trigger) {
  human* n = make_npc();
  object* w = armed(n, 30, 0);
  fire_state* f = state_of(w);
  f->trigger_type = HUMAN_TRIGGER_AUTOMATIC;
  // For an automatic weapon this only leaves the trigger held. The two passes that follow fire one
  // round each, which gives the count of 2.
  human_fire_weapon(n);
  EXPECT_TRUE(f->held);
  players_weapon_pass(0.033f);
  players_weapon_pass(0.033f);
  EXPECT_EQ(f->fired, 2) << "automatic fire runs in the pass";
  // The veto arrives while the trigger is held. The next pass must release it without firing, or
  // the weapon would go on once the veto was lifted.
  f->allowed = false;
  players_weapon_pass(0.033f);
  EXPECT_EQ(f->fired, 2);
  EXPECT_FALSE(f->held);
  human_fire_weapon(n);
  players_weapon_pass(0.033f);
  EXPECT_EQ(f->fired, 2);
  EXPECT_FALSE(f->held);
}

TEST_F(human_weapons_test, the_spread_follows_zoom_stance_and_shooter) {
  human* n = make_npc();
  player* p = make_player();
  // The view is filled once, from the character's rifle, and passed for both shooters, so the
  // differences between the cases come from shooter, zoom and crouch alone.
  const human_weapon_view view = [&] {
    human_weapon_view v;
    human_weapon_services_get().view(armed(n, 10, 0), &v);
    return v;
  }();
  struct spread_case {
    human* shooter;
    int zoom;
    int crouch;
    float min;
    float max;
  };
  // Crouching scales only the minimum for a character: 0.8 x 0.02 = 0.016, then 0.6 x 0.02 =
  // 0.012. A player crouched without zoom gets the midpoint of the normal and fine-aim pairs, with
  // the minimum scaled after that: 0.8 x 0.025 = 0.02, and 0.2 for the maximum. Zoom 3 removes the
  // spread altogether.
  const spread_case cases[] = {
      {p, 3, 0, 0.0f, 0.0f},
      {n, 0, 0, NPC_MIN, NPC_MAX},
      {n, 0, 1, 0.8f * NPC_MIN, NPC_MAX},
      {n, 0, 2, 0.6f * NPC_MIN, NPC_MAX},
      {p, 0, 0, PLAYER_MIN, PLAYER_MAX},
      {p, 2, 0, FINE_MIN, FINE_MAX},
      {p, 0, 1, 0.8f * (PLAYER_MIN + FINE_MIN) * 0.5f, (PLAYER_MAX + FINE_MAX) * 0.5f},
  };
  for (const spread_case& c : cases) {
    g_zoom = c.zoom;
    c.shooter->crouch_state = c.crouch;
    // Starting from -1 makes an output that was never written fail every case, including the one
    // that expects 0.
    float lo = -1.0f, hi = -1.0f;
    human_get_spread(c.shooter, &lo, &hi, view);
    EXPECT_NEAR(lo, c.min, 1e-6f) << c.shooter->get_class_name() << " zoom " << c.zoom << " crouch " << c.crouch;
    EXPECT_NEAR(hi, c.max, 1e-6f) << c.shooter->get_class_name() << " zoom " << c.zoom << " crouch " << c.crouch;
  }
  // The loop left the character at crouch 2, which would scale the minimum, so stance and zoom go
  // back to 0 before the run is measured. The expected value is one degree in radians plus 0.02,
  // or 0.037453.
  g_zoom = 0;
  n->crouch_state = 0;
  n->move_mode = HUMAN_MODE_PATH;
  n->current_speed = 5.75f;
  float lo = 0.0f, hi = 0.0f;
  human_get_spread(n, &lo, &hi, view);
  EXPECT_NEAR(lo, 0.017453f + NPC_MIN, 1e-6f) << "a run adds a degree times the run multiplier";
}

TEST_F(human_weapons_test, a_character_with_reserve_reloads_a_full_magazine_the_local_player_does_not) {
  human* n = make_npc();
  object* nw = armed(n, 30, 60);
  // A null weapon means the one in use. reload_test says no to a full magazine, so this success
  // shows that a character's reload doesn't depend on it.
  EXPECT_TRUE(human_reload_weapon(nullptr, n, false));
  EXPECT_EQ(state_of(nw)->reload_ms, RELOAD_DELAY_MS);
  player* p = make_player();
  object* pw = armed(p, 30, 60);
  EXPECT_FALSE(human_reload_weapon(nullptr, p, false));
  EXPECT_EQ(state_of(pw)->reload_ms, -1);
  // With 10 of 30 rounds loaded there is room again, so the same player may now reload, this time
  // with the weapon named explicitly.
  weapon_state(pw)->loaded = 10;
  EXPECT_TRUE(human_reload_weapon(pw, p, false));
  // Refusals: knocked down, getting up, a melee move, no reserve for a character.
  struct refusal {
    const char* why;
    void (*set)(human* h);
  };
  // Each case starts from 5 rounds loaded and 30 in reserve, a weapon that could otherwise reload,
  // and changes one condition.
  const refusal refusals[] = {
      {"knocked down", [](human* h) { h->ragdoll_state = HUMAN_RAGDOLL_SIMULATED; }},
      {"getting up", [](human* h) { h->ragdoll_state = HUMAN_RAGDOLL_GETTING_UP; }},
      {"melee move", [](human* h) { h->weapon_lock = 1; }},
      {"no reserve", [](human* h) { weapon_state(human_get_weapon(h))->reserve = 0; }},
  };
  for (const refusal& r : refusals) {
    // A new character for each case keeps one refusal's state from causing the next.
    human* h = make_npc();
    object* w = armed(h, 5, 30);
    r.set(h);
    EXPECT_FALSE(human_reload_weapon(nullptr, h, true)) << r.why;
    EXPECT_EQ(state_of(w)->reload_ms, -1) << r.why;
  }
}

TEST_F(human_weapons_test, the_fire_action_follows_the_base_state) {
  load_switch_set(false);
  ASSERT_NE(c_, nullptr);
  human* h = make_npc();
  ASSERT_TRUE(human_anim_attach(h, c_));
  // The base slot is replaced by a local one so that each case can set the base state by writing
  // its action. The controller's own slot must be put back before this one goes out of scope.
  anim_slot base;
  anim_slot* saved = c_->base_slot;
  c_->base_slot = &base;
  player* p = make_player();
  ASSERT_TRUE(human_anim_attach(p, c_));
  struct action_case {
    human* who;
    int modifier;  // the weapon class
    int zoom;
    int crouch;
    int sub;
    int state;
    uint32_t locomotion;
    const char* base;
    const char* action;  // null: none
  };
  constexpr int BULLET = 0, LAUNCHER = 1, SEATED = HUMAN_ACTION_SEATED, DRIVER = HUMAN_ACTION_SEATED_2;
  // The gait comes from the sub state and the direction from the base state's name: sub state 1
  // with "run aim right" gives "walk fire right". For a seated human the class can rule the seat's
  // action out, and "stand fire" is used instead. The last row expects no action, as a zoomed
  // player's base state there is a plain "stand".
  const action_case cases[] = {
      {h, ANY_CLASS, 0, 0, 0, 0, 0, "stand ready", "stand fire"},
      {h, ANY_CLASS, 0, 0, 1, 0, 0, "walk ready left", "walk fire left"},
      {h, ANY_CLASS, 0, 0, 1, 0, 0, "run aim right", "walk fire right"},
      {h, ANY_CLASS, 0, 0, 1, 0, 0, "walk", "walk fire"},
      {h, ANY_CLASS, 0, 0, 2, 0, 0, "run ready backpedal", "run fire back"},
      {h, ANY_CLASS, 0, 0, 2, 0, 0, "run ready left", "run fire left"},
      {h, ANY_CLASS, 0, 1, 0, 0, 0, "crouch", "crouch fire"},
      {h, ANY_CLASS, 0, 1, 1, 0, 0, "crouch wlk aim back", "crouch walk fire back"},
      {h, ANY_CLASS, 0, 0, 0, DRIVER, 0, "drive ready r", "drive fire r"},
      {h, ANY_CLASS, 0, 0, 0, DRIVER, 0, "drive l ready l", "drive fire l"},
      {h, ANY_CLASS, 0, 0, 0, SEATED, 0, "ride ready back", "ride fire b"},
      {h, ANY_CLASS, 0, 0, 0, SEATED, LOCO_RIDING_LEFT, "ride l ready right", "ride l fire r"},
      {h, ANY_CLASS, 0, 0, 0, SEATED, LOCO_RIDING_LEFT, "ride l ready", "ride l fire"},
      // A bullet weapon is not fired as a driver; a launcher neither as a driver nor as a passenger.
      {h, BULLET, 0, 0, 0, DRIVER, 0, "drive ready r", "stand fire"},
      {h, BULLET, 0, 0, 0, SEATED, 0, "ride ready back", "ride fire b"},
      {h, LAUNCHER, 0, 0, 0, SEATED, 0, "ride ready back", "stand fire"},
      {h, LAUNCHER, 0, 0, 0, DRIVER, 0, "drive ready r", "stand fire"},
      {p, ANY_CLASS, 2, 0, 1, 0, 0, "fine aim walk left", "fine aim fire left"},
      {p, ANY_CLASS, 2, 1, 0, 0, 0, "fine aim crouch", "fine aim crouch fire"},
      {p, ANY_CLASS, 2, 0, 0, 0, 0, "stand", nullptr},
  };
  for (const action_case& c : cases) {
    g_zoom = c.zoom;
    c.who->crouch_state = c.crouch;
    c.who->action_sub_state = c.sub;
    c.who->movement_state = c.state;
    c.who->locomotion_flags = c.locomotion;
    base.action = anim_state_from_name(c.base);
    // Stops at a misspelt base name, which would otherwise be tested as a negative action.
    ASSERT_GE(base.action, 0) << c.base;
    const int expected = c.action ? anim_action_from_name(c.action) : -1;
    EXPECT_EQ(human_choose_fire_action(c.who, c.modifier), expected) << c.base << " class " << c.modifier;
  }
  // The saved slot goes back first, while the local one still exists, and both humans are then
  // detached from the shared controller.
  c_->base_slot = saved;
  human_anim_attach(h, nullptr);
  human_anim_attach(p, nullptr);
}

TEST_F(human_weapons_test, a_dropped_weapon_is_blocked_for_2500_ms_and_a_holstered_one_comes_back) {
  human* n = make_npc();
  n->team = 1;
  object* w = armed(n, 10, 0);
  inventory_entry* e = n->equipped_entry;
  // Holstering empties the hands but keeps the entry in the inventory and remembers it as the
  // previous one, which is what the selection below relies on.
  human_holster_weapon(n);
  EXPECT_EQ(n->equipped_entry, nullptr);
  EXPECT_FALSE(weapon_state(w)->held) << "a holstered weapon is out of the hands";
  EXPECT_EQ(n->previous_inventory_entry, e);
  // The next selection draws it again.
  human_select_inventory_entry(n, n->previous_inventory_entry);
  // Selecting only marks the entry as pending. This update equips it and puts the weapon back in
  // the hands.
  human_update_equipment(n);
  EXPECT_EQ(n->equipped_entry, e);
  EXPECT_TRUE(weapon_state(w)->held);
  human_drop_weapon(n);
  ASSERT_TRUE(state_of(w)->dropped);
  EXPECT_FALSE(state_of(w)->placed) << "a weapon from the hands falls from there";
  EXPECT_EQ(n->equipped_entry, nullptr);
  EXPECT_EQ(inventory_count(n), 0);
  EXPECT_NE(object_from_handle(fakes_.w, w->handle), nullptr) << "the dropped weapon stays in the world";
  human* other = make_npc();
  EXPECT_EQ(inventory_pickup_item(w, other), nullptr);
  // 2400 ms is still inside the 2500 ms block, and the further 200 ms make 2600, so the two
  // attempts fall on either side of its end.
  advance_ms(2400);
  EXPECT_EQ(inventory_pickup_item(w, other), nullptr);
  advance_ms(200);
  EXPECT_NE(inventory_pickup_item(w, other), nullptr);
}

TEST_F(human_weapons_test, a_character_told_to_fire_at_a_point_turns_fires_reloads_and_resumes) {
  // The characters' set stays beside the test's, so that the human made gets its character instance.
  const std::vector<controller_clip> clips{
      {"m\\stand.anim"}, {"m\\stand fire.anim", 10}, {"m\\reload.anim", 30}, {"demo_stand.anim"}};
  load(clips,
       default_group(set_id("State", "stand", "m\\stand.anim"), set_id("Action", "stand fire", "m\\stand fire.anim") +
                                                                    set_id("Action", "reload", "m\\reload.anim")),
       "", "", demo_anim_set_record());
  // The reset comes first so that the two hooks set next aren't wiped.
  human_look_services_reset();
  human_look_services_get().has_render_instance = [](const human*) { return true; };
  human_look_services_get().screen_size = [](human*) { return 5.0f; };
  human* n = make_npc();
  ASSERT_TRUE(human_anim_attach(n, c_));
  object* w = armed(n, 3, 30);
  fire_state* f = state_of(w);
  fake_weapon* rounds = weapon_state(w);
  // A point 10 units away on the ground plane at 2.5 radians from the z axis, about 5.98 along x
  // and -8.01 along z, and 1.5 higher than the human's position.
  const vector3 point = n->position + vector3{std::sin(2.5f) * 10.0f, 1.5f, std::cos(2.5f) * 10.0f};
  human_set_look_target(point, n, true, 0.0f);
  n->human_flags[1] |= HUMAN_F1_AIMING;
  int fired_before_reload = -1, reload_left_ms = 0, fire_actions_seen = 0;
  bool reload_played = false, turned_before_firing = false;
  // Six shots are two magazines of 3, so reaching the count needs one reload in between. The limit
  // of 200 frames ends the loop if the human never turns or fires.
  for (int i = 0; i < 200 && f->fired < 6; ++i) {
    frame();
    human_update_look(n);
    // The height is dropped so that the point's 1.5 units don't count against facing. A dot
    // product above 0.98 means within about 11.5 degrees.
    const vector3 to_point = vector3_normalized(vector3{point.x - n->position.x, 0.0f, point.z - n->position.z});
    const bool facing = vector3_dot(n->orientation.forward, to_point) > 0.98f;
    // The begin_reload hook only records the delay, so the loop plays the reload itself: 900 ms at
    // 33 a frame ends on the 28th frame, when 3 rounds move over from the reserve. The frames
    // still run meanwhile, but no shot is tried.
    if (f->reload_ms >= 0) {
      reload_left_ms -= 33;
      if (reload_left_ms <= 0) {
        rounds->loaded = 3;
        rounds->reserve -= 3;
        f->reload_ms = -1;
      }
      continue;
    }
    if (!facing) continue;
    if (f->fired == 0) turned_before_firing = true;
    // Each shot clears the aim point, so it is set again before every pull.
    n->weapons.aim_point = point;
    if (human_pull_trigger(n, w) && plays("stand fire")) ++fire_actions_seen;
    human_release_trigger(n);
    // The negative start value lets this run once. When the second magazine runs dry after the
    // sixth shot, no new reload begins.
    if (rounds->loaded == 0 && fired_before_reload < 0) {
      fired_before_reload = f->fired;
      human_reload_weapon(nullptr, n, true);
      reload_played = plays("reload");
      reload_left_ms = f->reload_ms;
    }
  }
  EXPECT_TRUE(turned_before_firing) << "the body turned to the point first";
  EXPECT_GT(n->look.controller.target.z, 0.9f) << "the look chain aims ahead once the body faces the point";
  EXPECT_TRUE(n->look.flags & HUMAN_LOOK_AIMING);
  EXPECT_EQ(fired_before_reload, 3);
  EXPECT_TRUE(reload_played);
  EXPECT_EQ(f->fired, 6) << "firing resumed after the reload";
  EXPECT_EQ(fire_actions_seen, 6) << "every shot played the fire action of the standing base state";
  human_anim_attach(n, nullptr);
  human_look_services_reset();
}

}  // namespace

namespace {

int g_spin_frames = 0;
int g_releases = 0;

// A grinder fires only once the weapons report it spun up (three pressed frames here); each pull
// is one pressed frame, and releasing the trigger steps it once unpressed, which drops its charge.
TEST_F(human_weapons_test, a_grinder_fires_once_spun_up_and_its_release_stops_the_spin) {
  // Globals keep their values between tests in one process, so both counters start from 0 here.
  g_spin_frames = g_releases = 0;
  human_weapon_services_get().grinder_spun_up = [](object*, bool pressed) {
    if (!pressed) {
      ++g_releases;
      g_spin_frames = 0;
      return false;
    }
    return ++g_spin_frames >= 3;
  };
  // Row 0 is redefined before armed is called, because armed always gives row 0.
  define_row(0, "grinder", HUMAN_WEAPON_CLASS_GRINDER, 0, 10);
  human* n = make_npc();
  object* w = armed(n, 10, 0);
  EXPECT_FALSE(human_pull_trigger(n, w));
  EXPECT_FALSE(human_pull_trigger(n, w));
  EXPECT_TRUE(human_pull_trigger(n, w)) << "spun up on the third frame";
  EXPECT_EQ(state_of(w)->fired, 1);
  human_release_trigger(n);
  EXPECT_EQ(g_releases, 1);
  // The release put the frame count back to 0, so this pull is frame 1 of 3. Nine rounds are left,
  // so an empty magazine isn't the reason.
  EXPECT_FALSE(human_pull_trigger(n, w)) << "a released grinder spins up again from 0";
}

}  // namespace
