/*
 * Keeps the graph of navpoints: it loads them from property blocks, links them both ways, ties
 * them to cells of the navigation mesh and runs the open heap of a route search.
 * serialize_prop_block links a navpoint to neighbours that already exist and settles its network
 * id; stream_in_out then finds its cell, and may chain it there or make a partner on the mesh.
 * detach_all takes back the chain entry, links and counts. Search state lives in the navpoints
 * themselves, so two searches cannot be interleaved over the same ones.
 */
#include "world/level_objects/navpoint.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/byte_stream.h"
#include "base/message.h"
#include "base/say_once.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_object_hooks.h"
#include "world/name_tables.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/object_names.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"navpoint", NAVPOINT_TYPE, NAVPOINT_CAPACITY,
                                                LEVEL_OBJECT_KIND_NAVPOINT};
level_object_pool<navpoint, NAVPOINT_CAPACITY> g_pool("navpoint");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// The last network id handed out. 0 means "no network" in a navpoint, so navpoint_new_network_id
// skips it.
uint16_t g_network_counter = 0;
// Navpoints read from a block and not yet detached, leaving out those in the persistent cell; each
// one's `counted` flag keeps the sum balanced.
int g_loaded = 0;
int g_made_in_play = 0;

// Distance above and below a new partner that the height ray covers.
constexpr float RAY_REACH = 100.0f;

// Little-endian writes into a fixed buffer the caller sized.
struct le_out {
  uint8_t* at;
  // Writes the lowest byte first and moves `at` on by four: 0x11223344 becomes 44 33 22 11.
  // Nothing checks the end of the buffer.
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) *at++ = static_cast<uint8_t>(v >> (8 * i));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  // Copies the bit pattern through memcpy, as reading a float through an integer pointer is
  // undefined behaviour in C++.
  void f32(float v) {
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    u32(bits);
  }
};

// What "navpoint_data" holds, as read.
struct navpoint_data {
  int32_t version = 0;
  int32_t type = 0;
  int32_t dont_follow_road = 0;
  float radius = 0.5f;
  float speed = 10.0f;
  int32_t ignore_lanes = 0;
  int32_t branch_type = 0;
};

// "navpoint_data" of 28 bytes and versions 1 to 3; anything else counts as absent (with a
// warning when the key is there).
bool read_data(const prop_block* block, const object* n, navpoint_data* out) {
  const uint8_t* bytes = nullptr;
  const uint16_t size = block ? prop_block_get_buffer_view(pk_navpoint_data, block, &bytes) : 0;
  if (size == 0) return false;
  if (size != NAVPOINT_DATA_BYTES) {
    debug_printf("Warning: navpoint 0x%08x: \"navpoint_data\" of %u bytes (not %d) is ignored\n", n->handle, size,
                 NAVPOINT_DATA_BYTES);
    return false;
  }
  byte_reader in(bytes, size);
  navpoint_data d;
  // The reads must keep this order, seven values of four bytes each, which serialize_prop_block
  // and navpoint_creation_block write in the same way.
  d.version = in.i32();
  d.type = in.i32();
  d.dont_follow_road = in.i32();
  d.radius = in.f32();
  d.speed = in.f32();
  d.ignore_lanes = in.i32();
  d.branch_type = in.i32();
  if (d.version < 1 || d.version > NAVPOINT_DATA_VERSION || !std::isfinite(d.radius) || !std::isfinite(d.speed)) {
    debug_printf("Warning: navpoint 0x%08x: \"navpoint_data\" version %d (or a value that is not finite) is ignored\n",
                 n->handle, d.version);
    return false;
  }
  *out = d;
  return true;
}

// Type 2 sets both the branch and the preferred bit, and an unknown type sets none.
uint8_t branch_flags(int32_t branch_type) {
  switch (branch_type) {
    case 1: return NAVPOINT_BRANCH;
    case 2: return NAVPOINT_BRANCH | NAVPOINT_PREFERRED;
    case 3: return NAVPOINT_BRANCH_TYPE_3;
    default: return 0;
  }
}

// The preferred bit is tested first because type 2 also carries the branch bit; testing that one
// first would turn a saved 2 into a 1.
int32_t branch_type_of(uint8_t flags) {
  if (flags & NAVPOINT_PREFERRED) return 2;
  if (flags & NAVPOINT_BRANCH) return 1;
  if (flags & NAVPOINT_BRANCH_TYPE_3) return 3;
  return 0;
}

