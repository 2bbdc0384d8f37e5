#pragma once
// The "cover_node" level object (type 9, class kind 3): a spot where a character takes cover,
// low (crouching) or high, with the sides it may fire from and the arcs it protects against and
// shoots into. Designers place them; vehicles make them at run time. The combat AI rates them;
// hits, threats and building damage take them out of use.

#include <cstdint>

#include "base/timestamp.h"
#include "world/level_objects/node_geometry.h"
#include "world/object.h"

constexpr uint8_t COVER_NODE_TYPE = OBJECT_TYPE_COVER_NODE;
constexpr uint16_t COVER_NODE_CAPACITY = 5120;
constexpr int COVER_NODE_DATA_BYTES = 13;
constexpr int COVER_NODE_QUERY_MAX = 64;

// state_flags: the low four bits say why the node is out of use.
constexpr uint8_t COVER_NODE_REASON_MASK = 0x0f;
constexpr uint8_t COVER_NODE_THREATENED = 3;
constexpr uint8_t COVER_NODE_HIT = 4;
constexpr uint8_t COVER_NODE_DESTROYED = 7;
constexpr uint8_t COVER_NODE_READ = 0x20;
constexpr uint8_t COVER_NODE_LOW = 0x80;
// firing_flags.
constexpr uint8_t COVER_FIRE_STANDING = 0x1;
constexpr uint8_t COVER_FIRE_LEFT = 0x2;
constexpr uint8_t COVER_FIRE_RIGHT = 0x4;
constexpr uint8_t COVER_OFF_MESH = 0x8;
constexpr uint8_t COVER_BY_NAVPOINTS = 0x10;
constexpr uint8_t COVER_FIRE_ANY = COVER_FIRE_STANDING | COVER_FIRE_LEFT | COVER_FIRE_RIGHT;

constexpr int32_t COVER_NODE_HIT_WINDOW_MS = 300000;
constexpr int32_t COVER_NODE_HIT_OUT_MS = 15000;
constexpr int32_t COVER_NODE_THREAT_OUT_MS = 10000;

class cover_node : public object {
 public:
  const char* get_class_name() override { return "cover_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void on_parent_event(int event) override;
  void release() override;

  vector3 nav_position;
  int64_t nav_cell = -1;
  timestamp hit_window;
  timestamp available_from;  // unset: out of use for good
  uint8_t state_flags = 0;
  uint8_t firing_flags = 0;
  uint8_t hit_count = 0;
  uint8_t threat_counter = 0;
  uint8_t off_left = 0, off_right = 0;  // degrees
  uint8_t def_left = 0, def_right = 0;
};

cover_node* cover_node_from_object(object* o);
cover_node* cover_node_from_handle(object_handle handle);

bool cover_node_available(const cover_node* node);
// The first other human that uses the node or stands near it; none when `human` uses it.
object_handle cover_node_find_other_user(const cover_node* node, object_handle human);
// Where a character fires from at the node towards the target, its pose (0 high right, 1 high
// left, 2 low right, 3 low left) and whether over the top; false when the node allows no side.
bool cover_node_fire_position(const vector3& target, const cover_node* node, vector3* out, int* pose,
                              bool* over_the_top);
bool cover_node_in_offensive_arc(const vector3& direction, const cover_node* node);
bool cover_node_in_defensive_arc(const vector3& direction, const cover_node* node);
bool cover_node_has_line_of_fire(const cover_node* node, const vector3& target_point);
// 0 not usable, 1 protects only, 2 can fire from.
int cover_node_rate(object_handle human, const cover_node* node, const vector3& target_point, bool check_other_user,
                    bool check_line, bool check_range);
bool cover_node_protects(const cover_node* node, object_handle human, const vector3& target_point,
                         bool check_other_user);
// The protection rating against a point: 0 none (the node is out of use, another human uses it
// with `check_other_user`, or the horizontal direction to the point lies outside the protection
// arc), 1 partial (the line from the point to the hidden user's head passes over the cover: a near
// or raised point looks over low cover), 2 full. Unlike cover_node_rate, firing is not rated.
int cover_node_rate_against_point(const cover_node* node, object_handle human, const vector3& point,
                                  bool check_other_user);
// The rating against a threat human's eye (`threat_eye`); `outside_cover`: the human has not got into
// the node's cover state yet, so another human at the node counts.
int cover_node_rate_against_threat(const vector3& threat_eye, const cover_node* node, object_handle human,
                                   bool outside_cover);
// Heights of the cover and of its hidden user's head above the node, and where the cover stands.
constexpr float COVER_LOW_TOP = 1.0f;
constexpr float COVER_HIGH_TOP = 2.0f;
constexpr float COVER_LOW_HEAD = 0.9f;
constexpr float COVER_HIGH_HEAD = 1.6f;
constexpr float COVER_FRONT = 0.2f;
constexpr float COVER_HEAD_BACK = 0.3f;
void cover_node_on_hit(cover_node* node);
void cover_node_on_threat(cover_node* node);
void cover_nodes_on_mover_destroyed(object* mover);
void cover_nodes_on_destruction(const node_damage_region& region);
// Handles of at most `capacity` (up to 64) cover nodes whose boxes overlap the box.
int cover_node_query_box(const vector3& min, const vector3& max, object_handle* out, int capacity);

// Handles of at most `capacity` cover nodes within the radius of the point (3-D), in pool order.
int cover_node_query_sphere(const vector3& centre, float radius, object_handle* out, int capacity);

// The reader's three forms without a world object (the zone-stream harness): a sum of what was read.
uint32_t cover_node_block_check(const prop_block* block);

bool cover_node_class_install();
