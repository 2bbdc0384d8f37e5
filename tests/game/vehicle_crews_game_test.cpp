// Vehicle crews in the running demo, at 30 frames a second.
// Fodder: the demo's VIZ car squad (two soldiers of "demo_viz_car_squad" in the demo car on the west
// road) is given "orders_fodder" while the player stands on the west road's southern leg facing up it
// (the console script "demo_fodder.txt"): the driver plans "fodder action", picks the east road, the
// one the west road joins ahead of the player, and drives toward its nearer end; once a
// "teleport_player" leaves the car 60 m behind him, the squad is placed 10 m above that end, ahead of
// him and out of his view, facing his path.
// Flyer: a soldier seated as pilot in the demo flyer held 13 m above the ground finds it clear of the
// ground at once; set down on the ground, he takes it up at 5 m/s (the climb fails while the
// player hangs from the flyer) until it is more than 12 m above the terrain and then loiters, drifting between points
// within 10 m of where the loiter began at 20 m above the terrain, until it knows of an enemy. The scene runs the
// pilot's two steps itself (the pilot is under script control), as a mission's script hands a pilot his flyer. Two runs
// give the same frames.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/squads/nav_free_cell.h"
#include "ai/vehicle_actions/crews.h"
#include "ai/vehicle_actions/fodder.h"
#include "base/console.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/object_names.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace vehicle_crews_cases {
namespace {

constexpr int64_t FRAME_US = 33333;
constexpr object_handle EAST_ROAD = 0x88000040;
constexpr int32_t MM = 1000;
constexpr float DEGREES = 3.14159265f / 180.0f;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * static_cast<float>(MM))); }
float horizontal(const vector3& a, const vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

const ai_action* row_action(const char* class_name) {
  const int k = ai_action_row_find(class_name);
  return k >= 0 ? ai_actions().actions[k] : nullptr;
}

bool seat(npc* n, vehicle* v, int32_t seat_key) {
  const vehicle_enter_request request{seat_key, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
  return n && v && human_enter_vehicle(n, v, &request);
}

// ---- fodder ----

constexpr int SQUAD_FRAME = 20;      // the squad made and seated
constexpr int ORDERS_FRAME = 40;     // "orders_fodder"
constexpr int TELEPORT_AFTER = 150;  // frames of driving before the player is taken ahead
constexpr uint32_t FODDER_FRAMES = 400;
const vector3 CAR_START{45.0f, 11.0f, -114.0f};  // on the west road, facing east
const vector3 EAST_ROAD_SOUTH_END{125.0f, 10.002f, -180.0f};
constexpr float BEHIND = 60.0f;
constexpr float TELEPORT_TURN = 35.0f * 3.14159265f / 180.0f;
constexpr int VIEW_SETTLE = 10;  // frames for the camera to come round behind the teleported player

enum fodder_note : int {
  FN_FRAME,
  FN_SQUAD_READY,  // squad made, both soldiers seated, the car its vehicle
  FN_PLAN_FRAME,   // the first frame the driver's step is "fodder action"
  FN_LINK_ROAD,    // the road chosen as the next one: 1 when the east road
  FN_PURSUIT_X_MM,
  FN_PURSUIT_Z_MM,
  FN_START_GAP_MM,   // the car's distance from the pursuit point when the step began
  FN_BEFORE_GAP_MM,  // and on the frame before the teleport
  FN_MOVED_MM,       // how far the car drove in between
  FN_TELEPORT_FRAME,
  FN_BEHIND_MM,         // the car's distance behind the player's facing just after the teleport
  FN_PLACED_FRAME,      // the first frame the squad stood at its pursuit point
  FN_PLACED_UP_MM,      // the squad's height above the pursuit point then
  FN_PLACED_AHEAD_MM,   // how far ahead of the player along his facing
  FN_FACING_DOT_MILLI,  // the squad's facing against the way to the point 100 m ahead of him
  FN_CAR_AT_PLACE_MM,   // the car's horizontal distance from the pursuit point then
  FN_OUT_OF_VIEW,       // the placed car out of the player's view once his camera has settled
  FN_END,
};
static_assert(FN_END <= DEMO_NOTES);

object_handle g_driver = OBJECT_HANDLE_NONE, g_rider = OBJECT_HANDLE_NONE;
object_squad* g_squad = nullptr;
vector3 g_start_car;
bool g_entered = false;

object_squad* make_car_squad(npc* leader, npc* rider, vehicle* car) {
  prop_block block;
  const float xyz[3] = {car->position.x, car->position.y, car->position.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  const int32_t index = squad_definition_index_of("demo_viz_car_squad");
  prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
  object* made = object_create(&world_main(), object_type_id("object_squad"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  object_squad* s = squad_from_object(made);
  if (!s) return nullptr;
  object_set_name(s, "fodder_squad");
  for (npc* m : {leader, rider}) {
    squad_add_member(s, m->handle);
    m->ai_info->squad = s->handle;
  }
  s->leader = leader->handle;
  s->vehicle = car->handle;
  return s;
}

void observe_fodder(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[FN_FRAME];
  demo_guards_at_peace();
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return;
  if (frame == SQUAD_FRAME - 6) car->set_transform(CAR_START, car->orientation, true);
  if (frame == SQUAD_FRAME - 5) {
    g_driver = demo_npc_place("zvk_demo_soldier", CAR_START + vector3{0.0f, 0.0f, 4.0f});
    g_rider = demo_npc_place("zvk_demo_soldier", CAR_START + vector3{0.0f, 0.0f, -4.0f});
  }
  npc* driver = npc_from_handle(g_driver);
  npc* rider = npc_from_handle(g_rider);
  if (frame == SQUAD_FRAME && driver && rider && driver->ai_info && rider->ai_info) {
    g_squad = make_car_squad(driver, rider, car);
    n[FN_SQUAD_READY] = g_squad && seat(driver, car, 0) && seat(rider, car, 1) ? 1 : 0;
  }
  if (frame == ORDERS_FRAME) console_execute("orders_fodder fodder_squad");
  if (!driver || !driver->ai_info || frame < ORDERS_FRAME) return;
  const ai_vehicle_task& t = driver->ai_info->vehicle_task;
  const bool fodder = ai_plan_action_at(&driver->ai_info->planner, 0) == row_action("fodder_action");
  // The step's enter sets the choosing phase; the first link chosen after it is the one noted.
  if (fodder && t.step_word_a == FODDER_PHASE_CHOOSE) g_entered = true;
  if (g_entered && !n[FN_PLAN_FRAME] && t.step_word_a == FODDER_PHASE_TO_LINK) {
    n[FN_PLAN_FRAME] = frame;
    n[FN_LINK_ROAD] = static_cast<object_handle>(t.step_word_b) == EAST_ROAD ? 1 : 0;
    n[FN_PURSUIT_X_MM] = mm(t.pursuit_point.x);
    n[FN_PURSUIT_Z_MM] = mm(t.pursuit_point.z);
    n[FN_START_GAP_MM] = mm(horizontal(car->position, t.pursuit_point));
    g_start_car = car->position;
  }
  if (!n[FN_PLAN_FRAME]) return;
  const int teleport = n[FN_PLAN_FRAME] + TELEPORT_AFTER;
  if (frame == teleport - 1) {
    n[FN_BEFORE_GAP_MM] = mm(horizontal(car->position, t.pursuit_point));
    n[FN_MOVED_MM] = mm(horizontal(car->position, g_start_car));
  }
  if (frame == teleport) {
    // The player 60 m on from the car, facing on, along a line 35 degrees off the car's way to its
    // pursuit point: the car is behind him, the point ahead and well to his side.
    vector3 way{t.pursuit_point.x - car->position.x, 0.0f, t.pursuit_point.z - car->position.z};
    way = vector3_normalized(way);
    const float c = std::cos(TELEPORT_TURN), s = std::sin(TELEPORT_TURN);
    const vector3 d{way.x * c - way.z * s, 0.0f, way.x * s + way.z * c};
    const vector3 at = car->position + d * BEHIND;
    float ground = at.y;
    terrain_height_at(at.x, at.z, false, &ground, nullptr);
    char line[128];
    std::snprintf(line, sizeof line, "teleport_player %.3f %.3f %.3f %.3f", at.x, ground + 1.0f, at.z,
                  std::atan2(d.x, d.z) / DEGREES);
    console_execute(line);
    n[FN_TELEPORT_FRAME] = frame;
    if (const player* p = local_player_get())
      n[FN_BEHIND_MM] = mm(-vector3_dot(car->position - p->position, p->orientation.forward));
  }
  const player* p = local_player_get();
  if (!n[FN_TELEPORT_FRAME] || !p || !g_squad) return;
  if (!n[FN_PLACED_FRAME] && horizontal(g_squad->position, t.pursuit_point) < 0.01f) {
    n[FN_PLACED_FRAME] = frame;
    n[FN_PLACED_UP_MM] = mm(g_squad->position.y - t.pursuit_point.y);
    n[FN_PLACED_AHEAD_MM] = mm(vector3_dot(g_squad->position - p->position, p->orientation.forward));
    const vector3 ahead = p->position + p->orientation.forward * FODDER_CATCH_UP_FACING;
    vector3 want{ahead.x - g_squad->position.x, 0.0f, ahead.z - g_squad->position.z};
    n[FN_FACING_DOT_MILLI] =
        static_cast<int32_t>(std::lround(vector3_dot(vector3_normalized(want), g_squad->orientation.forward) * 1000));
    n[FN_CAR_AT_PLACE_MM] = mm(horizontal(car->position, t.pursuit_point));
  }
  if (n[FN_PLACED_FRAME] && frame == n[FN_PLACED_FRAME] + VIEW_SETTLE)
    n[FN_OUT_OF_VIEW] = nav_sphere_out_of_view(car->position, 3.0f) ? 1 : 0;
}

class vehicle_crews_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(vehicle_crews_game,
       a_fodder_squad_drives_for_the_road_ahead_of_the_player_and_is_placed_ahead_when_left_behind) {
  const demo_result r = run("demo_fodder.txt", FODDER_FRAMES, observe_fodder);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[FN_SQUAD_READY], 1) << "the squad made and both soldiers seated";
  ASSERT_GT(n[FN_PLAN_FRAME], ORDERS_FRAME) << "the driver plans the fodder step on its orders";
  EXPECT_LT(n[FN_PLAN_FRAME], ORDERS_FRAME + 60) << "within two seconds of the orders";
  EXPECT_EQ(n[FN_LINK_ROAD], 1) << "the east road, which the player's road joins ahead of him";
  EXPECT_NEAR(n[FN_PURSUIT_X_MM], mm(EAST_ROAD_SOUTH_END.x), 10) << "its end nearer the car";
  EXPECT_NEAR(n[FN_PURSUIT_Z_MM], mm(EAST_ROAD_SOUTH_END.z), 10);
  EXPECT_GT(n[FN_MOVED_MM], 10 * MM) << "the car drives";
  EXPECT_LT(n[FN_BEFORE_GAP_MM], n[FN_START_GAP_MM] - 10 * MM) << "toward the link";
  ASSERT_GT(n[FN_TELEPORT_FRAME], 0);
  EXPECT_NEAR(n[FN_BEHIND_MM], mm(BEHIND), 2 * MM) << "the teleport leaves the car 60 m behind the player";
  ASSERT_GT(n[FN_PLACED_FRAME], n[FN_TELEPORT_FRAME]) << "the squad is moved ahead";
  EXPECT_LE(n[FN_PLACED_FRAME], n[FN_TELEPORT_FRAME] + 15) << "at its driver's next think";
  EXPECT_NEAR(n[FN_PLACED_UP_MM], mm(FODDER_CATCH_UP_ABOVE), 10) << "10 m above its pursuit point";
  EXPECT_GT(n[FN_PLACED_AHEAD_MM], 0) << "ahead of the player";
  EXPECT_GT(n[FN_FACING_DOT_MILLI], 990) << "facing the point 100 m ahead of him";
  EXPECT_LT(n[FN_CAR_AT_PLACE_MM], 1 * MM) << "the car goes with its squad";
  EXPECT_EQ(n[FN_OUT_OF_VIEW], 1) << "where the player does not see it";

  const demo_result again = run("demo_fodder.txt", FODDER_FRAMES, observe_fodder);
  for (int i = 0; i < FN_END; ++i) EXPECT_EQ(again.notes[i], n[i]) << "note " << i;
}

// ---- the flyer ----

constexpr int HIGH_FRAME = 10;   // the flyer held 13 m above the open ground
constexpr int PILOT_FRAME = 20;  // the soldier seated as its pilot
constexpr int CLEAR_FRAME = 22;  // "man flyer action" asked there
constexpr int DOWN_FRAME = 25;   // the flyer set down on the ground
constexpr int CLIMB_FRAME = 45;  // "man flyer action" begins
constexpr int HANG_FRAME = CLIMB_FRAME + 5;
constexpr int PLAYER_HANGING = 15;   // the player's action state while he hangs from an action node
constexpr int LOITER_FRAMES = 1200;  // 40 s of loitering
constexpr int ENEMY_AFTER = 1100;    // frames into the loiter when the pilot learns of an enemy
constexpr uint32_t FLYER_FRAMES = 1500;
const vector3 FLYER_GROUND{70.0f, 10.2f, -90.0f};
constexpr float HIGH = 13.0f;

enum flyer_note : int {
  FL_FRAME,
  FL_SEATED,
  FL_HIGH_STATUS,     // "man flyer action" 13 m up: done at its first update
  FL_HIGH_ABOVE_MM,   // its height above the terrain then
  FL_HANGING_STATUS,  // "man flyer action" while the player hangs on the flyer (mid-climb)
  FL_START_ABOVE_MM,  // its height above the terrain as the climb began
  FL_CLIMB_SPEED_MM,  // its speed over half a second in the middle of the climb, mm/s
  FL_CLEAR_FRAME,     // the frame "man flyer action" was done
  FL_CLEAR_ABOVE_MM,  // its height above the terrain then
  FL_LANDED_FLAG,     // the landed flag after the climb
  FL_LOITER_ENTER,
  FL_DRIFT_POINTS,  // the drift points chosen
  FL_FAR_POINT_MM,  // the farthest drift point from the centre, horizontally
  FL_FAR_MM,        // the flyer's farthest from the centre, horizontally
  FL_MOVED_MM,      // its farthest from where it stood when the loiter began (it does drift)
  FL_LOW_ABOVE_MM,  // its lowest above the terrain while loitering
  FL_END_ABOVE_MM,  // and at the end, after its drift points
  FL_DONE_FRAME,    // the frame the loiter ended on the enemy fact
  FL_FAILED_FRAME,
  FL_END,
};
static_assert(FL_END <= DEMO_NOTES);

object_handle g_pilot = OBJECT_HANDLE_NONE;
vector3 g_mid_climb;
vector3 g_last_point;

// "man flyer action" asked once while the local player hangs from an action node of the flyer (the
// player's hanging state set for the one call and put back).
int climb_with_the_player_hanging(ai_action* climb, npc* pilot, vehicle* v) {
  player* p = local_player_get();
  if (!p) return -1;
  prop_block block;
  const float xyz[3] = {v->position.x, v->position.y - 1.0f, v->position.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("look around", &block, pk_animation_type);
  object* node = object_create(&world_main(), object_type_id("object_action_node"), &block, nullptr, v->handle);
  prop_block_free(&block);
  if (!node) return -1;
  const int32_t state = p->movement_state, count = p->action_node_count, current = p->current_action_node;
  const object_handle first = p->action_node_list[0];
  p->movement_state = PLAYER_HANGING;
  p->action_node_list[0] = node->handle;
  p->action_node_count = 1;
  p->current_action_node = 0;
  const int status = climb->update(pilot);
  p->movement_state = state;
  p->action_node_list[0] = first;
  p->action_node_count = count;
  p->current_action_node = current;
  object_destroy(node, &world_main(), false);
  return status;
}

float above_terrain(const vector3& p) {
  float ground = 0.0f;
  return terrain_height_at(p.x, p.z, false, &ground, nullptr) ? p.y - ground : p.y;
}

void observe_flyer(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[FL_FRAME];
  demo_guards_at_peace();
  vehicle* v = vehicle_console_find("demo_flyer");
  flyer* f = v ? flyer_from_object(v) : nullptr;
  if (!f || n[FL_FAILED_FRAME] || n[FL_DONE_FRAME]) return;
  const vector3 high = FLYER_GROUND + vector3{0.0f, HIGH, 0.0f};
  if (frame == HIGH_FRAME) {
    // The flyer holds its centre of mass at the point it is sent to: the body's origin lies below it.
    const vector3 lift = f->centre_of_mass - v->position;
    v->set_transform(high, v->orientation, true);
    flyer_set_goto(f, high + lift, true);
    g_pilot = demo_npc_place("zvk_demo_soldier", FLYER_GROUND + vector3{4.0f, 0.0f, 0.0f});
  }
  npc* pilot = npc_from_handle(g_pilot);
  if (!pilot || !pilot->ai_info) return;
  if (frame == PILOT_FRAME) {
    n[FL_SEATED] = seat(pilot, v, 0) ? 1 : 0;
    pilot->script_control = NPC_SCRIPT_CONTROL;  // the scene runs the pilot's steps, not its planner
  }
  ai_action* climb = const_cast<ai_action*>(row_action("man_flyer_action"));
  ai_action* loiter = const_cast<ai_action*>(row_action("loiter_flyer_action"));
  if (!climb || !loiter) return;
  if (frame == CLEAR_FRAME) {
    // 13 m up, as on a roof: clear of the ground at once.
    n[FL_HIGH_ABOVE_MM] = mm(above_terrain(v->position));
    n[FL_HIGH_STATUS] = climb->enter(pilot, nullptr) == AI_STATUS_DONE ? climb->update(pilot) : -1;
  }
  if (frame == DOWN_FRAME) {
    v->set_transform(FLYER_GROUND, v->orientation, true);
    flyer_set_goto(f, FLYER_GROUND, true);  // it rests there until its pilot takes it up
  }
  if (frame < CLIMB_FRAME) return;
  const float above = above_terrain(v->position);
  if (frame == CLIMB_FRAME) {
    n[FL_START_ABOVE_MM] = mm(above);
    if (climb->enter(pilot, nullptr) != AI_STATUS_DONE) n[FL_FAILED_FRAME] = frame;
    return;
  }
  if (!n[FL_CLEAR_FRAME]) {
    if (frame == HANG_FRAME) n[FL_HANGING_STATUS] = climb_with_the_player_hanging(climb, pilot, v);
    // The speed over half a second in the middle of the climb.
    if (frame == CLIMB_FRAME + 15) g_mid_climb = v->position;
    if (frame == CLIMB_FRAME + 30) n[FL_CLIMB_SPEED_MM] = mm(vector3_distance(v->position, g_mid_climb) * 2.0f);
    const int status = climb->update(pilot);
    if (status == AI_STATUS_FAILED) n[FL_FAILED_FRAME] = frame;
    if (status != AI_STATUS_DONE) return;
    n[FL_CLEAR_FRAME] = frame;
    n[FL_CLEAR_ABOVE_MM] = mm(above);
    n[FL_LANDED_FLAG] = (f->flyer_flags & FLYER_LANDED) ? 1 : 0;
    n[FL_LOITER_ENTER] = loiter->enter(pilot, climb);
    g_last_point = vector3{};
    return;
  }
  const ai_vehicle_task& t = pilot->ai_info->vehicle_task;
  const int into = frame - n[FL_CLEAR_FRAME];
  if (into == ENEMY_AFTER) {
    // The pilot learns of the player: an entry of the list the loiter watches.
    if (player* p = local_player_get())
      ai_awareness_note_object(&pilot->ai_info->awareness, p, LOITER_DONE_AWARENESS_LIST, 1.0f, 0, AI_AW_WRITE);
  }
  const int status = loiter->update(pilot);
  if (status == AI_STATUS_FAILED) n[FL_FAILED_FRAME] = frame;
  if (status == AI_STATUS_DONE) n[FL_DONE_FRAME] = frame;
  if (f->goto_active && vector3_distance_squared(f->goto_target, g_last_point) > 1e-6f) {
    g_last_point = f->goto_target;
    ++n[FL_DRIFT_POINTS];
    n[FL_FAR_POINT_MM] = std::max(n[FL_FAR_POINT_MM], mm(horizontal(g_last_point, t.crew.loiter_center)));
  }
  n[FL_FAR_MM] = std::max(n[FL_FAR_MM], mm(horizontal(v->position, t.crew.loiter_center)));
  n[FL_MOVED_MM] = std::max(n[FL_MOVED_MM], mm(horizontal(v->position, t.crew.loiter_center)));
  if (n[FL_LOW_ABOVE_MM] == 0 || mm(above) < n[FL_LOW_ABOVE_MM]) n[FL_LOW_ABOVE_MM] = mm(above);
  n[FL_END_ABOVE_MM] = mm(above);
  if (into > LOITER_FRAMES) n[FL_DONE_FRAME] = -frame;
}

TEST_F(vehicle_crews_game,
       a_soldier_piloting_the_demo_flyer_takes_off_clear_of_the_ground_and_loiters_near_its_centre) {
  const demo_result r = run(nullptr, FLYER_FRAMES, observe_flyer);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[FL_SEATED], 1) << "the soldier sits at the flyer's controls";
  EXPECT_EQ(n[FL_FAILED_FRAME], 0);
  EXPECT_NEAR(n[FL_HIGH_ABOVE_MM], mm(HIGH), 500) << "held 13 m up";
  EXPECT_EQ(n[FL_HIGH_STATUS], AI_STATUS_DONE) << "13 m above the ground it counts as clear at once";
  EXPECT_LT(n[FL_START_ABOVE_MM], 1 * MM) << "it starts on the ground";
  EXPECT_EQ(n[FL_HANGING_STATUS], AI_STATUS_FAILED) << "the climb fails while the player hangs on the flyer";
  ASSERT_GT(n[FL_CLEAR_FRAME], CLIMB_FRAME) << "the climb ends";
  EXPECT_GT(n[FL_CLEAR_ABOVE_MM], mm(MAN_FLYER_CLEAR_HEIGHT)) << "more than 12 m above the terrain";
  EXPECT_LT(n[FL_CLEAR_ABOVE_MM], mm(MAN_FLYER_CLEAR_HEIGHT) + MM) << "and no higher than the next frame's climb";
  EXPECT_NEAR(n[FL_CLIMB_SPEED_MM], mm(MAN_FLYER_CLIMB_SPEED), 1500) << "climbing forward and up at 5 m/s";
  EXPECT_EQ(n[FL_LANDED_FLAG], 0) << "no longer landed";
  EXPECT_EQ(n[FL_LOITER_ENTER], AI_STATUS_DONE);
  EXPECT_GE(n[FL_DRIFT_POINTS], 3) << "a new point every 5 to 15 s over 36 s";
  EXPECT_GE(n[FL_FAR_POINT_MM], mm(LOITER_MIN_DISTANCE));
  EXPECT_LT(n[FL_FAR_POINT_MM], mm(LOITER_MAX_DISTANCE));
  EXPECT_GT(n[FL_MOVED_MM], 3 * MM) << "it drifts";
  // It brakes into each drift point and may run a little past one at the edge of the drift.
  EXPECT_LE(n[FL_FAR_MM], n[FL_FAR_POINT_MM] + 3 * MM / 2) << "never more than 1.5 m past its farthest drift point";
  EXPECT_GT(n[FL_LOW_ABOVE_MM], mm(MAN_FLYER_CLEAR_HEIGHT) - MM) << "it stays clear of the ground";
  EXPECT_NEAR(n[FL_END_ABOVE_MM], mm(LOITER_ABOVE_TERRAIN), 3 * MM) << "its drift points lie 20 m above the terrain";
  EXPECT_GT(n[FL_DONE_FRAME], 0) << "the loiter ends once the pilot knows of an enemy";

  const demo_result again = run(nullptr, FLYER_FRAMES, observe_flyer);
  for (int i = 0; i < FL_END; ++i) EXPECT_EQ(again.notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace vehicle_crews_cases
