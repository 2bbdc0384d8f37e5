/*
 * Turns placed cover nodes into rated hiding places for humans. Loading reads one of three
 * property forms into angles and flags and shifts the node forward; streaming in then ties it to
 * the navigation mesh or marks it as reached by navpoints. The rating calls build on one another:
 * availability first, then other users, the defensive arc, and last the range, arc and line of
 * fire. Hits, threats and destruction all act through one timestamp, available_from, which keeps a
 * node out of use for a while or without end.
 */
#include "world/level_objects/cover_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/byte_stream.h"
#include "base/geometry.h"
#include "base/message.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_object_hooks.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"cover_node", COVER_NODE_TYPE, COVER_NODE_CAPACITY,
                                                LEVEL_OBJECT_KIND_COVER};
level_object_pool<cover_node, COVER_NODE_CAPACITY> g_pool("cover_node");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

constexpr float FORWARD_SHIFT = 0.17f;
constexpr float GROUND_REACH = 0.65f;
constexpr float MESH_REACH = 0.7f;
constexpr float MESH_DROP = 0.49f;
constexpr float MESH_EXACT_SQ = 1e-6f;
constexpr float NAVPOINT_HEIGHT = 1.2f;
// Squared, so navpoints count when they are less than 5 units away.
constexpr float NAVPOINT_REACH_SQ = 25.0f;
constexpr float DEFAULT_RANGE = 75.0f;
constexpr float LINE_OF_FIRE_SLACK = 0.5f;

// What the three property forms give.
struct cover_props {
  // Angles are whole degrees away from the forward direction, kept apart for left and right. These
  // defaults stand for whatever the block leaves out.
  uint8_t def_left = 90, def_right = 90, off_left = 0, off_right = 0;
  uint8_t state = 0, firing = 0;
  float yaw = 0.0f;  // degrees, form 1 only
};

// The clamp comes before the cast because converting a float outside the byte's range is
// undefined. So -10 gives 0, 300 gives 255, and 89.9 is cut to 89.
uint8_t angle_byte(float degrees) { return static_cast<uint8_t>(std::clamp(degrees, 0.0f, 255.0f)); }

// Flags of the packed forms: bit 0 low cover, bits 0 and 3 fire standing, bits 1 and 2 the sides.
void packed_flags(uint16_t flags, cover_props* p) {
  if (flags & 0x1) p->state |= COVER_NODE_LOW;
  // Standing fire counts only together with low cover: 0x9 sets both, while 0x8 alone sets
  // neither.
  if ((flags & 0x9) == 0x9) p->firing |= COVER_FIRE_STANDING;
  if (flags & 0x2) p->firing |= COVER_FIRE_LEFT;
  if (flags & 0x4) p->firing |= COVER_FIRE_RIGHT;
}

// "covernode_data": 13 bytes; an empty buffer is missing, a shorter one is missing with a warning.
bool read_packed(const prop_block* block, cover_props* p) {
  const uint8_t* bytes = nullptr;
  const uint16_t size = block ? prop_block_get_buffer_view(pk_covernode_data, block, &bytes) : 0;
  if (size == 0) return false;
  if (size < COVER_NODE_DATA_BYTES) {
    debug_printf("Warning: cover node: \"covernode_data\" of %u bytes (not %d) is ignored\n", size,
                 COVER_NODE_DATA_BYTES);
    return false;
  }
  float yaw = 0.0f;
  // Copied byte by byte because the buffer need not be aligned for a float.
  std::memcpy(&yaw, bytes + 4, sizeof yaw);
  // A NaN or infinite yaw would spread through the orientation into the shifted position, so it
  // counts as no turn.
  p->yaw = std::isfinite(yaw) ? yaw : 0.0f;
  p->def_left = bytes[8];
  p->def_right = bytes[9];
  p->off_left = bytes[10];
  p->off_right = bytes[11];
  packed_flags(bytes[12], p);
  return true;
}

// Four angles in the same order as the packed form, then the flags with the low byte first: raw[4]
// = 0x03 and raw[5] = 0 mean low cover with fire to the left. This form carries no yaw, so the
// node keeps the orientation it was placed with.
bool read_cnp(const prop_block* block, cover_props* p) {
  uint8_t raw[6];
  if (!level_object_read_raw(block, pk_cnp, raw, sizeof raw)) return false;
  p->def_left = raw[0];
  p->def_right = raw[1];
  p->off_left = raw[2];
  p->off_right = raw[3];
  packed_flags(static_cast<uint16_t>(raw[4] | raw[5] << 8), p);
  return true;
}

