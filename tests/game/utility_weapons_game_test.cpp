// Utility weapons in the running demo game: a gas tank thrown by one guard strikes another at
// 12 m/s (1.2 damage credited to the thrower, the heavy hit reaction), a charge planted from the
// player's eye lands on the ground below it, the repair tool's beam end asks the destruction queue
// to rebuild the buildings within 1 m, and the character controller's touches of carried objects
// are handled on the main thread.
#include <cmath>

#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_impacts.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "destruction/destruction_queue.h"
#include "physics/rigid_body.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/projectile.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 80;
const vector3 VICTIM_PLACE{74.0f, 10.5f, -130.0f};
const vector3 THROWER_PLACE{70.0f, 10.5f, -130.0f};

enum note : int {
  NOTE_GUARDS,
  NOTE_TANK,
  NOTE_DAMAGE_MILLI,
  NOTE_CREDITED_THROWER,
  NOTE_REACTIONS,
  NOTE_PLANTED,
  NOTE_PLANT_OFFSET_MM,
  NOTE_PLANT_BELOW_EYE_MM,
  NOTE_REPAIRS_QUEUED,
  NOTE_TOOL,
  NOTE_QUEUED_CONTACT_HANDLED,
};

object_handle g_victim = OBJECT_HANDLE_NONE, g_thrower = OBJECT_HANDLE_NONE;

weapon* make_weapon(const char* row, const vector3& at) {
  prop_block block;
  if (!weapon_create_props_init(&block, at, matrix33(), weapon_info_find(row))) return nullptr;
  world& wm = world_main();
  return weapon_from_object(
      object_create(&wm, object_type_id("weapon"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE));
}

void throw_tank_at_victim() {
  human* victim = human_from_handle(g_victim);
  human* thrower = human_from_handle(g_thrower);
  g_demo.notes[NOTE_GUARDS] = victim && thrower;
  if (!victim || !thrower) return;
  weapon* tank = make_weapon("gas_tank", victim->position + vector3{-1.0f, 1.0f, 0.0f});
  if (!tank || tank->body == BODY_NONE) return;
  g_demo.notes[NOTE_TANK] = 1;
  // A thrower of another team: its hits are not held back as friendly fire.
  thrower->set_team(victim->team == 0 ? 1 : 0);
  tank->physics_view.owner_handle = thrower->handle;
  physkit_body_set_linear_velocity(tank->body, {12.0f, 0.0f, 0.0f});
  const float before = victim->hit_points;
  const int reactions = human_hit_reactions_played();
  weapon_carried_character_collision(tank, victim, victim->position);
  g_demo.notes[NOTE_DAMAGE_MILLI] = static_cast<int32_t>(std::lround((before - victim->hit_points) * 1000.0f));
  g_demo.notes[NOTE_CREDITED_THROWER] = victim->damage_records.last_attacker == thrower->handle;
  g_demo.notes[NOTE_REACTIONS] = human_hit_reactions_played() - reactions;
  // A touch reported by the character controller waits for the main thread's flush.
  physkit_body_set_linear_velocity(tank->body, {12.0f, 0.0f, 0.0f});
  const float queued_before = victim->hit_points;
  weapon_carried_contact_queue(tank, victim);
  const bool untouched = victim->hit_points == queued_before && weapon_carried_contacts_waiting() == 1;
  weapon_carried_contacts_flush();
  g_demo.notes[NOTE_QUEUED_CONTACT_HANDLED] = untouched && victim->hit_points < queued_before;
}

void plant_below_player_eye() {
  human* p = human_from_handle(local_player_handle());
  const weapon_info* row = weapon_info_find("remote_charge");
  if (!p || !row) return;
  vector3 eye;
  human_get_eye_point(p, &eye);
  projectile* charge = projectile_create(p->handle, row, matrix33(), eye, {}, eye, 0xffffffffu);
  if (!charge) return;
  g_demo.notes[NOTE_PLANTED] = weapon_plant_charge(charge, eye, {eye.x, p->position.y - 1.0f, eye.z});
  const vector3 at = charge->position;
  g_demo.notes[NOTE_PLANT_OFFSET_MM] = static_cast<int32_t>(std::hypot(at.x - eye.x, at.z - eye.z) * 1000.0f);
  g_demo.notes[NOTE_PLANT_BELOW_EYE_MM] = static_cast<int32_t>((eye.y - at.y) * 1000.0f);
}

void repair_in_front_of_tower() {
  weapon* tool = make_weapon("repair_tool", {95.0f, 12.0f, -80.0f});
  if (!tool) return;
  g_demo.notes[NOTE_TOOL] = 1;
  const int before = destruction_queue_count();
  // The beam's end 3 m ahead lies on the tower's face (box 93.5..96.5, 10..22.4, -86.5..-83.5).
  weapon_repair_fire(tool, {95.0f, 12.0f, -83.5f});
  g_demo.notes[NOTE_REPAIRS_QUEUED] = destruction_queue_count() - before;
  object_destroy(tool, &world_main(), false);
}

void observe(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == 3) {
    g_victim = demo_guard_place(VICTIM_PLACE);
    g_thrower = demo_guard_place(THROWER_PLACE);
  }
  if (frame == 40) throw_tank_at_victim();
  if (frame == 50) plant_below_player_eye();
  if (frame == 60) repair_in_front_of_tower();
}

class utility_weapons_game : public demo_game {};

TEST_F(utility_weapons_game, carried_objects_charges_and_the_repair_tool_act_in_the_world) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_GUARDS], 1);
  ASSERT_EQ(r.notes[NOTE_TANK], 1) << "the gas tank has its body";
  EXPECT_NEAR(r.notes[NOTE_DAMAGE_MILLI], 1200, 1) << "12 m/s deals 1.2";
  EXPECT_EQ(r.notes[NOTE_CREDITED_THROWER], 1) << "the guard that threw it is credited, not the local player";
  EXPECT_EQ(r.notes[NOTE_REACTIONS], 1) << "the heavy hit reaction";
  EXPECT_EQ(r.notes[NOTE_QUEUED_CONTACT_HANDLED], 1) << "a controller's touch is handled at the flush";
  EXPECT_EQ(r.notes[NOTE_PLANTED], 1);
  EXPECT_LT(r.notes[NOTE_PLANT_OFFSET_MM], 10) << "straight below the eye point";
  EXPECT_GT(r.notes[NOTE_PLANT_BELOW_EYE_MM], 1000) << "on the ground, not at the eye";
  ASSERT_EQ(r.notes[NOTE_TOOL], 1) << "the repair tool is made";
  EXPECT_EQ(r.notes[NOTE_REPAIRS_QUEUED], 1) << "a repair request for the tower within 1 m";
}

}  // namespace