// Two sources are possible: an accepted "navpoint_data" record wins outright, and otherwise each
// value comes from its own key. Flags are only added here and missing keys leave fields as they
// were, so the caller sets the defaults first.
void read_fields(navpoint* n, const prop_block* block) {
  navpoint_data d;
  if (read_data(block, n, &d)) {
    n->navpoint_type = static_cast<uint8_t>(d.type);
    n->outer_radius = d.radius;
    n->speed_limit = d.speed;
    if (n->navpoint_type == NAVPOINT_PATROL) {
      if (d.dont_follow_road & 1) n->navpoint_flags |= NAVPOINT_DONT_FOLLOW_ROAD;
      // Older records hold these values but they count only from a certain version: ignore_lanes
      // from 2, branch_type from 3. A version 1 record can therefore set just the follow-road
      // flag.
      if (d.version > 1 && (d.ignore_lanes & 1)) n->navpoint_flags |= NAVPOINT_IGNORE_LANES;
      if (d.version > 2) n->navpoint_flags |= branch_flags(d.branch_type);
    }
    return;
  }
  uint8_t type = 0;
  char name[64];
  // The type may be stored as one raw byte or as a name. The byte is tried first, and a name that
  // is not in the table gives type 0.
  if (level_object_read_raw(block, pk_navpoint_type, &type, 1)) {
    n->navpoint_type = type;
  } else if (level_object_read_string(block, pk_navpoint_type, name, sizeof name)) {
    const int found = navpoint_type_from_name(name);
    n->navpoint_type = static_cast<uint8_t>(found < 0 ? 0 : found);
  }
  level_object_read_float(block, pk_outer_radius, &n->outer_radius);
  level_object_read_float(block, pk_speed_limit, &n->speed_limit);
  if (n->navpoint_type == NAVPOINT_PATROL) {
    bool on = false;
    if (level_object_read_bool(block, pk_dont_follow_road, &on) && on) n->navpoint_flags |= NAVPOINT_DONT_FOLLOW_ROAD;
    if (level_object_read_bool(block, pk_ignore_lanes, &on) && on) n->navpoint_flags |= NAVPOINT_IGNORE_LANES;
  }
}

// The first non-empty handle list of "obj_links", "links" and "navlinks"; its handle count.
int link_handles(const prop_block* block, const uint8_t** out) {
  for (const prop_key* key : {&pk_obj_links, &pk_links, &pk_navlinks}) {
    const uint16_t size = block ? prop_block_get_buffer_view(*key, block, out) : 0;
    if (size >= 4) return size / 4;
  }
  return 0;
}

// Keeps the lowest id that is not 0 among the neighbours seen so far: with neighbours of 7, 4 and
// 9 the navpoint ends with 4. navpoint_spread_network_id then carries that id into the networks it
// has joined.
void take_network_id(navpoint* n, const navpoint* neighbour) {
  if (n->network_id == 0 || (neighbour->network_id != 0 && neighbour->network_id < n->network_id))
    n->network_id = neighbour->network_id;
}

bool persistent(const object* o) { return handle_cell_byte(o->handle) == PERSISTENT_ZONE_CELL; }

bool is_road_kind(uint8_t type) {
  return type == NAVPOINT_ROAD || type == NAVPOINT_ROAD_JUMP || type == NAVPOINT_ROAD_JUMP_DEST ||
         type == NAVPOINT_ROAD_JUMP_START || type == NAVPOINT_ROAD_BRIDGE;
}

// Appends the navpoint to its cell's chain (the cell keeps the first handle, each navpoint the next).
void chain_append(navpoint* n) {
  nav_hooks& nav = nav_hooks_get();
  object_handle at = nav.cell_chain_head(n->nav_cell);
  if (at == OBJECT_HANDLE_NONE) {
    nav.cell_set_chain_head(n->nav_cell, n->handle);
    n->chain_next = OBJECT_HANDLE_NONE;
    return;
  }
  // A chain never holds more navpoints than exist; the bound keeps a damaged chain from looping.
  for (int guard = 0; guard < NAVPOINT_CAPACITY; ++guard) {
    if (at == n->handle) return;
    navpoint* p = navpoint_from_handle(at);
    if (!p) return;
    if (p->chain_next == OBJECT_HANDLE_NONE) {
      p->chain_next = n->handle;
      n->chain_next = OBJECT_HANDLE_NONE;
      return;
    }
    at = p->chain_next;
  }
}

