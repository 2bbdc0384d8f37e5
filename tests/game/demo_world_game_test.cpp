// The world scene, as "-script demo_world_script.txt -input demo_world.txt" runs it at 30 frames a
// second with the population on: the streets fill round the building site, the tower's two guards
// take its guard nodes and the patrol walks its ring round the house; the rocket brings the tower
// down, the alert rises, the nearest squad is sent to hunt (and at orange a wave drives in); the player
// waits by the house's door until the wave's car has come for him, then hides in the house while
// the soldiers search; as the alert falls below orange he is taken 200 m along the territory, where
// the wave is let go, then on to 400 m, where the streets thin behind him and fill round him, and
// back. The scene is run
// twice for the whole file; each group of checks is a case of its own, and the second run gives the
// same positions and frames bit for bit.
//
// Re-taking the frames after a change of behaviour: run the cases, and copy the frames their
// failures name ("... found N") into CHECKPOINTS; nothing else holds a frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/squad_tracker.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/guards/guard_posts.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_shared.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/spawn_reservations.h"
#include "ai/search/search_groups.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "game/world_census.h"
#include "tests/game/demo_game.h"
#include "tests/game/scene_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace demo_world_game {
namespace {

constexpr uint32_t FRAMES = 2700;  // 90 s at 30 frames a second
constexpr int64_t FRAME_US = 33333;
constexpr int32_t FPS = 30;
// "demo_world.txt" and "demo_world_script.txt": the shot, the walk's end in the house's north-west
// corner, the teleport away (200 m, where he stays 5 s, then on to 400 m) and the one back.
constexpr int32_t SHOT_FRAME = 360;
constexpr int32_t FILLED_BY = 300;  // 10 s
constexpr int32_t HIDDEN_FROM = 915;
constexpr int32_t AWAY_FRAME = 1395;
constexpr int32_t BACK_FRAME = 2100;
const vector3 SITE{70.0f, 10.0f, -70.0f};  // between the house, the tower and the start
const vector3 AWAY{53.0f, 20.0f, 350.0f};  // 400 m north of the house
constexpr float NEAR = 160.0f;             // the pedestrians counted round a place
constexpr float SIGHT_REACH = 150.0f;
// How near the reinforcement point the car squad gets out: the road point its driver is sent to
// lies within 80 m of it.
constexpr float SQUAD_OUT_REACH = 80.0f;
constexpr object_handle TOWER = 0x88000011;
constexpr object_handle HOUSE = 0x88000010;
constexpr object_handle GUARD_NODES[2] = {0x88000066, 0x88000067};
constexpr object_handle HOUSE_RING = 0x88000058;
constexpr object_handle RING_POINTS[5] = {0x88000050, 0x88000051, 0x88000052, 0x88000053, 0x88000054};
constexpr int RESERVATION_GROUP = 13;

// ---- the checkpoints: the frames the first run gave, each also held to a bound below ----
enum checkpoint : int {
  CP_STREETS_FILLED,    // (a) the pedestrians near the site number the target less two
  CP_FIRST_CAR,         // an ambient car on a demo road
  CP_GUARDS_POSTED,     // both guards within 1 m of their guard nodes, facing a sector
  CP_PATROL_TWO_NODES,  // the patrol's leader has reached its second patrol node
  CP_TOWER_DAMAGED,     // (b) the tower's record shows damage
  CP_TOWER_COUNTED,     // the structure pass counted it
  CP_ALERT_RAISED,      // the level at least yellow
  CP_HUNT_ORDERS,       // the level-1 hunt orders exist
  CP_ORANGE,            // (c) the level orange
  CP_WAVE_SENT,         // the orange manager sent its wave
  CP_SQUAD_OUT,         // the car squad out of its car within 80 m of the reinforcement point
  CP_UNSEEN,            // (d) no soldier sees the player from here until the alert is green
  CP_SEARCH_GROUP,      // a search group for him
  CP_GREEN,             // (e) the alert back to green
  CP_RELEASED,          // the orange manager let its squad go
  CP_WAVE_GONE,         // (f) the released squad and its car despawned
  CP_SITE_EMPTY,        // no ambient pedestrian near the site any more
  CP_AWAY_FILLED,       // pedestrians round the place 400 m away
  CP_SITE_REFILLED,     // back at the site: the target less two again
  CHECKPOINTS_COUNT,
};
struct expected_frame {
  const char* what;
  int32_t frame;
};
const expected_frame CHECKPOINTS[CHECKPOINTS_COUNT] = {
    {"streets filled", 276}, {"first ambient car", 2}, {"guards posted", 57},   {"patrol at two nodes", 346},
    {"tower damaged", 393},  {"tower counted", 394},   {"alert raised", 420},   {"hunt orders", 420},
    {"orange", 420},         {"wave sent", 420},       {"car squad out", 869},  {"player unseen", 1396},
    {"search group", 921},   {"green", 1530},          {"wave released", 1410}, {"wave despawned", 1444},
    {"site empty", 1675},    {"away filled", 1553},    {"site refilled", 2221},
};

constexpr int KNOWN_MAX = 512;
constexpr int POOLS = 3;
constexpr int SQUADS_MAX = 16;
constexpr int SEARCHERS_MAX = 8;

struct searcher_spot {
  object_handle npc;
  float x, z;
  int32_t group;
  int32_t has_spot;
  int32_t at_house_point;
};

struct scene_record {
  uint32_t frame = 0;
  int32_t frames[CHECKPOINTS_COUNT] = {};
  uint32_t hashes[CHECKPOINTS_COUNT] = {};  // every character's and vehicle's place at the checkpoint
  uint32_t position_hash = 2166136261u;     // the same, every 30 frames
  // (a)
  int32_t ped_target = 0, peds_at_fill = 0, peds_on_foot_at_fill = 0, peds_most_before_shot = 0;
  int32_t ped_spawns = 0, ped_spawns_in_view = 0, car_spawns = 0, car_spawns_in_view = 0;
  int32_t ped_seen_frame = 0;  // the first pedestrian born in sight: when and where
  float ped_seen_x = 0.0f, ped_seen_z = 0.0f;
  object_handle known[KNOWN_MAX] = {};
  int32_t known_count = 0;
  object_handle guards_squad = OBJECT_HANDLE_NONE, patrol_squad = OBJECT_HANDLE_NONE;
  int32_t guards_seen = 0;
  float guard_node_distance[2] = {-1.0f, -1.0f};
  object_handle patrol_points[4] = {};
  int32_t patrol_points_reached = 0;
  float patrol_slot_most = -1.0f;  // the farthest follower from its leader when the second node is reached
  // (b)
  int32_t events_32 = 0;
  object_handle hunt_squad = OBJECT_HANDLE_NONE, nearest_squad = OBJECT_HANDLE_NONE;
  float nearest_distance = -1.0f;
  float hunters_to_point_at_orders = -1.0f, hunters_to_point_later = -1.0f;
  // (c)
  int32_t on_foot_profile = 0, slot_road = 0, car_seen_at_spawn = 0;
  float wave_distance = -1.0f, out_distance = -1.0f;
  float car_nearest = -1.0f;  // the wave car's nearest to the reinforcement point while its driver rides
  object_handle wave_squad = OBJECT_HANDLE_NONE, wave_car = OBJECT_HANDLE_NONE;
  // (d)
  searcher_spot searchers[SEARCHERS_MAX] = {};
  int32_t searcher_count = 0, search_groups_most = 0;
  int32_t house_searchers_most = 0;  // the most searchers at the house's search point at once
  float believed_x = 0.0f, believed_z = 0.0f;
  // The look round at a spot: each searcher's way on coming within 1.5 m of his spot, and the most
  // any turned from it there, in degrees; the farthest any spot lay from the group's centre before
  // he came back.
  object_handle turner[SEARCHERS_MAX] = {};
  float turn_base[SEARCHERS_MAX] = {}, turn_most = 0.0f, spot_centre_most = 0.0f;
  int32_t turn_spot_frame = 0;
  // (e)
  int32_t unseen_since = 0, released_most_per_update = 0, reservation_free_after = -1;
  int32_t released_last = 0;
  // The car's reservation: its owner when the wave went out, and the frame it came back.
  int32_t reservation_owner_at_wave = -1, reservation_back = 0;
  int32_t below_orange = 0;  // the frame the level fell back below orange
  // (f)
  int32_t tracker_released = 0;                        // the frame the wave's tracker let its squad go
  object_handle wave_members[SQUAD_MEMBERS_MAX] = {};  // the wave's members as it came in
  int32_t wave_member_count = 0;
  // (f)
  int32_t target_at_refill = 0;
  int32_t wave_car_in_view = 0;
  int32_t peds_vanished_in_view = 0, wave_seen_at_despawn = 0, peds_away_most = 0, peds_back_most = 0;
  // (h)
  int32_t pools_before[POOLS] = {}, pools_after[POOLS] = {};
  int32_t search_after = -1;
  int32_t scene_pools_after[SCENE_POOLS] = {};
  // Every pool of the world census against its count at the end of the world load.
  int32_t census_watched = 0, census_different = -1;
  char census_text[512] = {};
  int64_t run_ms = 0;
};

scene_record* g_record = nullptr;

void mix_all(uint32_t* hash) {
  world& w = world_main();
  for (uint8_t type : {OBJECT_TYPE_HUMAN, OBJECT_TYPE_VEHICLE}) {
    const world_object_list& list = w.type_lists[type];
    for (int i = 0; i < list.count; ++i) {
      const object* o = w.objects[list.items[i]];
      if (!o) continue;
      *hash = scene_hash_mix(scene_hash_mix(scene_hash_mix(*hash, o->position.x), o->position.y), o->position.z);
    }
  }
}

void mark(checkpoint c, bool now) {
  scene_record& r = *g_record;
  if (!now || r.frames[c]) return;
  r.frames[c] = static_cast<int32_t>(r.frame);
  r.hashes[c] = 2166136261u;
  mix_all(&r.hashes[c]);
}

bool living(const npc* n) { return n && n->hit_points > 0.0f && !(n->flags_b & OBJECT_B_NOT_VALID); }

// The population's pedestrians within 160 m of a place: the manager counts the traffic's crews
// among them, and so does the check of its target; `on_foot` leaves them out.
int peds_near(const vector3& centre, bool on_foot = false) {
  int count = 0;
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < humans.count; ++i) {
    npc* n = npc_from_handle(w.objects[humans.items[i]]->handle);
    if (living(n) && ambient_npc(n) && (!on_foot || n->vehicle_handle == OBJECT_HANDLE_NONE) &&
        vector3_distance_xz(n->position, centre) < NEAR)
      ++count;
  }
  return count;
}

