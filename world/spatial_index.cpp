/*
 * Keeps the boxes of world objects in one sweep per partition and sorts linked ones into groups
 * whose type tells whether they are to be activated or deactivated. Inserts, moves and removals
 * only fill waiting lists; flush_partition carries them into the sweep, turns the overlap pairs it
 * reports into region flags and group merges, and rebuilds groups that lost a link. Entries,
 * groups and pair lists sit in one static state and refer to each other by pool index. Init must
 * come first, and the sweeps exist only between level start and level end, so entries inserted
 * earlier wait in their lists.
 */
#include "world/spatial_index.h"

#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "base/message.h"
#include "platform/physics/kit_sweep.h"
#include "world/world_box.h"

// One box in the pool. The state tells where the box is kept: in the add list, in the sweep, or in
// the update list while a move waits. A removed entry that was in the sweep keeps its slot until a
// flush frees it.
struct spatial_entry {
  kit_sweep_handle handle;
  uint8_t flags;
  uint8_t state;
  int16_t partition;
  // Index in the waiting list that the state names, so that a move or removal finds its box
  // without a search; -1 while the entry is in no list.
  int16_t list_position;
  uint16_t group;
  uint16_t next, previous;
  object* owner;
};

namespace {

// A set of entries joined by overlaps. Once the pools are reset each group sits in the ring of its
// type, and the free ones form the ring of SPATIAL_GROUP_NONE.
struct spatial_group {
  uint8_t type;
  uint8_t partition;
  uint16_t next, previous;
  uint16_t split_next;  // groups to rebuild in one flush: a singly linked list is enough
  bool split_marked;
  // Members for which counts_active holds. A flag change on a member must be matched by
  // active_add, or member_unlink subtracts something that was never counted.
  int16_t active_count;
  uint16_t member_head;
  uint16_t member_count;
};

struct box32 {
  vector3 min;
  float pad0 = 0.0f;
  vector3 max;
  float pad1 = 0.0f;
};

struct partition_record {
  int index = 0;
  int capacity = 0;
  kit_sweep* sweep = nullptr;
  spatial_entry* activation = nullptr;
  uint16_t* removals = nullptr;
  int removal_count = 0;
  uint16_t* updates = nullptr;
  box32* update_boxes = nullptr;
  int update_count = 0;
  uint16_t* adds = nullptr;
  box32* add_boxes = nullptr;
  int add_count = 0;
  int list_capacity = 0;  // of the update and add lists
};

// Regions and a query box take sweep slots beyond the partition's own entries.
constexpr int SWEEP_SPARE = 64;
// User value of a query's temporary box. Pool indices are 16 bits wide, so it cannot be mistaken
// for an entry.
constexpr uint32_t QUERY_USER = 0xfffffff0u;
constexpr int QUERY_PAIR_RESERVE = 4096;
// The sweeps' batch operations are used above these counts, as the physics world's pending lists
// use the kit world's.
constexpr int SWEEP_ADD_BATCH_ABOVE = 5;
constexpr int SWEEP_REMOVE_BATCH_ABOVE = 7;

struct index_state {
  spatial_entry entries[SPATIAL_POOL_CAPACITY]{};
  spatial_group groups[SPATIAL_POOL_CAPACITY]{};
  uint16_t free_entries[SPATIAL_POOL_CAPACITY]{};
  int free_entry_count = 0;
  uint16_t type_head[SPATIAL_GROUP_TYPE_COUNT]{};
  int group_count = 0;
  partition_record partitions[SPATIAL_PARTITION_COUNT]{};
  // Storage of every partition's lists, cut up at init.
  uint16_t list_storage[SPATIAL_POOL_CAPACITY * 5 / 2 + 16]{};
  box32 box_storage[SPATIAL_POOL_CAPACITY * 3 / 2 + 16]{};
  kit_pair_array new_pairs;
  kit_pair_array removed_pairs;
  kit_pair_array query_pairs;
  kit_sweep* scratch = nullptr;
  uint16_t split_head = SPATIAL_NO_INDEX;
  bool initialised = false;
  spatial_index_counters counters;
  // Rebuild scratch: members and their handles in the scratch sweep.
  uint16_t rebuild_members[SPATIAL_POOL_CAPACITY]{};
  kit_sweep_handle rebuild_handles[SPATIAL_POOL_CAPACITY]{};
  kit_sweep_box batch_boxes[SPATIAL_POOL_CAPACITY]{};
  kit_sweep_handle batch_handles[SPATIAL_POOL_CAPACITY]{};
};

// Constant-initialised (all zero, in .bss): no start-up code touches its pages.
constinit index_state g;

uint16_t index_of(const spatial_entry* e) { return static_cast<uint16_t>(e - g.entries); }

bool is_entry(const spatial_entry* e) {
  return e && e >= g.entries && e < g.entries + SPATIAL_POOL_CAPACITY && e->state != SPATIAL_ENTRY_FREE;
}

kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }
vector3 gv(const kit_vec3& v) { return {v.x, v.y, v.z}; }

bool finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The finite test has to come first: each comparison with a NaN is false, so such a box would pass
// both range tests below. A box touching the world's edge is accepted, as is one with no extent.
bool box_allowed(const vector3& min, const vector3& max) {
  const bbox& world = game_world_box();
  if (!finite(min) || !finite(max)) {
    msg_set("spatial index: box is not finite");
    return false;
  }
  if (min.x > max.x || min.y > max.y || min.z > max.z) {
    msg_set("spatial index: box minimum lies above its maximum");
    return false;
  }
  if (min.x < world.min.x || min.y < world.min.y || min.z < world.min.z || max.x > world.max.x || max.y > world.max.y ||
      max.z > world.max.z) {
    msg_set("spatial index: box (%.1f, %.1f, %.1f)..(%.1f, %.1f, %.1f) leaves the world", min.x, min.y, min.z, max.x,
            max.y, max.z);
    return false;
  }
  return true;
}

