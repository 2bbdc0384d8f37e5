/*
 * Works out which links of a building bear more load than they can and asks the destruction queue
 * to break them, spread over many frames. stress_register puts a building in a ring, and
 * stress_update runs one stage per call on the current building under the lock. The walk goes
 * breadth-first from the supports; loads are then carried from the farthest layer back down, each
 * layer being evaluated before the next one carries. All of it shares the one stress_state, while
 * ring links, marks and timers live in the building's runtime record. finish ends a pass and
 * chooses what follows.
 */
#include "destruction/stress.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/match_state.h"
#include "app/table_check.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/sync.h"
#include "base/text.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "destruction/building_damage.h"
#include "destruction/building_runtime.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_manager.h"
#include "destruction/destruction_queue.h"
#include "destruction/dynamic_links.h"
#include "destruction/zvk_mover.h"
#include "physics/queries.h"
#include "services/activity_services.h"
#include "world/camera_hooks.h"
#include "world/camera_position.h"
#include "world/world.h"

namespace {

constexpr uint16_t NODE_NONE = 0xffff;

// What one piece carries during a pass. The centre is the load-weighted point in the building's
// own frame; stress and strength are sums over the links going down from the piece.
struct stress_node {
  uint16_t next = NODE_NONE;
  uint16_t prev = NODE_NONE;
  vector3 centre;
  float load = 0.0f;
  float stress = 0.0f;
  int32_t strength = 0;
};

struct stress_state {
  // Held by register, unregister, update and reset. The stages take the destruction queue's lock
  // while holding this one, so the order is this lock first, then the queue's.
  critical_section lock;
  stress_control controls[STRESS_CONTROLS_MAX];
  int control_count = 0;
  // Below zero means no table entry is in use and stress_control_current gives the built-in
  // control.
  int current_control = -1;
  int32_t budget_override = 0;
  zvk_mover* current = nullptr;
  int stage = STRESS_PICK;
  // Indexed by the RING_ values. Each ring is circular and threaded through the runtime records,
  // which hold one pair of links, so a building can be in one ring at a time.
  zvk_mover* heads[4] = {};
  int counts[4] = {};
  // Nodes: a free stack; the used ones are named by the pieces.
  stress_node nodes[STRESS_NODE_POOL_SIZE];
  uint16_t free_stack[STRESS_NODE_POOL_SIZE];
  int free_count = 0;
  // Work lists of the current building (kept between frames, never shrunk).
  std::vector<uint16_t> frontier;
  // Read position that makes the frontier a first-in, first-out queue, which is what makes the
  // walk go layer by layer.
  size_t frontier_at = 0;
  // Pieces in the order the walk took them; stage_carry pops from the back, so the layer farthest
  // from the supports comes first.
  std::vector<uint16_t> visited;
  std::vector<uint16_t> processed;
  size_t processed_at = 0;  // entries before it (and those drawn into a group) are taken
  // Linked pieces of one layer, judged together by their summed stress and strength.
  std::vector<uint16_t> group;
  size_t group_at = 0;
  // Per piece: 1 while it waits in processed and no group has drawn it yet.
  std::vector<uint8_t> in_processed;
  // Per link: 1 once its break was asked for in this pass, so that it is not asked for twice.
  std::vector<uint8_t> link_marks;
  float group_stress = 0.0f;
  uint32_t group_strength = 0;
  // Index into group, not a piece number; -1 when the group shows no effects.
  int chosen = -1;
  bool near_full = false;
  bool damaged = false;
  stress_state() { critical_section_init(&lock); }
};

// Built on first use, so the constructor has initialised the lock before anyone can take it.
stress_state& st() {
  static stress_state s;
  return s;
}

void no_stimulus(zvk_mover*, float) {}
void default_shake(float strength) { camera_hooks_get().shake_start_by_name("building_stress", strength); }
// 2 is the highest level chosen_piece_effects computes, so this default never lowers one.
int all_sizes(uint8_t, float) { return 2; }
void no_effect(zvk_mover*, uint32_t, int, int) {}

// Filled by position: the order must match the members of stress_hooks.
const stress_hooks DEFAULT_HOOKS{no_stimulus, default_shake, all_sizes, no_effect, random_int_range};
stress_hooks g_hooks = DEFAULT_HOOKS;

// ---- nodes ----

void nodes_reset() {
  // Indices are stacked in descending order, so node 0 is handed out first. The nodes themselves
  // keep old values until node_of clears them.
  stress_state& s = st();
  s.free_count = STRESS_NODE_POOL_SIZE;
  for (int i = 0; i < STRESS_NODE_POOL_SIZE; ++i)
    s.free_stack[i] = static_cast<uint16_t>(STRESS_NODE_POOL_SIZE - 1 - i);
}

stress_node* node_at(uint16_t index) { return index < STRESS_NODE_POOL_SIZE ? &st().nodes[index] : nullptr; }

// The piece's node, taken when it has none; null when the pool is empty.
stress_node* node_of(destroyable_piece_state& p) {
  if (p.stress_record != PIECE_NONE) return node_at(p.stress_record);
  stress_state& s = st();
  if (s.free_count == 0) return nullptr;
  const uint16_t index = s.free_stack[--s.free_count];
  s.nodes[index] = stress_node{};
  p.stress_record = index;
  return &s.nodes[index];
}

// Gives the node back and clears the piece's record, so a second call does nothing. The bounds
// checks keep a bad index or a full stack from writing outside free_stack.
void node_release(destroyable_piece_state& p) {
  if (p.stress_record == PIECE_NONE) return;
  if (p.stress_record < STRESS_NODE_POOL_SIZE && st().free_count < STRESS_NODE_POOL_SIZE)
    st().free_stack[st().free_count++] = p.stress_record;
  p.stress_record = PIECE_NONE;
}

// ---- rings ----

building_runtime* rt(zvk_mover* m) { return building_runtime_of(m); }

void ring_remove(zvk_mover* m) {
  building_runtime* r = building_runtime_find(m);
  if (!r || r->ring == RING_NONE) return;
  stress_state& s = st();
  const int ring = r->ring;
  // A sole member links to itself, so the ring becomes empty; otherwise the two neighbours are
  // joined and the head moves on if it was the one removed.
  if (r->list_next == m) {
    s.heads[ring] = nullptr;
  } else {
    rt(r->list_prev)->list_next = r->list_next;
    rt(r->list_next)->list_prev = r->list_prev;
    if (s.heads[ring] == m) s.heads[ring] = r->list_next;
  }
  r->list_next = r->list_prev = nullptr;
  r->ring = RING_NONE;
  --s.counts[ring];
}

// Inserts before `before` (null: at the tail).
void ring_insert(zvk_mover* m, int ring, zvk_mover* before) {
  // `before` must be another building already in this ring.
  building_runtime* r = rt(m);
  if (!r) return;
  // Leaves the old ring first, so an insert is also a move. This has to come before the head is
  // read, because removal can change the head of the same ring.
  ring_remove(m);
  stress_state& s = st();
  zvk_mover* head = s.heads[ring];
  if (!head) {
    r->list_next = r->list_prev = m;
    s.heads[ring] = m;
  } else {
    // In a circle the place before the head is also the tail. In a ring A, B, a null `before`
    // gives A, B, M with the head unchanged, while `before` = A gives M, A, B with M as the new
    // head.
    zvk_mover* next = before ? before : head;
    building_runtime* rn = rt(next);
    r->list_next = next;
    r->list_prev = rn->list_prev;
    rt(rn->list_prev)->list_next = m;
    rn->list_prev = m;
    if (before == head) s.heads[ring] = m;
  }
  r->ring = static_cast<uint8_t>(ring);
  ++s.counts[ring];
}

int ring_of(zvk_mover* m) {
  const building_runtime* r = building_runtime_find(m);
  return r ? static_cast<int>(r->ring) : static_cast<int>(RING_NONE);
}

uint32_t& marks(zvk_mover* m) {
  static uint32_t none = 0;
  building_runtime* r = rt(m);
  return r ? r->marks : none;
}

// ---- budgets ----

int32_t budget() {
  if (st().budget_override > 0) return st().budget_override;
  const int32_t n = stress_control_current()->objects_per_frame;
  // At least one piece per call, or a control with zero or less would leave the walk stuck in its
  // stage.
  return n > 0 ? n : 1;
}

// ---- pieces ----

const destroyable_base* base_of(zvk_mover* m) { return m->shape->base; }
// The piece's changing state in this building; pd reads the definition from the shape's base.
// Neither checks the index.
destroyable_piece_state& ps(zvk_mover* m, uint32_t piece) { return m->shape->state->pieces[piece]; }
const destroyable_piece& pd(zvk_mover* m, uint32_t piece) { return m->shape->base->pieces[piece]; }

// In the building's own frame; world use needs the rotation and position added, as in
// chosen_piece_effects.
vector3 piece_centre(zvk_mover* m, uint32_t piece) {
  const destroyable_piece& p = pd(m, piece);
  return (p.box_min + p.box_max) * 0.5f;
}

uint32_t other_piece(const destroyable_base* base, uint16_t link, uint32_t piece) {
  const destroyable_link& l = base->links[link];
  return static_cast<uint16_t>(l.piece_a) == piece ? static_cast<uint16_t>(l.piece_b)
                                                   : static_cast<uint16_t>(l.piece_a);
}

// The unbroken links are the first intact_links entries of the piece's list, and f gets the link
// and the piece at its far end. The count is read again on each turn, so callbacks here ask for
// breaks by request instead of changing the list.
template <typename F>
void for_intact_links(zvk_mover* m, uint32_t piece, F f) {
  const destroyable_piece_state& p = ps(m, piece);
  const uint16_t* list = m->shape->state->link_lists + p.link_list;
  for (uint8_t k = 0; k < p.intact_links; ++k) f(list[k], other_piece(base_of(m), list[k], piece));
}

bool parity(zvk_mover* m, uint32_t piece) { return (ps(m, piece).flags & PIECE_STATE_PARITY) != 0; }

// Neighbours one layer nearer the supports: reached (only the shape's own pieces are), of the
// other parity.
bool is_down(zvk_mover* m, uint32_t piece, uint32_t other) {
  // One parity bit is enough to tell the direction: in a breadth-first walk linked pieces are at
  // most one layer apart, and group_piece clears REACHED on a layer once it is judged. What is
  // still reached with the other parity is therefore the layer nearer the supports.
  const destroyable_piece_state& o = ps(m, other);
  return (o.flags & PIECE_STATE_REACHED) && parity(m, other) != parity(m, piece);
}

// Parity alternates with distance: a support (from = -1) has it clear, its neighbours have it set,
// the next layer has it clear again. REACHED is set on entry to the frontier, not on leaving it,
// so a piece reached over two links is queued once.
void start_walk(zvk_mover* m, uint32_t piece, int from) {
  destroyable_piece_state& p = ps(m, piece);
  p.flags |= PIECE_STATE_REACHED;
  p.flags &= ~PIECE_STATE_PARITY;
  if (from >= 0 && !parity(m, static_cast<uint32_t>(from))) p.flags |= PIECE_STATE_PARITY;
  st().frontier.push_back(static_cast<uint16_t>(piece));
}

template <typename F>
void for_pieces(zvk_mover* m, F f) {
  destroyable_shape_for_each_piece(m->shape, f);
}

// The walk's marks and nodes of the building's pieces go.
void clear_walk(zvk_mover* m) {
  if (!m || !m->shape) return;
  for_pieces(m, [&](uint16_t piece) {
    destroyable_piece_state& p = ps(m, piece);
    p.flags &= ~(PIECE_STATE_REACHED | PIECE_STATE_PARITY);
    node_release(p);
  });
}

// The vectors keep their capacity. in_processed and link_marks are left alone because stage_gather
// sizes them anew for each building.
void clear_lists() {
  stress_state& s = st();
  s.frontier.clear();
  s.frontier_at = 0;
  s.visited.clear();
  s.processed.clear();
  s.processed_at = 0;
  s.group.clear();
  s.group_at = 0;
}

// ---- requests ----

void link_broken_request(zvk_mover* m, int32_t entry, bool names_piece) {
  // Does nothing off the authority. `entry` is a link index, or a piece index when names_piece is
  // set, and the flag tells the reader of the request which one it is.
  if (!destruction_is_authority()) return;
  const uint8_t flags = names_piece ? REQUEST_PIECE_ENTRIES : 0;
  // Held until the entry is written, so that nobody working under the queue lock sees the request
  // half filled.
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_request_add(DESTRUCTION_LINK_BROKEN, m->handle, OBJECT_HANDLE_NONE, -1, -1,
                                                   flags, nullptr, REQUEST_KEY_EMPTY, {}, {}, 1);
  if (!r) return;
  r->flags |= flags;
  if (r->entry_count < 7) r->entries.links[r->entry_count++] = entry;
}

// The position in the request is the piece's centre in the building's frame, not in the world.
void shatter_request(zvk_mover* m, uint32_t piece, uint32_t damage) {
  if (!destruction_is_authority() || m->is_being_destroyed()) return;
  critical_section_guard guard(destruction_queue_lock());
  const vector3 at = piece_centre(m, piece);
  destruction_request* r =
      destruction_request_add(DESTRUCTION_SHATTER, m->handle, OBJECT_HANDLE_NONE, static_cast<int>(piece), -1, 0,
                              nullptr, REQUEST_KEY_EMPTY, at, {}, 0);
  if (!r) return;
  r->raw_position = at;
  r->raw_direction = vector3{};
  r->amount.damage = damage;
}

// ---- finish ----

void finish(bool again) {
  // Ends the current building's pass: sets its next stress time, clears its walk and picks the
  // next building. With no current building it just clears the lists and sets the stage. `again`
  // false, used by reset, unregister and a lost shape, keeps the building from being queued once
  // more.
  stress_state& s = st();
  zvk_mover* m = s.current;
  if (m) {
    ring_remove(m);
    building_runtime* r = rt(m);
    const stress_control* c = stress_control_current();
    if (r && (m->zvk_flags & ZVK_STRESS_EPISODE)) {
      // A level that has decayed to zero ends the episode, and the timer is left as it is.
      if (r->stress_level < 1) {
        m->zvk_flags &= ~ZVK_STRESS_EPISODE;
      } else {
        const float span = static_cast<float>(c->repeat_delay_max - c->repeat_delay_min);
        // The higher the level, the sooner the next stress. With delays of 1000 to 10000, level 9
        // gives 1000 and a draw from 500 to 1500; level 3 gives about 6000 and a draw from about
        // 3000 to 9000.
        const int32_t delay =
            c->repeat_delay_min + static_cast<int32_t>((1.0f - static_cast<float>(r->stress_level) / 9.0f) * span);
        timestamp_set(r->stress_timer, g_hooks.random_range(delay / 2, delay * 3 / 2));
      }
    } else if (r) {
      timestamp_set(r->stress_timer, c->repeat_delay_max);
    }
    clear_walk(m);
    if (r) {
      r->marks &= ~(BUILDING_STRESS_RECHECK | BUILDING_STRESS_WALKED | BUILDING_STRESS_DRAWN);
      if (again && (r->marks & BUILDING_STRESS_AGAIN)) {
        // Cleared before queueing, so one request made during the pass gives one further pass.
        r->marks &= ~BUILDING_STRESS_AGAIN;
        ring_insert(m, RING_QUEUE, nullptr);
      }
    }
  }
  clear_lists();
  // Buildings that stage_gather drew in are worked next without going through the queue; picking
  // resumes when that ring is empty.
  s.current = s.heads[RING_PROGRESS];
  s.stage = s.current ? STRESS_GATHER : STRESS_PICK;
}

// ---- stages ----

void stage_pick() {
  stress_state& s = st();
  zvk_mover* m = s.heads[RING_QUEUE];
  if (!m) {
    // With an empty queue one parked building is moved over per call; the next call picks it.
    if (s.heads[RING_PARKED]) ring_insert(s.heads[RING_PARKED], RING_QUEUE, nullptr);
    return;
  }
  ring_remove(m);
  if (!m->shape) return;
  // A living building with a heavy shape goes back to the parked ring. The AGAIN mark makes
  // stress_is_registered still count it there.
  if ((m->shape->flags & SHAPE_HEAVY) && !m->is_dead()) {
    marks(m) |= BUILDING_STRESS_AGAIN;
    ring_insert(m, RING_PARKED, nullptr);
    return;
  }
  ring_insert(m, RING_PROGRESS, nullptr);
  s.current = m;
  clear_lists();
  // This stage is reached when the progress ring is empty, so no other building is in the middle
  // of a pass and the whole pool can be refilled.
  nodes_reset();
  s.stage = STRESS_GATHER;
}

void stage_gather() {
  stress_state& s = st();
  zvk_mover* m = s.current;
  if (!m || !m->shape) {
    finish(false);
    return;
  }
  uint32_t& mk = marks(m);
  const uint16_t first = m->shape->piece_head;
  // A building with none of the anchored marks gets its first piece as support, provided that
  // piece still has a link; otherwise the walk would have nowhere to start.
  const int support =
      !(mk & BUILDING_ANCHORED_MASK) && first != PIECE_NONE && ps(m, first).intact_links > 0 ? first : -1;
  mk |= BUILDING_STRESS_DRAWN;
  // A recheck pass stays with its own building and draws no others in.
  const bool pulls = !(mk & (BUILDING_STRESS_RECHECK | BUILDING_STRESS_WALKED));
  s.in_processed.assign(base_of(m)->piece_count, 0);
  s.link_marks.assign(base_of(m)->link_count, 0);
  bool found = false;
  for_pieces(m, [&](uint16_t piece) {
    destroyable_piece_state& p = ps(m, piece);
    p.flags &= ~(PIECE_STATE_REACHED | PIECE_STATE_PARITY);
    // Dropped, not released: after nodes_reset an old index is already on the free stack, and
    // releasing it would put it there twice.
    p.stress_record = PIECE_NONE;
    int d = 0;
    const bool linked = dynamic_link_direction(m, piece, &d);
    // A negative direction is the opposite of the one carry_piece treats as resting on the other
    // object. The building at the far end joins the progress ring, and its DRAWN mark keeps it
    // from being drawn in again.
    if (pulls && linked && d < 0) {
      object* other = nullptr;
      int op = -1;
      if (dynamic_link_other(m, piece, &other, &op) && other->subtype == 1) {
        zvk_mover* zo = static_cast<zvk_mover*>(other);
        if (zo->shape && op >= 0 && !(pd(zo, static_cast<uint32_t>(op)).flags & PIECE_NO_LOAD) &&
            !(marks(zo) & BUILDING_STRESS_DRAWN)) {
          marks(zo) |= BUILDING_STRESS_DRAWN;
          ring_insert(zo, RING_PROGRESS, nullptr);
        }
      }
    }
    // The walk starts from anchored pieces, from the chosen support and from pieces resting on
    // another object, all with parity clear.
    if ((p.flags & PIECE_ANCHORED) || piece == support || (linked && d > 0)) {
      start_walk(m, piece, -1);
      found = true;
    }
  });
  mk |= BUILDING_STRESS_WALKED;
  if (!found) {
    // No support was found: the mark makes finish put the building at the queue's tail for another
    // try.
    mk |= BUILDING_STRESS_AGAIN;
    finish(true);
    return;
  }
  s.stage = STRESS_WALK;
}

void stage_walk() {
  stress_state& s = st();
  zvk_mover* m = s.current;
  for (int32_t n = budget(); n > 0 && s.frontier_at < s.frontier.size(); --n) {
    // Copied by value, since start_walk appends to the same vector and may move its storage.
    const uint16_t piece = s.frontier[s.frontier_at++];
    for_intact_links(m, piece, [&](uint16_t, uint32_t other) {
      if (destroyable_shape_owns(m->shape, other) && !(ps(m, other).flags & PIECE_STATE_REACHED))
        start_walk(m, other, piece);
    });
    s.visited.push_back(piece);
  }
  if (s.frontier_at < s.frontier.size()) return;
  s.frontier.clear();
  s.frontier_at = 0;
  // A recheck needs no loads and skips the external objects.
  s.stage = (marks(m) & BUILDING_STRESS_RECHECK) ? STRESS_CARRY : STRESS_EXTERNAL;
}

bool external_accept(object* obj, uint32_t, void* user) { return obj != user; }

// Adds the weight of objects touching the building. It is not budgeted: all objects found are
// handled in one call, and each one's mass is split evenly over the pieces its box meets.
void stage_external() {
  stress_state& s = st();
  zvk_mover* m = s.current;
  object_handle found[STRESS_EXTERNAL_OBJECTS_MAX];
  const int count = physics_query_aabb(m->world_box.min, m->world_box.max, found, STRESS_EXTERNAL_OBJECTS_MAX,
                                       COLLISION_INFO_OVERLAP_QUERY, external_accept, m);
  for (int i = 0; i < count; ++i) {
    object* obj = object_from_handle(found[i]);
    if (!obj || obj == m) continue;
    vector3 min, max;
    obj->get_world_bbox(&min, &max);
    // The object's box in the building's frame (its enclosing box: conservative).
    bbox local;
    bbox_set_empty(local);
    // The bits of c choose a corner: c = 5 takes max.x, min.y and max.z.
    for (int c = 0; c < 8; ++c) {
      const vector3 corner{(c & 1) ? max.x : min.x, (c & 2) ? max.y : min.y, (c & 4) ? max.z : min.z};
      bbox_add_point(local, vector3_unrotated(corner - m->position, m->orientation));
    }
    uint32_t keys[256];
    const int n = destroyable_shape_keys_in_aabb(m->shape, local.min, local.max, keys, 256);
    if (n <= 0) continue;
    // A mass of 900 meeting 3 pieces puts 300 on each; n is above zero here.
    const float share = obj->get_mass() / static_cast<float>(n);
    for (int k = 0; k < n; ++k) {
      stress_node* node = node_of(ps(m, keys[k]));
      if (!node) continue;
      const float total = node->load + share;
      const vector3 at = (local.min + local.max) * 0.5f;
      // Load-weighted mean of the old centre and the object's. A load of 100 at x = 0 joined by
      // 300 at x = 4 gives 400 at x = 3. A zero total takes the object's centre to avoid dividing
      // by zero.
      node->centre = total > 0.0f ? (node->centre * node->load + at * share) * (1.0f / total) : at;
      node->load = total;
    }
  }
  s.stage = STRESS_CARRY;
}

// Passes a piece's own mass and the load from above to the pieces one layer down, and sums the
// stress and strength of the links it uses. The layer above must have been carried and evaluated
// first, so that the node already holds what rests on it.
void carry_piece(zvk_mover* m, uint16_t piece) {
  stress_state& s = st();
  destroyable_piece_state& p = ps(m, piece);
  stress_node* node = node_of(p);
  uint16_t down[STRESS_DOWN_LINKS_MAX];
  int down_count = 0;
  int64_t sum = 0;
  for_intact_links(m, piece, [&](uint16_t link, uint32_t other) {
    if (down_count >= STRESS_DOWN_LINKS_MAX || !is_down(m, piece, other)) return;
    down[down_count++] = link;
    sum += std::max<int32_t>(0, m->shape->state->links[link]);
  });
  // One draw decides for all of the piece's downward links: the smaller the sum, the likelier they
  // go, and a sum of STRESS_WEAK_LINK_LIMIT - 1 or more always holds.
  const int32_t strength_sum = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
  // Weak links: a layer whose links sum to little loses them at random.
  if (down_count > 0 && strength_sum < g_hooks.random_range(0, STRESS_WEAK_LINK_LIMIT - 1)) {
    int kept = 0;
    for (int k = 0; k < down_count; ++k) {
      // A link marked earlier stays in the list without a second request; a newly marked one drops
      // out and carries nothing below.
      if (s.link_marks[down[k]]) {
        down[kept++] = down[k];
        continue;
      }
      s.link_marks[down[k]] = 1;
      link_broken_request(m, down[k], false);
    }
    down_count = kept;
  }
  int d = 0;
  const bool rests = dynamic_link_direction(m, piece, &d) && d > 0;
  // Checked after the weak links, so those can still break when the node pool is empty.
  if (!node) return;
  const destroyable_piece& data = pd(m, piece);
  if (data.flags & PIECE_NO_LOAD) return;
  const vector3 centre = piece_centre(m, piece);
  const float total = data.mass + node->load;
  node->centre = total > 0.0f ? (centre * data.mass + node->centre * node->load) * (1.0f / total) : centre;
  // From here on the load is the share of one downward link, not the total. Mass 300 with 100 from
  // above over 2 links leaves 200, and group_piece later takes back that same share.
  node->load = total / static_cast<float>(down_count > 0 ? down_count : 1);
  const float force = stress_control_current()->force_scalar * node->load * 9.8f;
  // Nothing of the building lies below. Without another object to rest on, the piece gets no
  // stress and cannot fail.
  if (down_count == 0) {
    if (!rests) return;
    object* other = nullptr;
    int op = -1;
    if (!dynamic_link_other(m, piece, &other, &op)) return;
    const dynamic_link* l = dynamic_link_get(ps(m, piece).dynamic_link);
    // Used when the other object is not a building with a known piece: the contact is taken as
    // lying one unit straight down.
    vector3 neighbour = centre - vector3{0.0f, 1.0f, 0.0f};
    if (other->subtype == 1 && op >= 0 && static_cast<zvk_mover*>(other)->shape) {
      zvk_mover* zo = static_cast<zvk_mover*>(other);
      // From the other building's frame to the world, then into this building's frame, where the
      // lever is measured.
      neighbour = vector3_unrotated(
          zo->position + vector3_rotated(piece_centre(zo, static_cast<uint32_t>(op)), zo->orientation) - m->position,
          m->orientation);
    }
    node->stress += stress_lever(data.box_min, data.box_max, node->centre, neighbour) * force;
    // The RESTORED bit is a flag kept in the strength value and is masked out before adding. The
    // sum is made in 64 bits and capped, so it cannot wrap.
    if (l)
      node->strength = static_cast<int32_t>(
          std::min<int64_t>(static_cast<int64_t>(node->strength) + (l->strength & ~DYNAMIC_LINK_RESTORED), INT32_MAX));
    return;
  }
  for (int k = 0; k < down_count; ++k) {
    const int32_t link_strength = m->shape->state->links[down[k]];
    // A link of negative strength is passed over: it adds no stress and hands no load down.
    if (link_strength < 0) continue;
    const uint32_t other = other_piece(base_of(m), down[k], piece);
    node->stress += stress_lever(data.box_min, data.box_max, node->centre, piece_centre(m, other)) * force;
    node->strength =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(node->strength) + link_strength, INT32_MAX));
    stress_node* n = node_of(ps(m, other));
    if (!n) continue;
    const float carried = n->load + node->load;
    n->centre = carried > 0.0f ? (n->centre * n->load + node->centre * node->load) * (1.0f / carried) : node->centre;
    n->load = carried;
  }
}

