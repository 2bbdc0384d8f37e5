// Bullets, melee strikes and explosions reaching humans: the visibility and team scaling, cover,
// vehicles, back strikes and the melee window, blocks, and the explosion's damage by distance.
#include "characters/human_hits.h"
#include "characters/human_weapons.h"
#include "world/inventory_items.h"
#include "world/weapon_records.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characters/ai_services.h"
#include "characters/character_tweaks.h"
#include "characters/equipment_services.h"
#include "characters/human_hit_hooks.h"
#include "characters/human_vehicle.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "render/core/frustum.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "tests/characters/damage_fixture.h"
#include "world/explosion_info.h"
#include "world/object_hierarchy.h"
#include "world/player_services.h"

namespace {

using damage_testing::advance_ms;
using damage_testing::damage_world_test;

class human_hits : public damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    // These tables outlive a test, so each test starts from their defaults, whatever ran before
    // it.
    human_hit_hooks_reset();
    activity_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    team_attitudes_reset();
  }
  void TearDown() override {
    // The tests put lambdas into these tables and change team attitudes and the local player's
    // vehicle. All of it is undone before the base class tears down its world, so nothing reaches
    // the next test.
    human_hit_hooks_reset();
    activity_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    human_weapon_services_reset();
    equipment_services_reset();
    multiplayer_services_reset();
    team_attitudes_reset();
    local_player_set_vehicle(OBJECT_HANDLE_NONE);
    damage_world_test::TearDown();
  }
  // Everything south of the origin (z below it) is out of view.
  void view_north() {
    // One plane is enough. Its normal points south, so normal · point + d is origin_.z - z: a
    // point 30 m south gives +30 and is outside, a point 30 m north gives -30 and is inside. The
    // view is global and stays set until camera_view_clear.
    view_frustum front;
    front.plane_count = 1;
    front.planes[0].normal = {0.0f, 0.0f, -1.0f};
    front.planes[0].d = origin_.z;
    front.planes[0].nearest_corner = 0;
    front.planes[0].farthest_corner = 7;
    camera_view_set(front);
  }
  static human_hit_record shot(const vector3& from, const vector3& at, int part = 2) {
    human_hit_record r;
    r.start = from;
    // The segment runs as far past the hit as it came, which puts the hit at its middle: from z =
    // 10 to a hit at 0, it ends at -10.
    r.end = at + (at - from);
    r.position = at;
    r.body_part = part;
    return r;
  }
};

TEST_F(human_hits, npc_shots_scale_by_visibility_and_players_are_spared_in_vehicles_and_cover) {
  team_set_attitude(TEAM_KORID, ATTITUDE_HOSTILE, TEAM_CIVILIAN);
  view_north();
  // Each shot is 100 points, so the expected factors are 0.1 with both off screen and 0.75 with
  // both on screen.
  struct pair_case {
    const char* name;
    float z;
    float dealt;
  } cases[] = {{"both off screen", -30.0f, 10.0f}, {"both on screen", 30.0f, 75.0f}};
  for (const pair_case& c : cases) {
    npc* shooter = make_npc({0.0f, 0.0f, c.z}, "civilian");
    npc* victim = make_npc({3.0f, 0.0f, c.z});
    ASSERT_TRUE(shooter && victim);
    // Both humans need the flag, since the view set above is meant to decide for the shooter as
    // well as the victim.
    shooter->on_screen_test = victim->on_screen_test = true;
    // With 1000 points the victim survives either shot, and the points lost equal the scaled
    // damage.
    victim->hit_points = 1000.0f;
    take_bullet_hit(victim, shooter, 100.0f, shot(shooter->position, victim->position));
    EXPECT_FLOAT_EQ(1000.0f - victim->hit_points, c.dealt) << c.name;
  }
  camera_view_clear();
  // A player riding a vehicle takes nothing through this path.
  npc* guard = make_npc({0.0f, 0.0f, -10.0f});
  player* p = make_player();
  ASSERT_TRUE(guard && p);
  // The guard's handle serves as the vehicle here: a valid handle in this field is enough for the
  // shot to be refused.
  p->vehicle_handle = guard->handle;
  EXPECT_FALSE(take_bullet_hit(p, guard, 20.0f, shot(guard->position, p->position)));
  EXPECT_FLOAT_EQ(p->hit_points, 100.0f);
  // Cleared before the cover cases, or the vehicle rule would spare the player and hide what cover
  // does.
  p->vehicle_handle = OBJECT_HANDLE_NONE;
  // In cover with the normal along the shot: nothing squarely, 1 - cos 60 from the side.
  p->movement_state = HUMAN_ACTION_STATE_COVER;
  human_hit_hooks_get().cover_normal = [](const human*, vector3* out) {
    *out = {0.0f, 0.0f, 1.0f};
    return true;
  };
  // The shot travels along +z, exactly the cover normal. The cosine is 1, so 20 * (1 - 1) leaves
  // the player at 100.
  take_bullet_hit(p, guard, 20.0f, shot(p->position - vector3{0.0f, 0.0f, 10.0f}, p->position));
  EXPECT_FLOAT_EQ(p->hit_points, 100.0f);
  // 1.0471976 radians are 60 degrees. The cosine to the normal is 0.5, so 20 * (1 - 0.5) takes 10
  // points and leaves 90.
  const vector3 side{std::sin(1.0471976f) * 10.0f, 0.0f, std::cos(1.0471976f) * 10.0f};
  take_bullet_hit(p, guard, 20.0f, shot(p->position - side, p->position));
  EXPECT_NEAR(p->hit_points, 90.0f, 1e-3f);
}

