// A gunship chase in the running game, at 30 frames a second: the player stands on foot on open
// ground south-east of his start, and the demo gunship ("demo_gunship", a flyer with a rocket pod
// under its pilot's aim and a belly gun for a gunner) is placed 80 m from him, 25 m above the
// terrain, with a soldier seated as its pilot and one as its gunner by
// `human_spawn_fill_vehicle_seat`. `npc_chase` gives the pilot the player as his chase target: he
// plans "chs tgt flying trt" and flies attack patterns round the standing player, never the same
// one twice in a row, at his cruise height, within 50 m or so; the gunner turns the belly gun onto
// the player and fires. Then the player is taken into the demo house, out of the crew's sight: the
// flying chase goes on until the planner hands the pilot to the hunt for a target hidden in a
// building. The frames of the first run repeat in a second.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/population/human_spawn.h"
#include "ai/population/vehicle_spawn.h"
#include "base/console.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret.h"
#include "weapons/turret_rig.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/world.h"

namespace gunship_chase_game {
namespace {

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t TELEPORT_FRAME = 30;
constexpr uint32_t SPAWN_FRAME = 60;
const vector3 OPEN_GROUND{160.0f, 0.0f, -220.0f};
constexpr uint32_t SETTLE_FRAMES = 150;  // from the chase's start: the gunship closes in first
constexpr uint32_t HIDE_FRAME = 1500;    // the player taken into the house
constexpr uint32_t FRAMES = 2100;
constexpr float AWAY = 80.0f;
constexpr float ABOVE = 25.0f;
constexpr float OVERHEAD = 15.0f;
constexpr int32_t MM = 1000;

enum note : int {
  NOTE_SPAWNED,
  NOTE_HEAVY,         // the pilot's rocket pod can damage structures
  NOTE_CREW,          // 1 pilot at the controls, 2 and the gunner in his seat
  NOTE_TURRETS,       // the gunship's mounted turrets
  NOTE_CHASE_FRAME,   // first frame the pilot's plan heads with the flying chase
  NOTE_PATTERNS,      // attack patterns begun (changes of the pattern word to 0..3)
  NOTE_REPEATS,       // a pattern begun again right after itself
  NOTE_PATTERN_SEEN,  // bit per pattern seen
  NOTE_LOW_MM,        // lowest above the terrain once settled, before the hide
  NOTE_HIGH_MM,       // highest
  NOTE_FAR_MM,        // farthest
  NOTE_GUNNER_FRAME,  // first frame the gunner operates the belly gun
  NOTE_AIMED_FRAMES,  // frames the belly gun's head points within 10 degrees of the player
  NOTE_FIRST_SHOT,    // first frame the belly gun's rounds went up
  NOTE_SHOTS,         // the belly gun's rounds
  NOTE_HIDE_FRAME,
  NOTE_CHASE_AFTER,  // frames after the hide the pilot's plan still heads with the flying chase
  NOTE_HUNT_FRAME,   // first frame after the hide the pilot's plan heads with the hunt for a hidden target
  NOTE_OVERHEAD,     // times the gunship came within 15 m of the player horizontally, before the hide
  NOTE_SHIP_LOST,    // hit points the gunship lost before the hide (nobody shoots at it)
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

object_handle g_ship = OBJECT_HANDLE_NONE, g_pilot = OBJECT_HANDLE_NONE, g_gunner = OBJECT_HANDLE_NONE;
object_handle g_guard = OBJECT_HANDLE_NONE;
uint32_t g_frame = 0;
int32_t g_pattern = -2;
int32_t g_last_begun = -2;
int32_t g_shots_seen = 0;
bool g_overhead = false;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * static_cast<float>(MM))); }

float above_terrain(const vector3& p) {
  float ground = 0.0f;
  return terrain_height_at(p.x, p.z, false, &ground, nullptr) ? p.y - ground : p.y;
}

// A gunship placed `offset` from the player, 25 m above the terrain there, with its pilot and its
// gunner seated and the pilot given the player to chase; its handle.
object_handle spawn_gunship(const player* p, const vector3& offset, object_handle* pilot_out,
                            object_handle* gunner_out) {
  vector3 at = p->position + offset;
  float ground = at.y;
  terrain_height_at(at.x, at.z, false, &ground, nullptr);
  at.y = ground + ABOVE;
  char line[128];
  std::snprintf(line, sizeof line, "spawn_vehicle demo_gunship %.2f %.2f %.2f 0x%x", at.x, at.y, at.z,
                VEHICLE_SPAWN_EXACT);
  console_execute(line);
  object_handle made = OBJECT_HANDLE_NONE;
  for (int i = 0; i < world_main().object_count; ++i) {
    vehicle* v = vehicle_from_object(world_main().objects[i]);
    if (v && v->info && std::strcmp(v->info->name, "demo_gunship") == 0 && vector3_distance_xz(v->position, at) < 1.0f)
      made = v->handle;
  }
  if (!vehicle_from_handle(made)) return OBJECT_HANDLE_NONE;
  const character_info* soldier = character_info_find("zvk_demo_soldier");
  *pilot_out = human_spawn_fill_vehicle_seat(soldier, made, 0);
  *gunner_out = human_spawn_fill_vehicle_seat(soldier, made, 1);
  if (npc* pilot = npc_from_handle(*pilot_out)) {
    std::snprintf(line, sizeof line, "npc_chase 0x%x player", pilot->handle);
    console_execute(line);
  }
  return made;
}

