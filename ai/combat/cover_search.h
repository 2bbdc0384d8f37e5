#pragma once
// The cover node search every combat action asks for a node against a threat: the nodes near the
// NPC that face the threat, keep its engagement distances, are free and protect are collected, then
// a uniform-cost walk over the navigation cells and building navpoints (steps toward the threat cost
// more near it) reaches them; the first node taken from the open list wins. At most three searches
// run in a frame across all NPCs. The working set is one static scratch area, so a search never
// runs inside another.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class cover_node;
class navpoint;
class npc;
class object;

constexpr int COVER_SEARCHES_PER_FRAME = 3;
constexpr int COVER_SEARCH_QUERY_MAX = 150;
constexpr int COVER_SEARCH_CANDIDATES_MAX = 100;
constexpr int COVER_SEARCH_NODES_MAX = 350;
constexpr int COVER_SEARCH_THREAT_POINTS_MAX = 5;
constexpr float COVER_SEARCH_DANGER_BASE = 5.0f;
constexpr float COVER_SEARCH_DANGER_RADIUS = 5.0f;
constexpr float COVER_SEARCH_PARTIAL_COST = 5.0f;
constexpr float COVER_SEARCH_NAVPOINT_REACH = 4.0f;
constexpr int MOVERS_QUERY_BRUTE_FORCE_MAX = 100;

struct ai_cover_search_request {
  npc* searcher = nullptr;
  object* threat_object = nullptr;
  cover_node* excluded = nullptr;
  bool accept_partial = false;
  bool no_retreat = false;
  object* bound_object = nullptr;  // what the squad's orders bind the NPC to
  float min_distance_squared = 100.0f;
  float max_distance_squared = 2500.0f;
  float query_radius = 0.0f;
  float search_distance = 0.0f;
  vector3 threat_points[COVER_SEARCH_THREAT_POINTS_MAX];
  int threat_point_count = 0;
  float danger_base = COVER_SEARCH_DANGER_BASE;
  float danger_radius = COVER_SEARCH_DANGER_RADIUS;
  vector3 threat_centre{0.0f, 0.0f, 0.0f};
  vector3 threat_direction{0.0f, 0.0f, 0.0f};
  float threat_distance = 0.0f;
};

// A threat given as a point (more may be appended with ai_cover_search_request_add_point).
void ai_cover_search_request_init(ai_cover_search_request* request, npc* n, const vector3& threat_point,
                                  bool accept_partial, cover_node* excluded, bool no_retreat, float desired_distance);
// A threat object (a human); accept partial and no retreat cleared.
void ai_cover_search_request_init_for_object(ai_cover_search_request* request, npc* n, object* threat,
                                             cover_node* excluded, float desired_distance);
// False (nothing added) when the five points are taken.
bool ai_cover_search_request_add_point(ai_cover_search_request* request, const vector3& point);
// The chosen cover node, or null (no place left this frame, out of reach, nothing found, or a
// search already running: refused with a message).
cover_node* ai_cover_search_run(ai_cover_search_request* request);

// The frame's table of searching NPCs is emptied (the AI frame update).
void ai_cover_search_frame_reset();
// The NPC has a place in this frame's table.
bool cover_search_done_this_frame(const npc* n);

// Counters for the game's exit line, tests and the bench.
struct ai_cover_search_stats {
  int64_t searches = 0;         // searches that took a place in a frame's table
  int64_t frames_at_limit = 0;  // frames whose table ran full
  int32_t most_in_frame = 0;    // the most searches that took a place in one frame
  int64_t refused = 0;          // asked with the table full, or nested
  int32_t last_examined = 0;    // cover nodes looked at by the last search
  int32_t last_candidates = 0;  // candidates it accepted
  int32_t last_nodes = 0;       // search nodes it used
  float last_cost = -1.0f;      // the path cost (f) of its answer, -1 none
};
const ai_cover_search_stats& ai_cover_search_stats_get();
void ai_cover_search_stats_reset();
// Lifts (0) or sets the per-frame limit (the bench); the game keeps 3.
void ai_cover_search_limit_set(int per_frame);

// The step cost of the walk from a to b over length l: l, or l times base^(c(1 - d/radius)) for a
// step heading toward the centre (cosine c) that passes within `radius` of it (distance d).
float ai_cover_search_step_cost(const vector3& a, const vector3& b, const vector3& centre, float base, float radius);

// At most `capacity` cover nodes whose boxes meet the sphere (cover_nodes_in_sphere without a
// filter, ai/search/search_helpers.h).
int ai_collect_cover_nodes_near(const vector3& centre, float radius, object_handle* out, int capacity);
// The building navpoint of kinds 10 to 17 nearest a building node (horizontal distance less its
// radius, height within 1 m); null when none lies within 4 m.
navpoint* cover_node_building_navpoint(const cover_node* node);
// A mover other than the node's own parent stands in the node's spot.
bool cover_node_spot_blocked(const cover_node* node);
// The movers whose boxes overlap the oriented box and that the filter accepts (null: all).
using movers_query_filter = bool (*)(object* mover, void* argument);
int movers_query_obb(const vector3& centre, const matrix33& orientation, const vector3& half_extents,
                     object_handle* out, int capacity, movers_query_filter filter, void* argument);
