/*
 * Turns a chain of curve pieces into a short list of splines and keeps a vehicle's place on it.
 * ai_drive_route_progress measures how much of the current entry lies ahead and, near its end,
 * appends a follow-up from drive_choose_next_piece, which takes planned route nodes first and road
 * links otherwise. It then refreshes the position and front tracks, and drive_route_point_ahead
 * walks the list from the position track, so its answer is as fresh as the last progress call. The
 * valid flag in the list decides whether its entries count as a route at all.
 */
#include "ai/driving/route_segments.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/drive_slots.h"
#include "ai/driving/route_nodes.h"
#include "base/random.h"
#include "physics/casts.h"
#include "physics/vehicle_contact.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int LENGTH_CHORDS = 10;
constexpr float DEGENERATE_SQ = 1e-10f;
// Squared, so a track's nearest point must lie within 10 units of the vehicle, measured across the
// ground.
constexpr float TRACK_RANGE_SQ = 100.0f;
constexpr float WALK_STEP = 2.0f;
constexpr float GROUND_REACH = 10.0f;
constexpr int LEAD_LOOKAHEAD = 3;
constexpr int CANDIDATES_MAX = 16;

// Points the segment's spline at its own copies, or at the source's points.
void segment_bind(drive_segment* s) {
  // Copying an entry also copies its spline, which still refers to the arrays of the slot it came
  // from. An entry that borrows its source's points needs no rebinding, since those do not move
  // with the entry.
  if (s->owns_points) bezier_spline_set(s->spline, s->points, s->out_handles, s->in_handles, s->spline.count);
}

float length_to_end(const drive_segment& s, float t) {
  return bezier_spline_length(s.spline, t, static_cast<float>(s.last_param), LENGTH_CHORDS);
}

// A closest parameter already found this frame: entry `index`'s for the vehicle's position, with
// its length to the entry's end, so that the track's search does not repeat it (-1: none).
struct known_closest {
  int index = -1;
  float t = 0.0f;
  float to_end = 0.0f;
};

float closest_on(const drive_segment_list* list, int c, const vector3& point, const known_closest& known) {
  return c == known.index ? known.t : bezier_spline_closest_parameter(list->entries[c].spline, point);
}

// Whether a curve stays out of the track's range of a point: the box of its control points lies
// farther across the ground than the range, with room to spare for the rounding of a curve point,
// so that its nearest point could never be in range either.
bool beyond_track_range(const bezier_spline& spline, const vector3& point) {
  // A Bezier curve stays within the box of its control points, so the distance to that box is
  // never more than the distance to the curve. A false answer settles nothing; it just sends the
  // caller on to the full closest-point search.
  vector3 lo, hi;
  if (!bezier_spline_bounds(spline, &lo, &hi)) return false;
  float scale = 0.0f;
  for (float x : {lo.x, lo.z, hi.x, hi.z, point.x, point.z}) scale = std::max(scale, std::fabs(x));
  if (!(scale < 1e15f)) return false;
  const double dx = std::max({0.0, static_cast<double>(lo.x) - point.x, static_cast<double>(point.x) - hi.x});
  const double dz = std::max({0.0, static_cast<double>(lo.z) - point.z, static_cast<double>(point.z) - hi.z});
  // The margin grows with the coordinates, as float rounding does. With a scale of 30 the range is
  // 10 + 0.0003 + 0.001, so a box 30 units away on x is refused (900 against about 100).
  const double range = std::sqrt(static_cast<double>(TRACK_RANGE_SQ)) + 1e-5 * scale + 1e-3;
  return dx * dx + dz * dz > range * range;
}

// Whether a segment may hold a point's track; its closest parameter when it does.
bool track_qualifies(const drive_segment_list* list, int c, const vector3& point, const known_closest& known,
                     float* t) {
  const drive_segment& s = list->entries[c];
  // The count is tested first because points[1] is read next. A first span shorter than about
  // 0.00001 is treated as no curve.
  if (s.spline.count < 2 || vector3_distance_squared(s.spline.points[0], s.spline.points[1]) < DEGENERATE_SQ)
    return false;
  // The box test exists to save a search, so it is skipped for the entry whose parameter is
  // already known.
  if (c != known.index && beyond_track_range(s.spline, point)) return false;
  *t = closest_on(list, c, point, known);
  // A parameter at either end means the point lies before or past the piece, which a neighbour may
  // hold better. The parameter has been written by now even on refusal, and track_update reuses
  // it.
  if (!(*t > 0.0f && *t < static_cast<float>(s.last_param))) return false;
  return vector3_distance_squared_xz(bezier_spline_evaluate(s.spline, *t), point) < TRACK_RANGE_SQ;
}