TEST_F(human_hits, a_players_back_strike_deals_four_times_and_a_second_strike_within_a_second_only_pushes) {
  npc* guard = make_npc();
  player* p = make_player({0.0f, 0.0f, -2.0f});
  ASSERT_TRUE(guard && p);
  guard->hit_points = 1000.0f;
  // The player stands behind the guard, so the 10 points become 40 and 1000 falls to 960.
  EXPECT_TRUE(take_melee_hit(guard, p, 10.0f, {0.0f, 0.0f, 50.0f}, guard->position, {0.0f, 0.0f, -1.0f}, 0, p));
  EXPECT_FLOAT_EQ(guard->hit_points, 960.0f);
  advance_ms(900);
  // The call still returns true although no points are lost, so its result does not tell whether
  // damage was dealt.
  EXPECT_TRUE(take_melee_hit(guard, p, 10.0f, {0.0f, 0.0f, 50.0f}, guard->position, {0.0f, 0.0f, -1.0f}, 0, p));
  EXPECT_FLOAT_EQ(guard->hit_points, 960.0f) << "pushed only";
  // This makes 1100 ms since the first strike but only 200 since the second. The next strike deals
  // damage, so a strike that only pushes does not restart the window.
  advance_ms(200);
  // From the front: the plain damage.
  p->position = guard->position + vector3{0.0f, 0.0f, 2.0f};
  take_melee_hit(guard, p, 10.0f, {0.0f, 0.0f, -50.0f}, guard->position, {0.0f, 0.0f, 1.0f}, 0, p);
  EXPECT_FLOAT_EQ(guard->hit_points, 950.0f);
}