void read_keys(const prop_block* block, cover_props* p) {
  float v = 0.0f;
  if (level_object_read_float(block, pk_def_angle_left, &v)) p->def_left = angle_byte(v);
  if (level_object_read_float(block, pk_def_angle_right, &v)) p->def_right = angle_byte(v);
  // The off_angle key is tried first, and the plain angle key is read only when it is absent.
  if (level_object_read_float(block, pk_off_angle_left, &v) || level_object_read_float(block, pk_angle_left, &v))
    p->off_left = angle_byte(v);
  if (level_object_read_float(block, pk_off_angle_right, &v) || level_object_read_float(block, pk_angle_right, &v))
    p->off_right = angle_byte(v);
  uint16_t flags = 0;
  // These are the stored state and firing bytes themselves, not the packed bits handled above.
  // When present they settle both fields, and the text keys are not looked at.
  if (level_object_read_u16(block, pk_binary_flags, &flags)) {
    p->state = static_cast<uint8_t>(flags & 0xff);
    p->firing = static_cast<uint8_t>(flags >> 8);
    return;
  }
  char text[64];
  if (level_object_read_string(block, pk_stance, text, sizeof text) && std::strstr(text, "crouching"))
    p->state |= COVER_NODE_LOW;
  if (level_object_read_string(block, pk_firing_flags, text, sizeof text)) {
    // Depends on the stance read just before, so the two text keys must stay in this order. Words
    // are found as substrings, so one string can set several flags.
    if ((p->state & COVER_NODE_LOW) && std::strstr(text, "standing")) p->firing |= COVER_FIRE_STANDING;
    if (std::strstr(text, "left")) p->firing |= COVER_FIRE_LEFT;
    if (std::strstr(text, "right")) p->firing |= COVER_FIRE_RIGHT;
  }
}

// The first form that reads wins, and the forms are not mixed. Each offensive angle is then capped
// by the defensive one on its side, so the firing arc stays within the sheltered arc: 120 against
// 90 becomes 90.
cover_props read_props(const prop_block* block) {
  cover_props p;
  if (!read_packed(block, &p) && !read_cnp(block, &p)) read_keys(block, &p);
  p.off_left = std::min(p.off_left, p.def_left);
  p.off_right = std::min(p.off_right, p.def_right);
  return p;
}

bool is_building_mover(const object* o) { return o && o->type == OBJECT_TYPE_MOVER && o->subtype == 1; }

// Horizontal distance from a point to the segment a..b.
float horizontal_segment_distance(const vector3& p, const vector3& a, const vector3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float length_sq = dx * dx + dz * dz;
  // A segment of no length takes t = 0 and measures to a, which the navpoint search uses to get a
  // plain point distance.
  float t = length_sq > 0.0f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / length_sq : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + dx * t - p.x, ez = a.z + dz * t - p.z;
  return std::sqrt(ex * ex + ez * ez);
}

// The nearest edge distance (squared) to the mover's path and stairs navpoints near in height;
// -1 when none is near enough.
float nearest_mover_navpoint_sq(const cover_node* n, const object* mover) {
  float best = -1.0f;
  for (object* child = mover->first_child; child; child = object_next_child(mover, child)) {
    const navpoint* p = navpoint_from_object(child);
    if (!p || (p->navpoint_type != NAVPOINT_PATH && p->navpoint_type != NAVPOINT_STAIRS)) continue;
    if (std::fabs(p->position.y - n->position.y) > NAVPOINT_HEIGHT) continue;
    // The navpoint itself counts as a disc of its outer radius, so a node inside it is at distance
    // 0. Its links count as bare lines, and empty link slots are skipped.
    float d = std::max(horizontal_segment_distance(n->position, p->position, p->position) - p->outer_radius, 0.0f);
    for (int i = 0; i < p->link_count; ++i)
      if (p->links[i]) d = std::min(d, horizontal_segment_distance(n->position, p->position, p->links[i]->position));
    const float d2 = d * d;
    // The test for a negative best is needed because 0 is a real distance here and -1 means
    // nothing was found yet.
    if (d2 < NAVPOINT_REACH_SQ && (best < 0.0f || d2 < best)) best = d2;
  }
  return best;
}