// Also works for a navpoint that has a cell but was never chained, such as a pedestrian one: the
// walk finds no entry pointing to it and only its own fields are cleared. It needs nav_cell to
// find the chain, so that is reset last.
void chain_remove(navpoint* n) {
  if (n->nav_cell == NAV_CELL_NONE) return;
  nav_hooks& nav = nav_hooks_get();
  object_handle at = nav.cell_chain_head(n->nav_cell);
  if (at == n->handle) {
    nav.cell_set_chain_head(n->nav_cell, n->chain_next);
  } else {
    for (int guard = 0; guard < NAVPOINT_CAPACITY && at != OBJECT_HANDLE_NONE; ++guard) {
      navpoint* p = navpoint_from_handle(at);
      if (!p) break;
      if (p->chain_next == n->handle) {
        p->chain_next = n->chain_next;
        break;
      }
      at = p->chain_next;
    }
  }
  n->chain_next = OBJECT_HANDLE_NONE;
  n->nav_cell = NAV_CELL_NONE;
}

// A transition off the mesh: a partner on the nearest border point, linked to it.
void place_transition_partner(navpoint* n) {
  nav_hooks& nav = nav_hooks_get();
  vector3 border;
  int64_t cell = NAV_CELL_NONE;
  if (!nav.find_nearest_border_point(n->position, false, &border, &cell) &&
      !nav.find_nearest_border_point(n->position, true, &border, &cell))
    return;
  // The push is horizontal and one unit long, from the navpoint through the border point. With the
  // navpoint at (0, 0, 0) and the border at (3, 2, 0) it aims at (4, 2, 0), which is then clamped
  // to the cell found.
  vector3 away = border - n->position;
  away.y = 0.0f;
  vector3_normalize_safe(away);
  const vector3 at = nav.cell_clamp_point(cell, border + away);
  prop_block block;
  if (!navpoint_creation_block(&block, at, NAVPOINT_TRANSITION, 0.5f)) return;
  world& w = world_main();
  navpoint* partner = navpoint_from_object(
      object_create(&w, object_type_id("navpoint"), &block, zone_from_handle(n->handle, &w), OBJECT_HANDLE_NONE));
  if (!partner) {
    debug_printf("Warning: navpoint 0x%08x: no partner on the mesh: %s\n", n->handle, thread_scratch_text());
    return;
  }
  // The partner's block carries no links, so the link is made here and marks both ends as changed.
  // The partner then takes this navpoint's network id, since linked navpoints share one.
  navpoint_link(partner, n, true);
  partner->network_id = n->network_id;
  partner->navpoint_type = NAVPOINT_TRANSITION;
  partner->nav_cell = cell;
  vector3 hit;
  // Drops the partner onto whatever the ray meets: for a height of 12 it runs from 112 down to
  // -88. Without a hit the clamped height stays.
  if (level_object_hooks_get().ray_hit(at + vector3{0.0f, RAY_REACH, 0.0f}, at - vector3{0.0f, RAY_REACH, 0.0f}, &hit))
    partner->position.y = hit.y;
  chain_append(partner);
  // The navpoint itself keeps no cell, so the next stream-in calls place_on_mesh again. The new
  // type matches no case there, which prevents a second partner.
  n->navpoint_type = NAVPOINT_TRANSITION_PLACED;
}

// Finds the cell by type, passing false for pedestrian and transition types and true for road
// kinds. Having a cell does not imply being in its chain: only transitions and road kinds other
// than plain NAVPOINT_ROAD are appended. Types not handled here keep no cell.
void place_on_mesh(navpoint* n) {
  nav_hooks& nav = nav_hooks_get();
  switch (n->navpoint_type) {
    case NAVPOINT_PEDESTRIAN:
    case NAVPOINT_LADDER_TRANSITION:
    case NAVPOINT_TRANSITION_JUMP:
    case NAVPOINT_TRANSITION_LEAP_OVER: n->nav_cell = nav.find_nearest_cell(n->position, false); return;
    case NAVPOINT_TRANSITION:
      n->nav_cell = nav.find_nearest_cell(n->position, false);
      if (n->nav_cell != NAV_CELL_NONE)
        chain_append(n);
      else
        place_transition_partner(n);
      return;
    default:
      if (!is_road_kind(n->navpoint_type)) return;
      n->nav_cell = nav.find_nearest_cell(n->position, true);
      if (n->nav_cell != NAV_CELL_NONE && n->navpoint_type != NAVPOINT_ROAD) chain_append(n);
      return;
  }
}

