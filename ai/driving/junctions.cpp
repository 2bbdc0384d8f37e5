/*
 * Decides which vehicle goes first where two roads meet and slows those that must give way. Each
 * record in a fixed pool names a pair of road nodes and lists its vehicles roughly nearest first;
 * the first one has the right of way. Records are linked by index into a used or a free ring, and
 * road_junction_reset must fill the free ring before any can be taken.
 * road_junction_update_vehicle moves a vehicle in and out of records and stores the index in its
 * drive record, which road_junction_speed_rule later reads to limit its speed.
 */
#include "ai/driving/junctions.h"

#include <algorithm>
#include <cmath>

#include "base/profile_zone.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"

namespace {

bool game_front_view(object_handle handle, vector3* front) {
  const vehicle* v = vehicle_from_handle(handle);
  if (!v) return false;
  *front = road_junction_front_point(v);
  return true;
}

road_junction g_pool[ROAD_JUNCTIONS];
road_junction_front_view g_front = game_front_view;
uint16_t g_used = ROAD_JUNCTION_NONE;
uint16_t g_free = ROAD_JUNCTION_NONE;

// ---- the two circular lists ----
void list_remove(uint16_t* head, uint16_t i) {
  road_junction& j = g_pool[i];
  // A record linked to itself is the last one in its ring, so the ring becomes empty.
  if (j.next == i) {
    *head = ROAD_JUNCTION_NONE;
  } else {
    g_pool[j.prev].next = j.next;
    g_pool[j.next].prev = j.prev;
    if (*head == i) *head = j.next;
  }
  j.next = j.prev = ROAD_JUNCTION_NONE;
}

// The record goes in just before the head, which is the tail of the ring, so the head stays the
// longest-listed record.
void list_add(uint16_t* head, uint16_t i) {
  road_junction& j = g_pool[i];
  if (*head == ROAD_JUNCTION_NONE) {
    j.next = j.prev = i;
    *head = i;
    return;
  }
  const uint16_t tail = g_pool[*head].prev;
  j.next = *head;
  j.prev = tail;
  g_pool[tail].next = i;
  g_pool[*head].prev = i;
}

// Walks the used ring, because an index stored in a vehicle may outlive its record.
bool in_use(int i) {
  if (g_used == ROAD_JUNCTION_NONE) return false;
  uint16_t k = g_used;
  do {
    if (k == i) return true;
    k = g_pool[k].next;
  } while (k != g_used);
  return false;
}

// Moves from the position along the forward axis only, to the front or rear face of the local box;
// sideways and vertical box offsets are ignored.
vector3 local_box_point(const vehicle* v, bool front) {
  vector3 box_min, box_max;
  const_cast<vehicle*>(v)->get_local_bbox(&box_min, &box_max);
  return v->position + v->orientation.forward * (front ? box_max.z : box_min.z);
}

const path_road_node* road_node(object_handle road, int node) {
  const object_path_road* r = path_road_from_handle(road);
  return r && node >= 0 && node < r->node_count ? &r->nodes[node] : nullptr;
}

bool record_roads_exist(const road_junction& j) {
  return road_node(j.road_a, j.node_a) && road_node(j.road_b, j.node_b);
}

// Reads the node without a null check, so callers must first know that the record's roads exist,
// through record_roads_exist or a successful refresh.
vector3 junction_point(const road_junction& j) { return road_node(j.road_a, j.node_a)->position; }

// The record must leave the used ring before it joins the free one, since both rings share the
// same link fields.
void release_record(uint16_t i) {
  list_remove(&g_used, i);
  g_pool[i].count = 0;
  list_add(&g_free, i);
}

road_junction* record_of(const vehicle* v) {
  const int i = v->ai_drive.junction_index;
  return i >= 0 && i < ROAD_JUNCTIONS && in_use(i) ? &g_pool[i] : nullptr;
}

int position_in(const road_junction& j, object_handle h) {
  for (int i = 0; i < j.count; ++i)
    if (j.vehicles[i] == h) return i;
  return -1;
}

uint16_t find_or_take(object_handle road_a, int node_a, object_handle road_b, int node_b) {
  // The pair is stored with the lower road handle first, so vehicles coming from either road find
  // the same record. Road 7 node 3 with road 4 node 1 becomes road 4 node 1 with road 7 node 3.
  if (road_b < road_a) {
    std::swap(road_a, road_b);
    std::swap(node_a, node_b);
  }
  if (g_used != ROAD_JUNCTION_NONE) {
    uint16_t k = g_used;
    do {
      const road_junction& j = g_pool[k];
      if (j.road_a == road_a && j.road_b == road_b && j.node_a == node_a && j.node_b == node_b) return k;
      k = j.next;
    } while (k != g_used);
  }
  if (g_free == ROAD_JUNCTION_NONE) return ROAD_JUNCTION_NONE;
  const uint16_t i = g_free;
  list_remove(&g_free, i);
  list_add(&g_used, i);
  road_junction& j = g_pool[i];
  j.road_a = road_a;
  j.road_b = road_b;
  j.node_a = static_cast<uint8_t>(node_a);
  j.node_b = static_cast<uint8_t>(node_b);
  // A newly taken record has no vehicles yet; road_junction_enter adds the first.
  j.count = 0;
  return i;
}

// Keeps the route request's road and parameter on the road under a road-following vehicle: the
// road search names only the road a route starts on, while junctions need the one driven now.
// Nothing is read through a road that no longer exists.
void track_road(vehicle* v) {
  route_request& q = v->ai_drive.request;
  if (!(q.flags & ROUTE_ROAD_FOLLOWING)) return;
  object_path_road* road = path_road_from_handle(q.road);
  vector3 nearest;
  float param = road ? path_road_find_nearest_param(road, v->position, &nearest, true) : -1.0f;
  // The current road is kept while the vehicle is within the road's value at that parameter plus
  // the slack; otherwise nearby roads are searched. If none is found, the request stays as it was.
  if (!road || param < 0.0f ||
      vector3_distance_xz(nearest, v->position) > path_road_get_value_at(road, param) + ROAD_TRACK_SLACK) {
    const vector3 forward = v->orientation.forward;
    road = path_road_find_near(v->position, true, &nearest, &param, ROAD_TRACK_SEARCH, true, &forward, road, true);
    if (!road) return;
    q.road = road->handle;
  }
  q.road_param = param;
  // The direction flag follows the vehicle's heading at each update, since the next node and the
  // conflict test depend on it.
  if (path_road_direction_sign(road, v->orientation.forward, param) > 0.0f)
    q.flags |= ROUTE_ROAD_INCREASING;
  else
    q.flags &= static_cast<uint16_t>(~ROUTE_ROAD_INCREASING);
}

}  // namespace