// Decides how the node is reached. It starts as off the mesh and takes a mesh point only when it
// stands at most 0.65 above the terrain and the mesh is close enough. When navpoints are chosen
// instead, nav_position and nav_cell keep their earlier values, so COVER_BY_NAVPOINTS must be
// looked at before they are used.
void attach_to_mesh(cover_node* n) {
  const level_node_hooks& hooks = level_node_hooks_get();
  n->firing_flags = static_cast<uint8_t>((n->firing_flags & ~COVER_BY_NAVPOINTS) | COVER_OFF_MESH);
  float ground = 0.0f;
  const bool on_ground = hooks.terrain_height(n->position, &ground) && n->position.y - ground <= GROUND_REACH;
  vector3 point;
  int64_t cell = -1;
  bool mesh = false;
  float mesh_sq = 0.0f;
  if (on_ground && hooks.nav_closest_point(n->position, MESH_REACH, &point, &cell)) {
    mesh_sq = vector3_distance_squared(point, n->position);
    // Two limits apply to the point found. The off-mesh flag is cleared only within about 0.001 of
    // the node, while a point up to 0.49 away is still used with the flag left set. One between
    // 0.49 and the search reach of 0.7 is turned down.
    if (mesh_sq <= MESH_EXACT_SQ) n->firing_flags &= static_cast<uint8_t>(~COVER_OFF_MESH);
    mesh = mesh_sq <= MESH_DROP * MESH_DROP;
  }
  object* parent = object_from_handle(n->parent_handle);
  const float navpoint_sq = is_building_mover(parent) ? nearest_mover_navpoint_sq(n, parent) : -1.0f;
  // On a building mover a navpoint nearer than the mesh point wins. With the mesh 0.4 away (0.16
  // squared) and a navpoint edge 0.3 away (0.09), the node goes by navpoints; at equal distances
  // it keeps the mesh.
  if (!mesh || (navpoint_sq >= 0.0f && navpoint_sq < mesh_sq)) {
    n->firing_flags |= COVER_BY_NAVPOINTS;
    return;
  }
  n->nav_position = point;
  n->nav_cell = cell;
}

// Replaces any earlier reason bits. A negative time leaves an empty timestamp, which the validity
// tests elsewhere take as out of use without end.
void out_of_use(cover_node* n, uint8_t reason, int32_t ms) {
  n->state_flags = static_cast<uint8_t>((n->state_flags & ~COVER_NODE_REASON_MASK) | reason);
  if (ms < 0)
    n->available_from = timestamp{};
  else
    timestamp_set(n->available_from, ms);
}

// Available now or within `ms`.
bool available_within(const cover_node* n, int32_t ms) {
  // The hit and threat handlers ask this before setting a new time, so a short outage cannot cut a
  // longer one and a node out without end is not brought back.
  return timestamp_valid(n->available_from) && timestamp_time_left(n->available_from) <= ms;
}

// The result has unit length and includes the height difference. Points closer than about 1e-6
// give an empty vector, which avoids dividing by zero.
vector3 flat_direction(const vector3& from, const vector3& to) {
  vector3 d = to - from;
  const float length = vector3_length(d);
  return length > 1e-6f ? d * (1.0f / length) : vector3{};
}

// Compares cosines, so the direction must have unit length. For limits up to 180 it passes when
// its angle from forward is no more than the limit on its side: 45 degrees to the right gives
// 0.71, which passes a right limit of 60 (0.5).
bool in_arc(const vector3& direction, const cover_node* node, uint8_t left, uint8_t right) {
  const bool right_side = vector3_dot(direction, node->orientation.right) >= 0.0f;
  return vector3_dot(direction, node->orientation.forward) >= cos_deg(right_side ? right : left);
}

}  // namespace

void cover_node::release() { g_pool.release(this); }

cover_node* cover_node_from_object(object* o) { return level_object_cast(o, g_pool, COVER_NODE_TYPE); }
cover_node* cover_node_from_handle(object_handle handle) { return cover_node_from_object(object_from_handle(handle)); }

bool cover_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Nothing beyond the base properties is written; angles, flags and timers come only from
  // reading.
  if (!read) return true;
  const cover_props p = read_props(block);
  // The turn has to precede the forward shift below, which moves the node along its final
  // orientation.
  if (p.yaw != 0.0f) node_turn_about_up(orientation, -p.yaw * 0.017453292f);
  def_left = p.def_left;
  def_right = p.def_right;
  off_left = p.off_left;
  off_right = p.off_right;
  state_flags = static_cast<uint8_t>(p.state | COVER_NODE_READ);
  firing_flags = p.firing;
  hit_count = threat_counter = 0;
  position += orientation.forward * FORWARD_SHIFT;
  timestamp_set(hit_window, 0);
  timestamp_set(available_from, 0);
  nav_cell = -1;
  nav_position = {};
  return true;
}