// Orders by the cost so far plus the straight distance to the goal, so the navpoint with the
// lowest estimated total is popped first.
bool heap_less(const navpoint* a, const navpoint* b) {
  return a->search_cost + a->search_heuristic < b->search_cost + b->search_heuristic;
}

// Moves an entry towards the root while it is less than its parent; entry 5 is compared with 2,
// then 0. Each swap also updates both heap_index values, which navpoint_relax uses to find an
// entry without a search.
void heap_sift_up(navpoint_heap* heap, int at) {
  while (at > 0) {
    const int parent = (at - 1) / 2;
    if (!heap_less(heap->items[at], heap->items[parent])) break;
    std::swap(heap->items[at], heap->items[parent]);
    heap->items[at]->heap_index = static_cast<uint16_t>(at);
    heap->items[parent]->heap_index = static_cast<uint16_t>(parent);
    at = parent;
  }
}

// Swaps an entry with the lesser of its children, 2 * at + 1 and the one after it, until neither
// is less. Choosing the lesser child keeps the heap order between the two siblings.
void heap_sift_down(navpoint_heap* heap, int at) {
  for (;;) {
    const int left = 2 * at + 1, right = left + 1;
    int least = at;
    if (left < heap->count && heap_less(heap->items[left], heap->items[least])) least = left;
    if (right < heap->count && heap_less(heap->items[right], heap->items[least])) least = right;
    if (least == at) return;
    std::swap(heap->items[at], heap->items[least]);
    heap->items[at]->heap_index = static_cast<uint16_t>(at);
    heap->items[least]->heap_index = static_cast<uint16_t>(least);
    at = least;
  }
}

}  // namespace

int navpoint_type_from_name(const char* name) {
  uint32_t type = 0;
  return name && world_name_value(NAMES_NAVPOINT_TYPES, name, &type) ? static_cast<int>(type) : -1;
}

void navpoint::release() { g_pool.release(this); }

navpoint* navpoint_from_object(object* o) { return level_object_cast(o, g_pool, NAVPOINT_TYPE); }
navpoint* navpoint_from_handle(object_handle handle) { return navpoint_from_object(object_from_handle(handle)); }

