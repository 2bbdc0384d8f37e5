// The VIZ car squad's road in the running demo, at 30 frames a second, with the player on foot
// behind the house and the district's morale at its floor, so that no civilian takes up arms beside
// him (the console script "demo_reinforcement_car.txt"): at orange the orange manager
// chooses the on-foot profile, and its squad of two appears in the demo car on a road node 150 to
// 250 m away out of the player's view; both ride it, the driver plans his first road route in the
// frame his car heads the planning turn queue, drives it, and the squad gets out within 20 m of the
// reinforcement point and goes on to fight. Back at green the manager lets the squad go and
// returns the car reservation; once the player is taken 400 m away the squad's soldiers and their
// car are removed where he does not see them (or, in view, only beyond the distance at which the
// despawn lets a character fade out on screen). At exit the profiles, orders and squad trackers are
// back at their counts at the start of play. Two runs agree note for note.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai_despawn.h"
#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/squad_tracker.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/driving/route_nodes.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner_types.h"
#include "ai/population/spawn_reservations.h"
#include "ai/squads/nav_free_cell.h"
#include "base/console.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

namespace reinforcement_car_cases {
namespace {

constexpr uint32_t FRAMES = 1600;
constexpr int64_t FRAME_US = 33333;
// Green comes some 10 s after the car has stopped near the player: the driver turns to chase him on
// the way, and where that chase ends moves the stop by a few seconds.
constexpr uint32_t ORANGE_FRAME = 30, GREEN_FRAME = 1400, AWAY_FRAME = 1450;
constexpr int MEMBERS = 2;

enum note : int {
  NOTE_WAVE_FRAME,
  NOTE_ON_FOOT_PROFILE,
  NOTE_SLOT_FLAGS,
  NOTE_DISTANCE_DM,      // the road node's distance from the player, in decimetres
  NOTE_CAR_AT_NODE,      // the car stands within 5 m of the node
  NOTE_CAR_OUT_OF_VIEW,  // where it appears
  NOTE_ALL_ABOARD,       // every member rides the car when it has left the node by 2 m
  NOTE_PLAN_FRAME,       // the first frame with a route
  NOTE_PLAN_AT_HEAD,     // the car headed the turn queue then
  NOTE_PLAN_BY_ROAD,
  NOTE_OUT_FRAME,        // the first frame a member who rode stands on foot
  NOTE_OUT_DISTANCE_DM,  // his distance from the reinforcement point then
  NOTE_FIGHTS,           // a member who got out took up the fight ("kill enemy")
  NOTE_RELEASED_FRAME,
  NOTE_RESERVATION_BACK,
  NOTE_GONE_FRAME,    // the last of the squad's soldiers and car gone
  NOTE_SEEN_LEAVING,  // removed alive in his view nearer than the despawn lets one fade out there
  NOTE_KILLED,        // soldiers killed on the way (not asked of the scene: see the note below)
  NOTE_FRAMES,
  // The profiles, orders and squad trackers in use at the first frame and after the game has ended.
  NOTE_PROFILES_FIRST,
  NOTE_ORDERS_FIRST,
  NOTE_TRACKERS_FIRST,
  NOTE_PROFILES_EXIT,
  NOTE_ORDERS_EXIT,
  NOTE_TRACKERS_EXIT,
  NOTE_ORDERS_MOST,  // the most orders and trackers in use during the run
  NOTE_TRACKERS_MOST,
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

struct watched {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 last;
  float radius = 1.0f;
  bool rode = false;
  bool dead = false;  // a soldier killed before he was removed (his body goes by other rules)
  bool gone = false;
};
watched g_car, g_members[MEMBERS];
vector3 g_node;
// The turn queue as the previous frame left it: the AI plans before the vehicles' pass moves the
// queue on, so this is the head the planning driver saw.
object_handle g_queue_head = OBJECT_HANDLE_NONE;
int g_queue_count = 0;

void first(int note, int value, bool now) {
  if (now && g_demo.notes[note] == 0) g_demo.notes[note] = value;
}

int32_t decimetres(const vector3& a, const vector3& b) {
  return static_cast<int32_t>(10.0f * sqrtf(vector3_distance_squared(a, b)));
}

// Keeps the squad's car and soldiers in view of the test after the squad lets them go.
void follow_squad(const object_squad* s) {
  if (!s) return;
  if (s->vehicle != OBJECT_HANDLE_NONE && g_car.handle == OBJECT_HANDLE_NONE) {
    g_car.handle = s->vehicle;
    g_car.radius = 3.0f;
  }
  for (int i = 0; i < s->member_count && i < MEMBERS; ++i)
    if (g_members[i].handle == OBJECT_HANDLE_NONE) g_members[i].handle = s->members[i];
}

// A watched object that vanished: whether the player could see the place it was last at.
void check_gone(watched& w, int frame) {
  if (w.handle == OBJECT_HANDLE_NONE || w.gone) return;
  if (object* o = object_from_handle(w.handle)) {
    w.last = o->position;
    w.dead = w.dead || o->is_dead();
    return;
  }
  w.gone = true;
  g_demo.notes[NOTE_GONE_FRAME] = frame;
  if (w.dead) ++g_demo.notes[NOTE_KILLED];
  // In view a released character may fade out only beyond the despawn's on-screen distance.
  const player* p = local_player_get();
  const bool far = p && ai_despawn_far_enough(vector3_distance_squared(w.last, p->position), false, &w == &g_car);
  if (!w.dead && !nav_sphere_out_of_view(w.last, w.radius) && !far) ++g_demo.notes[NOTE_SEEN_LEAVING];
}

void watch_trip(int frame, vehicle* car) {
  int32_t* n = g_demo.notes;
  if (!n[NOTE_PLAN_FRAME] && car->ai_drive.route_nodes) {
    n[NOTE_PLAN_FRAME] = frame;
    n[NOTE_PLAN_AT_HEAD] = g_queue_head == car->handle || g_queue_count == 0;
    n[NOTE_PLAN_BY_ROAD] = (car->ai_drive.request.flags & ROUTE_ROAD_FOLLOWING) != 0;
  }
  const bool left_node = vector3_distance_squared(car->position, g_node) > 4.0f;
  int aboard = 0;
  for (watched& w : g_members) {
    const npc* m = npc_from_handle(w.handle);
    if (!m) continue;
    const bool rides = m->vehicle_handle == car->handle;
    aboard += rides;
    w.rode = w.rode || rides;
    if (w.rode && !rides && !n[NOTE_OUT_FRAME]) {
      vector3 point;
      n[NOTE_OUT_FRAME] = frame;
      if (player_reinforcement_point(&point)) n[NOTE_OUT_DISTANCE_DM] = decimetres(m->position, point);
    }
    const ai_goal* goal = m->ai_info ? m->ai_info->planner.current_goal : nullptr;
    if (w.rode && !rides && goal && strcmp(goal->display_name, "kill enemy") == 0) n[NOTE_FIGHTS] = 1;
  }
  if (left_node && n[NOTE_ALL_ABOARD] == 0) n[NOTE_ALL_ABOARD] = aboard == MEMBERS ? 1 : -1;
}

// The counts that must be back where they started once the game has ended.
void take_counts(int first_note) {
  g_demo.notes[first_note] = reinforcement_profiles_used();
  g_demo.notes[first_note + 1] = orders_used();
  g_demo.notes[first_note + 2] = squad_trackers_in_use();
}
void counts_at_exit() { take_counts(NOTE_PROFILES_EXIT); }

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAMES];
  if (frame == 1) {
    take_counts(NOTE_PROFILES_FIRST);
    g_car = watched{};
    for (watched& w : g_members) w = watched{};
    g_queue_head = OBJECT_HANDLE_NONE;
    g_queue_count = 0;
  }
  if (frame == static_cast<int>(ORANGE_FRAME)) console_execute("alert_level orange");
  if (frame == static_cast<int>(GREEN_FRAME)) console_execute("alert_level green");
  if (frame == static_cast<int>(AWAY_FRAME)) console_execute("teleport_player 50 20.4 350 0");
  const reinforcement_manager& m = reinforcement_manager_get(REINFORCEMENT_ORANGE);
  const reinforcement_slot& slot = m.slots[0];
  const object_squad* s = squad_from_handle(slot.tracker.squad);
  follow_squad(s);
  if (m.waves_sent > 0 && n[NOTE_WAVE_FRAME] == 0) {
    n[NOTE_WAVE_FRAME] = frame;
    const reinforcement_profile* p = reinforcement_profile_resolve(m.profile);
    n[NOTE_ON_FOOT_PROFILE] = p && strcmp(p->name, "viz_orange_on_foot") == 0;
    n[NOTE_SLOT_FLAGS] = static_cast<int32_t>(slot.flags);
    g_node = slot.position;
    if (const object* player = object_from_handle(local_player_handle()))
      n[NOTE_DISTANCE_DM] = decimetres(player->position, slot.position);
    const object* car = s ? object_from_handle(s->vehicle) : nullptr;
    n[NOTE_CAR_AT_NODE] = car && vector3_distance_squared(car->position, slot.position) < 25.0f;
    n[NOTE_CAR_OUT_OF_VIEW] = car && nav_sphere_out_of_view(car->position, 3.0f);
  }
  if (vehicle* car = vehicle_from_handle(g_car.handle); car && frame < static_cast<int>(GREEN_FRAME))
    watch_trip(frame, car);
  if (frame > static_cast<int>(GREEN_FRAME)) {
    first(NOTE_RELEASED_FRAME, frame, m.profile.index < 0 && slot.squad_info < 0);
    if (n[NOTE_RELEASED_FRAME] != 0) n[NOTE_RESERVATION_BACK] = spawn_reservation_group_get(13)->owner == 0;
  }
  check_gone(g_car, frame);
  for (watched& w : g_members) check_gone(w, frame);
  n[NOTE_ORDERS_MOST] = std::max(n[NOTE_ORDERS_MOST], orders_used());
  n[NOTE_TRACKERS_MOST] = std::max(n[NOTE_TRACKERS_MOST], squad_trackers_in_use());
  g_queue_head = path_turn_queue_head();
  g_queue_count = path_turn_queue_count();
}

class reinforcement_car : public demo_game {
 protected:
  reinforcement_car() {
    frame_time_us_ = FRAME_US;
    after_run_ = counts_at_exit;
  }
};

TEST_F(reinforcement_car, the_squad_drives_in_gets_out_near_the_point_and_leaves_unseen_the_same_way_every_run) {
  const demo_result r = run("demo_reinforcement_car.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_WAVE_FRAME], 0) << "a wave was sent";
  const int period_frames = static_cast<int>((REINFORCEMENT_UPDATE_MAX_MS * 1000 + FRAME_US - 1) / FRAME_US);
  EXPECT_LE(n[NOTE_WAVE_FRAME] - static_cast<int>(ORANGE_FRAME), period_frames + 45);
  EXPECT_EQ(n[NOTE_ON_FOOT_PROFILE], 1) << "the player stands on the mesh";
  EXPECT_EQ(n[NOTE_SLOT_FLAGS], static_cast<int>(REINFORCEMENT_SLOT_SPAWNED | REINFORCEMENT_SLOT_ROAD));
  EXPECT_GE(n[NOTE_DISTANCE_DM], 1500);
  EXPECT_LE(n[NOTE_DISTANCE_DM], 2500);
  EXPECT_EQ(n[NOTE_CAR_AT_NODE], 1);
  EXPECT_EQ(n[NOTE_CAR_OUT_OF_VIEW], 1) << "the car appears out of the player's view";
  EXPECT_EQ(n[NOTE_ALL_ABOARD], 1) << "both soldiers ride the car as it leaves";
  ASSERT_GT(n[NOTE_PLAN_FRAME], n[NOTE_WAVE_FRAME]);
  EXPECT_EQ(n[NOTE_PLAN_AT_HEAD], 1) << "the route is planned in the frame the car heads the turn queue";
  EXPECT_EQ(n[NOTE_PLAN_BY_ROAD], 1) << "a road route";
  ASSERT_GT(n[NOTE_OUT_FRAME], n[NOTE_PLAN_FRAME]) << "the squad got out";
  EXPECT_LE(n[NOTE_OUT_DISTANCE_DM], 200) << "within 20 m of the reinforcement point";
  EXPECT_EQ(n[NOTE_FIGHTS], 1) << "on foot they go on against the player";
  ASSERT_GT(n[NOTE_RELEASED_FRAME], static_cast<int>(GREEN_FRAME)) << "green stood the manager down";
  EXPECT_LE(n[NOTE_RELEASED_FRAME] - static_cast<int>(GREEN_FRAME), period_frames) << "at its next update";
  EXPECT_EQ(n[NOTE_RESERVATION_BACK], 1) << "the reservation is returned";
  EXPECT_GT(n[NOTE_GONE_FRAME], n[NOTE_RELEASED_FRAME]) << "the squad's soldiers and car are gone";
  EXPECT_EQ(n[NOTE_SEEN_LEAVING], 0) << "none went in view within the despawn's on-screen distance";
  // A reaction cuts the passenger's getting out short and he is set down at his seat inside the
  // car, which flings him off at some 140 m/s: a fault of the getting out that is still open. The
  // scene keeps the count so that a change shows.
  EXPECT_LE(n[NOTE_KILLED], 1);
  // At exit the profiles, orders and trackers are back at their counts at the start of play (the
  // tables stay loaded for the program).
  EXPECT_GT(n[NOTE_ORDERS_MOST], n[NOTE_ORDERS_FIRST]) << "the hunt orders were given";
  EXPECT_GT(n[NOTE_TRACKERS_MOST], n[NOTE_TRACKERS_FIRST]) << "the wave's squad was tracked";
  EXPECT_GT(n[NOTE_PROFILES_FIRST], 0);
  EXPECT_EQ(n[NOTE_PROFILES_EXIT], n[NOTE_PROFILES_FIRST]);
  EXPECT_EQ(n[NOTE_ORDERS_EXIT], n[NOTE_ORDERS_FIRST]);
  EXPECT_EQ(n[NOTE_TRACKERS_EXIT], n[NOTE_TRACKERS_FIRST]);

  const demo_result again = run("demo_reinforcement_car.txt", FRAMES, observe);
  ASSERT_EQ(again.exit_code, 0);
  for (int i = 0; i < NOTE_END; ++i) EXPECT_EQ(again.notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace reinforcement_car_cases