box32 make_box(const vector3& min, const vector3& max) { return {min, 0.0f, max, 0.0f}; }

// ---- group lists ----

void type_list_unlink(uint16_t gi) {
  spatial_group& gr = g.groups[gi];
  // Relies on gr.type still naming the ring the group is in, so the type may change only after the
  // unlink. A group that points to itself is alone and leaves the ring empty.
  uint16_t& head = g.type_head[gr.type];
  if (gr.next == gi) {
    head = SPATIAL_NO_INDEX;
  } else {
    g.groups[gr.previous].next = gr.next;
    g.groups[gr.next].previous = gr.previous;
    if (head == gi) head = gr.next;
  }
  gr.next = gr.previous = gi;
}

// Appends at the tail, which in a ring is the head's previous, so freed groups are reused oldest
// first. The group must be in no ring, as its old links are overwritten.
void type_list_link(uint16_t gi, int type) {
  spatial_group& gr = g.groups[gi];
  gr.type = static_cast<uint8_t>(type);
  uint16_t& head = g.type_head[type];
  if (head == SPATIAL_NO_INDEX) {
    head = gi;
    gr.next = gr.previous = gi;
  } else {
    uint16_t last = g.groups[head].previous;
    gr.next = head;
    gr.previous = last;
    g.groups[last].next = gi;
    g.groups[head].previous = gi;
  }
}

void group_set_type(uint16_t gi, int type) {
  if (g.groups[gi].type == type) return;
  type_list_unlink(gi);
  type_list_link(gi, type);
}

// A free group of the type for the partition; SPATIAL_NO_INDEX when none is free.
uint16_t group_take(int partition, int type) {
  uint16_t gi = g.type_head[SPATIAL_GROUP_NONE];
  if (gi == SPATIAL_NO_INDEX) return gi;
  type_list_unlink(gi);
  spatial_group& gr = g.groups[gi];
  gr.partition = static_cast<uint8_t>(partition);
  gr.active_count = 0;
  gr.member_head = SPATIAL_NO_INDEX;
  gr.member_count = 0;
  gr.split_next = SPATIAL_NO_INDEX;
  gr.split_marked = false;
  type_list_link(gi, type);
  ++g.group_count;
  return gi;
}

// The caller must have emptied the group and taken it off the rebuild list: group_take clears
// split_next, and doing that to a group still on the list would cut off those behind it.
void group_free(uint16_t gi) {
  type_list_unlink(gi);
  type_list_link(gi, SPATIAL_GROUP_NONE);
  --g.group_count;
}

bool counts_active(const spatial_entry& e) {
  return (e.flags & SPATIAL_FLAG_ROOT) && (e.flags & SPATIAL_FLAG_INSIDE_ACTIVATION) && !(e.flags & SPATIAL_FLAG_HELD);
}

void member_link(spatial_entry& e, uint16_t gi) {
  spatial_group& gr = g.groups[gi];
  uint16_t ei = index_of(&e);
  e.group = gi;
  if (gr.member_head == SPATIAL_NO_INDEX) {
    gr.member_head = ei;
    e.next = e.previous = ei;
  } else {
    uint16_t last = g.entries[gr.member_head].previous;
    e.next = gr.member_head;
    e.previous = last;
    g.entries[last].next = ei;
    g.entries[gr.member_head].previous = ei;
  }
  ++gr.member_count;
  if (counts_active(e)) ++gr.active_count;
}

// Takes the entry out of its group's ring; the group stays even when empty.
void member_unlink(spatial_entry& e) {
  if (e.group == SPATIAL_NO_INDEX) return;
  spatial_group& gr = g.groups[e.group];
  uint16_t ei = index_of(&e);
  if (e.next == ei) {
    gr.member_head = SPATIAL_NO_INDEX;
  } else {
    g.entries[e.previous].next = e.next;
    g.entries[e.next].previous = e.previous;
    if (gr.member_head == ei) gr.member_head = e.next;
  }
  --gr.member_count;
  if (counts_active(e)) --gr.active_count;
  e.group = SPATIAL_NO_INDEX;
  e.next = e.previous = ei;
}

void entry_free(spatial_entry& e) {
  uint16_t gi = e.group;
  member_unlink(e);
  if (gi != SPATIAL_NO_INDEX && g.groups[gi].member_count == 0 && g.groups[gi].type != SPATIAL_GROUP_NONE)
    group_free(gi);
  e = spatial_entry{KIT_SWEEP_NO_HANDLE, 0, SPATIAL_ENTRY_FREE, -1, -1, SPATIAL_NO_INDEX, 0, 0, nullptr};
  g.free_entries[g.free_entry_count++] = index_of(&e);
}

spatial_entry* entry_take() {
  if (g.free_entry_count == 0) return nullptr;
  return &g.entries[g.free_entries[--g.free_entry_count]];
}

// ---- pair processing ----

bool is_region(const spatial_entry& e) {
  return (e.flags & (SPATIAL_FLAG_ACTIVATION_REGION | SPATIAL_FLAG_HOLD_REGION)) != 0;
}

// At least one side must chain: two entries that only attach do not join, and end up in one group
// only through a chaining entry that touches both.
bool chain_pair(const spatial_entry& a, const spatial_entry& b) {
  bool ac = a.flags & SPATIAL_FLAG_CHAINS, aa = a.flags & SPATIAL_FLAG_ATTACHES;
  bool bc = b.flags & SPATIAL_FLAG_CHAINS, ba = b.flags & SPATIAL_FLAG_ATTACHES;
  return (ac && bc) || (ac && ba) || (aa && bc);
}