// A node that is out of use for a while is still saved by reference, but one taken out without end
// is not saved.
int cover_node::get_save_kind() {
  return timestamp_valid(available_from) ? LEVEL_OBJECT_SAVE_REFERENCE : LEVEL_OBJECT_SAVE_NEVER;
}

// Attaching waits until here because it asks for the terrain, the mesh and the parent's other
// children. It succeeds even when no mesh is near, since the node then goes by navpoints.
bool cover_node::stream_in_out(bool in) {
  if (!in) return object::stream_in_out(false);
  attach_to_mesh(this);
  return true;
}

void cover_node::detach_all() {
  object::detach_all();
  level_node_hooks_get().cover_node_users_leave(handle);
}

void cover_node::get_local_bbox(vector3* min, vector3* max) { node_cube_at({}, 0.5f, min, max); }

void cover_node::get_world_bbox(vector3* min, vector3* max) { node_cube_at(position, 0.5f, min, max); }

void cover_node::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

bool cover_node_available(const cover_node* node) {
  return node && timestamp_valid(node->available_from) && timestamp_elapsed(node->available_from);
}

// A human already using this node gets no other user reported. Otherwise the limit handed to the
// hook is the human's squared distance to the node, capped at 1: 0.25 from half a unit away, 1
// from three units or for an unknown human.
object_handle cover_node_find_other_user(const cover_node* node, object_handle human) {
  if (!node) return OBJECT_HANDLE_NONE;
  const level_node_hooks& hooks = level_node_hooks_get();
  float limit = 1.0f;
  if (const object* h = object_from_handle(human)) {
    node_human_info info;
    if (hooks.human_info(human, &info) && info.cover_node == node->handle) return OBJECT_HANDLE_NONE;
    limit = std::min(vector3_distance_squared(h->position, node->position), 1.0f);
  }
  return hooks.cover_node_other_user(node->handle, human, limit);
}

// Picks the point and pose for firing at a target. Standing fire goes over the top, 1.32 above the
// node; otherwise the shooter leans 0.7 out to one side, at a height of 0.9 in low cover or 1.2 in
// high. It fails when neither standing nor side fire is allowed, and then out and pose are left
// unwritten, so callers must check the result.
bool cover_node_fire_position(const vector3& target, const cover_node* node, vector3* out, int* pose,
                              bool* over_the_top) {
  if (!node || !out || !pose || !over_the_top) return false;
  vector3 point = node->position;
  const bool target_right = vector3_dot(target - node->position, node->orientation.right) >= 0.0f;
  const bool left = node->firing_flags & COVER_FIRE_LEFT, right = node->firing_flags & COVER_FIRE_RIGHT;
  const bool low = node->state_flags & COVER_NODE_LOW;
  // Over the top, the side flags only choose the pose: left alone gives 3, right alone gives 2,
  // and both or neither follow the side the target is on.
  if (node->firing_flags & COVER_FIRE_STANDING) {
    *pose = (left && !right) || (left == right && !target_right) ? 3 : 2;
    *over_the_top = true;
    *out = point + vector3{0.0f, 1.32f, 0.0f};
    return true;
  }
  *over_the_top = false;
  point.y += low ? 0.9f : 1.2f;
  // A single permitted side is used wherever the target is; the target's side matters only when
  // both are allowed.
  if (!right || (left && !target_right)) {
    if (!left) return false;
    *pose = low ? 3 : 1;
    *out = point - node->orientation.right * 0.7f;
    return true;
  }
  *pose = low ? 2 : 0;
  *out = point + node->orientation.right * 0.7f;
  return true;
}

bool cover_node_in_offensive_arc(const vector3& direction, const cover_node* node) {
  return node && in_arc(direction, node, node->off_left, node->off_right);
}

bool cover_node_in_defensive_arc(const vector3& direction, const cover_node* node) {
  return node && in_arc(direction, node, node->def_left, node->def_right);
}

// Traces from the firing point, or from the node itself when there is none. A hit within 0.5 of
// the target still counts as a clear line, so something standing at the target point does not
// block it.
bool cover_node_has_line_of_fire(const cover_node* node, const vector3& target_point) {
  vector3 from, hit;
  int pose = 0;
  bool over = false;
  if (!cover_node_fire_position(target_point, node, &from, &pose, &over)) from = node->position;
  if (!level_object_hooks_get().ray_hit(from, target_point, &hit)) return true;
  return vector3_distance_squared(hit, target_point) <= LINE_OF_FIRE_SLACK * LINE_OF_FIRE_SLACK;
}

