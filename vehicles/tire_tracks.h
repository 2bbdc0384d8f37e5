#pragma once
// Tyre tracks: a wheel on ground that takes tracks lays a chain of straight segments, each drawn as
// one decal of "tire_track_decal.xtbl" chosen by the segment's length and projected onto the zone
// ground under it. Finished decals join a game-wide ring of 96 that fade out, faster the more
// tracks were finished over the last 30 frames. The walker's footprints share the ring. Main thread.

#include <cstdint>

#include "base/vector.h"
#include "effects/zone_decals.h"
#include "world/object_handle.h"

struct xml_node;

constexpr const char* TIRE_TRACK_DECAL_FILE = "tire_track_decal.xtbl";
constexpr int TIRE_TRACK_DECALS_MAX = 16;
constexpr int TIRE_TRACK_RING = 96;
constexpr int TIRE_TRACK_LAY_HISTORY = 30;
constexpr float TIRE_TRACK_LAY_DIVISOR = 2880.0f;
constexpr int TIRE_TRACK_CACHE_TARGETS = 50;

struct tire_track_decal {
  int32_t decal = -1;  // the decal info row
  float length = 0.0f;
};

struct tire_track_segment {
  vector3 start;
  vector3 direction{1.0f, 0.0f, 0.0f};
  vector3 normal{0.0f, 1.0f, 0.0f};
  float length = 0.0f;
  int32_t decal = -1;
  object_handle ground = OBJECT_HANDLE_NONE;
};

// The decal projection cache of whoever lays tracks (the automobile keeps one): the ground's
// decal targets around the first decal of a pass, within `radius`.
struct tire_track_context {
  zone_decal_target targets[TIRE_TRACK_CACHE_TARGETS];
  int32_t count = 0;
  int32_t capacity = TIRE_TRACK_CACHE_TARGETS;
  float radius = 0.0f;
  uint8_t built = 0;
};

// ---- the table ----
// Reads the rows of a parsed table (file order); false with a reason for a row without a name,
// past 16 rows, or (with `resolve`) whose decal the decal table lacks; the rows before it stay.
// The table check reads without resolving (the decal table is not loaded there).
bool tire_track_decals_read(const xml_node* table, tire_track_decal* rows, int* count, bool resolve);
// Opens the table and keeps its rows; no table or no rows leave tracks without decals.
bool tire_track_decals_load();
void tire_track_decals_set(const tire_track_decal* rows, int count);
int tire_track_decal_count();
const tire_track_decal* tire_track_decal_row(int index);
// The row for a length: -1 below half the first row's length; the nearer of the two rows around
// it; the last row past every row.
int tire_track_decal_for_length(float length);
// The table check of the rows (registered with the vehicle tables).
bool tire_track_decals_check_register();

// ---- segments ----
void tire_track_begin(tire_track_segment* segment, const vector3& start, const vector3& end, const vector3& normal,
                      object_handle ground, tire_track_context* context, float width);
// True while the segment goes on; false when it ends here (the caller finishes its decal and
// begins a new segment at its end).
bool tire_track_extend(tire_track_segment* segment, tire_track_context* context, const vector3& point,
                       object_handle ground, float width);
// Places the segment's decal of the decal info row (-1: by its length) through the context's cache.
void tire_track_place_decal(tire_track_context* context, tire_track_segment* segment, float width, int decal_row);
// The decal joins the fade ring (nothing for -1) and counts for this frame's lay rate.
void tire_track_finish(int32_t decal);

// ---- the fade ring ----
void tire_track_ring_add(int32_t decal, float fade);
// The rate of the next fade: the decals finished over the recorded frames (at most the last 30)
// / 2880, at least "Tire_tracks_fade_rate".
float tire_tracks_fade_rate();
// Once per frame after the physics step: from the oldest live decal to the newest, the fade drops
// by the rate plus rate x ((2i - 96) / 96) x "Tire_track_decal_fade_multiplier" (i from the newest,
// 0), so the newest fades at half the rate and older ones faster; a decal faded out releases the
// oldest live one.
void tire_tracks_fade();
int tire_track_ring_live();
// The fade of the i-th live decal from the newest (0).
float tire_track_ring_fade(int i);
int32_t tire_track_ring_decal(int i);
// Empties the ring (releasing its decals) and the lay history.
void tire_tracks_reset();
