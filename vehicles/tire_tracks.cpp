/*
 * Lays tyre track decals along segments held by the caller and fades the finished ones out. A
 * segment begins with a start and an end; extending it swaps in another decal when a different
 * table row fits the new length, and answers false when the segment takes no more points.
 * Finishing passes the decal to a file-wide ring, whose fade pass lowers the strength and destroys
 * decals that reach zero. The decal rows are shared by all segments and must be ordered by rising
 * length.
 */
#include "vehicles/tire_tracks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/table_check.h"
#include "base/matrix.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "render/assets/decal_library.h"
#include "render/scene/decal_request.h"
#include "render/scene/decals.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// Below this length a difference gives no usable direction, so the x axis is taken instead.
constexpr float ZERO_LENGTH = 1e-6f;

tire_track_decal g_rows[TIRE_TRACK_DECALS_MAX];
int g_row_count = 0;

struct fade_entry {
  int32_t decal = -1;
  float fade = 0.0f;
};
struct fade_ring {
  fade_entry entries[TIRE_TRACK_RING];
  int head = 0;  // where the next entry goes
  // The live entries lie directly behind `head`, the newest first.
  int live = 0;
  // Counts the tracks finished between fade passes, one slot per pass. lay_filled starts at 1
  // because the current slot already counts.
  int32_t lay[TIRE_TRACK_LAY_HISTORY] = {};
  int lay_index = 0;
  int lay_filled = 1;
};
fade_ring g_ring;

// The i-th live entry from the newest (0).
fade_entry& live_entry(int i) {
  // The second modulo is needed because % keeps the sign in C++: with head 0 and i 0 the first
  // gives -1, and adding the ring size leads to the last slot.
  return g_ring.entries[((g_ring.head - 1 - i) % TIRE_TRACK_RING + TIRE_TRACK_RING) % TIRE_TRACK_RING];
}

void release_oldest() {
  if (g_ring.live <= 0) return;
  fade_entry& e = live_entry(g_ring.live - 1);
  if (e.decal != -1) rl_decal_group_destroy(e.decal);
  e = fade_entry{};
  --g_ring.live;
}

// The first row longer than the length, the last when none is.
int row_longer_than(float length) {
  for (int i = 0; i < g_row_count; ++i)
    if (g_rows[i].length > length) return i;
  return g_row_count - 1;
}

}  // namespace

bool tire_track_decals_read(const xml_node* table, tire_track_decal* rows, int* count, bool resolve) {
  *count = 0;
  for (const xml_node* n = table ? table->child : nullptr; n; n = n->next) {
    if (std::string_view(n->name) != "Tire_track_decal") continue;
    if (*count >= TIRE_TRACK_DECALS_MAX) {
      msg_set("%s: more than %d track decals; the rest are left out.", TIRE_TRACK_DECAL_FILE, TIRE_TRACK_DECALS_MAX);
      return false;
    }
    const char* name = xtbl_get_required_text(n, "Name");
    if (!name) return false;
    const int index = decal_info_index(name);
    // Without `resolve` an unknown decal is kept as a row with its negative index, so a file can
    // be checked by itself.
    if (index < 0 && resolve) {
      msg_set("%s (line %d): unknown decal \"%s\".", TIRE_TRACK_DECAL_FILE, n->line, name);
      return false;
    }
    decal_request request;
    decal_request_init(&request);
    decal_request_from_info(index, &request);
    const decal_info* info = decal_info_get(index);
    rows[*count] = tire_track_decal{index, info ? info->length : 0.0f};
    ++*count;
  }
  return true;
}

bool tire_track_decals_load() {
  // Cleared first, so a file that cannot be opened leaves no old rows. If the read stops halfway,
  // the rows before that point remain in use.
  g_row_count = 0;
  xml_node* table = nullptr;
  if (!xtbl_open_optional(TIRE_TRACK_DECAL_FILE, &table)) return false;
  if (!table) return true;  // tracks without decals
  const bool ok = tire_track_decals_read(table, g_rows, &g_row_count, true);
  xtbl_close(table);
  return ok;
}