void stage_carry() {
  stress_state& s = st();
  zvk_mover* m = s.current;
  const bool recheck = (marks(m) & BUILDING_STRESS_RECHECK) != 0;
  for (int32_t n = recheck ? STRESS_RECHECK_BUDGET : budget(); n > 0 && !s.visited.empty(); --n) {
    const uint16_t piece = s.visited.back();
    s.visited.pop_back();
    destroyable_piece_state& p = ps(m, piece);
    // Anchored pieces are never judged; they drop their node and leave the walk.
    if (p.flags & PIECE_ANCHORED) {
      p.flags &= ~PIECE_STATE_REACHED;
      node_release(p);
    } else if (!destroyable_shape_owns(m->shape, piece)) {
      // Gone from the shape since the walk: it carries nothing and is no one's support.
      p.flags &= ~PIECE_STATE_REACHED;
      node_release(p);
    } else {
      s.processed.push_back(piece);
      s.in_processed[piece] = 1;
      // A recheck only sorts the pieces into layers and carries no load, so its groups have no
      // stress and do not fail.
      if (!recheck) carry_piece(m, piece);
    }
    if (s.visited.empty()) break;
    // A change of parity marks the end of a layer. It must be evaluated before the next one
    // carries, because failed pieces take their load back from the pieces below.
    if (parity(m, s.visited.back()) != parity(m, piece)) {
      s.stage = STRESS_EVALUATE;
      return;
    }
  }
  if (s.visited.empty()) s.stage = recheck ? STRESS_FINISH : STRESS_EVALUATE;
}

