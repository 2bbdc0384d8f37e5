#pragma once
// The "object_restricted_area" level object (type 22): a horizontal polygon the occupying army
// guards, inside a larger warning polygon. It answers whether a point lies in either, keeps whether
// the local player stands inside (raising the script events "player_enter_restricted_area" 23 and
// "player_exit_restricted_area" 24), counts the areas that hold the player and clears ambient
// pedestrians out of the warning polygon when it loads. Each area takes one record of a pool of 64
// polygon records.

#include <cstdint>

#include "base/geometry.h"
#include "base/vector.h"
#include "world/object.h"

class prop_block;

constexpr uint8_t RESTRICTED_AREA_TYPE = 22;
constexpr uint16_t RESTRICTED_AREA_CAPACITY = 64;
constexpr int RESTRICTED_AREA_POLYGONS = 64;
constexpr int RESTRICTED_AREA_POINTS = 64;
constexpr int RESTRICTED_AREA_OCCUPANTS = 21;
constexpr float RESTRICTED_AREA_WARNING_RADIUS = 10.0f;
constexpr float RESTRICTED_AREA_BOX_HALF_HEIGHT = 50.0f;
constexpr int RESTRICTED_AREA_FADE_MS = 1000;

// flags.
constexpr uint32_t RESTRICTED_AREA_DISABLED = 0x1;
constexpr uint32_t RESTRICTED_AREA_ALLOW_AMBIENT_PEDS = 0x2;
constexpr uint32_t RESTRICTED_AREA_PLAYER_INSIDE = 0x4;

// classify's answers.
constexpr int RESTRICTED_AREA_IN_RESTRICTED = 0;
constexpr int RESTRICTED_AREA_IN_WARNING = 1;
constexpr int RESTRICTED_AREA_OUTSIDE = 2;

// A polygon record: the restricted and the warning polygon, points as (world x, world z).
struct restricted_area_polygons {
  int32_t restricted_count = 0;
  vector2 restricted[RESTRICTED_AREA_POINTS];
  int32_t warning_count = 0;
  vector2 warning[RESTRICTED_AREA_POINTS];
};

class object_restricted_area : public object {
 public:
  const char* get_class_name() override { return "object_restricted_area"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void release() override;

  bool contains_restricted(const vector3& point) const;
  bool contains_warning(const vector3& point) const;
  int classify(const vector3& point) const;

  uint32_t flags = 0;
  object_handle occupants[RESTRICTED_AREA_OCCUPANTS] = {};
  int32_t occupant_count = 0;
  bbox restricted_bbox;
  bbox warning_bbox;
  restricted_area_polygons* polygons = nullptr;
};

object_restricted_area* restricted_area_from_object(object* o);
object_restricted_area* restricted_area_from_handle(object_handle handle);

// The first enabled area (in the world's list order) whose restricted polygon holds the point,
// or with include_warning whose restricted or warning polygon does; null when none.
object_restricted_area* restricted_area_find_containing(const vector3& point, bool include_warning);

// The handle's index in the occupant list, appending it when absent; the count when the list is
// full (nothing added).
int restricted_area_add_occupant(object_restricted_area* area, object_handle human);
// Removes the first entry of the handle (the last entry takes its place).
void restricted_area_remove_occupant(object_restricted_area* area, object_handle human);

// The per-frame pass: every area, in list order, for the local player (nothing in a match).
void restricted_areas_update_pass();
// The enabled areas whose restricted polygon holds the local player.
int restricted_area_player_count();
// A world load starts the count at 0.
void restricted_areas_world_load();

// The script's disable (the player count lowered silently) and enable (the next pass raises the
// enter event when the player stands inside); false when the handle names no area.
bool restricted_area_disable(object_handle area);
bool restricted_area_enable(object_handle area);
// Console commands "restricted_area_enable NAME" and "restricted_area_disable NAME" (added once).
bool restricted_area_console_register();

// The point count a block's polygons would give (0 when refused), without a world.
int restricted_area_block_check(const prop_block* block);
// Polygon records in use (tests).
int restricted_area_polygons_used();

bool restricted_area_class_install();