// Called after the flag has changed. A gain sends the group to ACTIVATE even if it is already
// active; a loss matters only when no active member is left: from 2 to 1 the type stays, from 1 to
// 0 it becomes DEACTIVATE.
void active_add(spatial_entry& o, int delta) {
  if (o.group == SPATIAL_NO_INDEX) return;
  spatial_group& gr = g.groups[o.group];
  gr.active_count = static_cast<int16_t>(gr.active_count + delta);
  if (delta > 0)
    group_set_type(o.group, SPATIAL_GROUP_ACTIVATE);
  else if (gr.active_count <= 0)
    group_set_type(o.group, SPATIAL_GROUP_DEACTIVATE);
}

// Moves the smaller group into the larger, so that fewer entries are relinked; unlinking and
// linking carry active_count over. Two ACTIVE groups stay ACTIVE, two that are off become
// DEACTIVATE, and other pairs become ACTIVATE: when 2 active members meet 5 inactive ones, the 2
// move over and all 7 are to be activated.
void merge_groups(uint16_t pi, uint16_t qi) {
  if (g.groups[pi].member_count < g.groups[qi].member_count) std::swap(pi, qi);
  spatial_group& p = g.groups[pi];
  spatial_group& q = g.groups[qi];
  int pt = p.type, qt = q.type;
  while (q.member_head != SPATIAL_NO_INDEX) {
    spatial_entry& m = g.entries[q.member_head];
    member_unlink(m);
    member_link(m, pi);
  }
  bool p_off = pt == SPATIAL_GROUP_INACTIVE || pt == SPATIAL_GROUP_DEACTIVATE;
  bool q_off = qt == SPATIAL_GROUP_INACTIVE || qt == SPATIAL_GROUP_DEACTIVATE;
  int type = SPATIAL_GROUP_ACTIVATE;
  if (pt == SPATIAL_GROUP_ACTIVE && qt == SPATIAL_GROUP_ACTIVE)
    type = SPATIAL_GROUP_ACTIVE;
  else if (p_off && q_off)
    type = SPATIAL_GROUP_DEACTIVATE;
  // A group waiting for a rebuild hands that on to the merged group.
  if (q.split_marked && !p.split_marked) {
    p.split_marked = true;
    p.split_next = g.split_head;
    g.split_head = pi;
  }
  if (!q.split_marked)
    group_free(qi);
  else
    q.member_count = 0;  // freed when the rebuild list reaches it
  group_set_type(pi, type);
}

// A region and an entry change that entry's flag and its group's active count; two ordinary
// entries merge their groups if chain_pair allows. An overlap already noted changes nothing,
// because the flag or the equal group index stops it.
void process_new_pair(uint32_t ia, uint32_t ib) {
  if (ia >= SPATIAL_POOL_CAPACITY || ib >= SPATIAL_POOL_CAPACITY) return;
  spatial_entry& a = g.entries[ia];
  spatial_entry& b = g.entries[ib];
  bool ra = is_region(a), rb = is_region(b);
  if (ra || rb) {
    if (ra && rb) return;
    spatial_entry& r = ra ? a : b;
    spatial_entry& o = ra ? b : a;
    if (r.flags & SPATIAL_FLAG_ACTIVATION_REGION) {
      if (o.flags & SPATIAL_FLAG_INSIDE_ACTIVATION) return;
      o.flags |= SPATIAL_FLAG_INSIDE_ACTIVATION;
      if ((o.flags & SPATIAL_FLAG_ROOT) && !(o.flags & SPATIAL_FLAG_HELD)) active_add(o, 1);
    } else {
      // Zone objects are exempt. For others a hold takes a counted root out of active_count but
      // leaves INSIDE_ACTIVATION set, so the end of the hold can count it again.
      if (o.flags & (SPATIAL_FLAG_ZONE_OBJECT | SPATIAL_FLAG_HELD)) return;
      o.flags |= SPATIAL_FLAG_HELD;
      if ((o.flags & SPATIAL_FLAG_ROOT) && (o.flags & SPATIAL_FLAG_INSIDE_ACTIVATION)) active_add(o, -1);
    }
    return;
  }
  if (chain_pair(a, b) && a.group != b.group && a.group != SPATIAL_NO_INDEX && b.group != SPATIAL_NO_INDEX)
    merge_groups(a.group, b.group);
}

// Mirrors process_new_pair for regions. For two linked entries it only marks the group for a
// rebuild, since other overlaps may still hold it together: if A, B and C all touch each other,
// losing A-B splits nothing.
void process_vanished_pair(uint32_t ia, uint32_t ib) {
  if (ia >= SPATIAL_POOL_CAPACITY || ib >= SPATIAL_POOL_CAPACITY) return;
  spatial_entry& a = g.entries[ia];
  spatial_entry& b = g.entries[ib];
  bool ra = is_region(a), rb = is_region(b);
  if (ra || rb) {
    if (ra && rb) return;
    spatial_entry& r = ra ? a : b;
    spatial_entry& o = ra ? b : a;
    if (r.flags & SPATIAL_FLAG_ACTIVATION_REGION) {
      if (!(o.flags & SPATIAL_FLAG_INSIDE_ACTIVATION)) return;
      o.flags &= ~SPATIAL_FLAG_INSIDE_ACTIVATION;
      if ((o.flags & SPATIAL_FLAG_ROOT) && !(o.flags & SPATIAL_FLAG_HELD)) active_add(o, -1);
    } else {
      if ((o.flags & SPATIAL_FLAG_ZONE_OBJECT) || !(o.flags & SPATIAL_FLAG_HELD)) return;
      o.flags &= ~SPATIAL_FLAG_HELD;
      if ((o.flags & SPATIAL_FLAG_ROOT) && (o.flags & SPATIAL_FLAG_INSIDE_ACTIVATION)) active_add(o, 1);
    }
    return;
  }
  if (!chain_pair(a, b) || a.group == SPATIAL_NO_INDEX) return;
  spatial_group& gr = g.groups[a.group];
  // A group may lose several pairs in one flush but must enter the singly linked list once; a
  // second push would overwrite split_next and could close the list into a loop.
  if (gr.split_marked) return;
  gr.split_marked = true;
  gr.split_next = g.split_head;
  g.split_head = a.group;
}