void tire_track_decals_set(const tire_track_decal* rows, int count) {
  g_row_count = std::clamp(count, 0, TIRE_TRACK_DECALS_MAX);
  for (int i = 0; i < g_row_count; ++i) g_rows[i] = rows[i];
}
int tire_track_decal_count() { return g_row_count; }
const tire_track_decal* tire_track_decal_row(int index) {
  return index >= 0 && index < g_row_count ? &g_rows[index] : nullptr;
}

int tire_track_decal_for_length(float length) {
  if (g_row_count == 0 || length < g_rows[0].length * 0.5f) return -1;
  for (int i = 0; i + 1 < g_row_count; ++i) {
    if (g_rows[i + 1].length < length) continue;
    return length < (g_rows[i].length + g_rows[i + 1].length) * 0.5f ? i : i + 1;
  }
  return g_row_count - 1;
}

bool tire_track_decals_check_register() {
  return table_check_register(TIRE_TRACK_DECAL_FILE, [](const xml_node* table, const char*) {
    // Reads into local rows, so a check leaves the rows in use alone.
    tire_track_decal rows[TIRE_TRACK_DECALS_MAX];
    int count = 0;
    return tire_track_decals_read(table, rows, &count, false);
  });
}

void tire_track_begin(tire_track_segment* segment, const vector3& start, const vector3& end, const vector3& normal,
                      object_handle ground, tire_track_context* context, float width) {
  if (!segment) return;
  const vector3 d = end - start;
  const float length = vector3_length(d);
  segment->start = start;
  segment->direction = length > ZERO_LENGTH ? d * (1.0f / length) : vector3{1.0f, 0.0f, 0.0f};
  segment->length = length > ZERO_LENGTH ? length : 0.0f;
  segment->normal = normal;
  segment->ground = ground;
  // Must precede the placing, which destroys the decal a segment holds; a handle left from an
  // earlier track may by now belong to the ring.
  segment->decal = -1;
  tire_track_place_decal(context, segment, width, -1);
}

bool tire_track_extend(tire_track_segment* segment, tire_track_context* context, const vector3& point,
                       object_handle ground, float width) {
  if (!segment || segment->ground == OBJECT_HANDLE_NONE) return false;
  // On other ground the track ends: it gets the first decal longer than itself, or the longest,
  // and takes no further point.
  if (ground != segment->ground) {
    const int row = row_longer_than(segment->length);
    if (row >= 0) tire_track_place_decal(context, segment, width, g_rows[row].decal);
    return false;
  }
  const float old_length = segment->length;
  const vector3 d = point - segment->start;
  float length;
  // Until a decal lies, the direction still follows the point. Afterwards it is fixed: for
  // direction (1, 0, 0) and an offset of (3, 0, 0.2), the length is 3 and the 0.2 aside is held
  // against the limit.
  if (segment->decal == -1) {
    length = vector3_length(d);
    segment->direction = length > ZERO_LENGTH ? d * (1.0f / length) : vector3{1.0f, 0.0f, 0.0f};
    segment->length = length;
  } else {
    length = vector3_dot(d, segment->direction);
    const vector3 aside = d - segment->direction * length;
    if (vector3_length(aside) > g_vehicle_tweaks.automobile_tire_track_max_dist_from_track) return false;
  }
  const int row = tire_track_decal_for_length(length);
  // Too short for a decal: fine while none was laid, but with one in place it means the point
  // moved back, and the track ends.
  if (row < 0) return segment->decal == -1;
  if (row != tire_track_decal_for_length(old_length)) {
    segment->direction = vector3_normalized_safe(d);
    // Removes the part of the normal along the new direction, as the two become axes of the decal
    // and must be perpendicular.
    const vector3 n = segment->normal - segment->direction * vector3_dot(segment->normal, segment->direction);
    segment->normal = vector3_normalized_safe(n);
    segment->length = length;
    tire_track_place_decal(context, segment, width, g_rows[row].decal);
  }
  // Capped at the row's length, so the next call compares against the row now lying.
  segment->length = std::min(length, g_rows[row].length);
  return length <= g_rows[g_row_count - 1].length;
}