// Skips processed entries already drawn into a group; whether one is left.
bool processed_left() {
  stress_state& s = st();
  while (s.processed_at < s.processed.size() && !s.in_processed[s.processed[s.processed_at]]) ++s.processed_at;
  if (s.processed_at < s.processed.size()) return true;
  s.processed.clear();
  s.processed_at = 0;
  return false;
}

// Call it only after processed_left returned true. It floods over intact links from the first
// waiting piece, staying within one parity.
void begin_group(zvk_mover* m) {
  stress_state& s = st();
  s.group.clear();
  s.group_at = 0;
  const uint16_t first = s.processed[s.processed_at++];
  s.in_processed[first] = 0;
  s.group.push_back(first);
  // The group grows while it is read, so the loop goes by index and compares with the current
  // size.
  for (size_t i = 0; i < s.group.size(); ++i) {
    const uint16_t piece = s.group[i];
    for_intact_links(m, piece, [&](uint16_t, uint32_t other) {
      if (!s.in_processed[other] || parity(m, other) != parity(m, piece)) return;
      // Cleared before the push, so a piece linked to several members joins once.
      s.in_processed[other] = 0;
      s.group.push_back(static_cast<uint16_t>(other));
    });
  }
  float stress = 0.0f;
  int64_t strength = 0;
  for (uint16_t piece : s.group) {
    // Such a piece still connects its neighbours into one group but adds nothing to the sums.
    if (pd(m, piece).flags & PIECE_NO_LOAD) continue;
    const stress_node* node = ps(m, piece).stress_record != PIECE_NONE ? node_at(ps(m, piece).stress_record) : nullptr;
    if (!node) continue;
    stress += node->stress;
    strength += node->strength;
  }
  s.group_stress = stress;
  s.group_strength = static_cast<uint32_t>(std::min<int64_t>(strength, UINT32_MAX));
  // A strength of zero chooses no piece, because chosen_piece_effects divides by it.
  s.chosen =
      s.group_strength != 0 && s.damaged ? g_hooks.random_range(1, static_cast<int32_t>(s.group.size())) - 1 : -1;
}

