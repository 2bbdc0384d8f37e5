// Soldiers on duty in the running demo, at 30 frames a second without the population
// ("demo_duty.txt"): the patrol squad walks its ring round the house node by node, its leader
// moving the squad's one cursor on and the members keeping to their slots behind him, and a member
// stops for a radio check-in 12 to 20 s into the patrol; the tower's two guards, on defend orders,
// take its two guard nodes (one each), face a sector and sweep their gaze, and after 20 s at a
// post their search for another node finds none free, so both keep their posts, the claims
// renewed every frame. The patrol is paused at 25 s: the squad stops where it stands, keeps its
// cursor and its plan; unpaused 6 s later it goes on to the same node. Two runs give the same frames.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/behaviours/patrols.h"
#include "ai/guards/guard_node_search.h"
#include "ai/guards/guard_posts.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/planner/planner.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/scene_record.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/script_event_ids.h"
#include "world/script_listeners.h"
#include "world/world.h"

namespace duty_game {
namespace {

constexpr uint32_t FRAMES = 1800;  // 60 s
constexpr int32_t FPS = 30;
constexpr int32_t PAUSED_FRAMES = 180;  // "demo_duty.txt": 6 s
constexpr int32_t STOP_FRAMES = 30;     // a walker comes to a stand within a second
constexpr uint32_t BRANCH_SEED_FRAME = 690, BRANCH_SEED = 2;
constexpr object_handle TOWER = 0x88000011;
constexpr object_handle HOUSE_RING = 0x88000058;
constexpr object_handle GUARD_NODES[2] = {0x88000066, 0x88000067};
// The ring round the house in its links' order (a spur runs off its east node toward the tower).
constexpr object_handle RING[4] = {0x88000050, 0x88000051, 0x88000052, 0x88000053};
constexpr int EVENTS_MAX = 32;
constexpr int MEMBERS_MAX = 4;
constexpr float CLAIM_SLACK_MS = 40.0f;  // a frame: between two plans the claim is a frame old

struct node_event {
  int32_t frame;
  object_handle node;
  object_handle cursor_before;  // the squad's cursor on the frame before
  float leader_to_node;         // how far the leader stood from the node
  float farthest_member;        // how far the farthest member stood from the leader
};

struct guard_watch {
  object_handle holder = OBJECT_HANDLE_NONE;
  int32_t posted_frame = 0;                   // at the node (1 m) facing its sector within 15 degrees
  int32_t holder_changes = 0;                 // another holder after posting
  int32_t stale_claims = 0;                   // posted frames whose claim was not renewed
  int32_t searches_kept = 0;                  // 20 s at the post ran out and the post was kept
  int32_t at_post_ms = 0;                     // the last frame's time at the post
  int32_t searches_asked = 0;                 // frames after 20 s at the post
  int32_t other_found = 0;                    // of them, frames the node search found another node
  float look_left = 0.0f, look_right = 0.0f;  // the gaze's widest angles from the facing, degrees
};

struct scene_record {
  int32_t frame = 0;
  object_handle patrol_squad = OBJECT_HANDLE_NONE, guards_squad = OBJECT_HANDLE_NONE;
  // The patrol.
  object_handle cursor = OBJECT_HANDLE_NONE;
  node_event events[EVENTS_MAX] = {};
  int32_t event_count = 0;
  int32_t timer_set_frame = 0, timer_due_frame = 0;  // the leader's check-in timer
  int32_t check_in_frame = 0;
  // The pause.
  int32_t pause_frame = 0, unpause_frame = 0;
  object_handle cursor_at_pause = OBJECT_HANDLE_NONE;
  int32_t cursor_moves_paused = 0, plan_left_paused = 0, events_paused = 0;
  vector3 stood[MEMBERS_MAX] = {};
  float most_moved_paused = 0.0f;
  // The guards.
  guard_watch guards[2];
  // Frame marks of both runs.
  uint32_t hash = 2166136261u;
};

scene_record* g_record = nullptr;

bool step_is(const npc* n, const char* name) {
  const ai_action* a = n && n->ai_info ? ai_plan_action_at(&n->ai_info->planner, 0) : nullptr;
  return a && a->display_name && std::strcmp(a->display_name, name) == 0;
}

float farthest_from_leader(const object_squad* s, const npc* leader) {
  float most = 0.0f;
  for (int i = 0; i < s->member_count; ++i)
    if (npc* m = npc_from_handle(s->members[i]); m && m != leader && !m->is_dead())
      most = std::max(most, vector3_distance_xz(m->position, leader->position));
  return most;
}

// The node events of every squad: those of the scene's patrol are kept in order.
int on_node_event(int, uint32_t squad, uint32_t node, float, uint32_t) {
  scene_record& r = *g_record;
  object_squad* s = squad_from_handle(squad);
  if (squad != r.patrol_squad || !s) return 0;
  if (r.pause_frame && !r.unpause_frame) ++r.events_paused;
  if (r.event_count >= EVENTS_MAX) return 0;
  node_event& e = r.events[r.event_count++];
  e.frame = r.frame;
  e.node = node;
  e.cursor_before = r.cursor;
  const npc* leader = npc_from_handle(squad_get_leader(s));
  const object* point = object_from_handle(node);
  e.leader_to_node = leader && point ? vector3_distance_xz(leader->position, point->position) : -1.0f;
  e.farthest_member = leader ? farthest_from_leader(s, leader) : -1.0f;
  r.hash = scene_hash_mix(r.hash, static_cast<float>(e.frame));
  return 0;
}

void find_squads() {
  scene_record& r = *g_record;
  if (r.patrol_squad == OBJECT_HANDLE_NONE)
    if (object_squad* s = scene_squad_with_orders_on(HOUSE_RING)) r.patrol_squad = s->handle;
  if (r.guards_squad == OBJECT_HANDLE_NONE)
    if (object_squad* s = scene_squad_with_orders_on(TOWER)) r.guards_squad = s->handle;
}

// The pause is told by the patrol's own flag, set and cleared by the script's lines.
void watch_pause(object_squad* s) {
  scene_record& r = *g_record;
  const bool paused = patrol_is_paused(patrol_from_handle(HOUSE_RING));
  if (paused && !r.pause_frame) {
    r.pause_frame = r.frame;
    r.cursor_at_pause = s->patrol_point;
  }
  if (!paused && r.pause_frame && !r.unpause_frame) r.unpause_frame = r.frame;
  if (!paused) return;
  const npc* leader = npc_from_handle(squad_get_leader(s));
  if (s->patrol_point != r.cursor_at_pause) ++r.cursor_moves_paused;
  if (!step_is(leader, "default patrol")) ++r.plan_left_paused;
  for (int i = 0; i < s->member_count && i < MEMBERS_MAX; ++i) {
    const npc* m = npc_from_handle(s->members[i]);
    if (!m) continue;
    if (r.frame == r.pause_frame + STOP_FRAMES) r.stood[i] = m->position;
    if (r.frame > r.pause_frame + STOP_FRAMES)
      r.most_moved_paused = std::max(r.most_moved_paused, vector3_distance_xz(m->position, r.stood[i]));
  }
}

void watch_patrol() {
  scene_record& r = *g_record;
  object_squad* s = squad_from_handle(r.patrol_squad);
  if (!s) return;
  if (const npc* leader = npc_from_handle(squad_get_leader(s)); leader && leader->ai_info && !r.check_in_frame) {
    const timestamp& t = leader->ai_info->patrol.action_timer;
    if (!r.timer_set_frame && timestamp_valid(t)) r.timer_set_frame = r.frame;
    if (!r.timer_due_frame && timestamp_valid(t) && timestamp_elapsed(t)) r.timer_due_frame = r.frame;
  }
  for (int i = 0; i < s->member_count; ++i) {
    const npc* m = npc_from_handle(s->members[i]);
    if (!r.check_in_frame && step_is(m, "patrol check in")) r.check_in_frame = r.frame;
  }
  watch_pause(s);
  r.cursor = s->patrol_point;
}

// The gaze's angle from the NPC's facing, in degrees (positive to its right).
float gaze_angle(const npc* n) {
  const float fx = n->orientation.forward.x, fz = n->orientation.forward.z;
  const float lx = n->look_point.x - n->position.x, lz = n->look_point.z - n->position.z;
  const float dot = fx * lx + fz * lz, cross = fx * lz - fz * lx;
  return std::atan2(-cross, dot) * 57.29578f;
}

void watch_guard(int k) {
  scene_record& r = *g_record;
  guard_watch& g = r.guards[k];
  guard_node* node = guard_node_from_handle(GUARD_NODES[k]);
  npc* holder = node ? npc_from_handle(node->holder) : nullptr;
  if (!holder || !holder->ai_info || holder->is_dead()) return;
  npc_ai_info* info = holder->ai_info;
  if (!g.posted_frame) {
    vector3 d;
    const bool near = vector3_distance_xz(holder->position, node->position) <= 1.0f;
    const bool facing = guard_node_look_direction(node, static_cast<int8_t>(info->guard_facing), &d) &&
                        holder->orientation.forward.x * d.x + holder->orientation.forward.z * d.z >= GUARD_FACING_COS;
    if (!near || !facing) return;
    g.posted_frame = r.frame;
    g.holder = holder->handle;
    r.hash = scene_hash_mix(r.hash, static_cast<float>(r.frame));
  }
  if (holder->handle != g.holder) ++g.holder_changes;
  if (static_cast<float>(timestamp_time_left(node->hold_timer)) < AI_GUARD_CLAIM_MS - CLAIM_SLACK_MS) ++g.stale_claims;
  const int32_t at_post = ai_guard_time_at_post(info);
  if (g.at_post_ms >= GUARD_POST_ROTATE_MS - 100 && at_post < g.at_post_ms && info->guard_node == node->handle) {
    ++g.searches_kept;
    r.hash = scene_hash_mix(r.hash, static_cast<float>(r.frame));
  }
  g.at_post_ms = at_post;
  // The search the post's 20 s run to: no other node of the tower is free for the guard.
  if (at_post >= GUARD_POST_ROTATE_MS) {
    ++g.searches_asked;
    const guard_node* other = guard_node_search(holder, GUARD_SEARCH_OTHER_NODE);
    if (other && other != node) ++g.other_found;
  }
  const float a = gaze_angle(holder);
  g.look_left = std::min(g.look_left, a);
  g.look_right = std::max(g.look_right, a);
}

void observe(float) {
  scene_record& r = *g_record;
  ++r.frame;
  // At node 52 the ring meets the spur to node 54, and the leader takes the spur on a coin flip:
  // the seed is fixed just before he gets there, so that the draws the rest of the game made up to
  // then (the army's drive-by squad from 20 s on) do not decide his way round.
  demo_fix_random_at(static_cast<uint32_t>(r.frame), BRANCH_SEED_FRAME, BRANCH_SEED);
  if (r.frame == 1) script_listener_add(SCRIPT_EVENT_PATROL_NODE_REACHED, SCRIPT_LISTENER_ANY_OBJECT, on_node_event, 0);
  find_squads();
  watch_patrol();
  watch_guard(0);
  watch_guard(1);
}

scene_record* g_runs[2] = {};
int exit_codes[2] = {-1, -1};

class duty_game : public demo_game {
 protected:
  duty_game() { frame_time_us_ = 33333; }
  static void SetUpTestSuite() {
    for (scene_record*& run : g_runs) run = scene_record_map<scene_record>();
  }
  static void TearDownTestSuite() {
    for (scene_record*& run : g_runs) {
      scene_record_unmap(run);
      run = nullptr;
    }
  }
  // Both runs, once for the file.
  void SetUp() override {
    ASSERT_NE(g_runs[0], nullptr);
    ASSERT_NE(g_runs[1], nullptr);
    if (g_runs[0]->frame == 0)
      for (int i = 0; i < 2; ++i) {
        g_record = g_runs[i];
        exit_codes[i] = this->run("demo_duty.txt", FRAMES, observe).exit_code;
        g_record = nullptr;
      }
    ASSERT_EQ(exit_codes[0], 0);
    ASSERT_EQ(exit_codes[1], 0);
  }
  const scene_record& r() const { return *g_runs[0]; }
};

// Where a node stands in the ring's order.
int ring_index(object_handle node) {
  for (int i = 0; i < 4; ++i)
    if (RING[i] == node) return i;
  return -1;
}

TEST_F(duty_game, the_patrol_walks_its_ring_node_by_node_behind_its_leaders_cursor) {
  ASSERT_NE(r().patrol_squad, OBJECT_HANDLE_NONE);
  ASSERT_GE(r().event_count, 4) << "the patrol reaches its nodes";
  int way = 0;
  for (int i = 0; i < r().event_count; ++i) {
    const node_event& e = r().events[i];
    SCOPED_TRACE(testing::Message() << "event " << i << " at frame " << e.frame);
    EXPECT_GE(ring_index(e.node), 0) << "a node of the ring";
    EXPECT_EQ(e.node, e.cursor_before) << "the node the squad's cursor was on";
    EXPECT_LE(e.leader_to_node, 2.0f) << "raised by the leader at the node";
    if (i > 0) {
      // The next node of the ring each time, always the same way round.
      const int step = (ring_index(e.node) - ring_index(r().events[i - 1].node) + 4) % 4;
      EXPECT_TRUE(step == 1 || step == 3) << "the next node of the ring";
      if (i == 1) way = step;
      EXPECT_EQ(step, way) << "the same way round";
    }
    // The members walk in their slots behind the leader once the squad has formed on the ring.
    if (i > 0) {
      EXPECT_LE(e.farthest_member, 6.0f);
    }
  }
}

TEST_F(duty_game, a_member_checks_in_on_the_radio_12_to_20_s_into_the_patrol) {
  ASSERT_GT(r().timer_set_frame, 0) << "the patrol step set its check-in timer";
  ASSERT_GT(r().timer_due_frame, 0);
  const int32_t due = r().timer_due_frame - r().timer_set_frame;
  EXPECT_GE(due, 12 * FPS);
  EXPECT_LE(due, 20 * FPS + 1);
  ASSERT_GT(r().check_in_frame, 0) << "nobody checked in";
  EXPECT_GE(r().check_in_frame, r().timer_due_frame);
  // The plan takes the step at its next rating, which comes every 1.5 to 3 s (4 to 6 s at most).
  EXPECT_LE(r().check_in_frame - r().timer_due_frame, 6 * FPS);
}

TEST_F(duty_game, the_paused_patrol_stands_and_goes_on_to_the_same_node) {
  ASSERT_NE(r().cursor_at_pause, OBJECT_HANDLE_NONE);
  EXPECT_EQ(r().unpause_frame - r().pause_frame, PAUSED_FRAMES);
  EXPECT_EQ(r().cursor_moves_paused, 0) << "the cursor holds";
  EXPECT_EQ(r().events_paused, 0) << "no node is reached";
  EXPECT_EQ(r().plan_left_paused, 0) << "the leader's step neither fails nor ends";
  EXPECT_LE(r().most_moved_paused, 0.2f) << "every member stands where it stopped";
  const node_event* next = nullptr;
  for (int i = 0; i < r().event_count && !next; ++i)
    if (r().events[i].frame >= r().unpause_frame) next = &r().events[i];
  ASSERT_NE(next, nullptr) << "the patrol goes on";
  EXPECT_EQ(next->node, r().cursor_at_pause);
}

TEST_F(duty_game, the_two_guards_take_one_tower_node_each_and_keep_them) {
  ASSERT_NE(r().guards_squad, OBJECT_HANDLE_NONE);
  for (int k = 0; k < 2; ++k) {
    const guard_watch& g = r().guards[k];
    SCOPED_TRACE(testing::Message() << "node " << k);
    ASSERT_GT(g.posted_frame, 0) << "a guard stands at the node facing its sector";
    EXPECT_EQ(g.holder_changes, 0) << "the post is kept";
    EXPECT_EQ(g.stale_claims, 0) << "the claim is renewed every frame";
    EXPECT_GT(g.searches_asked, 0) << "20 s at the post";
    EXPECT_EQ(g.other_found, 0) << "no other node is free";
    EXPECT_LE(g.look_left, -20.0f) << "the gaze sweeps left";
    EXPECT_GE(g.look_right, 20.0f) << "and right";
  }
  EXPECT_NE(r().guards[0].holder, r().guards[1].holder) << "one guard a node";
  EXPECT_GE(r().guards[0].searches_kept + r().guards[1].searches_kept, 1)
      << "a guard's own search after 20 s at its post kept it there";
}

TEST_F(duty_game, a_second_run_gives_the_same_frames) {
  const scene_record& a = *g_runs[0];
  const scene_record& b = *g_runs[1];
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.event_count, b.event_count);
  EXPECT_EQ(a.check_in_frame, b.check_in_frame);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(a.guards[k].posted_frame, b.guards[k].posted_frame);
}

}  // namespace
}  // namespace duty_game