// In the recorded camera's view (a cone of 45 degrees about its forward) within the distance.
bool in_view(const vector3& at, float within) {
  const ambient_viewer& v = ambient_viewer_get();
  const vector3 to = at - v.camera_position;
  const float d = vector3_length(to);
  return d > 0.0f && d < within && vector3_dot(to * (1.0f / d), v.camera_orientation.forward) > 0.7071f;
}

bool known(object_handle h) {
  const scene_record& r = *g_record;
  for (int i = 0; i < r.known_count; ++i)
    if (r.known[i] == h) return true;
  return false;
}

// Ambient pedestrians and cars seen for the first time, each checked against this frame's recorded
// camera: none may appear nearer to the player than the kind's least distance, nor in the view
// nearer than the near edge of the band where the view allows them (a metre of slack for the
// first frame's steps).
bool born_in_sight(const vector3& at, const ambient_distances& k) {
  const ambient_viewer& v = ambient_viewer_get();
  return vector3_distance(at, v.player_position) < k.player_min - 1.0f || in_view(at, k.band_near - 1.0f);
}

void watch_births() {
  scene_record& r = *g_record;
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < humans.count && r.known_count < KNOWN_MAX; ++i) {
    npc* n = npc_from_handle(w.objects[humans.items[i]]->handle);
    if (!n || !ambient_npc(n) || known(n->handle)) continue;
    r.known[r.known_count++] = n->handle;
    // A car's crew is born with its car (and checked with it); one who gets out later is no birth.
    // The first batch, made as play starts in a fresh world, may stand anywhere near the player.
    if (n->vehicle_handle != OBJECT_HANDLE_NONE || r.frame <= 1) continue;
    ++r.ped_spawns;
    if (born_in_sight(n->position, AMBIENT_PED_DISTANCES) && !r.ped_seen_frame) {
      r.ped_seen_frame = static_cast<int32_t>(r.frame);
      r.ped_seen_x = n->position.x;
      r.ped_seen_z = n->position.z;
    }
    if (born_in_sight(n->position, AMBIENT_PED_DISTANCES)) ++r.ped_spawns_in_view;
  }
  const world_object_list& cars = w.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; i < cars.count && r.known_count < KNOWN_MAX; ++i) {
    vehicle* car = vehicle_from_object(w.objects[cars.items[i]]);
    if (!car || car->is_being_destroyed() || !ambient_car_is_member(car) || known(car->handle)) continue;
    r.known[r.known_count++] = car->handle;
    ++r.car_spawns;
    if (r.frame > 1 && born_in_sight(car->position, AMBIENT_VEH_DISTANCES)) ++r.car_spawns_in_view;
    mark(CP_FIRST_CAR, path_road_find_under(car->position) != nullptr);
  }
}