void spawn_crews(const player* p) {
  g_ship = spawn_gunship(p, vector3{0.0f, 0.0f, -AWAY}, &g_pilot, &g_gunner);
  vehicle* ship = vehicle_from_handle(g_ship);
  if (!ship) return;
  int32_t* n = g_demo.notes;
  n[NOTE_SPAWNED] = 1;
  n[NOTE_TURRETS] = ship->attachment_count;
  npc* pilot = npc_from_handle(g_pilot);
  npc* gunner = npc_from_handle(g_gunner);
  n[NOTE_CREW] = (pilot && ship->driver_handle == pilot->handle ? 1 : 0) +
                 (gunner && gunner->vehicle_handle == ship->handle ? 1 : 0);
  turret* pod = vehicle_get_turret(ship, 0);
  const weapon* w = pod ? weapon_from_object(turret_get_primary_weapon(pod)) : nullptr;
  n[NOTE_HEAVY] = w && w->winfo && weapon_info_can_damage_structures(w->winfo) ? 1 : 0;
}

bool plan_heads(const npc* n, const char* class_name) {
  const ai_action* action = ai_row_action(class_name);
  return n->ai_info->planner.plan && n->ai_info->planner.plan->action == action;
}

void note_patterns(int32_t* n, const npc* pilot) {
  const int32_t pattern = pilot->ai_info->vehicle_task.step_word_b;
  if (pattern == g_pattern) return;
  g_pattern = pattern;
  if (pattern < 0 || pattern > 3) return;
  ++n[NOTE_PATTERNS];
  n[NOTE_PATTERN_SEEN] |= 1 << pattern;
  if (pattern == g_last_begun) ++n[NOTE_REPEATS];
  g_last_begun = pattern;
}

void note_gun(int32_t* n, vehicle* ship, const npc* gunner, const player* p) {
  turret* gun = vehicle_get_turret(ship, 1);
  if (!gun || !gunner) return;
  if (!n[NOTE_GUNNER_FRAME] && gun->operator_handle == gunner->handle) n[NOTE_GUNNER_FRAME] = g_frame;
  vector3 head;
  matrix33 frame;
  if (turret_rig_get_tag_transform(gun, TURRET_TAG_TOP, &head, &frame)) {
    const vector3 to = vector3_normalized_safe(p->position + vector3{0.0f, 1.0f, 0.0f} - head);
    if (vector3_dot(to, frame.forward) > std::cos(10.0f * 3.14159265f / 180.0f)) ++n[NOTE_AIMED_FRAMES];
  }
  // The weapon's count starts again with each burst: every rise is a round.
  const weapon* w = weapon_from_object(turret_get_primary_weapon(gun));
  if (!w) return;
  const int32_t fired = w->shots_fired > g_shots_seen   ? w->shots_fired - g_shots_seen
                        : w->shots_fired < g_shots_seen ? w->shots_fired
                                                        : 0;
  g_shots_seen = w->shots_fired;
  if (fired > 0 && !n[NOTE_FIRST_SHOT]) n[NOTE_FIRST_SHOT] = g_frame;
  if (g_frame < HIDE_FRAME) n[NOTE_SHOTS] += fired;
}

void observe(float) {
  ++g_frame;
  int32_t* n = g_demo.notes;
  if (g_frame == 2) {
    npc* found = demo_guard();
    g_guard = found ? found->handle : OBJECT_HANDLE_NONE;
    if (found) ai_npc_flag_set(found, AI_NF_NO_CHASE, true);
  }
  demo_guard_hold_fire(npc_from_handle(g_guard));
  player* p = local_player_get();
  if (!p) return;
  if (g_frame == TELEPORT_FRAME) {
    float ground = 10.0f;
    terrain_height_at(OPEN_GROUND.x, OPEN_GROUND.z, false, &ground, nullptr);
    char line[128];
    std::snprintf(line, sizeof line, "teleport_player %.2f %.2f %.2f 180", OPEN_GROUND.x, ground + 1.0f, OPEN_GROUND.z);
    console_execute(line);
  }
  if (g_frame == SPAWN_FRAME) spawn_crews(p);
  vehicle* ship = vehicle_from_handle(g_ship);
  npc* pilot = npc_from_handle(g_pilot);
  if (!ship || !pilot || !pilot->ai_info) return;
  const bool chase = plan_heads(pilot, "chase_target_with_flying_turret");
  if (chase && !n[NOTE_CHASE_FRAME]) n[NOTE_CHASE_FRAME] = g_frame;
  if (!n[NOTE_CHASE_FRAME]) return;
  note_patterns(n, pilot);
  note_gun(n, ship, npc_from_handle(g_gunner), p);
  if (g_frame == HIDE_FRAME) {
    console_execute("teleport_player 60 10.3 -50 180");
    n[NOTE_HIDE_FRAME] = g_frame;
    n[NOTE_SHIP_LOST] = ship->max_hit_points - ship->hit_points;
  }
  if (g_frame >= HIDE_FRAME) {
    if (chase && !n[NOTE_HUNT_FRAME]) ++n[NOTE_CHASE_AFTER];
    if (!n[NOTE_HUNT_FRAME] && plan_heads(pilot, "acquire_visual_in_vehicle_action")) n[NOTE_HUNT_FRAME] = g_frame;
    return;
  }
  const int32_t away = mm(vector3_distance_xz(ship->position, p->position));
  const bool overhead = away < mm(OVERHEAD);
  if (overhead && !g_overhead) ++n[NOTE_OVERHEAD];
  g_overhead = overhead;
  if (g_frame < static_cast<uint32_t>(n[NOTE_CHASE_FRAME]) + SETTLE_FRAMES) return;
  const int32_t above = mm(above_terrain(ship->position));
  if (!n[NOTE_LOW_MM] || above < n[NOTE_LOW_MM]) n[NOTE_LOW_MM] = above;
  n[NOTE_HIGH_MM] = std::max(n[NOTE_HIGH_MM], above);
  n[NOTE_FAR_MM] = std::max(n[NOTE_FAR_MM], away);
}