void chosen_piece_effects(zvk_mover* m, uint16_t piece) {
  stress_state& s = st();
  const float strength = static_cast<float>(s.group_strength);
  const float ratio = std::clamp(s.group_stress / strength, 0.0f, 1.0f);
  // Stress 2000000 against strength 4000000 gives ratio 0.5 and mm 1000000, which is level 1. At
  // 50000 or below there are no effects.
  const float mm = std::min(s.group_stress, strength) * ratio;
  int level = mm > 3000000.0f ? 2 : mm > 900000.0f ? 1 : mm > 50000.0f ? 0 : -1;
  if (level < 0) return;
  level = std::min(level, g_hooks.size_class(pd(m, piece).material_id, ratio));
  if (level < 0) return;
  building_runtime* r = rt(m);
  if (!r) return;
  if (!(m->zvk_flags & ZVK_STRESS_EPISODE)) {
    m->zvk_flags |= ZVK_STRESS_EPISODE;
    // The first effect opens the episode: level 1 adds 4 to 8 to stress_level before the clamp.
    r->stress_level =
        std::clamp(r->stress_level + g_hooks.random_range(3 * level + 1, 3 * level + 5), 1, STRESS_LEVEL_MAX);
  } else {
    // Within an episode the stored level caps the size: stress_level 6 or more allows 2, 3 to 5
    // allow 1, and lower ones 0.
    const float f = static_cast<float>(r->stress_level) / 9.0f;
    level = std::min(level, f > 0.66f ? 2 : f > 0.33f ? 1 : 0);
  }
  if (!(m->zvk_flags & ZVK_NO_STRESS_STIMULUS)) {
    // Ratios add up while the timer runs, so the next stimulus, at most one per 1000 to 1200,
    // carries what was gathered in between.
    r->stress_sound_sum += ratio;
    if (!timestamp_valid(r->stress_sound_time) || timestamp_elapsed(r->stress_sound_time)) {
      g_hooks.stimulus(m, r->stress_sound_sum);
      r->stress_sound_sum = 0.0f;
      timestamp_set(r->stress_sound_time, g_hooks.random_range(1000, 1200));
    }
  }
  const vector3 world_centre = m->position + vector3_rotated(piece_centre(m, piece), m->orientation);
  const vector3 d = world_centre - camera_world_position();
  const float q = vector3_dot(d, d);
  // q is a squared distance, so the shake falls to zero at 1000, about 31.6 units away. With mm
  // 1000000 and q 100 the strength is about 0.99.
  if (q <= mm) g_hooks.shake(std::max(0.0f, (1000.0f - q) * (std::pow(mm, 0.2f) - 1.0f) / 15.0f / 900.0f));
  if (m->is_dead() && (m->shape->flags & SHAPE_HOLDS_SHATTER))
    shatter_request(m, piece, static_cast<uint32_t>(std::sqrt(mm)));
  g_hooks.material_effect(m, piece, level, g_hooks.random_range(0, 9999));
}