TEST_F(human_hits, a_fresh_bullet_death_plays_the_animation_of_the_body_part_and_the_shots_direction) {
  // Each group is a run of four consecutive actions, one per direction, and the test adds the
  // direction to the first. Part 5 standing in direction 3 gives 581 + 3 = 584, the last before
  // the crouched groups begin at 585. Several parts share a group, as 1 and 4 do.
  const struct {
    int part;
    bool crouched;
    int first;
  } groups[] = {{1, false, 577}, {4, false, 577}, {5, false, 581}, {6, false, 573},
                {2, false, 573}, {1, true, 589},  {5, true, 593},  {7, true, 585}};
  for (const auto& g : groups)
    for (int dir = 0; dir < 4; ++dir)
      EXPECT_EQ(human_death_action(g.part, g.crouched, dir), g.first + dir) << g.part << " " << g.crouched;
  // Shot in the head from the front: "death headshot front"; the ragdoll is requested to follow.
  npc* guard = make_npc();
  player* p = make_player({0.0f, 0.0f, 10.0f});
  ASSERT_TRUE(guard && p);
  // Few enough points that this one shot is the fatal one, which the choice of a death animation
  // depends on.
  guard->hit_points = 5.0f;
  take_bullet_hit(guard, p, 50.0f, shot(p->position, guard->position + vector3{0.0f, 1.7f, 0.0f}, 5));
  EXPECT_TRUE(guard->is_dead());
  EXPECT_EQ(guard->hits.death_action, HUMAN_ACTION_DEATH_HEAD);
  EXPECT_GE(guard->ragdoll_min_duration, HUMAN_DEATH_RAGDOLL_MIN_SECONDS);
}

// Only the address is used, as a row pointer that is not null. It points at an int, so nothing may
// read weapon_info fields through it; the view lambda in the next test just checks it for null and
// fills in the ammo type itself.
const int MELEE_ROW = 0;

TEST_F(human_hits, a_vururedo_with_a_melee_weapon_blocks_about_half_of_frontal_strikes_and_all_in_its_block) {
  // The object is ignored: whatever is in hand, the answer is the melee row.
  equipment_services_get().weapon_row_of = [](object*) { return reinterpret_cast<const weapon_info*>(&MELEE_ROW); };
  equipment_services_get().weapon_row_view_of = [](const weapon_info* row, weapon_row_view* out) {
    if (!row) return false;
    out->ammo_type = WEAPON_ROW_AMMO_MELEE;
    return true;
  };
  // Weapon handling reads the weapon in hand through its own view.
  human_weapon_services_get().view = [](object* weapon, human_weapon_view* out) {
    if (!weapon) return false;
    out->ammo_type = AMMO_MELEE;
    return true;
  };
  npc* fighter = make_npc();
  player* p = make_player({0.0f, 0.0f, 2.0f});
  ASSERT_TRUE(fighter && p);
  // The blade in hand: any live object, whose row the services above answer as a melee weapon.
  inventory_entry in_hand;
  in_hand.held = p->handle;
  // The entry lives on this test's stack, so the pointer has to be cleared before the test returns
  // and the fixture tears the fighter down.
  fighter->equipped_entry = &in_hand;
  fighter->team = TEAM_VURUREDO;
  int blocks = 0;
  // At an even chance 400 tries give 200 blocks with a standard deviation of 10. The bounds of 160
  // and 240 lie four deviations out, so chance alone will hardly ever fail the test.
  for (int i = 0; i < 400; ++i) blocks += npc_try_block_melee(fighter, p) ? 1 : 0;
  EXPECT_GT(blocks, 160);
  EXPECT_LT(blocks, 240);
  EXPECT_EQ(fighter->hits.reaction_action, HUMAN_ACTION_BLOCK_FLINCH_HIGH);
  // This hook stays on for the rest of the test. With it, all frontal strikes are blocked, so the
  // refusals below can come only from the position or the team, and the final strike is blocked
  // without depending on chance.
  character_ai_services_get().npc_in_melee_block_action = [](const human*) { return true; };
  blocks = 0;
  for (int i = 0; i < 50; ++i) blocks += npc_try_block_melee(fighter, p) ? 1 : 0;
  EXPECT_EQ(blocks, 50);
  // Never from behind, never another team.
  p->position = fighter->position - vector3{0.0f, 0.0f, 2.0f};
  EXPECT_FALSE(npc_try_block_melee(fighter, p));
  // Back in front first, so that the team is the only thing that differs in the next check.
  p->position = fighter->position + vector3{0.0f, 0.0f, 2.0f};
  fighter->team = TEAM_KORID;
  EXPECT_FALSE(npc_try_block_melee(fighter, p));
  // A blocked strike does not count.
  fighter->team = TEAM_VURUREDO;
  fighter->hit_points = 100.0f;
  // Unlike a strike that only pushes, a blocked one returns false.
  EXPECT_FALSE(take_melee_hit(fighter, p, 10.0f, {}, fighter->position, {0.0f, 0.0f, 1.0f}, 0, p));
  EXPECT_FLOAT_EQ(fighter->hit_points, 100.0f);
  fighter->equipped_entry = nullptr;
}