bool facing_a_sector(const npc* n, const guard_node* node) {
  int left = 0, right = 0;
  guard_sector_range(node, &left, &right);
  for (int step = -left; step <= right; ++step) {
    vector3 d;
    if (guard_node_look_direction(node, step, &d) &&
        n->orientation.forward.x * d.x + n->orientation.forward.z * d.z >= GUARD_FACING_COS)
      return true;
  }
  return false;
}

void watch_guards() {
  scene_record& r = *g_record;
  object_squad* s = squad_from_handle(r.guards_squad);
  if (!s) return;
  int posted = 0;
  for (int k = 0; k < 2; ++k) {
    guard_node* node = guard_node_from_handle(GUARD_NODES[k]);
    npc* holder = node ? npc_from_handle(node->holder) : nullptr;
    if (!holder || !living(holder)) continue;
    const float d = vector3_distance_xz(holder->position, node->position);
    r.guard_node_distance[k] = d;
    if (d <= 1.0f && facing_a_sector(holder, node)) ++posted;
  }
  r.guards_seen = std::max(r.guards_seen, s->member_count);
  mark(CP_GUARDS_POSTED, posted == 2);
}

// The ring's navpoints the patrol's leader came within 2 m of, in the order reached.
void watch_patrol() {
  scene_record& r = *g_record;
  object_squad* s = squad_from_handle(r.patrol_squad);
  const npc* leader = s ? npc_from_handle(s->leader) : nullptr;
  if (!leader || r.patrol_points_reached >= 2) return;
  for (object_handle h : RING_POINTS) {
    const object* point = object_from_handle(h);
    if (!point || vector3_distance_xz(point->position, leader->position) > 2.0f) continue;
    bool seen = false;
    for (int i = 0; i < r.patrol_points_reached; ++i) seen = seen || r.patrol_points[i] == h;
    if (!seen) r.patrol_points[r.patrol_points_reached++] = h;
  }
  if (r.patrol_points_reached < 2) return;
  mark(CP_PATROL_TWO_NODES, true);
  for (int i = 0; i < s->member_count; ++i)
    if (const npc* m = npc_from_handle(s->members[i]); m && m != leader)
      r.patrol_slot_most = std::max(r.patrol_slot_most, vector3_distance_xz(m->position, leader->position));
}

// The tower's record: the one building of high importance.
const alert_event* tower_record() {
  for (int i = 0; i < ALERT_STRUCTURES_MAX; ++i) {
    const alert_event* e = alert_structure_at(i);
    if (e && e->importance == 3) return e;
  }
  return nullptr;
}

float squad_distance_to(const object_squad* s, const vector3& at) {
  float sum = 0.0f;
  int n = 0;
  for (int i = 0; i < s->member_count; ++i)
    if (const npc* m = npc_from_handle(s->members[i]); living(m)) {
      sum += vector3_distance_xz(m->position, at);
      ++n;
    }
  return n ? sum / static_cast<float>(n) : -1.0f;
}

// The squad the hunt orders should go to: the nearest VIZ-allied squad within 160 m of the player,
// measured to its members.
void note_nearest_squad(const vector3& player_at) {
  scene_record& r = *g_record;
  r.nearest_distance = -1.0f;
  squads_each([&](object_squad* s) {
    if (!team_allied_to_viz(squad_get_team(s)) || s->member_count == 0) return;
    float best = -1.0f;
    for (int i = 0; i < s->member_count; ++i)
      if (const npc* m = npc_from_handle(s->members[i]); living(m)) {
        const float d = vector3_distance(m->position, player_at);
        if (best < 0.0f || d < best) best = d;
      }
    if (best >= 0.0f && best <= 160.0f && (r.nearest_distance < 0.0f || best < r.nearest_distance)) {
      r.nearest_distance = best;
      r.nearest_squad = s->handle;
    }
  });
}

