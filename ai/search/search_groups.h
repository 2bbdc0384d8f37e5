#pragma once
// The bookkeeping that keeps several searchers of one lost enemy from looking in the same places:
// one group per hunted human (the believed position it is organised around and its points: the
// open location and up to nine nearby buildings), one participant per searching character (the
// point it was given, the spot it walks to and the trail of spots it has seen) and the points
// themselves. Three fixed pools (100 points, 12 groups, 25 participants), each behind its own
// re-entrant lock; records are named by ids of a 7-bit index and a 25-bit serial shared by the
// three pools. The spot walk over the foot mesh and the choice of a cover node to search from
// live here too. Nothing is kept across a world load.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class cover_node;
class human;
class npc;
class object;
struct nav_cell;

constexpr int SEARCH_POINTS_MAX = 100;
constexpr int SEARCH_GROUPS_MAX = 12;
constexpr int SEARCH_PARTICIPANTS_MAX = 25;
constexpr int SEARCH_GROUP_POINTS_MAX = 10;
constexpr int SEARCH_BUILDINGS_MAX = 9;
constexpr int SEARCH_BUILDING_CANDIDATES = 25;
constexpr int SEARCH_TRAIL_MAX = 8;
constexpr int SEARCH_COVER_CANDIDATES = 25;
constexpr uint32_t SEARCH_SERIAL_MASK = 0x1FFFFFF;
constexpr int32_t SEARCH_ID_NONE = -1;

constexpr int32_t SEARCH_RELOCATION_MS = 10000;
constexpr int32_t SEARCH_GROUP_IDLE_MS = 5000;
constexpr int32_t SEARCH_KEEP_ALIVE_MS = 15000;
constexpr int32_t SEARCH_POINT_SEARCHED_MS = 20000;
constexpr float SEARCH_RELOCATION_GAIN = 15.0f;
constexpr float SEARCH_BUILDING_RADIUS = 15.0f;
constexpr float SEARCH_BUILDING_BOX_SQUARED = 15.0f;
constexpr float SEARCH_LOCATION_SAME_SQUARED = 56.25f;  // two location points within 7.5 m are one
constexpr float SEARCH_BUILDING_BONUS = 0.3f;
constexpr float SEARCH_PARTNER_RANGE = 12.0f;
constexpr float SEARCH_SPOT_RANGE = 50.0f;
constexpr float SEARCH_TRAIL_EXCLUSION = 2.5f;
constexpr float SEARCH_COVER_MIN_VIEW = 5.0f;

enum search_point_kind : int32_t { SEARCH_POINT_BUILDING = 0, SEARCH_POINT_LOCATION = 1 };
enum search_point_state : int32_t {
  SEARCH_POINT_OPEN = 0,
  SEARCH_POINT_TAKEN = 1,
  SEARCH_POINT_SEARCHED = 2,
  SEARCH_POINT_FINISHED = 3
};
enum search_outcome : int32_t { SEARCH_REPORT_SEARCHED = 0, SEARCH_REPORT_FINISHED = 1, SEARCH_REPORT_ALIVE = 2 };

struct search_point {
  int32_t kind = SEARCH_POINT_LOCATION;
  object_handle building = OBJECT_HANDLE_NONE;
  vector3 position{0.0f, 0.0f, 0.0f};
  int32_t state = SEARCH_POINT_OPEN;
  timestamp state_timer;  // set only while searched recently
  int32_t id = SEARCH_ID_NONE;
  uint8_t searchers = 0;  // participants whose point this is
  uint8_t lists = 0;      // groups that list it
};

struct search_group {
  object_handle target = OBJECT_HANDLE_NONE;
  vector3 centre{0.0f, 0.0f, 0.0f};
  timestamp relocation_timer;
  int32_t points[SEARCH_GROUP_POINTS_MAX] = {};
  int32_t point_count = 0;
  timestamp idle_timer;  // armed while the group has no members
  int32_t id = SEARCH_ID_NONE;
  uint8_t members = 0;
};

struct search_participant {
  object_handle npc = OBJECT_HANDLE_NONE;
  int32_t id = SEARCH_ID_NONE;
  uint8_t has_spot = 0;
  vector3 view_point{0.0f, 0.0f, 0.0f};
  vector3 spot{0.0f, 0.0f, 0.0f};
  nav_handle cell = NAV_HANDLE_NONE;
  object_handle cover_node = OBJECT_HANDLE_NONE;
  vector3 trail[SEARCH_TRAIL_MAX] = {};
  int32_t trail_count = 0;
  int32_t trail_newest = 0;
  timestamp keep_alive;
  int32_t group = SEARCH_ID_NONE;
  int32_t point = SEARCH_ID_NONE;
};