void process_pairs(const kit_pair_array& pairs, void (*process)(uint32_t, uint32_t)) {
  for (int i = 0; i < pairs.count; ++i) process(pairs.data[i].a, pairs.data[i].b);
}

bool pair_less(const kit_sweep_pair& x, const kit_sweep_pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }

void pair_normalise(kit_pair_array& pairs) {
  for (int i = 0; i < pairs.count; ++i)
    if (pairs.data[i].a > pairs.data[i].b) std::swap(pairs.data[i].a, pairs.data[i].b);
  std::sort(pairs.data, pairs.data + pairs.count, pair_less);
}

// Drops the pairs found in both lists (a box that left and came back within one batch).
void drop_common_pairs() {
  // Left in, such a pair would be handled as new first and vanished second, and an object still in
  // the activation region would lose its flag. With new (1,5), (2,3) and removed (3,2), the merge
  // below leaves (1,5) as new and nothing as removed.
  if (g.new_pairs.count == 0 || g.removed_pairs.count == 0) return;
  pair_normalise(g.new_pairs);
  pair_normalise(g.removed_pairs);
  int i = 0, j = 0, ni = 0, nj = 0;
  kit_sweep_pair* a = g.new_pairs.data;
  kit_sweep_pair* b = g.removed_pairs.data;
  while (i < g.new_pairs.count || j < g.removed_pairs.count) {
    if (j >= g.removed_pairs.count || (i < g.new_pairs.count && pair_less(a[i], b[j]))) {
      a[ni++] = a[i++];
    } else if (i >= g.new_pairs.count || pair_less(b[j], a[i])) {
      b[nj++] = b[j++];
    } else {
      ++i;
      ++j;
    }
  }
  g.new_pairs.count = ni;
  g.removed_pairs.count = nj;
}

kit_sweep_report report_both() { return {&g.new_pairs, &g.removed_pairs}; }

// ---- rebuilds ----

void group_rebuild(uint16_t gi) {
  // Breaks the group into one group per member and lets the scratch sweep find the overlaps again;
  // each add reports pairs with the members added before it, and process_new_pair joins them. For
  // members A, B, C where only A and B still touch, three groups are made and two remain.
  spatial_group& old = g.groups[gi];
  int type = old.type;
  int partition = old.partition;
  int count = 0;
  while (old.member_head != SPATIAL_NO_INDEX) {
    spatial_entry& m = g.entries[old.member_head];
    member_unlink(m);
    if (m.state == SPATIAL_ENTRY_PENDING_REMOVAL) continue;
    g.rebuild_members[count++] = index_of(&m);
  }
  old.split_marked = false;
  group_free(gi);
  kit_pair_array* pairs = &g.new_pairs;
  pairs->count = 0;
  for (int i = 0; i < count; ++i) {
    spatial_entry& m = g.entries[g.rebuild_members[i]];
    // Each new group starts with the old type; merging then keeps ACTIVE as it is but turns
    // INACTIVE into DEACTIVATE.
    uint16_t ng = group_take(partition, type);
    if (ng == SPATIAL_NO_INDEX) {
      // Cannot happen (the old group was just freed and each member had one); keep it ungrouped.
      g.rebuild_handles[i] = KIT_SWEEP_NO_HANDLE;
      continue;
    }
    member_link(m, ng);
    vector3 mn, mx;
    spatial_index_get_box(&m, &mn, &mx);
    g.rebuild_handles[i] = kit_sweep_add(g.scratch, {kv(mn), kv(mx), g.rebuild_members[i]}, {pairs, nullptr});
  }
  process_pairs(*pairs, process_new_pair);
  pairs->count = 0;
  for (int i = 0; i < count; ++i)
    if (g.rebuild_handles[i] != KIT_SWEEP_NO_HANDLE) kit_sweep_remove(g.scratch, g.rebuild_handles[i], {});
}

void rebuild_marked_groups() {
  while (g.split_head != SPATIAL_NO_INDEX) {
    uint16_t gi = g.split_head;
    g.split_head = g.groups[gi].split_next;
    g.groups[gi].split_next = SPATIAL_NO_INDEX;
    if (!g.groups[gi].split_marked) continue;
    if (g.groups[gi].member_count == 0) {
      g.groups[gi].split_marked = false;
      group_free(gi);
      continue;
    }
    group_rebuild(gi);
  }
}

// ---- flush ----

void flush_removals(partition_record& p) {
  // Only the boxes leave the sweep here. The list and the entries stay, because the vanished pairs
  // still name them by index; flush_partition frees them later.
  if (p.removal_count == 0) return;
  kit_sweep_report report{nullptr, &g.removed_pairs};
  if (p.removal_count > SWEEP_REMOVE_BATCH_ABOVE) {
    for (int i = 0; i < p.removal_count; ++i) g.batch_handles[i] = g.entries[p.removals[i]].handle;
    kit_sweep_remove_batch(p.sweep, g.batch_handles, p.removal_count, report);
  } else {
    for (int i = 0; i < p.removal_count; ++i) kit_sweep_remove(p.sweep, g.entries[p.removals[i]].handle, report);
  }
  g.counters.sweep_removals += p.removal_count;
}