void group_piece(zvk_mover* m, size_t index) {
  stress_state& s = st();
  const uint16_t piece = s.group[index];
  destroyable_piece_state& p = ps(m, piece);
  if (static_cast<int>(index) == s.chosen) chosen_piece_effects(m, piece);
  // The group fails as a whole. The cast drops the fraction, so stress 1000.9 against strength
  // 1000 still holds, and so does zero against zero.
  const bool fails = s.group_strength < static_cast<uint32_t>(static_cast<int64_t>(s.group_stress));
  stress_node* node = p.stress_record != PIECE_NONE ? node_at(p.stress_record) : nullptr;
  if (fails) {
    for_intact_links(m, piece, [&](uint16_t link, uint32_t other) {
      if (!is_down(m, piece, other) || s.link_marks[link]) return;
      s.link_marks[link] = 1;
      link_broken_request(m, link, false);
    });
    if (s.near_full) {
      m->zvk_flags |= ZVK_STRESS_EPISODE;
      // A level of at least 1 keeps finish from ending the episode it was just given.
      if (building_runtime* r = rt(m)) r->stress_level = std::max(r->stress_level, 1);
    }
    if (node) {
      for_intact_links(m, piece, [&](uint16_t, uint32_t other) {
        if (!is_down(m, piece, other) || ps(m, other).stress_record == PIECE_NONE) return;
        stress_node* n = node_at(ps(m, other).stress_record);
        // Takes this piece's share back, so the next layer is not judged for a load that has come
        // off. The load stops at zero, and the centre is reset with it.
        n->load -= node->load;
        if (n->load <= 0.0f) {
          n->load = 0.0f;
          n->centre = vector3{};
        }
      });
    }
    int d = 0;
    // The link to another object is named by the piece, not by a link index.
    if (dynamic_link_direction(m, piece, &d) && d > 0) link_broken_request(m, piece, true);
  }
  node_release(p);
  // With REACHED cleared the next layer no longer takes this piece for one of its supports.
  p.flags &= ~PIECE_STATE_REACHED;
}