void road_junction_set_front_view(road_junction_front_view view) { g_front = view ? view : game_front_view; }

bool road_junction_refresh(int index) {
  if (index < 0 || index >= ROAD_JUNCTIONS || !in_use(index)) return false;
  road_junction& j = g_pool[index];
  if (!record_roads_exist(j)) {
    // A record whose road no longer exists is dropped; its vehicles leave it unread.
    for (int k = 0; k < j.count; ++k)
      if (vehicle* w = vehicle_from_handle(j.vehicles[k]); w && w->ai_drive.junction_index == index)
        w->ai_drive.junction_index = -1;
    release_record(static_cast<uint16_t>(index));
    return false;
  }
  const vector3 point = junction_point(j);
  float d[ROAD_JUNCTION_VEHICLES];
  int n = 0;
  for (int i = 0; i < j.count; ++i) {
    vector3 front;
    // Vehicles whose front point cannot be read drop out here, and the rest close up so that
    // handles and distances share the same indices.
    if (!g_front(j.vehicles[i], &front)) continue;
    j.vehicles[n] = j.vehicles[i];
    d[n++] = vector3_length_squared(front - point);
  }
  j.count = static_cast<uint8_t>(n);
  for (int i = 1; i < n; ++i) {
    const object_handle h = j.vehicles[i];
    const float dh = d[i];
    int k = i;
    // An insertion sort that favours the vehicle already ahead: a later one passes only if its
    // squared distance is smaller by more than the bonus. Without it, two vehicles at nearly equal
    // distances could swap right of way from frame to frame.
    while (k > 0 && dh + ROAD_JUNCTION_INCUMBENT_BONUS < d[k - 1]) {
      j.vehicles[k] = j.vehicles[k - 1];
      d[k] = d[k - 1];
      --k;
    }
    j.vehicles[k] = h;
    d[k] = dh;
  }
  if (n == 0) release_record(static_cast<uint16_t>(index));
  return n > 0;
}