// Moves a track to one of the four entries near `around`. When none of those exists, the track
// keeps its old values.
void track_update(drive_segment_list* list, int around, const vector3& point, drive_track* track,
                  const known_closest& known = {}) {
  // The farthest entry along the route that qualifies holds the track, so the candidates are
  // tried from the far end and the first that qualifies ends the search. When none does, the
  // first of them in the list (around, the next, the previous, the one after next) keeps it.
  const int candidates[4] = {around, around + 1, around - 1, around + 2};
  int best = -1;
  float best_t = 0.0f;
  known_closest tried[4];  // the searches made on the way, kept for the fallback
  // With `around` at 4 this tries entries 6, 5, 4 and 3, kept in slots 3, 2, 1 and 0 of `tried`.
  for (int c = around + 2; c >= around - 1 && best < 0; --c) {
    if (c < 0 || c >= list->entry_count) continue;
    float t = NAN;
    if (track_qualifies(list, c, point, known, &t)) {
      best = c;
      best_t = t;
    }
    // t stays NAN when the entry was refused before its search ran, so the slot keeps index -1 and
    // the fallback knows it has to search.
    if (!std::isnan(t)) tried[c - around + 1] = {c, t, 0.0f};
  }
  if (best < 0) {
    for (int c : candidates) {
      if (c < 0 || c >= list->entry_count) continue;
      best = c;
      break;
    }
    if (best < 0) return;
    const known_closest& found = tried[best - around + 1];
    best_t = found.index == best ? found.t : closest_on(list, best, point, known);
  }
  track->index = best;
  track->param = best_t;
  // The distance is the length left to the entry's end, not the length covered.
  track->distance = best == known.index ? known.to_end : length_to_end(list->entries[best], best_t);
}

// Looks at the piece and up to three more behind it, following single links. A fork or dead end
// stops the look, as the way on is then not certain, and the depth limit also ends it on a closed
// ring.
bool leads_to_avoided(const curve_piece* piece) {
  for (int depth = 0; piece && depth <= LEAD_LOOKAHEAD; ++depth) {
    if (piece->piece_flags & PIECE_AVOID_LEAD) return true;
    if (piece->link_count != 1 || !piece->links) return false;
    piece = piece->links[0];
  }
  return false;
}

bool lists_link(const curve_piece* piece, const curve_piece* target) {
  // Null pieces are accepted so that missing siblings can be passed in unchecked.
  if (!piece || !piece->links) return false;
  for (int i = 0; i < piece->link_count; ++i)
    if (piece->links[i] == target) return true;
  return false;
}

// A random link of the piece with all of `want` and none of `refuse`; null when none.
const curve_piece* random_link(const curve_piece* piece, uint16_t want, uint16_t refuse) {
  // A `want` of 0 admits any link that has none of the refused flags. Links beyond the first 16
  // matches are not considered.
  if (!piece || !piece->links) return nullptr;
  const curve_piece* found[CANDIDATES_MAX];
  int n = 0;
  for (int i = 0; i < piece->link_count && n < CANDIDATES_MAX; ++i) {
    const curve_piece* l = piece->links[i];
    if (l && (l->piece_flags & want) == want && !(l->piece_flags & refuse)) found[n++] = l;
  }
  // The random number is drawn only when there is a match, which also keeps the modulo from
  // dividing by zero.
  return n > 0 ? found[random_uint() % static_cast<uint32_t>(n)] : nullptr;
}

// Expects a non-null `last`. Preferences other than 1 and 2 give null, which leaves the choice to
// the caller's general search.
const curve_piece* lane_choice(const curve_piece* last, int preference) {
  uint16_t want = 0, refuse = 0, sibling_bit = 0;
  if (preference == 1) {
    want = PIECE_LANE_A;
    refuse = PIECE_CLOSED | PIECE_LANE_C;
    sibling_bit = PIECE_LANE_C;
  } else if (preference == 2) {
    refuse = PIECE_CLOSED | PIECE_LANE_A | PIECE_LANE_B;
    sibling_bit = PIECE_LANE_B;
  } else {
    return nullptr;
  }
  const curve_piece* pick = random_link(last, want, refuse);
  // The siblings are tried only when the piece has no match of its own, carries the sibling bit
  // and lacks PIECE_ROAD_ATTR_0.
  if (pick || !(last->piece_flags & sibling_bit) || (last->piece_flags & PIECE_ROAD_ATTR_0)) return pick;
  // A piece found here need not be among the links of `last`; ai_drive_route_progress makes up for
  // that by switching the entry's source to the sibling.
  pick = random_link(last->sibling_a, want, refuse);
  return pick ? pick : random_link(last->sibling_b, want, refuse);
}

}  // namespace

