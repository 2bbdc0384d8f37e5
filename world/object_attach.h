#pragma once
// Attaching objects to objects: the child ring of a parent, attach records (a pool of 512 under
// its own lock) that hang a child at a tag of its parent, the follow pass that moves attached
// children after their parents, and the per-frame attach pass.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class object;

constexpr int ATTACH_RECORDS = 512;
constexpr int ATTACH_CHAIN_MAX = 20;

constexpr uint32_t ATTACH_RELATIVE = 0x1;   // the relative transform is valid
constexpr uint32_t ATTACH_MOVE_BODY = 0x2;  // following moves the physics body
constexpr uint32_t ATTACH_VISITED = 0x4;    // followed this frame

struct attach_record {
  object_handle parent;
  int32_t parent_tag;  // -1: the parent's origin
  int32_t child_tag;   // -1: the child's origin
  matrix33 relative_orientation;
  vector3 relative_offset;
  uint32_t flags;
};
static_assert(sizeof(attach_record) == 64, "attach records are 64 bytes");

int attach_records_used();

// Refuses a null child or parent, a world-level child, the parent itself and an ancestor of the
// parent. A child that hangs from another parent is detached from it first.
bool object_attach_child(object* child, object* parent);
// Attaches (when not yet a child of the parent) and hangs the child at the tags; with keep offset
// the child keeps its present placement relative to the parent tag. False when no attach record
// is free.
bool object_attach_to_tag(object* parent, object* child, int parent_tag, int child_tag, bool keep_offset,
                          bool move_body);
// False, nothing changed, unless the child's parent is this parent.
bool object_detach_child(object* child, object* parent);
bool object_detach_from_parent(object* obj);
// Moves attached children after the parent (the follow pass).
void object_update_attached_children(object* parent, bool force, bool snap_all);
// Brings one attached object up to date with its ancestors at once (chains of at most 20).
void object_update_attach_chain(object* obj);
// The per-frame pass: every chain of attach records once, from its top.
void object_attach_pass(float frame_time);
// Takes the child out of the parent's ring without any other bookkeeping.
void object_child_ring_remove(object* parent, object* child);
// Number of children in the ring.
int object_child_count(const object* parent);
// The child after this one in the parent's ring, null once the walk is back at the first child (the
// ring is circular, so a walk that stops at null alone never ends).
object* object_next_child(const object* parent, const object* child);