void flush_updates(partition_record& p) {
  if (p.update_count == 0) return;
  for (int i = 0; i < p.update_count; ++i) {
    spatial_entry& e = g.entries[p.updates[i]];
    g.batch_handles[i] = e.handle;
    // The pool index travels as the box's user value and comes back in each pair, which is how the
    // pair functions find the entries.
    g.batch_boxes[i] = {kv(p.update_boxes[i].min), kv(p.update_boxes[i].max), p.updates[i]};
  }
  kit_sweep_update_batch(p.sweep, g.batch_handles, g.batch_boxes, p.update_count, report_both());
  g.counters.sweep_updates += p.update_count;
  // From here spatial_index_get_box has to read the box from the sweep; a rebuild later in this
  // flush depends on that, as the list is emptied below.
  for (int i = 0; i < p.update_count; ++i) {
    spatial_entry& e = g.entries[p.updates[i]];
    e.state = SPATIAL_ENTRY_IN_SWEEP;
    e.list_position = -1;
  }
  p.update_count = 0;
  drop_common_pairs();
  process_pairs(g.new_pairs, process_new_pair);
  g.new_pairs.count = 0;
}

void flush_adds(partition_record& p) {
  if (p.add_count == 0) return;
  for (int i = 0; i < p.add_count; ++i) g.batch_boxes[i] = {kv(p.add_boxes[i].min), kv(p.add_boxes[i].max), p.adds[i]};
  kit_sweep_report report{&g.new_pairs, nullptr};
  if (p.add_count > SWEEP_ADD_BATCH_ABOVE) {
    kit_sweep_add_batch(p.sweep, g.batch_boxes, p.add_count, g.batch_handles, report);
  } else {
    for (int i = 0; i < p.add_count; ++i) g.batch_handles[i] = kit_sweep_add(p.sweep, g.batch_boxes[i], report);
  }
  g.counters.sweep_adds += p.add_count;
  int count = p.add_count;
  p.add_count = 0;
  for (int i = 0; i < count; ++i) {
    spatial_entry& e = g.entries[p.adds[i]];
    e.handle = g.batch_handles[i];
    e.list_position = -1;
    if (e.handle == KIT_SWEEP_NO_HANDLE) {
      // The sweep refused it (full): the entry is dropped like one refused at insert.
      msg_set("spatial index: partition %d is full", p.index);
      entry_free(e);
      continue;
    }
    e.state = SPATIAL_ENTRY_IN_SWEEP;
  }
  process_pairs(g.new_pairs, process_new_pair);
  g.new_pairs.count = 0;
}

// The order matters. Removals go first and make room in the sweep for the adds. Vanished pairs and
// rebuilds need the removed entries in place, with PENDING_REMOVAL telling group_rebuild to leave
// them out; only then are the slots freed. Adds come last, when no group is marked for a rebuild.
// Without a sweep nothing is done and the lists keep waiting.
void flush_partition(partition_record& p) {
  if (!p.sweep) return;
  g.new_pairs.count = 0;
  g.removed_pairs.count = 0;
  flush_removals(p);
  flush_updates(p);
  process_pairs(g.removed_pairs, process_vanished_pair);
  g.removed_pairs.count = 0;
  rebuild_marked_groups();
  for (int i = 0; i < p.removal_count; ++i) entry_free(g.entries[p.removals[i]]);
  p.removal_count = 0;
  flush_adds(p);
}

partition_record* partition_of(int partition) {
  if (partition < 0 || partition >= SPATIAL_PARTITION_COUNT || g.partitions[partition].capacity <= 0) return nullptr;
  return &g.partitions[partition];
}

// With a full list a single move runs the whole partition flush, which can change group types and
// free removed entries. The entry joins the list only after that.
void append_update(partition_record& p, spatial_entry& e, const vector3& min, const vector3& max) {
  if (p.update_count >= p.list_capacity) flush_partition(p);
  e.state = SPATIAL_ENTRY_PENDING_UPDATE;
  e.list_position = static_cast<int16_t>(p.update_count);
  p.updates[p.update_count] = index_of(&e);
  p.update_boxes[p.update_count++] = make_box(min, max);
}

void append_removal(partition_record& p, spatial_entry& e) {
  if (p.removal_count >= p.capacity + SWEEP_SPARE) flush_partition(p);
  e.state = SPATIAL_ENTRY_PENDING_REMOVAL;
  e.list_position = static_cast<int16_t>(p.removal_count);
  p.removals[p.removal_count++] = index_of(&e);
}

// Takes the entry at `pos` out of a list; the last one moves into its place.
void list_take(uint16_t* entries, box32* boxes, int* count, int pos) {
  // Order in the list does not matter, but the moved entry's list_position must follow it. Taking
  // position 0 from 7, 3, 9 leaves 9, 3 and gives entry 9 the position 0.
  int last = --*count;
  if (pos != last) {
    entries[pos] = entries[last];
    if (boxes) boxes[pos] = boxes[last];
    g.entries[entries[pos]].list_position = static_cast<int16_t>(pos);
  }
}

void reset_pools() {
  for (int i = 0; i < SPATIAL_POOL_CAPACITY; ++i) {
    g.entries[i] = {KIT_SWEEP_NO_HANDLE, 0, SPATIAL_ENTRY_FREE, -1, -1, SPATIAL_NO_INDEX, 0, 0, nullptr};
    g.free_entries[i] = static_cast<uint16_t>(SPATIAL_POOL_CAPACITY - 1 - i);
  }
  g.free_entry_count = SPATIAL_POOL_CAPACITY;
  for (uint16_t& h : g.type_head) h = SPATIAL_NO_INDEX;
  for (int i = 0; i < SPATIAL_POOL_CAPACITY; ++i) {
    g.groups[i] = spatial_group{};
    type_list_link(static_cast<uint16_t>(i), SPATIAL_GROUP_NONE);
  }
  g.group_count = 0;
  g.split_head = SPATIAL_NO_INDEX;
  for (partition_record& p : g.partitions) p.removal_count = p.update_count = p.add_count = 0;
}

bool reserve_pairs() {
  return kit_pair_array_reserve(&g.new_pairs, SPATIAL_PAIR_RESERVE) &&
         kit_pair_array_reserve(&g.removed_pairs, SPATIAL_PAIR_RESERVE) &&
         kit_pair_array_reserve(&g.query_pairs, QUERY_PAIR_RESERVE);
}

}  // namespace