void drive_segments_clear(drive_segment_list* list) {
  if (!list) return;
  list->entry_count = 0;
  list->list_flags &= static_cast<uint8_t>(~DRIVE_SEGMENTS_VALID);
  list->position_track.index = 0;
  list->front_track.index = 0;
  // Forgetting the handled source lets the same piece trigger an extension again when it is put on
  // the list anew.
  list->last_handled_source = nullptr;
}

drive_segment* drive_segments_current(drive_segment_list* list, int* remaining) {
  if (remaining) *remaining = 0;
  if (!list || !(list->list_flags & DRIVE_SEGMENTS_VALID)) return nullptr;
  const int index = list->position_track.index;
  if (index < 0 || index >= list->entry_count) return nullptr;
  // The count includes the current entry: index 2 of 5 entries leaves 3. It is also how far the
  // returned pointer may be indexed.
  if (remaining) *remaining = list->entry_count - index;
  return &list->entries[index];
}

void drive_segment_append(drive_segment_list* list, const curve_piece* source, bool flag_a, bool planned) {
  if (!list || !source) return;
  if (list->entry_count < DRIVE_SEGMENTS) {
    for (int i = 0; i < list->entry_count; ++i)
      if (list->entries[i].source == source) return;
  } else {
    // A full list drops its oldest entry and moves the rest down one slot. The track indices are
    // not changed here; track_update also looks at the entry before its starting index, where a
    // shifted entry can be found.
    for (int i = 0; i + 1 < DRIVE_SEGMENTS; ++i) {
      list->entries[i] = list->entries[i + 1];
      segment_bind(&list->entries[i]);
    }
    list->entry_count = DRIVE_SEGMENTS - 1;
  }
  drive_segment& s = list->entries[list->entry_count];
  // The slot may still hold an entry from before a shift or a clear, so it is reset before being
  // filled.
  s = drive_segment{};
  // A route node goes back to the pool as soon as it is appended: its points are copied, so the
  // node's next use never changes this curve.
  const bool copy = (source->piece_flags & PIECE_FREE) && source->count <= DRIVE_SEGMENT_POINTS;
  if (copy) {
    for (int i = 0; i < source->count; ++i) {
      s.points[i] = source->points[i];
      s.out_handles[i] = source->out_handles[i];
      s.in_handles[i] = source->in_handles[i];
    }
    s.owns_points = 1;
    bezier_spline_set(s.spline, s.points, s.out_handles, s.in_handles, source->count);
  } else {
    // The entry borrows the source's arrays here, so they must stay in place while the entry is in
    // use.
    bezier_spline_set(s.spline, source->points, source->out_handles, source->in_handles, source->count);
  }
  s.length = source->length;
  // The parameter runs from 0 to count - 1, one unit per span: a piece of two points ends at 1.
  s.last_param = static_cast<int16_t>(source->count - 1);
  s.speed_limit = (source->piece_flags & PIECE_FREE) ? DRIVE_FREE_SPEED_LIMIT : DRIVE_ROAD_SPEED_LIMIT;
  // Serves as the entry's identity: the duplicate test, the once-per-piece extension and the
  // choice of the next piece all go by this pointer.
  s.source = source;
  s.segment_flags = static_cast<uint8_t>((planned ? DRIVE_SEGMENT_PLANNED : 0) | (flag_a ? 0x02 : 0));
  ++list->entry_count;
  list->list_flags |= DRIVE_SEGMENTS_VALID;
}

float drive_piece_closest(const curve_piece* source, const vector3& point, vector3* on_piece, vector3* tangent) {
  // Without a source the two outputs are left untouched.
  if (!source) return 0.0f;
  bezier_spline spline;
  bezier_spline_set(spline, source->points, source->out_handles, source->in_handles, source->count);
  const float t = bezier_spline_closest_parameter(spline, point);
  if (on_piece) *on_piece = bezier_spline_evaluate(spline, t);
  if (tangent) *tangent = vector3_normalized_safe(bezier_spline_tangent(spline, t));
  return t;
}

vector3 drive_piece_point_at(const curve_piece* source, float param) {
  if (!source) return {};
  bezier_spline spline;
  bezier_spline_set(spline, source->points, source->out_handles, source->in_handles, source->count);
  return bezier_spline_evaluate(spline, param);
}

