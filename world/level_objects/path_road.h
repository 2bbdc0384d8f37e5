#pragma once
// The "object_path_road" level object (type 34): one road, a chain of nodes joined by cubic curves
// with a half-width at every node, junctions to other roads and a flag word. All loaded roads form
// the road network: this file answers the curve, the road nearest a point, the per-road lists of
// closed links (script breaks, saved with the game; roadblock closures) and the relaxation step the
// navigation's road search applies to every node it reaches.

#include <cstdint>

#include "base/vector.h"
#include "world/object.h"

class cfile;

constexpr uint8_t PATH_ROAD_TYPE = 34;
constexpr uint16_t PATH_ROAD_CAPACITY = 322;

// Bytes of the packed records in "path_road_data" and of "path_road_struct".
constexpr int PATH_ROAD_NODE_BYTES = 28;
constexpr int PATH_ROAD_JUNCTION_BYTES = 8;
constexpr int PATH_ROAD_STRUCT_BYTES = 16;
// Tangent handles are stored unscaled; the reader multiplies them once.
constexpr float PATH_ROAD_TANGENT_SCALE = 0.707f;

// Stored flag bits (the property's bits 0..5 move up one, bit 6 becomes 0x100, bit 7 stays).
constexpr uint32_t ROAD_FLAG_AMBIENT = 0x2;
constexpr uint32_t ROAD_FLAG_RESTRICTED_DIRECTION = 0x20;
constexpr uint32_t ROAD_FLAG_SPECIAL = 0x40;
constexpr uint32_t ROAD_FLAG_HIDDEN = 0x80;
constexpr uint32_t ROAD_FLAG_NO_REINFORCEMENTS = 0x100;
constexpr uint32_t ROAD_FLAGS_DEFAULT = ROAD_FLAG_AMBIENT;

// Break kinds: 1 no crossing from node i+1 back to i, 2 none from i to i+1, 3 closed both ways.
constexpr int ROAD_BREAK_BACKWARD = 1;
constexpr int ROAD_BREAK_FORWARD = 2;
constexpr int ROAD_BREAK_BOTH = 3;
constexpr int ROAD_LINK_LIST_MAX = 4;
constexpr int ROAD_BREAK_LINK_MAX = 63;  // six bits of an entry
constexpr float ROAD_BREAK_RADIUS = 30.0f;
constexpr float ROAD_UNDER_RADIUS = 10.0f;

struct path_road_node {
  vector3 position;
  vector3 tangent;  // already scaled
  float width;      // half-width in metres
};

struct path_road_junction {
  object_handle road;  // the other road, OBJECT_HANDLE_NONE for none
  uint16_t node_a;     // on this road
  uint16_t node_b;     // on the other road
};

// Per node: which item of the current road search holds it, valid while its generation is the
// search's.
struct path_road_search_slot {
  uint16_t item;
  uint32_t generation;
};