bool spatial_index_init(int dynamic_capacity, int static_capacity, int navpoint_capacity, int cover_capacity) {
  const int capacities[SPATIAL_PARTITION_COUNT] = {dynamic_capacity, static_capacity, navpoint_capacity,
                                                   cover_capacity};
  int total = 0;
  for (int c : capacities) {
    if (c < 1) {
      msg_set("spatial index: partition capacity %d", c);
      return false;
    }
    total += c;
  }
  if (total > SPATIAL_POOL_CAPACITY) {
    msg_set("spatial index: %d entries exceed the pool of %d", total, SPATIAL_POOL_CAPACITY);
    return false;
  }
  // Ends a running level first, because the partition records overwritten below hold the only
  // pointers to its sweeps.
  if (g.initialised) spatial_index_level_end();
  if (!reserve_pairs()) {
    msg_set("spatial index: no memory for the pair lists");
    return false;
  }
  uint16_t* lists = g.list_storage;
  box32* boxes = g.box_storage;
  for (int i = 0; i < SPATIAL_PARTITION_COUNT; ++i) {
    partition_record& p = g.partitions[i];
    p = partition_record{};
    p.index = i;
    p.capacity = capacities[i];
    p.list_capacity = capacities[i] * 3 / 4;
    p.removals = lists;
    lists += p.capacity + SWEEP_SPARE;
    p.updates = lists;
    lists += p.list_capacity;
    p.adds = lists;
    lists += p.list_capacity;
    p.update_boxes = boxes;
    boxes += p.list_capacity;
    p.add_boxes = boxes;
    boxes += p.list_capacity;
  }
  reset_pools();
  g.counters = {};
  g.initialised = true;
  return true;
}

// Creates one sweep per partition and puts the activation region into it directly, with an empty
// box at the origin that spatial_index_set_activation_box later moves. Entries inserted before the
// call enter at the next flush, but a call during a running level ends that level first and drops
// them.
void spatial_index_level_start() {
  if (!g.initialised) return;
  if (g.partitions[0].sweep) spatial_index_level_end();
  const vector3 min = world_broad_phase_box().min;
  const vector3 max = world_broad_phase_box().max;
  int largest = 0;
  for (partition_record& p : g.partitions) {
    largest = std::max(largest, p.capacity);
    p.sweep = kit_sweep_create(kv(min), kv(max), p.capacity + SWEEP_SPARE);
    if (!p.sweep) {
      msg_set("spatial index: no sweep for partition %d: %s", p.index, kit_last_error());
      continue;
    }
    spatial_entry* e = entry_take();
    if (!e) continue;
    *e = {KIT_SWEEP_NO_HANDLE,
          SPATIAL_FLAG_ACTIVATION_REGION,
          SPATIAL_ENTRY_IN_SWEEP,
          static_cast<int16_t>(p.index),
          -1,
          SPATIAL_NO_INDEX,
          index_of(e),
          index_of(e),
          nullptr};
    e->handle = kit_sweep_add(p.sweep, {{}, {}, index_of(e)}, {});
    p.activation = e;
  }
  // Sized for the largest partition, since groups are rebuilt one at a time and the members of a
  // group come from one partition.
  g.scratch = kit_sweep_create(kv(min), kv(max), largest + SWEEP_SPARE);
}

// Ends the life of each entry, waiting ones included: the pools are reset without a call per
// entry, so owners must drop their pointers.
void spatial_index_level_end() {
  if (!g.initialised) return;
  for (partition_record& p : g.partitions) {
    flush_partition(p);
    kit_sweep_destroy(p.sweep);
    p.sweep = nullptr;
    p.activation = nullptr;
  }
  kit_sweep_destroy(g.scratch);
  g.scratch = nullptr;
  reset_pools();
}

void spatial_index_release_pairs() {
  kit_pair_array_release(&g.new_pairs);
  kit_pair_array_release(&g.removed_pairs);
  kit_pair_array_release(&g.query_pairs);
}

// A flush empties both lists before it returns, so between flushes the test passes.
void spatial_index_release_empty_pairs() {
  if (g.new_pairs.count == 0 && g.removed_pairs.count == 0) spatial_index_release_pairs();
}

// The entry can be moved or removed at once, but queries and pairs do not see it until a flush.
// One that chains, attaches or is a root starts in a group of its own, of type DEACTIVATE; others
// stay ungrouped and never merge. Null means that nothing was kept.
spatial_entry* spatial_index_insert(int partition, object* owner, const vector3& min, const vector3& max,
                                    uint32_t flags) {
  partition_record* p = partition_of(partition);
  if (!p) {
    msg_set("spatial index: no partition %d", partition);
    return nullptr;
  }
  if (!box_allowed(min, max)) return nullptr;
  uint16_t gi = SPATIAL_NO_INDEX;
  if (flags & (SPATIAL_FLAG_CHAINS | SPATIAL_FLAG_ATTACHES | SPATIAL_FLAG_ROOT)) {
    gi = group_take(partition, SPATIAL_GROUP_DEACTIVATE);
    if (gi == SPATIAL_NO_INDEX) {
      msg_set("spatial index: no free group");
      return nullptr;
    }
  }
  spatial_entry* e = entry_take();
  if (!e) {
    if (gi != SPATIAL_NO_INDEX) group_free(gi);
    msg_set("spatial index: no free entry");
    return nullptr;
  }
  *e = {KIT_SWEEP_NO_HANDLE,
        static_cast<uint8_t>(flags),
        SPATIAL_ENTRY_PENDING_ADD,
        static_cast<int16_t>(partition),
        -1,
        SPATIAL_NO_INDEX,
        index_of(e),
        index_of(e),
        owner};
  if (gi != SPATIAL_NO_INDEX) member_link(*e, gi);
  if (p->add_count >= p->list_capacity) flush_partition(*p);
  if (p->add_count >= p->list_capacity) {
    // No sweep to take them yet (before level start).
    msg_set("spatial index: partition %d has %d adds waiting", partition, p->add_count);
    entry_free(*e);
    return nullptr;
  }
  e->list_position = static_cast<int16_t>(p->add_count);
  p->adds[p->add_count] = index_of(e);
  p->add_boxes[p->add_count++] = make_box(min, max);
  return e;
}