bool drive_ground_hit(const vector3& point) {
  // The ray runs upward from 10 units below the point to 10 above it, so ground somewhat off the
  // curve's height still counts.
  return physics_ray_test(point - vector3{0, GROUND_REACH, 0}, point + vector3{0, GROUND_REACH, 0});
}

const curve_piece* drive_choose_next_piece(ai_drive_record* record, const curve_piece* last, bool* planned,
                                           int lane_preference, drive_ground_check ground) {
  if (planned) *planned = false;
  if (!record || record->mode != AI_DRIVE_MODE_ON) return nullptr;
  if (record->route_nodes) {
    route_node* node = record->route_nodes;
    // The node is back in the pool before it is returned, so the caller must copy its points
    // before another node is taken. drive_segment_append does so.
    route_node_release(node, &record->route_nodes);
    if (planned) *planned = true;
    return node;
  }
  // Once the planned nodes are used up, a planned piece has no road links to go on with, and the
  // route ends there.
  if (!last || (last->piece_flags & PIECE_FREE)) return nullptr;
  // A lane pick returns at once and skips the drivable, avoided-lead and ground tests below.
  if (const curve_piece* lane = lane_choice(last, lane_preference)) return lane;
  const curve_piece* candidates[CANDIDATES_MAX];
  int n = 0;
  for (int i = 0; last->links && i < last->link_count && n < CANDIDATES_MAX; ++i) {
    const curve_piece* l = last->links[i];
    if (l && !(l->piece_flags & PIECE_CLOSED) && (l->piece_flags & PIECE_DRIVABLE)) candidates[n++] = l;
  }
  if (n == 0) return nullptr;
  // A lone candidate is taken without the ground test, as there is nothing to choose between.
  if (n == 1) return candidates[0];
  if (static_cast<int>(random_uint() % 100u) < DRIVE_AVOID_LEAD_PERCENT) {
    const curve_piece* kept[CANDIDATES_MAX];
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (!leads_to_avoided(candidates[i])) kept[k++] = candidates[i];
    // When every candidate leads to an avoided piece, k is 0 and the full set stays in play, so
    // the vehicle still gets a way on.
    if (k == 1) return kept[0];
    if (k > 1) {
      std::copy(kept, kept + k, candidates);
      n = k;
    }
  }
  // Sorting puts equal ranks side by side, and the loop below tries the lowest rank first, going
  // to the next when no piece of the group has ground at its first point.
  std::stable_sort(candidates, candidates + n,
                   [](const curve_piece* a, const curve_piece* b) { return a->rank < b->rank; });
  for (int group = 0; group < n;) {
    int end = group;
    while (end < n && candidates[end]->rank == candidates[group]->rank) ++end;
    const int size = end - group;
    // A random start with wrap-around tries each piece of the group once: size 3 and start 2 give
    // the order 2, 0, 1.
    const int start = static_cast<int>(random_uint() % static_cast<uint32_t>(size));
    for (int i = 0; i < size; ++i) {
      const curve_piece* c = candidates[group + (start + i) % size];
      if (c->count > 0 && ground && ground(c->points[0])) return c;
    }
    group = end;
  }
  return nullptr;
}