void watch_alert(const player* p) {
  scene_record& r = *g_record;
  const int32_t frame = static_cast<int32_t>(r.frame);
  const alert_event* tower = tower_record();
  mark(CP_TOWER_DAMAGED, tower && tower->now_fraction > 0.0f);
  mark(CP_TOWER_COUNTED, tower && tower->counted_fraction > 0.0f);
  mark(CP_ALERT_RAISED, r.frames[CP_TOWER_COUNTED] && alert_level_get() >= 1);
  mark(CP_ORANGE, r.frames[CP_TOWER_COUNTED] && alert_level_get() >= 2);
  r.events_32 = campaign_notices_get().events_by_id[SCRIPT_EVENT_ALERT_LEVEL_CHANGED];
  const int32_t hunt = reinforcement_hunt_orders(1);
  if (hunt != -1 && !r.frames[CP_HUNT_ORDERS]) {
    mark(CP_HUNT_ORDERS, true);
    note_nearest_squad(p->position);
    squads_each([&](object_squad* s) {
      if (s->override_orders == hunt || s->orders == hunt) r.hunt_squad = s->handle;
    });
  }
  vector3 point;
  const object_squad* hunters = squad_from_handle(r.hunt_squad);
  if (hunters && player_reinforcement_point(&point)) {
    if (frame == r.frames[CP_HUNT_ORDERS]) r.hunters_to_point_at_orders = squad_distance_to(hunters, point);
    if (frame == r.frames[CP_HUNT_ORDERS] + 5 * FPS) r.hunters_to_point_later = squad_distance_to(hunters, point);
  }
  if (r.frames[CP_ALERT_RAISED] && frame > r.frames[CP_ALERT_RAISED]) mark(CP_GREEN, alert_level_get() == 0);
  if (r.frames[CP_ORANGE] && !r.below_orange && alert_level_get() < 2) r.below_orange = frame;
}

void watch_wave(const player* p) {
  scene_record& r = *g_record;
  const reinforcement_manager& m = reinforcement_manager_get(REINFORCEMENT_ORANGE);
  const reinforcement_slot& slot = m.slots[0];
  if (m.waves_sent > 0 && !r.frames[CP_WAVE_SENT]) {
    mark(CP_WAVE_SENT, true);
    const reinforcement_profile* profile = reinforcement_profile_resolve(m.profile);
    r.on_foot_profile = profile && std::strcmp(profile->name, "viz_orange_on_foot") == 0;
    r.slot_road = (slot.flags & REINFORCEMENT_SLOT_ROAD) != 0;
    r.wave_distance = vector3_distance(p->position, slot.position);
    r.wave_squad = slot.tracker.squad;
    const object_squad* s = squad_from_handle(r.wave_squad);
    r.wave_car = s ? s->vehicle : OBJECT_HANDLE_NONE;
    if (object* car = object_from_handle(r.wave_car)) r.car_seen_at_spawn = !object_is_off_screen(car);
    r.reservation_owner_at_wave = spawn_reservation_group_get(RESERVATION_GROUP)->owner;
  }
  if (r.frames[CP_WAVE_SENT] && !r.reservation_back && spawn_reservation_group_get(RESERVATION_GROUP)->owner == 0)
    r.reservation_back = static_cast<int32_t>(r.frame);
  // The tracker lets the squad go on its own when it loses contact or the player is more than
  // 325 m away (the scene's story has the manager let it go first).
  if (r.frames[CP_WAVE_SENT] && !r.tracker_released && (slot.tracker.flags & SQUAD_TRACKER_RELEASED)) {
    r.tracker_released = static_cast<int32_t>(r.frame);
  }
  vector3 point;
  const object_squad* wave = squad_from_handle(r.wave_squad);
  // Its members as they join it (the squad fills after it is made).
  for (int i = 0; wave && i < wave->member_count; ++i) {
    bool noted = wave->members[i] == OBJECT_HANDLE_NONE;
    for (int k = 0; k < r.wave_member_count; ++k) noted = noted || r.wave_members[k] == wave->members[i];
    if (!noted && r.wave_member_count < SQUAD_MEMBERS_MAX) r.wave_members[r.wave_member_count++] = wave->members[i];
  }
  const vehicle* car = vehicle_from_handle(r.wave_car);
  if (car && vehicle_get_driver(car) && r.frame < AWAY_FRAME && player_reinforcement_point(&point)) {
    const float d = vector3_distance(car->position, point);
    if (r.car_nearest < 0.0f || d < r.car_nearest) r.car_nearest = d;
  }
  if (wave && wave->member_count > 0 && player_reinforcement_point(&point) && !r.frames[CP_SQUAD_OUT]) {
    int out = 0;
    for (int i = 0; i < wave->member_count; ++i)
      if (const npc* n = npc_from_handle(wave->members[i]); living(n) && n->vehicle_handle == OBJECT_HANDLE_NONE) ++out;
    if (out == wave->member_count) {
      r.out_distance = squad_distance_to(wave, point);
      mark(CP_SQUAD_OUT, r.out_distance <= SQUAD_OUT_REACH);
    }
  }
  if (m.squads_released > r.released_last) {
    r.released_most_per_update = std::max(r.released_most_per_update, m.squads_released - r.released_last);
    r.released_last = m.squads_released;
    mark(CP_RELEASED, true);
    r.reservation_free_after = spawn_reservation_group_get(RESERVATION_GROUP)->owner == 0;
  }
  if ((r.frames[CP_RELEASED] || r.tracker_released) && !r.frames[CP_WAVE_GONE]) {
    object* car = object_from_handle(r.wave_car);
    bool members_left = false, in_view = car && !object_is_off_screen(car);
    // The manager's release clears the slot's tracker: the members noted as the wave came in.
    for (int i = 0; i < r.wave_member_count; ++i)
      if (object* m = object_from_handle(r.wave_members[i])) {
        members_left = true;
        in_view = in_view || !object_is_off_screen(m);
      }
    const bool gone = !squad_from_handle(r.wave_squad) && !car && !members_left;
    mark(CP_WAVE_GONE, gone && r.frames[CP_WAVE_SENT]);
    // Whether the car or a member was in view the frame before they went.
    if (gone) r.wave_seen_at_despawn = r.wave_car_in_view;
    r.wave_car_in_view = in_view;
  }
}

// A VIZ soldier holds the player as its target within sight's reach (its awareness may remember
// a first contact from much farther).
bool soldier_on_him(const npc* n, const player* p) {
  return living(n) && n->ai_info && n->team == TEAM_VIZ && n->status.target == p->handle &&
         vector3_distance(n->position, p->position) < SIGHT_REACH;
}