class object_path_road : public object {
 public:
  const char* get_class_name() override { return "object_path_road"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void release() override;

  int32_t node_count = 0;
  path_road_node* nodes = nullptr;
  int32_t junction_count = 0;
  path_road_junction* junctions = nullptr;
  path_road_search_slot* search_slots = nullptr;
  uint32_t reserved = 0;
  uint32_t flags = ROAD_FLAGS_DEFAULT;
  uint8_t break_count = 0;
  uint8_t breaks[ROAD_LINK_LIST_MAX] = {};  // kind << 6 | link
  uint8_t closure_count = 0;
  uint8_t closures[ROAD_LINK_LIST_MAX] = {};  // link
};

object_path_road* path_road_from_object(object* o);
object_path_road* path_road_from_handle(object_handle handle);

// ---- the curve ----
vector3 path_road_get_point_at(const object_path_road* road, float p);
vector3 path_road_get_tangent_at(const object_path_road* road, float p);
float path_road_get_value_at(const object_path_road* road, float p);
// The node at index (taken as 16 bits, clamped to the last); null for a road without nodes.
const path_road_node* path_road_get_node(const object_path_road* road, int index);
// The parameter of the road point nearest `point` (five refinements of the nearest straight
// link), snapped off closed links unless keep_exact; -1 for a road of fewer than two nodes.
float path_road_find_nearest_param(const object_path_road* road, const vector3& point, vector3* out_nearest,
                                   bool keep_exact);

// ---- nearest roads ----
// The best of the candidates for the point (null, nearest zero and parameter -1 when none).
object_path_road* path_road_choose_best(object_path_road* const* candidates, int count, const vector3& point,
                                        vector3* out_nearest, float* out_param, bool keep_exact,
                                        const vector3* direction, const object_path_road* preferred);
object_path_road* path_road_find_near(const vector3& point, bool allow_special, vector3* out_nearest, float* out_param,
                                      float radius, bool keep_exact, const vector3* direction,
                                      const object_path_road* preferred, bool allow_hidden);
object_path_road* path_road_find_nearest(const vector3& point, bool allow_special, float radius);
// The road the point stands on (within its width there), searched within 10 m.
object_path_road* path_road_find_under(const vector3& point);
object_path_road* path_road_find_nearest_in_zone(const vector3& point, vector3* out_nearest, float* out_param,
                                                 int zone_index);
// Whether a point whose nearest parameter lies within 0.05 of an end of the road lies beyond that
// end: behind the end node, measured along the road's direction there. A point beside the road
// a little way in is not beyond it, however the rounding of its nearest point falls.
bool path_road_point_beyond_end(const object_path_road* road, const vector3& point, float p);
// -1 when direction . tangent(p) has its sign bit set (negative zero too), else +1; 0 for no road.
float path_road_direction_sign(const object_path_road* road, const vector3& direction, float p);

// ---- breaks and closures ----
int path_road_get_link_kind(const object_path_road* road, int link);
// False for kind 0, a full list, or a link that six bits cannot hold (with a reason).
bool path_road_set_link_kind(object_path_road* road, int link, int kind);
bool path_road_clear_link_kind(object_path_road* road, int link);
bool path_road_has_link(const object_path_road* road, int link);
bool path_road_close_link(object_path_road* road, int link);
bool path_road_open_link(object_path_road* road, int link);
// The script's break and rejoin at a trigger's position: the road within 30 m, its link there.
bool path_road_break_near(const vector3& point);
bool path_road_rejoin_near(const vector3& point);

// ---- the road search ----
// One item of a road search (the navigation's search owns the array): cost so far, heuristic,
// predecessor, whether it is still open, its place in the open heap, and the node it stands for.
struct road_search_item {
  float cost;
  float heuristic;
  object_handle previous_road;
  int16_t previous_node;
  uint8_t open;
  uint16_t heap_position;
  object_handle road;
  uint16_t node;
};

// A search in progress: its items, the open heap of item indexes and its generation.
struct road_search {
  road_search_item* items = nullptr;
  int capacity = 0;
  int count = 0;
  uint16_t* heap = nullptr;
  int heap_count = 0;
  uint32_t generation = 0;
};

// Permissions of a road search's caller.
constexpr uint32_t ROAD_SEARCH_RESTRICTED = 0x1;  // may run node i -> i+1 on restricted roads
constexpr uint32_t ROAD_SEARCH_SPECIAL = 0x2;     // may enter special roads through a junction
constexpr uint32_t ROAD_SEARCH_HIDDEN = 0x4;      // may use 0x80 roads and ignores closures (exact)

// One step of a found road path.
struct road_path_step {
  object_handle road;
  uint16_t node;
};

// The step for a node reached with `cost`: improves an open item (never reopens a closed one) or
// adds a new one; false when the search's items are full.
bool path_road_relax_edge(uint16_t node, const vector3& goal, object_path_road* road, object_path_road* previous_road,
                          int16_t previous_node, float cost, road_search* search, bool invert, bool exact);
// The search slot of a node, valid for this search; null otherwise.
path_road_search_slot* path_road_slot(object_path_road* road, int node, const road_search* search);

// ---- saved breaks (a section of the world save) ----
bool path_roads_save_breaks(cfile* file);
// Counts are checked against the bytes left; entries of handles that name no road are dropped.
bool path_roads_load_breaks(cfile* file);
// Whether a block's road buffers would be read (false with the reason); `named` names the road
// in the reason.
bool path_road_block_check(const prop_block* block, const object* named);
// The world load empties the "road splines" pool the roads' records come from.
void path_roads_world_load();

bool path_road_class_install();