class gunship_chase_game : public demo_game {
 protected:
  demo_result run_chase() {
    g_frame = 0;
    g_ship = g_pilot = g_gunner = g_guard = OBJECT_HANDLE_NONE;
    g_pattern = g_last_begun = -2;
    g_shots_seen = 0;
    g_overhead = false;
    frame_time_us_ = FRAME_US;
    return run(nullptr, FRAMES, observe);
  }
};

TEST_F(gunship_chase_game, a_gunship_crew_flies_attack_patterns_round_the_player_and_its_gunner_fires) {
  const demo_result a = run_chase();
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SPAWNED], 1);
  ASSERT_EQ(n[NOTE_TURRETS], 2) << "the pilot's rocket pod and the gunner's belly gun";
  ASSERT_EQ(n[NOTE_CREW], 2) << "a pilot at the controls and a gunner in his seat";
  EXPECT_EQ(n[NOTE_HEAVY], 1) << "the pilot's pod counts as a heavy gun";
  ASSERT_GT(n[NOTE_CHASE_FRAME], static_cast<int32_t>(SPAWN_FRAME)) << "the pilot plans the flying chase";
  EXPECT_LT(n[NOTE_CHASE_FRAME], static_cast<int32_t>(SPAWN_FRAME) + 30) << "within a second";
  // Attack patterns round the standing player, each followed by another one.
  EXPECT_GE(n[NOTE_PATTERNS], 3);
  EXPECT_EQ(n[NOTE_REPEATS], 0) << "never the same pattern twice in a row";
  EXPECT_EQ(n[NOTE_PATTERN_SEEN] & (1 << 3), 0) << "with a heavy gun no circling";
  // The pass runs over the player and back again, not just once.
  EXPECT_GE(n[NOTE_OVERHEAD], 3);
  // It holds its cruise height over the terrain, and works within the patterns' 50 m, well inside
  // the 100 m from which it would fly its approach again.
  EXPECT_GT(n[NOTE_LOW_MM], 12 * MM) << "never down near the ground";
  EXPECT_LT(n[NOTE_HIGH_MM], 30 * MM);
  EXPECT_LT(n[NOTE_FAR_MM], 90 * MM);
  // The gunner mans the belly gun, turns it onto the player and fires.
  EXPECT_GT(n[NOTE_GUNNER_FRAME], 0);
  EXPECT_GT(n[NOTE_AIMED_FRAMES], 300) << "the gun points at the player for more than 10 s";
  EXPECT_GT(n[NOTE_FIRST_SHOT], 0);
  EXPECT_GT(n[NOTE_SHOTS], 10);
  EXPECT_EQ(n[NOTE_SHIP_LOST], 0) << "the belly gun's rounds never strike its own gunship";
  // Out of sight in the house, the player is still the pilot's target: the flying chase goes on
  // (its update runs until the planner stops it), and then the planner hands the pilot to the hunt
  // for a target hidden in a building.
  ASSERT_EQ(n[NOTE_HIDE_FRAME], static_cast<int32_t>(HIDE_FRAME));
  EXPECT_GT(n[NOTE_CHASE_AFTER], 0);
  EXPECT_GT(n[NOTE_HUNT_FRAME], n[NOTE_HIDE_FRAME]);

  const demo_result b = run_chase();
  ASSERT_EQ(b.exit_code, 0);
  for (int i : {NOTE_CHASE_FRAME, NOTE_PATTERNS, NOTE_GUNNER_FRAME, NOTE_FIRST_SHOT, NOTE_SHOTS, NOTE_HUNT_FRAME,
                NOTE_LOW_MM, NOTE_FAR_MM})
    EXPECT_EQ(b.notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace gunship_chase_game