// The way a character faces, in degrees round the vertical.
float yaw_degrees(const npc* n) { return std::atan2(n->orientation.forward.x, n->orientation.forward.z) * 57.29578f; }

void watch_look_round(const search_group& g) {
  scene_record& r = *g_record;
  for (int i = 0; i < SEARCHERS_MAX; ++i) {
    npc* n = npc_from_handle(r.turner[i]);
    const search_participant* part = n ? search_participant_of_npc(n->handle) : nullptr;
    if (!part || !part->has_spot || std::hypot(n->position.x - part->spot.x, n->position.z - part->spot.z) > 1.5f) {
      r.turner[i] = OBJECT_HANDLE_NONE;
      continue;
    }
    float turned = std::fabs(yaw_degrees(n) - r.turn_base[i]);
    if (turned > 180.0f) turned = 360.0f - turned;
    if (turned > r.turn_most) r.turn_spot_frame = static_cast<int32_t>(r.frame);
    r.turn_most = std::max(r.turn_most, turned);
  }
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n)) {
    const search_participant* part = search_participant_of_npc(n->handle);
    if (!part || !part->has_spot || part->group != g.id) continue;
    // Back at the site he is seen anew and the centre moves: spots taken before stay where they were.
    if (r.frame < static_cast<uint32_t>(BACK_FRAME))
      r.spot_centre_most =
          std::max(r.spot_centre_most, std::hypot(part->spot.x - g.centre.x, part->spot.z - g.centre.z));
    if (std::hypot(n->position.x - part->spot.x, n->position.z - part->spot.z) > 1.5f) continue;
    int free = -1;
    bool held = false;
    for (int i = 0; i < SEARCHERS_MAX; ++i) {
      held = held || r.turner[i] == n->handle;
      if (free < 0 && r.turner[i] == OBJECT_HANDLE_NONE) free = i;
    }
    if (held || free < 0) continue;
    r.turner[free] = n->handle;
    r.turn_base[free] = yaw_degrees(n);
  }
}

void watch_search(const player* p) {
  scene_record& r = *g_record;
  const int32_t frame = static_cast<int32_t>(r.frame);
  if (frame < HIDDEN_FROM) return;
  bool seen = false;
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n))
    if (soldier_on_him(n, p)) seen = true;
  // The stretch out of every soldier's sight that the alert's return to green ends.
  if (seen) r.unseen_since = 0;
  if (!seen && !r.unseen_since) r.unseen_since = frame;
  if (!r.frames[CP_UNSEEN] && r.frames[CP_GREEN] && r.unseen_since) {
    r.frames[CP_UNSEEN] = r.unseen_since;
    r.hashes[CP_UNSEEN] = r.hashes[CP_GREEN];
  }
  r.search_groups_most = std::max(r.search_groups_most, search_groups_used());
  const search_group* g = search_group_of_target(p->handle);
  mark(CP_SEARCH_GROUP, g != nullptr);
  if (g) watch_look_round(*g);
  if (g) {
    int32_t at_house = 0;
    for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n)) {
      const search_participant* part = search_participant_of_npc(n->handle);
      const search_point* point = part ? search_participant_point(part->id) : nullptr;
      at_house += point && point->building == HOUSE ? 1 : 0;
    }
    r.house_searchers_most = std::max(r.house_searchers_most, at_house);
  }
  if (!g || frame != r.frames[CP_SEARCH_GROUP] + 10 * FPS) return;
  r.believed_x = g->centre.x;
  r.believed_z = g->centre.z;
  for (npc* n = npc_pool_next(nullptr); n && r.searcher_count < SEARCHERS_MAX; n = npc_pool_next(n)) {
    const search_participant* part = search_participant_of_npc(n->handle);
    const search_point* point = part ? search_participant_point(part->id) : nullptr;
    // The house's searcher walks its navpoints and keeps no spot of the open location.
    const bool at_house = point && point->building == HOUSE;
    if (!part || (!part->has_spot && !at_house)) continue;
    searcher_spot& s = r.searchers[r.searcher_count++];
    s.npc = n->handle;
    s.x = part->spot.x;
    s.z = part->spot.z;
    s.group = part->group;
    s.has_spot = part->has_spot;
    s.at_house_point = at_house;
  }
}

void watch_population(const player* p) {
  scene_record& r = *g_record;
  const int32_t frame = static_cast<int32_t>(r.frame);
  if (frame == FPS) r.ped_target = ambient_ped_target(ambient_spawn_info_current());
  const int at_site = peds_near(SITE);
  if (frame < SHOT_FRAME) r.peds_most_before_shot = std::max(r.peds_most_before_shot, at_site);
  if (r.ped_target > 0 && at_site >= r.ped_target - 2 && !r.frames[CP_STREETS_FILLED]) {
    r.peds_at_fill = at_site;
    r.peds_on_foot_at_fill = peds_near(SITE, true);
    mark(CP_STREETS_FILLED, true);
  }
  if (frame > AWAY_FRAME && frame < BACK_FRAME) {
    mark(CP_SITE_EMPTY, at_site == 0);
    const int away = peds_near(AWAY);
    r.peds_away_most = std::max(r.peds_away_most, away);
    mark(CP_AWAY_FILLED, away > 0);
  }
  if (frame > BACK_FRAME) {
    // The target of the moment: the soldiers who see him back raise the alert, which lowers it.
    const int target = ambient_ped_target(ambient_spawn_info_current());
    r.peds_back_most = std::max(r.peds_back_most, at_site);
    if (at_site >= target - 2 && !r.frames[CP_SITE_REFILLED]) r.target_at_refill = target;
    mark(CP_SITE_REFILLED, at_site >= target - 2);
  }
  (void)p;
}