// Writing stores the record and the handles of the linked navpoints. Reading resets link_count
// without telling old neighbours and counts the navpoint as loaded, so it is meant for one that
// has no links and is not yet counted.
bool navpoint::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    uint8_t data[NAVPOINT_DATA_BYTES];
    le_out out{data};
    out.i32(NAVPOINT_DATA_VERSION);
    out.i32(navpoint_type);
    out.i32(navpoint_flags & NAVPOINT_DONT_FOLLOW_ROAD);
    out.f32(outer_radius);
    out.f32(speed_limit);
    out.i32(navpoint_flags & NAVPOINT_IGNORE_LANES);
    out.i32(branch_type_of(navpoint_flags));
    prop_record* record = prop_block_add(block, pk_navpoint_data, sizeof data, PROP_TYPE_BUFFER);
    if (!record) return false;
    memcpy(prop_record_value(record), data, sizeof data);
    if (link_count == 0) return true;
    uint8_t handles[4 * NAVPOINT_LINKS_MAX];
    le_out list{handles};
    for (int i = 0; i < link_count; ++i) list.u32(links[i] ? links[i]->handle : OBJECT_HANDLE_NONE);
    record = prop_block_add(block, pk_obj_links, static_cast<uint16_t>(4 * link_count), PROP_TYPE_BUFFER);
    if (!record) return false;
    memcpy(prop_record_value(record), handles, 4u * static_cast<unsigned>(link_count));
    return true;
  }
  network_id = 0;
  link_count = 0;
  navpoint_flags = 0;
  object_name_release(this);
  navpoint_type = NAVPOINT_GROUND;
  outer_radius = 0.5f;
  speed_limit = 10.0f;
  read_fields(this, block);
  // Door types are folded into their plain type plus a flag, so the code after this point needs no
  // cases for them.
  if (navpoint_type == NAVPOINT_PATH_DOOR || navpoint_type == NAVPOINT_TRANSITION_DOOR) {
    navpoint_type = navpoint_type == NAVPOINT_PATH_DOOR ? NAVPOINT_PATH : NAVPOINT_TRANSITION;
    navpoint_flags |= NAVPOINT_DOOR;
  }
  const uint8_t* handles = nullptr;
  const int handle_count = link_handles(block, &handles);
  // Goes by the length of the stored list, not by the links made below, so a navpoint whose one
  // neighbour is not loaded still counts as an end.
  if (handle_count == 1) navpoint_flags |= NAVPOINT_END;
  if (navpoint_type != NAVPOINT_FLOATING && navpoint_type < 128) {
    bool linked = false;
    for (int i = 0; i < handle_count; ++i) {
      // A handle that names no navpoint yet is skipped. The link still comes about when that
      // neighbour loads later, provided its own list names this one. The links are made unmarked,
      // because loading is not a change to save.
      navpoint* other = navpoint_from_handle(load_le32(handles + 4 * i));
      if (!other || other == this || !navpoint_link(other, this, false)) continue;
      take_network_id(this, other);
      linked = true;
    }
    // Without any link the navpoint starts a network of its own; otherwise the id it took may join
    // several networks and has to be spread through them.
    if (!linked)
      network_id = navpoint_new_network_id();
    else
      navpoint_spread_network_id(this);
    route_prev = route_next = nullptr;
  }
  if (navpoint_type == NAVPOINT_ROAD_CHECKPOINT) {
    float rows[9];
    if (level_object_read_raw(block, pk_nav_orient, rows, sizeof rows)) {
      bool finite = true;
      // One value that is not finite rejects all nine, so the orientation is never replaced in
      // part.
      for (float v : rows) finite = finite && std::isfinite(v);
      if (finite) orientation = {{rows[0], rows[1], rows[2]}, {rows[3], rows[4], rows[5]}, {rows[6], rows[7], rows[8]}};
    }
  }
  nav_cell = NAV_CELL_NONE;
  search_cost = search_heuristic = 0.0f;
  search_id = 0;
  heap_index = 0;
  search_flags = 0;
  chain_next = OBJECT_HANDLE_NONE;
  changed = false;
  // Remembered in the navpoint so that detach_all takes back exactly what was added here.
  counted = !persistent(this);
  if (counted) ++g_loaded;
  return true;
}

// Only a changed navpoint of the persistent cell is saved with its properties; all others are
// saved as a reference.
int navpoint::get_save_kind() {
  return changed && persistent(this) ? LEVEL_OBJECT_SAVE_PROPERTIES : LEVEL_OBJECT_SAVE_REFERENCE;
}

bool navpoint::stream_in_out(bool in) {
  if (!in) return object::stream_in_out(false);
  // A navpoint that already has a cell is not placed again, so repeated stream-ins keep its chain
  // entry as it is.
  if (nav_cell == NAV_CELL_NONE) place_on_mesh(this);
  return true;
}

// Runs while the handle and links are still valid, as both chain_remove and the neighbours refer
// to them. The loop ends because each navpoint_unlink shortens the list by its last entry.
// Clearing `counted` and `made_in_play` keeps a second call from lowering the totals again; the
// base class detaches last.
void navpoint::detach_all() {
  chain_remove(this);
  nav_hooks_get().blocked_navpoint_remove(this);
  while (link_count > 0) navpoint_unlink(this, links[link_count - 1]);
  if (counted) --g_loaded;
  counted = false;
  if (made_in_play) --g_made_in_play;
  made_in_play = false;
  object::detach_all();
}

// The radius sets only the horizontal size and the height is fixed: a radius of 2 gives a box 4
// wide, 1 high and 4 deep.
void navpoint::get_local_bbox(vector3* min, vector3* max) {
  *min = {-outer_radius, -0.5f, -outer_radius};
  *max = {outer_radius, 0.5f, outer_radius};
}

