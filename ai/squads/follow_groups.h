#pragma once
// Follow groups: one group binds a followed object (its target: a human, a vehicle or a squad) to
// the characters, vehicles or squads that follow it, and solves every frame a slot for each
// follower: where it should be, where to steer now, the way the slot faces and the speed of the
// object the slot is measured from. The kind (0..8) picks the layout: fixed formations (0..5),
// a spring formation round the target (6), a single file on each other's trails (7) and a single
// file on the target's smoothed crumbs (8).
//
// Two fixed pools (24 groups, 180 member records), each a locked pool; the walks over the groups
// hold the group lock (re-entrant: the pass frees records of its own pool while it holds it).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
class human;

constexpr int FOLLOW_GROUPS_MAX = 24;
constexpr int FOLLOW_MEMBERS_MAX = 180;
constexpr int FOLLOW_GROUP_MEMBERS_MAX = 15;  // the target's record included
constexpr int FOLLOW_TRAIL_SAMPLES = 10;
constexpr int FOLLOW_CRUMBS_MAX = 20;
constexpr int32_t FOLLOW_SERIAL_WRAP = 16777214;
constexpr int FOLLOW_KINDS = 9;
constexpr int FOLLOW_KIND_SPRING = 6;
constexpr int FOLLOW_KIND_CONVOY = 7;
constexpr int FOLLOW_KIND_SMOOTH_FILE = 8;
constexpr int FOLLOW_PROBE_CLEAR_MS = 500;
constexpr int FOLLOW_PROBE_BLOCKED_MS = 2000;
constexpr int FOLLOW_STRANDED_MS = 5000;

// Member flags.
constexpr uint8_t FOLLOW_MEMBER_BLOCKED = 0x1;  // the straight way to the slot is blocked
constexpr uint8_t FOLLOW_MEMBER_PROBED = 0x8;   // takes part in probing

// Slot modes.
constexpr int32_t FOLLOW_SLOT_UNSOLVED = -1;
constexpr int32_t FOLLOW_SLOT_FORMATION = 0;
constexpr int32_t FOLLOW_SLOT_TRAIL = 1;
constexpr int32_t FOLLOW_SLOT_PATH = 2;
constexpr int32_t FOLLOW_SLOT_SPRING = 3;

struct trail_sample {
  vector3 position;
  float segment = 0.0f;  // distance from the previous sample
  vector3 heading;
};

struct trail_ring {
  trail_sample samples[FOLLOW_TRAIL_SAMPLES];
  int32_t count = 0;
  int32_t head = 0;  // the newest sample
};

struct follow_slot {
  vector3 position;
  vector3 steer;
  vector3 heading;
  float reference_speed = 0.0f;
  object* reference = nullptr;  // valid for the current frame only
  uint8_t in_obstacle = 0;
  int32_t mode = FOLLOW_SLOT_UNSOLVED;
};

struct follow_group_member {
  object_handle object = OBJECT_HANDLE_NONE;
  trail_ring trail;
  follow_slot slot;
  float trail_travel = 0.0f;
  timestamp probe_timer;
  timestamp stranded_timer;
  uint8_t flags = 0;
  float size = 0.0f;
};

struct follow_group {
  int32_t handle = -1;
  object_handle target = OBJECT_HANDLE_NONE;
  int32_t kind = -1;
  float lead_gap = 0.0f;
  float member_gap = 0.0f;
  float size_scale = 3.0f;
  follow_group_member** members = nullptr;
  int32_t capacity = FOLLOW_GROUP_MEMBERS_MAX;
  int32_t count = 0;
  follow_group_member* member_list[FOLLOW_GROUP_MEMBERS_MAX] = {};
  vector3 crumbs[FOLLOW_CRUMBS_MAX];
  int32_t crumb_count = 0;
  int32_t crumb_head = 0;
  float crumb_travel = 0.0f;
  timestamp resort_timer;
};

// ---- joining and leaving ----
// The group handle, or -1: a missing follower or target, the follower being the target, a kind
// outside 0..8, a full pool or a full member list. A group for the target (of any kind) is joined.
int32_t follow_group_join(object* follower, object* target, int kind);
bool follow_group_leave(int32_t handle, object_handle follower);
bool follow_group_release(int32_t handle);

// ---- queries ----
follow_group* follow_group_from_handle(int32_t handle);
object* follow_group_target_of(int32_t handle);
object_handle follow_group_target_handle(int32_t handle);
bool follow_group_has_target(int32_t handle, object_handle target);
bool follow_group_is_formation(int32_t handle);
int32_t follow_group_kind(int32_t handle);  // -1 for no group
// The follower's slot (index 1 or more); null for the target, a non-member or no group.
const follow_slot* follow_group_slot_of(int32_t handle, const object* follower);
bool follow_group_is_follower(int32_t handle, object_handle member);
bool follow_group_contains(const follow_group* group, object_handle member);
int32_t follow_group_find(object_handle target);
int follow_group_follower_count(object_handle target);
bool follow_group_has_member(const object* follower, const object* target);
// The first member of the target's groups (the target included) that is a living NPC allied with
// `asker` and is waiting: with `flag`, more than 6 m from the asker or moving; without, both.
// Returns the number written to `out` (0 or 1).
int follow_group_collect_members(const object* target, object_handle* out, const human* asker, uint8_t flag);
// The member record of an object in a group (for the movement and tests); null when none.
follow_group_member* follow_group_member_of(int32_t handle, object_handle member);

// ---- the pass ----
void follow_groups_update();
void follow_groups_reset();
int follow_groups_used();
int follow_group_members_used();
// The handle of the member the last pass probed (none when it probed nobody).
object_handle follow_groups_last_probed();

// ---- helpers ----
// The object's heading (unit) and speed; false when it has none (no velocity source).
bool follow_object_motion(object* o, vector3* heading, float* speed);
// The object's radius for spacing in a group of `size_scale`.
float follow_member_size(object* o, float size_scale);
// Whether an object may be a member: a living human or vehicle, or a registered squad.
bool follow_member_valid(object* o);
// The point `gap` behind the reference along its trail (see the pass); false when the trail is
// used up without a follower to end on.
bool follow_trail_point(vector3* out_position, vector3* out_heading, object* follower, follow_group_member* reference,
                        const vector3& reference_position, const vector3& reference_heading, float gap);