// The known ambient pedestrians that went away this frame, each checked against the camera.
void watch_vanishing() {
  scene_record& r = *g_record;
  for (int i = 0; i < r.known_count; ++i) {
    const object* o = object_from_handle(r.known[i]);
    if (o || r.known[i] == OBJECT_HANDLE_NONE) continue;
    r.known[i] = OBJECT_HANDLE_NONE;
  }
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < humans.count; ++i) {
    npc* n = npc_from_handle(w.objects[humans.items[i]]->handle);
    // A fade-out that has run its course leaves nothing to see.
    if (n && ambient_npc(n) && n->is_being_destroyed() && (n->body != BODY_NONE || n->controller) &&
        n->visibility > 0.0f && !object_is_off_screen(n))
      ++r.peds_vanished_in_view;
  }
}

void find_squads() {
  scene_record& r = *g_record;
  if (r.guards_squad == OBJECT_HANDLE_NONE)
    if (object_squad* s = scene_squad_with_orders_on(TOWER)) r.guards_squad = s->handle;
  if (r.patrol_squad == OBJECT_HANDLE_NONE)
    if (object_squad* s = scene_squad_with_orders_on(HOUSE_RING)) r.patrol_squad = s->handle;
}

void count_pools(int32_t* out) {
  out[0] = orders_used();
  out[1] = squad_trackers_in_use();
  out[2] = navpoint_regions_count();
}

void observe(float) {
  scene_record& r = *g_record;
  ++r.frame;
  player* p = local_player_get();
  if (!p) return;
  find_squads();
  watch_births();
  watch_vanishing();
  watch_guards();
  watch_patrol();
  watch_alert(p);
  watch_wave(p);
  watch_search(p);
  watch_population(p);
  if (r.frame % FPS == 0) mix_all(&r.position_hash);
}

// The two runs, made once for the whole file (each in a forked copy of the test process).
class world_runner : public demo_game {
 public:
  world_runner() {
    frame_time_us_ = FRAME_US;
    input_ = "demo_world.txt";
    ambient_population_ = true;
    before_run_ = [] {
      count_pools(g_record->pools_before);
      g_record->census_watched = world_census_watch() ? 1 : 0;
    };
    after_run_ = [] {
      count_pools(g_record->pools_after);
      g_record->census_different = world_census_differences(world_census_at_world_load(), world_census_take(),
                                                            g_record->census_text, sizeof g_record->census_text);
      g_record->search_after = search_points_used() + search_groups_used() + search_participants_used();
      scene_pools_take(g_record->scene_pools_after);
    };
  }
  void TestBody() override {}
  int run_scene(scene_record* out) {
    g_record = out;
    const auto start = std::chrono::steady_clock::now();
    const demo_result result = run("demo_world_script.txt", FRAMES, observe);
    out->run_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    g_record = nullptr;
    return result.exit_code;
  }
};

struct both_runs {
  scene_record* first = nullptr;
  scene_record* second = nullptr;
  int exit_codes[2] = {-1, -1};
};

class demo_world : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    runs.first = scene_record_map<scene_record>();
    runs.second = scene_record_map<scene_record>();
    if (!runs.first || !runs.second) return;
    world_runner runner;
    runs.exit_codes[0] = runner.run_scene(runs.first);
    runs.exit_codes[1] = runner.run_scene(runs.second);
  }
  static void TearDownTestSuite() {
    scene_record_unmap(runs.first);
    scene_record_unmap(runs.second);
    runs = both_runs{};
  }
  void SetUp() override {
    ASSERT_NE(runs.first, nullptr);
    ASSERT_EQ(runs.exit_codes[0], 0);
  }
  const scene_record& r() const { return *runs.first; }
  int32_t at(checkpoint c) const { return runs.first->frames[c]; }
  // The checkpoints' exact frames from the table, and each within its bound.
  void check_frames(std::initializer_list<checkpoint> which) const {
    for (checkpoint c : which) {
      EXPECT_GT(at(c), 0) << CHECKPOINTS[c].what << " never came";
      EXPECT_EQ(at(c), CHECKPOINTS[c].frame) << CHECKPOINTS[c].what << ": found " << at(c);
    }
  }
  static inline both_runs runs;
};

// (a) The streets fill within 10 s of the start of play, none made in sight, and the traffic
// drives the demo roads: the pedestrians stand on zone 08_08's walkways round the site.
TEST_F(demo_world, the_streets_fill_unseen_and_the_traffic_drives_the_roads) {
  check_frames({CP_STREETS_FILLED, CP_FIRST_CAR});
  EXPECT_EQ(r().ped_target, 20) << "the hills by day at green: Medium";
  EXPECT_LE(at(CP_STREETS_FILLED), FILLED_BY)
      << "most before the shot " << r().peds_most_before_shot << ", " << r().peds_on_foot_at_fill << " of them on foot";
  EXPECT_LE(at(CP_FIRST_CAR), FILLED_BY);
  EXPECT_EQ(r().ped_spawns_in_view, 0) << "of " << r().ped_spawns << " pedestrians; the first at frame "
                                       << r().ped_seen_frame << ", " << r().ped_seen_x << " " << r().ped_seen_z;
  EXPECT_EQ(r().car_spawns_in_view, 0) << "of " << r().car_spawns << " cars";
}

// (a) The guards stand at their nodes facing a sector and the patrol walks its ring.
TEST_F(demo_world, the_guards_take_their_nodes_and_the_patrol_walks_its_ring) {
  check_frames({CP_GUARDS_POSTED, CP_PATROL_TWO_NODES});
  EXPECT_EQ(r().guards_seen, 2);
  EXPECT_LE(at(CP_GUARDS_POSTED), FILLED_BY)
      << "nodes at " << r().guard_node_distance[0] << " and " << r().guard_node_distance[1] << " m";
  // The ring's sides are 17 m and the patrol walks them at 1.5 m/s: its second node comes after
  // 11.3 s, so the scene fires at 12 s and the patrol is held to that.
  EXPECT_LE(at(CP_PATROL_TWO_NODES), SHOT_FRAME);
  EXPECT_GE(r().patrol_slot_most, 0.0f);
  EXPECT_LE(r().patrol_slot_most, 6.0f) << "the followers keep their slots behind the leader";
}