void stage_evaluate() {
  stress_state& s = st();
  zvk_mover* m = s.current;
  const float threshold = building_fully_destroyed_threshold(m);
  // With a threshold of 0.8 this holds above 0.7.
  s.near_full = m->damage_percent > threshold - 0.1f;
  s.damaged = s.near_full || m->damage_percent > 0.1f;
  for (int32_t n = budget(); n > 0; --n) {
    // The budget counts pieces, so a group may be continued in a later call; building a group is
    // not split.
    if (s.group_at >= s.group.size()) {
      s.group.clear();
      s.group_at = 0;
      if (!processed_left()) break;
      begin_group(m);
    }
    group_piece(m, s.group_at++);
  }
  if (!processed_left() && s.group_at >= s.group.size()) {
    s.group.clear();
    s.group_at = 0;
    // Layers are still waiting in visited: back to carrying, one layer at a time.
    s.stage = s.visited.empty() ? STRESS_FINISH : STRESS_CARRY;
  }
}

bool in_family_registered(zvk_mover* m, int depth) {
  const int ring = ring_of(m);
  // A parked building counts only with the AGAIN mark; one parked just for a recheck does not.
  if (ring == RING_PROGRESS || ring == RING_QUEUE || (ring == RING_PARKED && (marks(m) & BUILDING_STRESS_AGAIN)))
    return true;
  if (depth > 64) return false;
  // The sibling list is circular and ends on coming back to first_child.
  for (object* c = m->first_child; c; c = c->next_sibling == m->first_child ? nullptr : c->next_sibling)
    if (c->type == OBJECT_TYPE_MOVER && c->subtype == 1 && in_family_registered(static_cast<zvk_mover*>(c), depth + 1))
      return true;
  return false;
}

}  // namespace