int road_junction_enter(object_handle road, int node, object_handle other_road, int other_node, object_handle vehicle) {
  const uint16_t i = find_or_take(road, node, other_road, other_node);
  if (i == ROAD_JUNCTION_NONE) return -1;
  road_junction& j = g_pool[i];
  if (j.count >= ROAD_JUNCTION_VEHICLES || position_in(j, vehicle) >= 0) {
    if (j.count == 0) release_record(i);
    return -1;
  }
  j.vehicles[j.count++] = vehicle;
  // The newcomer starts last, so it must beat those ahead by the bonus to pass them. Storing the
  // returned index in the vehicle is left to the caller.
  return road_junction_refresh(i) ? i : -1;
}

void road_junction_exit(int index, object_handle vehicle) {
  if (index < 0 || index >= ROAD_JUNCTIONS || !in_use(index)) return;
  road_junction& j = g_pool[index];
  const int at = position_in(j, vehicle);
  if (at >= 0) {
    // The last vehicle fills the gap, which disturbs the order, so the refresh below sorts again.
    j.vehicles[at] = j.vehicles[j.count - 1];
    --j.count;
  }
  if (j.count == 0)
    release_record(static_cast<uint16_t>(index));
  else
    road_junction_refresh(index);
}

// On one road, vehicles conflict only when they travel in opposite directions and at least one has
// bit 1 set without bit 2. On different roads they conflict unless both have bit 2.
bool road_junction_conflict(object_handle road_v, uint16_t flags_v, object_handle road_w, uint16_t flags_w) {
  if (road_v == road_w) {
    const bool opposite = ((flags_v ^ flags_w) & ROUTE_ROAD_INCREASING) != 0;
    const auto bit1_only = [](uint16_t f) { return (f & ROUTE_JUNCTION_BIT_1) && !(f & ROUTE_JUNCTION_BIT_2); };
    return opposite && (bit1_only(flags_v) || bit1_only(flags_w));
  }
  return !((flags_v & ROUTE_JUNCTION_BIT_2) && (flags_w & ROUTE_JUNCTION_BIT_2));
}

// Acts only when stopping in the distance left needs more than the comfortable deceleration. With
// a brake deceleration of 8, comfortable is 6: at speed 12 and distance 12, 6 is needed and
// nothing changes; at distance 9, 8 is needed, so the limit falls to about 10.4 and the
// deceleration rises to at least 8.
void road_junction_stop_rule(float distance, float speed, float brake_decel, float* limit, float* decel) {
  const float d = std::max(0.0f, distance);
  const float comfortable = 0.75f * std::min(10.0f, brake_decel);
  float wanted = 0.0f, needed = brake_decel;
  // At the stop point the wanted speed stays 0 and the full brake deceleration applies; this also
  // avoids dividing by a zero distance.
  if (!((d < 0.5f && speed < 2.0f) || d <= 0.01f)) {
    wanted = std::sqrt(2.0f * comfortable * d);
    needed = speed * speed / (2.0f * d);
  }
  if (comfortable < needed) {
    *decel = std::max(*decel, needed);
    *limit = std::min(*limit, wanted);
  }
}