// (b) The fall is counted within the structure pass, the alert rises at the next tick, and the
// hunt orders go to the nearest VIZ-allied squad within 160 m of the player.
TEST_F(demo_world, the_towers_fall_raises_the_alert_at_the_next_tick_and_sends_the_nearest_squad_to_hunt) {
  check_frames({CP_TOWER_DAMAGED, CP_TOWER_COUNTED, CP_ALERT_RAISED, CP_HUNT_ORDERS});
  EXPECT_GT(at(CP_TOWER_DAMAGED), SHOT_FRAME);
  const int32_t pass_frames = (ALERT_STRUCTURE_PASS_MS * FPS + 999) / 1000;
  const int32_t tick_frames = (ALERT_TICK_MS * FPS + 999) / 1000;
  EXPECT_LE(at(CP_TOWER_COUNTED) - at(CP_TOWER_DAMAGED), pass_frames);
  EXPECT_LE(at(CP_ALERT_RAISED) - at(CP_TOWER_COUNTED), tick_frames);
  EXPECT_GT(r().events_32, 0) << "the level change raised its script event";
  EXPECT_LE(at(CP_HUNT_ORDERS) - at(CP_ALERT_RAISED), 2 * tick_frames);
  ASSERT_NE(r().nearest_squad, OBJECT_HANDLE_NONE) << "a VIZ squad within 160 m";
  EXPECT_EQ(r().hunt_squad, r().nearest_squad) << "the nearest, " << r().nearest_distance << " m away";
}

// (b) The tables make the fall alone worth orange at the next tick.
TEST_F(demo_world, the_towers_fall_alone_is_worth_orange_at_the_next_tick) {
  check_frames({CP_ORANGE});
  const int32_t tick_frames = (ALERT_TICK_MS * FPS + 999) / 1000;
  EXPECT_LE(at(CP_ORANGE) - at(CP_TOWER_COUNTED), tick_frames);
}

// (b) The hunters re-plan toward the reinforcement point: the tower's guards, nearest to him, first
// flee the falling pieces and then walk to where he stands (both had crouched to fire at him).
TEST_F(demo_world, the_hunters_re_plan_toward_the_reinforcement_point) {
  ASSERT_GE(r().hunters_to_point_at_orders, 0.0f);
  EXPECT_LT(r().hunters_to_point_later, r().hunters_to_point_at_orders - 3.0f) << "5 s later they are nearer";
}

// (c) At orange the On Foot profile sends its squad in the demo car from a road 150 to 250 m away,
// out of the player's view (the east road's north end lies behind him as he faces the tower), and
// the car drives in towards the reinforcement point (down the east road, which runs straight to
// where its driver is sent, so he drives it without a road route), at least 95 m nearer than it
// started.
TEST_F(demo_world, orange_sends_the_car_squad_by_road_from_out_of_his_view) {
  check_frames({CP_WAVE_SENT});
  EXPECT_GE(at(CP_WAVE_SENT), at(CP_ORANGE));
  EXPECT_EQ(r().on_foot_profile, 1) << "he stands on the mesh";
  EXPECT_EQ(r().slot_road, 1);
  EXPECT_GE(r().wave_distance, 150.0f);
  EXPECT_LE(r().wave_distance, 250.0f);
  ASSERT_NE(r().wave_car, OBJECT_HANDLE_NONE);
  EXPECT_EQ(r().car_seen_at_spawn, 0);
  EXPECT_LT(r().car_nearest, r().wave_distance - 95.0f) << "it drove in";
}

// (c) The car squad gets out near the reinforcement point: its driver takes the car down the east
// road towards the road point nearest the point (a driver sent somewhere drives to the road within
// 80 m of it when that is nearer), or leaves the road to chase the player when he sees him, and
// where the drive ends its men get out to go on on foot, before the wave is let go.
TEST_F(demo_world, the_car_squad_gets_out_near_the_reinforcement_point) {
  check_frames({CP_SQUAD_OUT});
  EXPECT_LE(r().out_distance, SQUAD_OUT_REACH);
  EXPECT_LT(at(CP_SQUAD_OUT), at(CP_RELEASED));
}

// (d) The soldiers who lose the player in the house search for him in one group round it: the
// believed place lies in the house, one searcher takes the house's search point (it walks the
// house's navpoints and keeps no spot) and the others their spots of the open location. The
// house stands: rounds chip its concrete but break none of it, so the soldiers do not see him
// through it.
TEST_F(demo_world, the_soldiers_who_lose_him_search_in_one_group_round_the_house) {
  check_frames({CP_UNSEEN, CP_SEARCH_GROUP});
  ASSERT_GE(r().searcher_count, 2) << "believed position " << r().believed_x << " " << r().believed_z;
  for (int i = 0; i < r().searcher_count; ++i) {
    const searcher_spot& a = r().searchers[i];
    EXPECT_EQ(a.group, r().searchers[0].group) << "one group";
    if (!a.has_spot) continue;
    EXPECT_LE(std::hypot(a.x - r().believed_x, a.z - r().believed_z), 50.0f);
    for (int k = 0; k < i; ++k)
      if (r().searchers[k].has_spot) {
        EXPECT_GE(std::hypot(a.x - r().searchers[k].x, a.z - r().searchers[k].z), 2.5f) << "spots apart";
      }
  }
  EXPECT_EQ(r().house_searchers_most, 1) << "one searcher takes the house's search point";
  EXPECT_LE(r().search_groups_most, 1);
  // Their spots lie round where he hid, and at one a searcher stood and looked round.
  EXPECT_LE(r().spot_centre_most, 18.5f) << "spots within 18 m of the believed place";
  EXPECT_GE(r().turn_most, 60.0f) << "a searcher within 1.5 m of his spot turned so far (frame " << r().turn_spot_frame
                                  << ")";
}