HOOK_TABLE_DEFINE(stress_hooks, g_hooks, DEFAULT_HOOKS);

stress_hooks& stress_hooks_get() { return g_hooks; }
void stress_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

// Replaces all controls. A null table leaves none, so the built-in control serves and the result
// is false.
bool stress_controls_read(const xml_node* table) {
  stress_state& s = st();
  s.control_count = 0;
  s.current_control = -1;
  for (const xml_node* e = table ? xml_find_child(table, "Stress_Control") : nullptr;
       e && s.control_count < STRESS_CONTROLS_MAX; e = xml_find_next(table, e, "Stress_Control")) {
    stress_control& c = s.controls[s.control_count];
    // Set to the defaults first, so a field absent from the entry keeps its default and nothing of
    // an earlier table.
    c = stress_control{};
    xtbl_try_read_string(c.name, sizeof c.name, e, "Name");
    xtbl_try_read_int(&c.objects_per_frame, e, "Objects_Per_Frame");
    xtbl_try_read_int(&c.repeat_delay_min, e, "Repeat_Delay_Min");
    xtbl_try_read_int(&c.repeat_delay_max, e, "Repeat_Delay_Max");
    xtbl_try_read_float(&c.force_scalar, e, "Force_Scalar");
    xtbl_try_read_float(&c.parent_yield_scalar, e, "Parent_Yield_Scalar");
    ++s.control_count;
  }
  s.current_control = stress_control_find("Default");
  if (s.current_control < 0) {
    // Without "Default" the budgets would be read from no entry: the first one serves, or the
    // built-in values when there is none.
    msg_set("zvk_stress_controls.xtbl has no \"Default\" entry; %s is used",
            s.control_count ? s.controls[0].name : "the built-in control");
    if (s.control_count) s.current_control = 0;
    return false;
  }
  return true;
}

bool stress_controls_load() {
  xml_node* table = xtbl_open("zvk_stress_controls.xtbl");
  if (!table) {
    // The table's own reason names the file; the built-in control serves.
    char reason[THREAD_MESSAGE_SIZE];
    // Copied first, because stress_controls_read sets a message of its own.
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    stress_controls_read(nullptr);
    msg_set("%s; the built-in control is used", reason);
    return false;
  }
  const bool ok = stress_controls_read(table);
  xtbl_close(table);
  return ok;
}

bool stress_controls_check_register() {
  // The check reads the table as the game does; its numbers are refused by the check's watch.
  return table_check_register("zvk_stress_controls.xtbl", [](const xml_node* table, const char*) {
    const bool ok = stress_controls_read(table);
    // Goes back to the built-in control, so the table read for the check does not stay in use.
    stress_controls_read(nullptr);
    return ok;
  });
}

// Ignores case; the first of two equal names wins, and a null name gives -1.
int stress_control_find(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < st().control_count; ++i)
    if (strcasecmp(st().controls[i].name, name) == 0) return i;
  return -1;
}

int stress_control_count() { return st().control_count; }

const stress_control* stress_control_current() {
  static const stress_control built_in = STRESS_CONTROL_BUILT_IN;
  const int i = st().current_control;
  return i >= 0 && i < st().control_count ? &st().controls[i] : &built_in;
}

void stress_reset() {
  stress_state& s = st();
  critical_section_guard guard(&s.lock);
  for (int ring = RING_QUEUE; ring <= RING_PARKED; ++ring)
    while (s.heads[ring]) ring_remove(s.heads[ring]);
  // Cleared before finish, which then finds empty rings and goes back to picking without setting
  // any timer. Walk flags left on the pieces are cleared by the next stage_gather.
  s.current = nullptr;
  finish(false);
  nodes_reset();
}