// What the search did since the last world load (the exit line's figures).
struct search_stats {
  int32_t searches_started = 0;  // groups made
  int32_t points_visited = 0;    // spots and building navpoints a searcher reached and looked round at
  int32_t most_participants = 0;
};

// ---- the pools ----
// The serial back at 0 and every record of the three pools freed (the AI's world load).
void search_level_reset();
// Frees every search point, group and participant, keeping the counts for the exit line (the world
// is left).
void search_pools_free();
// The per-frame upkeep: participants whose character is gone, dead, silent for 15 s or holding a
// stale point or group are released; groups whose target is gone or dead are released, and a
// group that has been empty for 5 s (a searcher who joins in between disarms that); points nobody
// holds or lists are freed and searched points open again after their 20 s.
void search_frame_update();
int search_points_used();
int search_groups_used();
int search_participants_used();
const search_stats& search_stats_get();
// The id a record in slot `index` gets with the serial (-1 for an index above 126).
int32_t search_id_make(int index, uint32_t serial);
// The serial the next allocation takes (tests of its wrap).
void search_serial_set(uint32_t serial);

// ---- lookups by id (none for -1, a slot out of range or a slot that holds another id) ----
search_point* search_point_from_id(int32_t id);
search_group* search_group_from_id(int32_t id);
search_participant* search_participant_from_id(int32_t id);
search_group* search_group_of_target(object_handle target);
search_participant* search_participant_of_npc(object_handle npc);

// ---- joining and reporting ----
// Joins the searcher to the search for the target (making the group on the first join), gives it
// a point and answers its participant id; -1 without a belief about the target, a full pool or
// no point to give.
int32_t search_join(npc* searcher, human* target);
search_point* search_participant_point(int32_t participant);
// The npc's participant leaves its group (the point goes back); false for a stale id or another npc.
bool search_leave(const npc* n, int32_t participant);
// 0 searched (the point rests 20 s), 1 finished (the point is done for as long as it lives): the
// participant leaves its group and ends in the next frame; 2 keeps the participant alive 15 s.
// False for a stale id.
bool search_report(int32_t participant, int outcome);
// The participant's searcher reached a spot or a building navpoint and looked round there (the
// exit line's count); false for a stale id.
bool search_note_visit(int32_t participant);
bool search_group_exists(object_handle target);
// The participant's spot lies within 18 m of its group's centre (a spot chosen outward from it,
// walked to by path however far round a corner it lies).
bool search_spot_round_centre(int32_t participant);
// Offers a believed position to the group: it moves there (and rebuilds its points) when it lies
// 15 m closer to the target's real position, at most once every 10 s. True when it moved.
bool search_group_relocate(search_group* group, const vector3& believed);
// A searcher the npc may accompany, or null: the npc's followed searcher, else the nearest allied
// searcher of a location point within 12 m whom nobody follows (squad mates first).
npc* search_find_partner(npc* n);

// Hands the human a searcher spotted to that searcher's search: the group hunting it moves to
// where it was seen; a stale id or another human does nothing.
void ai_search_hand_off(int32_t search, human* h);

// ---- spots and cover ----
// A spot of the foot mesh 8-18 m out from the group's centre, clear of the trails and the others'
// spots (false when all are refused); where the mesh has none round the centre, the walk from the
// npc towards unseen corners within 50 m of it.
bool search_find_spot(npc* n, human* target, vector3* out_view, vector3* out_spot, nav_cell** out_cell);
// A cover node to search from on the way to the view point, or null (also under 5 m from it).
cover_node* search_choose_cover(npc* n, const vector3& view, const vector3& spot, nav_cell* spot_cell);
bool search_get_spot(int32_t participant, vector3* out_spot, vector3* out_view, nav_cell** out_cell,
                     cover_node** out_cover);
bool search_set_spot(int32_t participant, const vector3& view, const vector3& spot, const nav_cell* cell,
                     const cover_node* cover);
void search_clear_spot(int32_t participant, const vector3& position);
void search_drop_spot(int32_t participant);
void search_clear_cover(int32_t participant);
void search_trail_push(int32_t participant, const vector3& position);
// The spot is acceptable for the npc's search: within 50 m of the centre and 2.5 m clear of every
// allied searcher's spot and trail (for the walk and its tests).
bool search_cell_acceptable(const npc* n, const search_group* group, const nav_cell* cell);