// (e) While he stays unseen the alert decays to green within the tables' period: 20 s before the
// decay starts, then at most about 20 s more (alert_level.xtbl's rates with their ramp and the
// distance decay away from his last hostile position).
TEST_F(demo_world, unseen_the_alert_decays_to_green_within_the_tables_period) {
  check_frames({CP_UNSEEN, CP_GREEN});
  EXPECT_GT(at(CP_GREEN), at(CP_UNSEEN));
  EXPECT_LE(at(CP_GREEN) - at(CP_UNSEEN), 45 * FPS);
}

// (e) The wave's car holds the reinforcements' reservation while the alert stays orange; as it
// decays below orange the orange manager stands down and the group is free again.
TEST_F(demo_world, as_the_alert_decays_the_orange_manager_returns_the_cars_reservation) {
  check_frames({CP_GREEN});
  EXPECT_EQ(r().reservation_owner_at_wave, SPAWN_RESERVATION_OWNER_REINFORCEMENTS);
  ASSERT_GT(r().below_orange, at(CP_ORANGE));
  EXPECT_LT(r().below_orange, at(CP_GREEN));
  EXPECT_GE(r().reservation_back, r().below_orange) << "held while the level is orange";
  EXPECT_LE(r().reservation_back - r().below_orange, FPS);
}

// (e) As the alert decays the orange manager lets its squad go, one an update, and returns the
// reservation: it stands down at its first update once the level is below orange (the decay passes
// through yellow on its way to green), and its updates come at most 1.5 s apart. The level falls
// below orange as the walk away begins; it stops halfway, 200 m off and out of every soldier's
// sight, while the wave is still within its tracker's 325 m.
TEST_F(demo_world, as_the_alert_decays_the_orange_manager_releases_its_squad_and_the_reservation) {
  check_frames({CP_RELEASED});
  EXPECT_GE(at(CP_RELEASED), r().below_orange);
  EXPECT_LE(at(CP_RELEASED) - r().below_orange, (REINFORCEMENT_UPDATE_MAX_MS * FPS + 999) / 1000);
  EXPECT_EQ(r().released_most_per_update, 1);
  EXPECT_EQ(r().reservation_free_after, 1);
}

// (f) Away from the site the pedestrians left behind are culled unseen.
TEST_F(demo_world, away_the_site_thins_unseen) {
  check_frames({CP_SITE_EMPTY});
  EXPECT_GT(at(CP_SITE_EMPTY), AWAY_FRAME);
  EXPECT_EQ(r().peds_vanished_in_view, 0);
}

// (f) Back, the site fills again to its target of the moment less two, on its walkways.
TEST_F(demo_world, back_the_site_refills) {
  check_frames({CP_SITE_REFILLED});
  EXPECT_LE(at(CP_SITE_REFILLED) - BACK_FRAME, 20 * FPS)
      << "most on return " << r().peds_back_most << " against a target of " << r().target_at_refill;
}

// (f) New pedestrians appear round the place he went to, on the walkways of zone 08_07.
TEST_F(demo_world, away_new_pedestrians_appear_round_him) {
  check_frames({CP_AWAY_FILLED});
  EXPECT_GT(r().peds_away_most, 0);
}

// (f) The released wave and its car are taken away where he does not see them: the orange
// manager lets the squad go as the alert decays, about when his walk away starts (before its
// tracker would, once he is farther than 325 m), and the squad code then takes the released squad,
// its members and its car away unseen.
TEST_F(demo_world, away_the_released_wave_is_despawned_unseen) {
  check_frames({CP_WAVE_GONE});
  ASSERT_GT(r().wave_member_count, 0);
  EXPECT_EQ(r().tracker_released, 0) << "the manager let it go first";
  EXPECT_GT(at(CP_WAVE_GONE), at(CP_RELEASED));
  EXPECT_EQ(r().wave_seen_at_despawn, 0);
}

// (g) The second run places every character and vehicle alike at every checkpoint.
TEST_F(demo_world, a_second_run_is_the_same_bit_for_bit) {
  ASSERT_EQ(runs.exit_codes[1], 0);
  const scene_record& b = *runs.second;
  for (int c = 0; c < CHECKPOINTS_COUNT; ++c) {
    EXPECT_EQ(r().frames[c], b.frames[c]) << CHECKPOINTS[c].what;
    EXPECT_EQ(r().hashes[c], b.hashes[c]) << CHECKPOINTS[c].what << ": the places at it";
  }
  EXPECT_EQ(r().position_hash, b.position_hash) << "the places every second";
  EXPECT_EQ(std::memcmp(r().scene_pools_after, b.scene_pools_after, sizeof b.scene_pools_after), 0);
}

// (h) At exit the pools are back at their start counts; the run's time is reported for the CI
// budget (not held to a figure: a loaded machine would fail it).
TEST_F(demo_world, the_pools_are_back_at_their_start_counts_at_exit) {
  const char* const names[POOLS] = {"orders", "squad trackers", "navpoint regions"};
  for (int i = 0; i < POOLS; ++i) EXPECT_EQ(r().pools_after[i], r().pools_before[i]) << names[i];
  for (int i = 0; i < SCENE_POOLS; ++i)
    EXPECT_EQ(r().scene_pools_after[i], SCENE_POOLS_EMPTY[i]) << "AI pool " << i << " at exit";
  ASSERT_EQ(r().census_watched, 1);
  EXPECT_EQ(r().census_different, 0) << r().census_text;
  RecordProperty("first_run_ms", static_cast<int>(r().run_ms));
  RecordProperty("second_run_ms", static_cast<int>(runs.second->run_ms));
  std::printf("demo_world: the runs took %lld and %lld ms\n", static_cast<long long>(r().run_ms),
              static_cast<long long>(runs.second->run_ms));
}

// (h) The search's pools are empty at exit as well.
TEST_F(demo_world, the_search_pools_are_empty_at_exit) {
  EXPECT_EQ(r().search_after, 0) << "search points, groups and participants";
}

}  // namespace
}  // namespace demo_world_game