bool ai_drive_route_progress(ai_drive_record* record, const vehicle_drive_state& s) {
  drive_segment_list* list = &record->segments;
  const vector3 front = s.position + s.orientation.forward * s.box_max.z;
  // Besides the valid flag this checks the track's index, so the entry can be read directly below.
  if (!drive_segments_current(list, nullptr)) return false;
  const drive_segment& current = list->entries[list->position_track.index];
  const float t = bezier_spline_closest_parameter(current.spline, s.position);
  const float to_end = length_to_end(current, t);
  // The last piece of a route that cannot be extended is used up once the vehicle reaches its end.
  const bool last = list->position_track.index == list->entry_count - 1;
  if (last && (current.segment_flags & DRIVE_SEGMENT_FINAL) && to_end < DRIVE_EXHAUSTED_DISTANCE) {
    list->list_flags &= static_cast<uint8_t>(~DRIVE_SEGMENTS_VALID);
    return false;
  }
  // The position's search on the current entry serves its track too, unless a piece is appended
  // (a full list shifts its entries).
  known_closest known{list->position_track.index, t, to_end};
  // Comparing with the last handled source makes each piece ask for an extension once, not on
  // every update spent near its end.
  if (to_end < DRIVE_EXTEND_DISTANCE && current.source != list->last_handled_source) {
    known.index = -1;
    list->last_handled_source = current.source;
    if (current.segment_flags & DRIVE_SEGMENT_FINAL) return true;
    drive_segment& last = list->entries[list->entry_count - 1];
    bool planned = false;
    // The follow-up is chosen from the list's last entry, which may lie ahead of the one the
    // vehicle is on.
    const curve_piece* next = drive_choose_next_piece(record, last.source, &planned);
    if (!next) {
      // Later updates read this mark to stop extending and to end the route when the vehicle gets
      // to its end.
      last.segment_flags |= DRIVE_SEGMENT_FINAL;
    } else {
      // Beside-the-road pieces: the last piece is the sibling that links to the chosen one.
      const curve_piece* l = last.source;
      if (l && !(l->piece_flags & PIECE_FREE) && !(next->piece_flags & PIECE_FREE) && !lists_link(l, next)) {
        const curve_piece* sibling = lists_link(l->sibling_a, next)   ? l->sibling_a
                                     : lists_link(l->sibling_b, next) ? l->sibling_b
                                                                      : nullptr;
        if (sibling) {
          // When the current entry is also the last, its source changes here; the handled mark
          // must change with it, or the next update would extend the list a second time. The
          // entry's spline stays as it was.
          if (list->last_handled_source == l) list->last_handled_source = sibling;
          last.source = sibling;
        }
      }
      drive_segment_append(list, next, false, planned);
    }
  }
  // Saved before the updates because the first one may change the position track's index, and both
  // searches should start from the same entry.
  const int around = list->position_track.index;
  track_update(list, around, s.position, &list->position_track, known);
  track_update(list, around, front, &list->front_track);
  return true;
}

// Walks `distance` along the segments, starting at start_param with start_distance already
// covered. Needs at least one segment; a distance of zero or less stays at the start.
bool drive_route_advance(int count, const drive_segment* segments, float start_param, float start_distance,
                         float distance, int* end_index, float* end_param, float* leftover, vector3* point) {
  int i = 0;
  float a = start_param, b = start_distance, d = distance;
  // Whole segments are skipped by their stored length. From 30 on a segment of 50, a distance of
  // 45 uses up 20 and carries 25 to the next; with no next segment, 25 is the leftover.
  while (d > 0.0f && b + d > segments[i].length) {
    if (i + 1 >= count) {
      *end_index = i;
      *end_param = segments[i].last_param;
      *leftover = d - (segments[i].length - b);
      *point = bezier_spline_evaluate(segments[i].spline, *end_param);
      return false;
    }
    d -= segments[i].length - b;
    ++i;
    a = 0.0f;
    b = 0.0f;
  }
  const drive_segment& s = segments[i];
  const float last = s.last_param;
  while (d > 0.0f && a < last) {
    const float step = std::min(WALK_STEP, d);
    // The tangent's length is the distance covered per unit of parameter, so a step of 2 at speed
    // 40 moves the parameter by 0.05. Short steps let it follow the changing speed, and a zero
    // speed stops the walk before the division.
    const float speed = vector3_length(bezier_spline_tangent(s.spline, a));
    if (speed <= 0.0f) break;
    a = std::min(a + step / speed, last);
    d -= step;
  }
  *end_index = i;
  *end_param = a;
  *leftover = 0.0f;
  *point = bezier_spline_evaluate(s.spline, a);
  return true;
}

vector3 drive_route_point_ahead(vehicle* v, const ai_drive_record* record, float distance) {
  // The cast is needed because drive_segments_current takes a mutable list; nothing is written
  // through it here.
  drive_segment_list* list = const_cast<drive_segment_list*>(&record->segments);
  int remaining = 0;
  const drive_segment* current = drive_segments_current(list, &remaining);
  if (!current) return v->position + v->orientation.forward * distance;
  int index = 0;
  float param = 0.0f, leftover = 0.0f;
  vector3 point;
  const drive_track& track = list->position_track;
  // The track stores the length still to go, so the covered part is the difference: length 50 with
  // 20 left starts the walk at 30.
  const bool inside = drive_route_advance(remaining, current, track.param, current->length - track.distance, distance,
                                          &index, &param, &leftover, &point);
  // The index counts from the current entry, not from the start of the list.
  const drive_segment& reached = current[index];
  const vector3 tangent = vector3_normalized_safe(bezier_spline_tangent(reached.spline, param));
  // Past the route's end the point runs straight on along the final tangent by the leftover
  // distance.
  if (!inside) return point + tangent * leftover;
  point = point + drive_slot_lane_offset(record, tangent);
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) point.y += record->flyer_height;
  return point;
}