TEST_F(human_hits, explosion_damage_by_distance_and_passengers_of_the_players_vehicle_are_spared) {
  explosion_info row;
  row.radius = 2.0f;
  row.knockdown_radius = 6.0f;
  row.human_damage_max = 100;
  row.human_damage_min = 20;
  row.impulse = 2000.0f;
  row.player_mult = 1.0f;
  // The damage falls in two straight lines. Up to the radius of 2 m it goes from 100 to 20, so 1 m
  // gives 100 - 80 / 2 = 60. From there to the knockdown radius of 6 m it goes from 20 to 0, so 4
  // m gives 20 * (6 - 4) / (6 - 2) = 10. At 6 m and beyond it is zero.
  const struct {
    float distance;
    float damage;
  } cases[] = {{0.0f, 100.0f}, {1.0f, 60.0f}, {2.0f, 20.0f}, {4.0f, 10.0f}, {6.0f, 0.0f}, {9.0f, 0.0f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(human_explosion_damage(&row, c.distance, 1.0f), c.damage) << c.distance << " m";

  // An npc 4 m from the blast takes 10 and, with the push far above 100, is knocked down.
  npc* guard = make_npc();
  ASSERT_NE(guard, nullptr);
  guard->hit_points = 1000.0f;
  // Measured from the guard's centre rather than its position, so the distance is exactly the 4 m
  // of the table.
  const vector3 centre = human_centre(guard) + vector3{4.0f, 0.0f, 0.0f};
  human_take_explosion_hit(guard, nullptr, centre, centre, &row, nullptr);
  EXPECT_NEAR(guard->hit_points, 990.0f, 1e-3f);
  EXPECT_EQ(human_hit_calls_get().ai_knock_downs, 1);
  EXPECT_TRUE(timestamp_valid(guard->ragdoll_retry_timer)) << "the knock-down asked for the ragdoll";
  // Beyond the knock-down radius: no damage, no push into the ragdoll, only a flinch.
  npc* beyond = make_npc({0.0f, 0.0f, 15.0f});
  ASSERT_NE(beyond, nullptr);
  // Taken as a starting value, because the blast on the guard may already have counted.
  const int flinches = human_hit_calls_get().ai_flinches;
  const vector3 far_centre = human_centre(beyond) + vector3{7.0f, 0.0f, 0.0f};
  human_take_explosion_hit(beyond, nullptr, far_centre, far_centre, &row, nullptr);
  EXPECT_FLOAT_EQ(beyond->hit_points, 100.0f);
  // Still the guard's knock-down; this blast added none.
  EXPECT_EQ(human_hit_calls_get().ai_knock_downs, 1);
  EXPECT_EQ(human_hit_calls_get().ai_flinches, flinches + 1);
  EXPECT_FALSE(timestamp_valid(beyond->ragdoll_retry_timer));

  // A player's blast reaches by the upgrade's radius factor: twice the radii put 4 m on the inner edge.
  human_hit_hooks_get().player_explosion_radius_scale = [](const human*) { return 2.0f; };
  npc* far = make_npc({0.0f, 0.0f, 30.0f});
  player* shooter = make_player({0.0f, 0.0f, -30.0f});
  ASSERT_TRUE(far && shooter);
  far->hit_points = 1000.0f;
  const vector3 beside_far = human_centre(far) + vector3{4.0f, 0.0f, 0.0f};
  human_take_explosion_hit(far, shooter, beside_far, beside_far, &row, nullptr);
  EXPECT_NEAR(far->hit_points, 980.0f, 1e-3f);

  // A passenger of the local player's vehicle takes nothing.
  npc* rider = make_npc({6.0f, 0.0f, 0.0f});
  object* car = make_npc({20.0f, 0.0f, 0.0f}, "civilian");
  ASSERT_TRUE(rider && car);
  // Only the type says vehicle. The object was created as an npc, so it may be used through its
  // handle and type but not as a real vehicle.
  car->type = OBJECT_TYPE_VEHICLE;
  rider->vehicle_handle = car->handle;
  // The rule compares two handles, the rider's vehicle and the local player's, so both have to
  // name the same car.
  local_player_set_vehicle(car->handle);
  // At 1 m the table gives 60 points, so an unchanged 100 shows that the passenger was spared and
  // not merely out of reach.
  const vector3 near_rider = human_centre(rider) + vector3{1.0f, 0.0f, 0.0f};
  human_take_explosion_hit(rider, nullptr, near_rider, near_rider, &row, nullptr);
  EXPECT_FLOAT_EQ(rider->hit_points, 100.0f);
}

// A player takes the difficulty's explosion factor on top of the row's player factor.
TEST_F(human_hits, a_player_takes_the_difficultys_explosion_factor) {
  explosion_info row;
  row.radius = 2.0f;
  row.knockdown_radius = 6.0f;
  row.human_damage_max = 100;
  row.human_damage_min = 20;
  row.player_mult = 0.5f;
  // The difficulty is global state, so the test starts from the defaults and puts them back once
  // the damage has been dealt.
  difficulty_reset();
  ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
  ASSERT_TRUE(difficulty_set_custom_value(DIFFICULTY_PLAYER_EXPLOSION_DAMAGE, 1.5f));
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  p->hit_points = 1000.0f;
  const vector3 at = human_centre(p) + vector3{2.0f, 0.0f, 0.0f};  // 20 at the inner radius
  human_take_explosion_hit(p, nullptr, at, at, &row, nullptr);
  difficulty_reset();
  // The two factors multiply: 20 * 0.5 * 1.5 = 15, which leaves 985.
  EXPECT_NEAR(p->hit_points, 1000.0f - 20.0f * 0.5f * 1.5f, 1e-3f);
}

// The shakes asked of the camera, with their strengths.
const char* g_shake_name = nullptr;
float g_shake_strength = 0.0f;
int g_shakes = 0;
// Keeps the name's pointer and not a copy, and only the latest shake; g_shakes tells whether a new
// one has come in.
void record_shake(const char* name, float strength) {
  g_shake_name = name;
  g_shake_strength = strength;
  ++g_shakes;
}

TEST_F(human_hits, a_hit_pushes_the_camera_from_its_side_by_a_fiftieth_of_its_damage) {
  human_hit_hooks_get().camera_shake = record_shake;
  g_shakes = 0;
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  const vector3 right = p->orientation.right * 5.0f;
  const struct {
    vector3 from;
    float damage;
    const char* shake;  // null: none
    float strength;
  } cases[] = {{p->position - right, 100.0f, "npc_ar_left", 2.0f},  // travelling along the right vector
               {p->position + right, 25.0f, "npc_ar_right", 0.5f},
               {p->position + right, 0.0f, nullptr, 0.0f}};
  for (const auto& c : cases) {
    const int before = g_shakes;
    human_push_camera_by_damage(c.from, c.damage);
    if (!c.shake) {
      EXPECT_EQ(g_shakes, before) << "a hit without damage pushes nothing";
      continue;
    }
    // Stops the test if no new shake came, since the name and strength would otherwise still be
    // those of the previous case.
    ASSERT_EQ(g_shakes, before + 1) << c.shake;
    EXPECT_STREQ(g_shake_name, c.shake);
    EXPECT_FLOAT_EQ(g_shake_strength, c.strength);
  }
  // Only the handle is cleared; the player object still exists, so its position can be read. The
  // 100 points would push the camera if there were a local player, and the total stays at the two
  // shakes of the damaging cases.
  local_player_set_handle(OBJECT_HANDLE_NONE);
  human_push_camera_by_damage(p->position + right, 100.0f);
  EXPECT_EQ(g_shakes, 2) << "without a local player no camera is pushed";
}

}  // namespace