// Vehicles keep their stored index through a reset; their next update clears it when the record is
// unused or does not list them.
void road_junction_reset() {
  const profile_zone zone("road_junction_reset");
  g_used = g_free = ROAD_JUNCTION_NONE;
  for (uint16_t i = 0; i < ROAD_JUNCTIONS; ++i) {
    g_pool[i] = road_junction{};
    list_add(&g_free, i);
  }
}

vector3 road_junction_front_point(const vehicle* v) { return v ? local_box_point(v, true) : vector3{}; }

bool road_junction_takes_part(const vehicle* v) {
  if (!v || const_cast<vehicle*>(v)->is_dead()) return false;
  const uint16_t f = v->ai_drive.request.flags;
  if (!(f & ROUTE_JUNCTIONS) || !(f & ROUTE_ROAD_FOLLOWING) || (f & ROUTE_STOPS_WHERE_BLOCKED)) return false;
  if (timestamp_valid(v->driver_left_time) && !timestamp_elapsed(v->driver_left_time)) return false;
  const human* driver = human_from_handle(v->driver_handle);
  // The subtype test must come before the cast, because only an NPC has the flag that is read
  // there.
  return driver && driver->subtype == OBJECT_SUBTYPE_NPC && !const_cast<human*>(driver)->is_dead() &&
         !(static_cast<const npc*>(driver)->npc_flags[0] & NPC_F0_NO_RIGHT_OF_WAY);
}

uint8_t road_junction_next_node(const vehicle* v) {
  const object_path_road* road = v ? path_road_from_handle(v->ai_drive.request.road) : nullptr;
  if (!road || road->junction_count <= 0 || !road->junctions) return 0xff;
  const float p = v->ai_drive.request.road_param;
  const bool increasing = (v->ai_drive.request.flags & ROUTE_ROAD_INCREASING) != 0;
  // Rounds toward the direction of travel. At parameter 3.4 with junctions at nodes 2, 5 and 9, an
  // increasing vehicle gets 5 and a decreasing one gets 2.
  const int n = static_cast<int>(increasing ? std::ceil(p) : std::floor(p));
  int best = -1;
  for (int i = 0; i < road->junction_count; ++i) {
    const int a = road->junctions[i].node_a;
    if (increasing ? (a >= n && (best < 0 || a < best)) : (a <= n && a > best)) best = a;
  }
  return best < 0 || best > 0xfe ? 0xff : static_cast<uint8_t>(best);
}

bool road_junction_is_real(const object_path_road* road, int a, const vector3& front, object_handle* other_road,
                           int* other_node) {
  if (!road || (road->flags & ROAD_FLAG_HIDDEN) || a < 0 || a >= road->node_count) return false;
  if (vector3_length_squared(front - road->nodes[a].position) >= ROAD_JUNCTION_NEAR * ROAD_JUNCTION_NEAR) return false;
  const path_road_junction* entry = nullptr;
  for (int i = 0; i < road->junction_count && !entry; ++i)
    if (road->junctions[i].node_a == a) entry = &road->junctions[i];
  const object_path_road* other = entry ? path_road_from_handle(entry->road) : nullptr;
  if (!other || (other->flags & ROAD_FLAG_HIDDEN) || entry->node_b >= other->node_count) return false;
  const bool end_a = a == 0 || a == road->node_count - 1;
  const bool end_b = entry->node_b == 0 || entry->node_b == other->node_count - 1;
  // Two roads meeting end to end merely continue each other, so at least one node must lie inside
  // its road.
  if (end_a && end_b) return false;
  if (other_road) *other_road = other->handle;
  if (other_node) *other_node = entry->node_b;
  return true;
}

void road_junction_leave(vehicle* v) {
  if (!v) return;
  const int i = v->ai_drive.junction_index;
  // A vehicle in no record passes -1 on, which road_junction_exit ignores.
  v->ai_drive.junction_index = -1;
  road_junction_exit(i, v->handle);
}

bool road_junction_is_first(const vehicle* v) {
  const road_junction* j = v ? record_of(v) : nullptr;
  return j && j->count > 0 && j->vehicles[0] == v->handle;
}