bool cover_node_protects(const cover_node* node, object_handle human, const vector3& target_point,
                         bool check_other_user) {
  // This also turns away a null node, which lets the rating functions use the node freely once
  // this call has passed.
  if (!cover_node_available(node)) return false;
  if (check_other_user && cover_node_find_other_user(node, human) != OBJECT_HANDLE_NONE) return false;
  return cover_node_in_defensive_arc(flat_direction(node->position, target_point), node);
}

// Gives 0 for no shelter, 1 for shelter without a usable shot, and 2 when the target can be fired
// on as well.
int cover_node_rate(object_handle human, const cover_node* node, const vector3& target_point, bool check_other_user,
                    bool check_line, bool check_range) {
  if (!cover_node_protects(node, human, target_point, check_other_user)) return 0;
  if (!(node->firing_flags & COVER_FIRE_ANY)) return 1;
  node_human_info info;
  const bool known = level_node_hooks_get().human_info(human, &info);
  const object* h = object_from_handle(human);
  const float target_sq = vector3_distance_squared(node->position, target_point);
  // When the node is less than 2 units from the target, an NPC already in cover, or a human more
  // than 1 unit above or below the node, gets no more than 1. Locomotion states 4 and 5 lift the
  // height condition.
  if (known && h && target_sq < 4.0f) {
    const bool npc_in_cover = info.npc && info.in_cover;
    const bool off_level =
        info.locomotion_state != 4 && info.locomotion_state != 5 && std::fabs(h->position.y - node->position.y) > 1.0f;
    if (npc_in_cover || off_level) return 1;
  }
  float range = DEFAULT_RANGE;
  // A negative weapon range is taken as 1, so only very near targets then rate 2. Without known
  // human details the default of 75 stays.
  if (check_range && known) range = info.weapon_range >= 0.0f ? info.weapon_range : 1.0f;
  if (target_sq > range * range || !cover_node_in_offensive_arc(flat_direction(node->position, target_point), node))
    return 1;
  // The ray is cast last, once the cheaper range and arc tests have passed.
  if (check_line) return cover_node_has_line_of_fire(node, target_point) ? 2 : 1;
  return 2;
}

// Rates how well the node hides a head from a point: 0 when it does not protect, 1 when the head
// shows, 2 when the cover's top edge is above the line of sight.
int cover_node_rate_against_point(const cover_node* node, object_handle human, const vector3& point,
                                  bool check_other_user) {
  if (!cover_node_protects(node, human, point, check_other_user)) return 0;
  const bool low = node->state_flags & COVER_NODE_LOW;
  const float top = node->position.y + (low ? COVER_LOW_TOP : COVER_HIGH_TOP);
  const vector3 head = node->position + vector3{0.0f, low ? COVER_LOW_HEAD : COVER_HIGH_HEAD, 0.0f} -
                       node->orientation.forward * COVER_HEAD_BACK;
  // Where the line from the point to the head crosses the cover's plane, and how high.
  const vector3& forward = node->orientation.forward;
  // Distances are measured along forward from the cover's plane, which lies COVER_FRONT ahead of
  // the node.
  const float point_ahead = vector3_dot(point - node->position, forward) - COVER_FRONT;
  const float head_ahead = -COVER_HEAD_BACK - COVER_FRONT;
  if (point_ahead <= 0.0f) return 1;  // the point stands at or behind the cover's face
  // Suppose the point is 4 ahead of the plane at height 2 and the head 1 behind it at height 1.
  // Then t = 4 / 5 = 0.8 and the line crosses at 2 - 0.8 = 1.2, so a top at 1.3 hides the head and
  // one at 1.1 does not.
  const float t = point_ahead / (point_ahead - head_ahead);
  const float crossing = point.y + (head.y - point.y) * t;
  return crossing < top ? 2 : 1;
}

// The outside_cover argument serves as the switch for the other-user check.
int cover_node_rate_against_threat(const vector3& threat_eye, const cover_node* node, object_handle human,
                                   bool outside_cover) {
  return cover_node_rate_against_point(node, human, threat_eye, outside_cover);
}