// True when the call queued, parked or marked the building, false when nothing changed. Forced
// requests go to the parked ring for a recheck, others to the queue.
bool stress_register(zvk_mover* m, bool forced, bool by_distance) {
  if (activity_services_get().stress_forbidden() || !m || m->is_being_destroyed() || !m->shape) return false;
  if (m->mtype != 0 && !forced) return false;
  critical_section_guard guard(&st().lock);
  const int ring = ring_of(m);
  if (ring == RING_QUEUE) return false;
  if (forced && ring == RING_PARKED) return false;
  if (ring == RING_PROGRESS) {
    // The pass under way is not disturbed; finish queues the building again afterwards.
    marks(m) |= BUILDING_STRESS_AGAIN;
    return true;
  }
  if (forced) {
    if (multi_match_active()) return false;
    ring_insert(m, RING_PARKED, nullptr);
    marks(m) |= BUILDING_STRESS_RECHECK;
    return true;
  }
  // The coming pass will be a recheck, which carries no load. The AGAIN mark adds a full pass
  // after it.
  if (ring == RING_PARKED && (marks(m) & BUILDING_STRESS_RECHECK)) marks(m) |= BUILDING_STRESS_AGAIN;
  zvk_mover* before = nullptr;
  if (by_distance) {
    const vector3 eye = camera_world_position();
    const float mine = vector3_distance_squared(m->position, eye);
    zvk_mover* q = st().heads[RING_QUEUE];
    // The ring is circular, so the count ends the search. The building goes before the first one
    // farther from the camera, or to the tail when none is.
    for (int i = 0; q && i < st().counts[RING_QUEUE]; ++i, q = rt(q)->list_next) {
      if (vector3_distance_squared(q->position, eye) > mine) {
        before = q;
        break;
      }
    }
  }
  ring_insert(m, RING_QUEUE, before);
  return true;
}

bool stress_unregister(zvk_mover* m) {
  critical_section_guard guard(&st().lock);
  const int ring = ring_of(m);
  if (ring == RING_NONE) return false;
  if (ring == RING_PROGRESS) {
    if (st().current == m) {
      // finish also moves on to the next building in progress, which a plain ring_remove would not
      // do.
      finish(false);
    } else {
      ring_remove(m);
      clear_walk(m);
    }
  } else {
    ring_remove(m);
  }
  return true;
}

bool stress_is_registered(zvk_mover* m) { return m && in_family_registered(m, 0); }

void stress_update() {
  if (activity_services_get().stress_forbidden()) return;
  critical_section_guard guard(&st().lock);
  // A building that lost its shape (streamed out) mid-pass ends its pass.
  if (st().current && !st().current->shape) finish(false);
  switch (st().stage) {
    case STRESS_PICK: stage_pick(); break;
    case STRESS_GATHER: stage_gather(); break;
    case STRESS_WALK: stage_walk(); break;
    case STRESS_EXTERNAL: stage_external(); break;
    case STRESS_CARRY: stage_carry(); break;
    case STRESS_EVALUATE: stage_evaluate(); break;
    // STRESS_FINISH comes here, and the building is queued again if it was marked meanwhile.
    default: finish(true); break;
  }
}

int stress_stage_now() { return st().stage; }
zvk_mover* stress_current() { return st().current; }
int stress_ring_count(int ring) { return ring > RING_NONE && ring <= RING_PARKED ? st().counts[ring] : 0; }
zvk_mover* stress_ring_head(int ring) { return ring > RING_NONE && ring <= RING_PARKED ? st().heads[ring] : nullptr; }
int stress_nodes_free() { return st().free_count; }
void stress_set_budget_override(int32_t n) { st().budget_override = n; }

// Stops at zero; the next finish then closes the episode.
void stress_level_decay(zvk_mover* m) {
  building_runtime* r = rt(m);
  if (r && r->stress_level > 0) --r->stress_level;
}

// The arm from contact to load centre, shortened when it points up. An arm of (3, 4, 0) has length
// 5 and up 0.8, giving 5 * 0.36 = 1.8. Straight up keeps a quarter of the length, and an arm
// pointing down keeps all of it.
float stress_lever(const vector3& box_min, const vector3& box_max, const vector3& centre, const vector3& neighbour) {
  const vector3 own = (box_min + box_max) * 0.5f;
  vector3 contact = neighbour;
  // The neighbour is taken as a box of the same size around its centre: the overlap's centre
  // when they overlap; else where the segment towards the midpoint leaves the piece's box.
  const vector3 half = (box_max - box_min) * 0.5f;
  const vector3 nmin = neighbour - half, nmax = neighbour + half;
  const vector3 omin{std::max(box_min.x, nmin.x), std::max(box_min.y, nmin.y), std::max(box_min.z, nmin.z)};
  const vector3 omax{std::min(box_max.x, nmax.x), std::min(box_max.y, nmax.y), std::min(box_max.z, nmax.z)};
  if (omin.x <= omax.x && omin.y <= omax.y && omin.z <= omax.z) {
    contact = (omin + omax) * 0.5f;
  } else {
    const vector3 mid = (own + neighbour) * 0.5f;
    const vector3 dir = mid - own;
    // Starts at 1, the midpoint, and shrinks to the nearest box face: with half size 1 and a step
    // of 3 along x, t is 1/3 and the contact lies on that face.
    float t = 1.0f;
    const float ds[3] = {dir.x, dir.y, dir.z}, hs[3] = {half.x, half.y, half.z};
    for (int a = 0; a < 3; ++a)
      if (std::fabs(ds[a]) > 1e-6f) t = std::min(t, hs[a] / std::fabs(ds[a]));
    contact = own + dir * t;
  }
  vector3 arm = centre - contact;
  const float length = std::sqrt(vector3_dot(arm, arm));
  // Written this way round so that a NaN length returns zero as well, before the division.
  if (!(length > 0.0f)) return 0.0f;
  const float up = std::max(0.0f, arm.y / length);
  return length * std::max(0.25f, 1.0f - up * up);
}