// `decal_row` is an index into the decal library, not into g_rows; -1 picks the row by the
// segment's length. If the ground no longer exists, the old decal stays; after that point it is
// destroyed even if no new one follows.
void tire_track_place_decal(tire_track_context* context, tire_track_segment* segment, float width, int decal_row) {
  if (!segment) return;
  object* ground = segment->ground == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(segment->ground);
  if (!ground) return;
  if (segment->decal != -1) rl_decal_group_destroy(segment->decal);
  segment->decal = -1;
  if (decal_row == -1) {
    const int row = tire_track_decal_for_length(segment->length);
    if (row < 0) return;
    decal_row = g_rows[row].decal;
  }
  const decal_info* info = decal_info_get(decal_row);
  if (!info) return;
  decal_request request;
  decal_request_init(&request);
  decal_request_from_info(decal_row, &request);
  // Centred half a decal length ahead, so a decal of length 2 covers 0 to 2 from the start.
  request.position = segment->start + segment->direction * (info->length * 0.5f);
  // Projected along the ground's normal, its length along the segment.
  request.orientation.forward = segment->normal;
  request.orientation.up = segment->direction;
  request.orientation.right = vector3_cross(segment->direction, segment->normal);
  request.size_x = width;
  if (!context) return;
  // The targets are collected once per context and reused for later decals until the caller clears
  // `built`.
  if (!context->built) {
    const float radius = context->radius > 0.0f ? context->radius : info->length;
    context->count = zone_decal_targets_collect(ground, request.position, radius, context->targets,
                                                std::min(context->capacity, TIRE_TRACK_CACHE_TARGETS));
    context->built = 1;
  }
  segment->decal = zone_decal_targets_apply(context->targets, context->count, &request, 0.0f);
}

// From here the ring owns the decal and destroys it.
void tire_track_finish(int32_t decal) {
  if (decal == -1) return;
  tire_track_ring_add(decal, 1.0f);
  ++g_ring.lay[g_ring.lay_index];
}

void tire_track_ring_add(int32_t decal, float fade) {
  // When full, `head` stands on the oldest entry; writing over it without the release would lose
  // its decal handle.
  if (g_ring.live >= TIRE_TRACK_RING) release_oldest();
  g_ring.entries[g_ring.head] = fade_entry{decal, fade};
  g_ring.head = (g_ring.head + 1) % TIRE_TRACK_RING;
  ++g_ring.live;
}

// The more tracks were finished over the recorded passes, the faster the fade; the tweak value is
// the lower bound.
float tire_tracks_fade_rate() {
  int32_t laid = 0;
  for (int i = 0; i < g_ring.lay_filled; ++i) laid += g_ring.lay[i];
  return std::max(laid / TIRE_TRACK_LAY_DIVISOR, g_vehicle_tweaks.tire_tracks_fade_rate);
}

void tire_tracks_fade() {
  const vehicle_tweak_values& t = g_vehicle_tweaks;
  const float rate = tire_tracks_fade_rate();
  for (int i = g_ring.live - 1; i >= 0; --i) {
    fade_entry& e = live_entry(i);
    e.fade -= rate;
    // Spreads the rate by age. With a multiplier of 0.5, the newest entry loses half the rate, one
    // in the middle of a full ring the plain rate, and the oldest nearly one and a half times it.
    e.fade -= rate * ((2.0f * i - TIRE_TRACK_RING) / TIRE_TRACK_RING) * t.tire_track_decal_fade_multiplier;
    if (e.fade > 0.0f) {
      const float tint[4] = {1.0f, 1.0f, 1.0f, e.fade};
      if (e.decal != -1) rl_decal_group_set_tint(e.decal, tint);
    } else {
      // The oldest goes: an older one has faded at least as far.
      release_oldest();
    }
  }
  // Opens an empty slot for the next pass, dropping the oldest count once the history is full.
  g_ring.lay_index = (g_ring.lay_index + 1) % TIRE_TRACK_LAY_HISTORY;
  g_ring.lay[g_ring.lay_index] = 0;
  g_ring.lay_filled = std::min(g_ring.lay_filled + 1, TIRE_TRACK_LAY_HISTORY);
}

int tire_track_ring_live() { return g_ring.live; }
float tire_track_ring_fade(int i) { return i >= 0 && i < g_ring.live ? live_entry(i).fade : 0.0f; }
int32_t tire_track_ring_decal(int i) { return i >= 0 && i < g_ring.live ? live_entry(i).decal : -1; }

void tire_tracks_reset() {
  while (g_ring.live > 0) release_oldest();
  // Follows the releases, since resetting the ring alone would forget decals that still exist.
  g_ring = fade_ring{};
}