// Each hit restarts the window, and one that comes after it has run out counts as the first again.
// The first and second hits take the node out for COVER_NODE_HIT_OUT_MS, the third without end.
// Hits keep counting while the node is already out of use.
void cover_node_on_hit(cover_node* node) {
  if (!node) return;
  if (!timestamp_valid(node->hit_window) || timestamp_elapsed(node->hit_window))
    node->hit_count = 1;
  else
    node->hit_count = static_cast<uint8_t>(std::min(node->hit_count + 1, 3));
  timestamp_set(node->hit_window, COVER_NODE_HIT_WINDOW_MS);
  if (node->hit_count >= 3) {
    out_of_use(node, COVER_NODE_HIT, -1);
    return;
  }
  if (available_within(node, COVER_NODE_HIT_OUT_MS)) out_of_use(node, COVER_NODE_HIT, COVER_NODE_HIT_OUT_MS);
}

void cover_node_on_threat(cover_node* node) {
  if (!node) return;
  node->threat_counter = 5;
  if (available_within(node, COVER_NODE_THREAT_OUT_MS))
    out_of_use(node, COVER_NODE_THREATENED, COVER_NODE_THREAT_OUT_MS);
}

void cover_nodes_on_mover_destroyed(object* mover) {
  if (!mover) return;
  // Reaches direct children only. Marking a node does not unlink it, so the walk can go on from
  // the current child.
  for (object* child = mover->first_child; child; child = object_next_child(mover, child))
    if (cover_node* n = cover_node_from_object(child)) out_of_use(n, COVER_NODE_DESTROYED, -1);
}

// The box query is a coarse pass, and each node found is then tested against the grown region
// itself. The point 0.25 ahead is tested too because the shelter stands in front of the node, so
// damage there takes the node out even if its own position is untouched. Nodes beyond the first
// COVER_NODE_QUERY_MAX from the box are not handled.
void cover_nodes_on_destruction(const node_damage_region& region) {
  const node_damage_region grown = node_region_grown(region, {0.75f, 0.75f, 0.75f}, {0.75f, 0.25f, 0.75f});
  vector3 min, max;
  node_region_world_box(grown, &min, &max);
  object_handle found[COVER_NODE_QUERY_MAX];
  const int count = cover_node_query_box(min, max, found, COVER_NODE_QUERY_MAX);
  for (int i = 0; i < count; ++i) {
    cover_node* n = cover_node_from_handle(found[i]);
    if (n && (node_region_contains(grown, n->position) ||
              node_region_contains(grown, n->position + n->orientation.forward * 0.25f)))
      out_of_use(n, COVER_NODE_DESTROYED, -1);
  }
}

// Returns at most COVER_NODE_QUERY_MAX handles even if the caller's array is larger. They come in
// pool order, not by distance, so a full array does not mean the nearest were kept.
int cover_node_query_box(const vector3& min, const vector3& max, object_handle* out, int capacity) {
  capacity = std::min(capacity, COVER_NODE_QUERY_MAX);
  int count = 0;
  for (cover_node* n = g_pool.first(); n && count < capacity; n = g_pool.next(n)) {
    if (n->type != COVER_NODE_TYPE || n->handle == OBJECT_HANDLE_NONE || n->is_being_destroyed()) continue;
    vector3 box_min, box_max;
    n->get_world_bbox(&box_min, &box_max);
    if (bbox_overlap({box_min, box_max}, {min, max})) out[count++] = n->handle;
  }
  return count;
}

// Tests the node's position rather than its bounding cube, with the radius itself included. The
// capacity is not capped here, so out must have room for all of it.
int cover_node_query_sphere(const vector3& centre, float radius, object_handle* out, int capacity) {
  int count = 0;
  const float limit = radius * radius;
  for (cover_node* n = g_pool.first(); n && count < capacity; n = g_pool.next(n)) {
    if (n->type != COVER_NODE_TYPE || n->handle == OBJECT_HANDLE_NONE || n->is_being_destroyed()) continue;
    if (vector3_distance_squared(n->position, centre) <= limit) out[count++] = n->handle;
  }
  return count;
}

// Runs the full property parse without creating a node and adds up the six byte fields, leaving
// yaw out. A block with none of the keys gives 180, from the two defensive defaults.
uint32_t cover_node_block_check(const prop_block* block) {
  const cover_props p = read_props(block);
  return static_cast<uint32_t>(p.def_left + p.def_right + p.off_left + p.off_right + p.state + p.firing);
}

bool cover_node_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<cover_node, COVER_NODE_CAPACITY>::BYTES);
}