void road_junction_update_vehicle(vehicle* v) {
  if (!v) return;
  // The road must be brought up to date first, because the next node and the match against the
  // record are read from it.
  track_road(v);
  const bool takes_part = road_junction_takes_part(v);
  const int index = v->ai_drive.junction_index;
  if (index >= 0) {
    if (!record_of(v) || !road_junction_refresh(index)) {
      v->ai_drive.junction_index = -1;
    } else {
      bool stays = false;
      const road_junction& j = g_pool[index];
      if (takes_part && position_in(j, v->handle) >= 0) {
        const object_handle road = v->ai_drive.request.road;
        const int next = road_junction_next_node(v);
        const bool matches = (j.road_a == road && j.node_a == next) || (j.road_b == road && j.node_b == next);
        const vector3 point = junction_point(j);
        const float near = std::min({vector3_length_squared(road_junction_front_point(v) - point),
                                     vector3_length_squared(local_box_point(v, false) - point),
                                     vector3_length_squared(v->position - point)});
        // A vehicle stays while the junction is still its next one. Once past the node, the first
        // vehicle keeps its place while its front, centre or rear is near, so a long vehicle holds
        // the right of way until its tail is clear.
        stays = matches || (road_junction_is_first(v) && near < ROAD_JUNCTION_STAY * ROAD_JUNCTION_STAY);
      }
      if (!stays) road_junction_leave(v);
    }
  }
  // A vehicle that has just left a record may join its next junction in the same call.
  if (!takes_part || v->ai_drive.junction_index >= 0) return;
  // A vehicle whose road no longer exists joins nothing.
  const object_path_road* road = path_road_from_handle(v->ai_drive.request.road);
  const int next = road_junction_next_node(v);
  object_handle other = OBJECT_HANDLE_NONE;
  int other_node = 0;
  if (!road || next == 0xff || !road_junction_is_real(road, next, road_junction_front_point(v), &other, &other_node))
    return;
  const int i = road_junction_enter(road->handle, next, other, other_node, v->handle);
  if (i >= 0) v->ai_drive.junction_index = static_cast<int16_t>(i);
}

void road_junction_speed_rule(vehicle* v, float* limit, float* decel) {
  road_junction* j = v ? record_of(v) : nullptr;
  if (!j || !record_roads_exist(*j) || road_junction_is_first(v)) return;
  const route_request& q = v->ai_drive.request;
  bool conflict = false;
  // Only vehicles listed ahead of this one can make it yield, so the loop ends at its own entry.
  // The order is the one left by the last refresh.
  for (int i = 0; i < j->count && j->vehicles[i] != v->handle && !conflict; ++i) {
    const vehicle* w = vehicle_from_handle(j->vehicles[i]);
    conflict = w && road_junction_conflict(q.road, q.flags, w->ai_drive.request.road, w->ai_drive.request.flags);
  }
  if (!conflict) return;
  const bool on_a = q.road == j->road_a;
  // The stopping distance runs from the vehicle's front to the other road's node, less that node's
  // width and a margin, so the vehicle halts short of the crossing road.
  const path_road_node* stop = on_a ? road_node(j->road_b, j->node_b) : road_node(j->road_a, j->node_a);
  const float margin = stop->width + ROAD_JUNCTION_STOP_MARGIN;
  const float d = vector3_length(road_junction_front_point(v) - stop->position) - margin;
  road_junction_stop_rule(d, v->speed, v->ai_drive.brake_decel, limit, decel);
}

// The pointer leads into the pool, and the record may later serve another junction, so look it up
// again rather than keeping it.
const road_junction* road_junction_get(int index) {
  return index >= 0 && index < ROAD_JUNCTIONS && in_use(index) ? &g_pool[index] : nullptr;
}

int road_junction_used_count() {
  int n = 0;
  if (g_used == ROAD_JUNCTION_NONE) return 0;
  uint16_t k = g_used;
  do {
    ++n;
    k = g_pool[k].next;
  } while (k != g_used);
  return n;
}