// A box still waiting is overwritten in place, so ten moves of an entry between two flushes cost
// one sweep update. False means the old box stays, as for an entry waiting for removal.
bool spatial_index_move(spatial_entry* entry, const vector3& min, const vector3& max) {
  if (!is_entry(entry) || !box_allowed(min, max)) return false;
  partition_record& p = g.partitions[entry->partition];
  switch (entry->state) {
    case SPATIAL_ENTRY_PENDING_ADD: p.add_boxes[entry->list_position] = make_box(min, max); return true;
    case SPATIAL_ENTRY_PENDING_UPDATE: p.update_boxes[entry->list_position] = make_box(min, max); return true;
    case SPATIAL_ENTRY_IN_SWEEP: append_update(p, *entry, min, max); return true;
    default: return false;
  }
}

// An entry the sweep has never seen is freed at once. One in the sweep must wait for the flush,
// since its overlaps still have to be reported as vanished; a waiting update is withdrawn first. A
// second call changes nothing while the entry waits.
void spatial_index_remove(spatial_entry* entry) {
  if (!is_entry(entry)) return;
  partition_record& p = g.partitions[entry->partition];
  switch (entry->state) {
    case SPATIAL_ENTRY_PENDING_ADD:
      list_take(p.adds, p.add_boxes, &p.add_count, entry->list_position);
      entry_free(*entry);
      return;
    case SPATIAL_ENTRY_PENDING_UPDATE:
      list_take(p.updates, p.update_boxes, &p.update_count, entry->list_position);
      append_removal(p, *entry);
      return;
    case SPATIAL_ENTRY_IN_SWEEP: append_removal(p, *entry); return;
    default: return;
  }
}

// Removes the entry and inserts a new one with the same box and owner, so its overlaps and group
// are worked out afresh at a flush. The caller must go on with the returned pointer, as an entry
// already in the sweep keeps its old slot until then. Equal low four bits leave the entry
// untouched.
spatial_entry* spatial_index_set_flags(spatial_entry* entry, uint32_t flags) {
  if (!is_entry(entry) || entry->state == SPATIAL_ENTRY_PENDING_REMOVAL) return nullptr;
  // Only the flags the caller gives; the region bits stay the index's own.
  if ((entry->flags & 0x0f) == (flags & 0x0f)) return entry;
  // Box and owner are read first because the removal may free and reset the record.
  vector3 min, max;
  spatial_index_get_box(entry, &min, &max);
  int partition = entry->partition;
  object* owner = entry->owner;
  uint32_t kept = entry->flags & (SPATIAL_FLAG_ACTIVATION_REGION | SPATIAL_FLAG_HOLD_REGION);
  spatial_index_remove(entry);
  return spatial_index_insert(partition, owner, min, max, (flags & 0x0f) | kept);
}

void spatial_index_get_box(const spatial_entry* entry, vector3* min, vector3* max) {
  *min = *max = vector3{};
  if (!is_entry(entry)) return;
  const partition_record& p = g.partitions[entry->partition];
  const box32* box = nullptr;
  if (entry->state == SPATIAL_ENTRY_PENDING_ADD) box = &p.add_boxes[entry->list_position];
  if (entry->state == SPATIAL_ENTRY_PENDING_UPDATE) box = &p.update_boxes[entry->list_position];
  if (box) {
    *min = box->min;
    *max = box->max;
    return;
  }
  kit_vec3 a, b;
  if (kit_sweep_get_box(p.sweep, entry->handle, &a, &b)) {
    *min = gv(a);
    *max = gv(b);
  }
}

// Ignores the y values passed in and spans the world's height less 0.1 at both ends: heights of
// -100 to 500 give -99.9 to 499.9. Which objects are inside changes only at the next flush, when
// each region's new box produces its pairs.
bool spatial_index_set_activation_box(const vector3& min, const vector3& max) {
  const bbox& world = game_world_box();
  vector3 lo{min.x, world.min.y + 0.1f, min.z};
  vector3 hi{max.x, world.max.y - 0.1f, max.z};
  if (!box_allowed(lo, hi)) return false;
  for (partition_record& p : g.partitions)
    if (p.activation) spatial_index_move(p.activation, lo, hi);
  return true;
}

void spatial_index_flush_all() {
  for (partition_record& p : g.partitions) flush_partition(p);
}

uint32_t spatial_entry_flags(const spatial_entry* entry) { return is_entry(entry) ? entry->flags : 0; }

uint8_t spatial_entry_state(const spatial_entry* entry) { return is_entry(entry) ? entry->state : SPATIAL_ENTRY_FREE; }

int spatial_entry_partition(const spatial_entry* entry) { return is_entry(entry) ? entry->partition : -1; }

// An entry removed since the last flush stays in its cells and group until the flush, but its object
// may be deleted already (an effect that ended during the stream pass): it answers none.
object* spatial_entry_object(const spatial_entry* entry) {
  return is_entry(entry) && entry->state != SPATIAL_ENTRY_PENDING_REMOVAL ? entry->owner : nullptr;
}

int spatial_entry_group(const spatial_entry* entry) {
  return is_entry(entry) && entry->group != SPATIAL_NO_INDEX ? entry->group : -1;
}

int spatial_entry_group_type(const spatial_entry* entry) { return spatial_group_type(spatial_entry_group(entry)); }

void spatial_group_set_type(spatial_entry* entry, int type) {
  spatial_group_set_type_index(spatial_entry_group(entry), type);
}