void navpoint::get_world_bbox(vector3* min, vector3* max) {
  get_local_bbox(min, max);
  *min += position;
  *max += position;
}

void navpoint::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

bool navpoint_linked(const navpoint* a, const navpoint* b) {
  for (int i = 0; a && i < a->link_count; ++i)
    if (a->links[i] == b) return true;
  return false;
}

// Makes a link in both lists or in neither, since every check comes before the first write. It
// refuses null, a navpoint with itself, a full list on either side and an existing link. The
// argument order matters: a ground navpoint as `a` accepts only another ground one, which is why
// loading passes the existing neighbour first.
bool navpoint_link(navpoint* a, navpoint* b, bool mark_changed) {
  if (!a || !b || a == b) return false;
  if (a->navpoint_type == NAVPOINT_GROUND && b->navpoint_type != NAVPOINT_GROUND) return false;
  if (a->link_count >= NAVPOINT_LINKS_MAX || b->link_count >= NAVPOINT_LINKS_MAX) return false;
  if (navpoint_linked(a, b)) return false;
  a->link_flags[a->link_count] = 0;
  a->links[a->link_count++] = b;
  b->link_flags[b->link_count] = 0;
  b->links[b->link_count++] = a;
  if (mark_changed) a->changed = b->changed = true;
  return true;
}

// Removes the link from both lists and marks each side that held it as changed. The last entry
// fills the gap, so order is not kept: dropping A from A, B, C leaves C, B. Code that unlinks
// while walking the list must allow for this.
void navpoint_unlink(navpoint* a, navpoint* b) {
  const auto drop = [](navpoint* from, const navpoint* gone) {
    for (int i = 0; i < from->link_count; ++i) {
      if (from->links[i] != gone) continue;
      const int last = --from->link_count;
      from->links[i] = from->links[last];
      from->link_flags[i] = from->link_flags[last];
      from->links[last] = nullptr;
      from->changed = true;
      return;
    }
  };
  if (!a || !b) return;
  drop(a, b);
  drop(b, a);
}

// Gives the start's id to all navpoints reached through neighbours with a different id. It does
// not pass through a neighbour that already has the id. Each navpoint is pushed at most once, as
// its id is changed before the push. The static stack makes this unfit for calls from several
// threads at once.
void navpoint_spread_network_id(navpoint* n) {
  // Depth first with a stack of its own: a network may hold every navpoint there is.
  static navpoint* stack[NAVPOINT_CAPACITY];
  if (!n) return;
  int top = 0;
  stack[top++] = n;
  while (top > 0) {
    navpoint* at = stack[--top];
    for (int i = 0; i < at->link_count; ++i) {
      navpoint* next = at->links[i];
      if (!next || next->network_id == at->network_id) continue;
      next->network_id = at->network_id;
      if (top < NAVPOINT_CAPACITY) stack[top++] = next;
    }
  }
}

uint16_t navpoint_new_network_id() {
  // The counter has 16 bits, so after 65535 it wraps to 0 and is moved on to 1. Ids can repeat
  // after that.
  if (++g_network_counter == 0) g_network_counter = 1;
  return g_network_counter;
}

// Returns a reference, so a caller can set the counter as well as read it.
uint16_t& navpoint_network_counter() { return g_network_counter; }
int navpoint_loaded_count() { return g_loaded; }

// Fills a block for object_create with a current-version record and a position. Flags and branch
// type are 0, the speed limit is 10 and there is no handle list, so the caller has to make the
// links. Returns false when either property cannot be stored.
bool navpoint_creation_block(prop_block* block, const vector3& at, int type, float radius) {
  const float xyz[3] = {at.x, at.y, at.z};
  uint8_t data[NAVPOINT_DATA_BYTES] = {};
  le_out out{data};
  out.i32(NAVPOINT_DATA_VERSION);
  out.i32(type);
  out.i32(0);
  out.f32(radius);
  out.f32(10.0f);
  out.i32(0);
  out.i32(0);
  prop_record* record = prop_block_add(block, pk_navpoint_data, sizeof data, PROP_TYPE_BUFFER);
  if (!record || !prop_block_set_value(block, pk_just_pos.hash, xyz, sizeof xyz)) return false;
  memcpy(prop_record_value(record), data, sizeof data);
  return true;
}