// Refuses NONE both as the new type and on a free group: going to or from it is left to group_take
// and group_free, which also keep group_count in step.
void spatial_group_set_type_index(int group, int type) {
  if (group < 0 || group >= SPATIAL_POOL_CAPACITY || type <= SPATIAL_GROUP_NONE || type >= SPATIAL_GROUP_TYPE_COUNT)
    return;
  if (g.groups[group].type == SPATIAL_GROUP_NONE) return;
  group_set_type(static_cast<uint16_t>(group), type);
}

int spatial_group_type(int group) {
  return group >= 0 && group < SPATIAL_POOL_CAPACITY ? g.groups[group].type : SPATIAL_GROUP_NONE;
}

int spatial_group_active_count(int group) {
  return group >= 0 && group < SPATIAL_POOL_CAPACITY ? g.groups[group].active_count : 0;
}

int spatial_group_member_count(int group) {
  return group >= 0 && group < SPATIAL_POOL_CAPACITY ? g.groups[group].member_count : 0;
}

int spatial_group_first_of_type(int type) {
  if (type < 0 || type >= SPATIAL_GROUP_TYPE_COUNT || g.type_head[type] == SPATIAL_NO_INDEX) return -1;
  return g.type_head[type];
}

// The walk ends when the next group is the head again. Changing a group's type moves it to another
// ring, so a caller that does so must fetch the next one first.
int spatial_group_next_of_type(int group) {
  if (group < 0 || group >= SPATIAL_POOL_CAPACITY) return -1;
  uint16_t next = g.groups[group].next;
  return next == g.type_head[g.groups[group].type] ? -1 : next;
}

// Uses the sweep itself as the search: a temporary box is added, its overlaps are collected and it
// is taken out before the visits. Entries waiting to be added are not found, and moved ones are
// found at their last flushed box. The visitor must not start another query, as both share
// g.query_pairs. The result includes the entry at which the visitor stopped.
int spatial_index_query_box(int partition, const vector3& min, const vector3& max, spatial_visit_fn visit, void* user) {
  partition_record* p = partition_of(partition);
  if (!p || !p->sweep || !finite(min) || !finite(max)) return 0;
  g.query_pairs.count = 0;
  kit_sweep_handle h = kit_sweep_add(p->sweep, {kv(min), kv(max), QUERY_USER}, {&g.query_pairs, nullptr});
  if (h == KIT_SWEEP_NO_HANDLE) return 0;
  kit_sweep_remove(p->sweep, h, {});
  int visited = 0;
  for (int i = 0; i < g.query_pairs.count; ++i) {
    uint32_t other = g.query_pairs.data[i].a == QUERY_USER ? g.query_pairs.data[i].b : g.query_pairs.data[i].a;
    if (other >= SPATIAL_POOL_CAPACITY) continue;
    spatial_entry& e = g.entries[other];
    if (is_region(e) || e.state == SPATIAL_ENTRY_PENDING_REMOVAL) continue;
    ++visited;
    if (!visit(&e, user)) break;
  }
  g.query_pairs.count = 0;
  return visited;
}

namespace {

// A group is handed out as its first member, so the pointer stands for the group only while that
// entry is in it.
spatial_entry* group_representative(int group) {
  if (group < 0 || g.groups[group].member_head == SPATIAL_NO_INDEX) return nullptr;
  return &g.entries[g.groups[group].member_head];
}

struct objects_in_box {
  object** out;
  int capacity;
  int count;
};

// Returning false when the array fills up ends the query early; with a capacity of 3 the third
// owner stops it. Entries without an owner are passed over and use no place.
bool collect_object(spatial_entry* entry, void* user) {
  objects_in_box& c = *static_cast<objects_in_box*>(user);
  if (!entry->owner) return true;
  if (c.count >= c.capacity) return false;
  c.out[c.count++] = entry->owner;
  return c.count < c.capacity;
}

}  // namespace

spatial_entry* spatial_group_first(int type) { return group_representative(spatial_group_first_of_type(type)); }

spatial_entry* spatial_group_next(const spatial_entry* group) {
  return group_representative(spatial_group_next_of_type(spatial_entry_group(group)));
}

int spatial_group_count(int type) {
  int count = 0;
  for (int gi = spatial_group_first_of_type(type); gi >= 0; gi = spatial_group_next_of_type(gi)) ++count;
  return count;
}

spatial_entry* spatial_group_member_first(spatial_entry* group) {
  return group_representative(spatial_entry_group(group));
}

// The ring ends where it comes back to the first member. Null too if the two entries are no longer
// in the same group, as after a rebuild.
spatial_entry* spatial_group_member_next(const spatial_entry* group, const spatial_entry* member) {
  int gi = spatial_entry_group(group);
  if (gi < 0 || !is_entry(member) || member->group != gi) return nullptr;
  return member->next == g.groups[gi].member_head ? nullptr : &g.entries[member->next];
}

// Bit p of the mask selects partition p: 5 searches partitions 0 and 2. A full array ends the
// walk, so lower partitions come first when space is short.
int spatial_index_objects_in_box(const vector3& min, const vector3& max, uint32_t partition_mask, object** out,
                                 int capacity) {
  objects_in_box c{out, capacity, 0};
  for (int p = 0; p < SPATIAL_PARTITION_COUNT && c.count < capacity; ++p)
    if (partition_mask & (1u << p)) spatial_index_query_box(p, min, max, collect_object, &c);
  return c.count;
}

spatial_index_counters spatial_index_get_counters() { return g.counters; }

// Entries waiting for removal count until the flush; the index's own activation regions do not.
// With a pool of 100, 90 free slots and 4 regions the answer is 6.
int spatial_index_entry_count() {
  int regions = 0;
  for (const partition_record& p : g.partitions) regions += p.activation ? 1 : 0;
  return SPATIAL_POOL_CAPACITY - g.free_entry_count - regions;
}

int spatial_index_group_count() { return g.group_count; }