void navpoint_mark_made_in_play(navpoint* n) {
  // The flag makes repeated calls count once; detach_all lowers the total again.
  if (!n || n->made_in_play) return;
  n->made_in_play = true;
  ++g_made_in_play;
}
int navpoint_made_in_play_count() { return g_made_in_play; }

// Offers a way to `n` through `data` at total cost `cost`; a null `data` marks the start of the
// search. A differing search_id means the navpoint has not been met in this search, so old search
// fields need no clearing beforehand. Loading sets search_id to 0, so a search must use another
// number.
void navpoint_relax(const vector3& goal, navpoint* n, navpoint_heap* heap, navpoint* data, float cost) {
  if (!n || !heap) return;
  if (n->blocked && !nav_hooks_get().blocked_navpoints_allowed()) return;
  if (n->search_id != heap->search_id) {
    // A navpoint left out here keeps its old search_id, so a later call can still add it once a
    // pop has made room.
    if (heap->count >= NAVPOINT_HEAP_MAX) {
      if (!heap->overflowed)
        say_once_like("navpoint heap", "navpoint search: the open heap holds %d navpoints; the rest are left out",
                      NAVPOINT_HEAP_MAX);
      heap->overflowed = true;
      return;
    }
    n->search_id = heap->search_id;
    n->route_prev = data;
    // Bit 0 records that the navpoint was reached from another one. The start has it clear, so no
    // later route can replace its cost of 0.
    n->search_flags = data ? 1 : 0;
    n->search_cost = data ? cost : 0.0f;
    n->search_heuristic = vector3_distance(n->position, goal);
    n->heap_index = static_cast<uint16_t>(heap->count);
    heap->items[heap->count++] = n;
    heap_sift_up(heap, n->heap_index);
    return;
  }
  // Only a strictly lower cost replaces the route: with 12 stored, an offer of 12 is ignored and 9
  // is taken.
  if ((n->search_flags & 1) && n->search_cost > cost && data) {
    n->search_cost = cost;
    n->search_heuristic = vector3_distance(n->position, goal);
    n->route_prev = data;
    // A lower cost can only move an entry up, so no sift down is needed. A popped navpoint has
    // index 0xffff and fails the range test, so it is updated but not queued again.
    if (n->heap_index < heap->count && heap->items[n->heap_index] == n) heap_sift_up(heap, n->heap_index);
  }
}

navpoint* navpoint_heap_pop(navpoint_heap* heap) {
  if (!heap || heap->count == 0) return nullptr;
  navpoint* top = heap->items[0];
  // The last entry moves to the root and sinks to its place. When the popped navpoint was the only
  // entry it is copied onto itself, which is why its own heap_index is set to 0xffff only after
  // the sift.
  heap->items[0] = heap->items[--heap->count];
  heap->items[0]->heap_index = 0;
  heap_sift_down(heap, 0);
  top->heap_index = 0xffff;
  return top;
}

void object_destroy_child_navpoints(object* o) {
  if (!o) return;
  world& w = world_main();
  // The child ring is circular and a destroyed child may leave it: gather the navpoints first.
  std::vector<navpoint*> found;
  for (object* child = o->first_child; child; child = object_next_child(o, child))
    if (navpoint* n = navpoint_from_object(child)) found.push_back(n);
  for (navpoint* n : found) object_destroy(n, &w, false);
}

// Reads a block through the same code as loading and adds up type, flags, handle count and
// handles, without creating or linking anything. Type 3 with no flags and the handles 0x10 and
// 0x20 gives 3 + 0 + 2 + 48 = 53. Radius and speed do not enter the sum. The shared static scratch
// rules out calls from several threads at once.
uint32_t navpoint_block_check(const prop_block* block) {
  static navpoint scratch;
  scratch.navpoint_type = NAVPOINT_GROUND;
  scratch.navpoint_flags = 0;
  read_fields(&scratch, block);
  const uint8_t* handles = nullptr;
  const int count = link_handles(block, &handles);
  uint32_t sum = scratch.navpoint_type + scratch.navpoint_flags + static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i) sum += load_le32(handles + 4 * i);
  return sum;
}

bool navpoint_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<navpoint, NAVPOINT_CAPACITY>::BYTES);
}
