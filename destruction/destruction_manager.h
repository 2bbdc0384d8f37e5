#pragma once
// The destruction manager's per-frame update on the main thread, before the physics step: it ages
// the temporary state that handlers and collisions leave on buildings (removal marks, stress
// timers, heavy-impact flags), slices very heavy falling buildings now and then, and runs the
// stress pass. It also owns the rubble areas that crumbling fixed buildings leave (merged one a
// frame, each with a navigation blocker) and the tables that turn a mover's motion type into its
// collision filter and body quality.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "physics/body.h"

class object;
class object_mover;
class zvk_mover;
struct destroyable_link;

constexpr int RUBBLE_AREA_POOL_SIZE = 1000;
constexpr uint32_t RUBBLE_IN_USE = 0x1;
constexpr uint32_t RUBBLE_NEEDS_MERGE = 0x2;
constexpr uint32_t RUBBLE_WIDE = 0x4;    // from the building's rubble flag
constexpr uint32_t RUBBLE_MARKED = 0x8;  // from a piece marked 0x80000000
constexpr float RUBBLE_MERGE_EXTENT = 4.0f;
constexpr float RUBBLE_WIDE_EXTENT = 25.0f;
constexpr int SLICE_PIECES_MIN = 100;
// zvk_flags of the settle checks.
constexpr uint32_t ZVK_SETTLE_CHECK = 0x80000;
constexpr uint32_t ZVK_SETTLE_CLEAR = 0x100000;

struct rubble_area {
  int32_t timestamp_ms = -1;  // game clock of the last change, -1 free
  vector3 box_min;
  vector3 box_max;
  matrix33 orientation;
  vector3 position;
  uint32_t flags = 0;
  void* nav_blocker = nullptr;
};

// The per-frame update (the gameplay update's destruction place, before the physics step).
void destruction_manager_update();
// The once-a-frame passes after the physics step: rubble merging and the dynamic links.
void destruction_manager_after_step();

// Rubble areas. add: fills a record (the oldest is released when none is free).
void rubble_area_add(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                     const vector3& position, bool object_flag, bool piece_flag);
void rubble_area_frame();
void rubble_area_release_oldest();
bool rubble_area_mergeable(const rubble_area& r, const vector3& box_min, const vector3& box_max,
                           const matrix33& orientation, const vector3& position, bool wide);
int rubble_area_count();
const rubble_area* rubble_area_at(int index);  // null for a free record
void rubble_areas_release();

// Motion-type tables used by every mover body.
uint32_t mover_collision_filter_for_motion_type(int motion_type, uint32_t shape_flags);
int mover_quality_for_motion_type(int motion_type);
// Gives a mover's body a filter info; the physics world re-filters a body it holds (with `always`
// even when the info is unchanged).
void mover_body_set_filter(body_handle body, uint32_t filter_info, bool always);

// A debris piece (mover flag 0x4) not marked large (0x2) moving faster than a x b.
bool general_mover_is_fast(const object_mover* mover, const vector3& velocity, float a, float b);

// The heavy-impact flags (SHAPE_HEAVY, SHAPE_VERY_HEAVY) and timer of a building's shape and its
// slice time when not set (the collision path's rule; the stress pass parks a living building
// whose shape is heavy).
void building_apply_heavy(object* building, uint32_t heavy_class, int timer_ms, int slice_time_ms);

// Small helpers.
matrix33 piece_group_orientation(const zvk_mover* mover, uint32_t piece);
float bbox_largest_extent(const vector3& min, const vector3& max);
uint32_t link_other_piece(const destroyable_link& link, uint32_t piece);

// What the manager calls elsewhere; defaults do nothing (nav blockers: the world's navigation
// hooks, which make none until navigation installs its own).
struct destruction_manager_hooks {
  void (*building_slice)(zvk_mover* mover, const vector3& local_point);
  bool (*settle_check)(zvk_mover* mover);  // true when the out-of-view settle check did work
  void (*settle_clear)(zvk_mover* mover);
  void (*removed_level_object)(zvk_mover* mover);
  void* (*nav_blocker_create)(const rubble_area& area);
  void (*nav_blocker_refresh)(void* blocker, const rubble_area& area);
  void (*nav_blocker_free)(void* blocker);
};
destruction_manager_hooks& destruction_manager_hooks_get();
void destruction_manager_hooks_reset();

// A building leaving the world: out of the stress rings, its links freed, its record dropped.
void destruction_building_removed(zvk_mover* mover);
// Stream out: a registered building remembers it (zvk_flags 0x2) and leaves the rings; stream in:
// such a building is queued again.
void destruction_building_streamed(zvk_mover* mover, bool in);

// Fills the zvk_mover hooks this module owns (take_hit, dynamic_links_restore) and the shape's
// stress registration.
bool destruction_manager_install();
// Level start or end: rubble, stress rings and nodes, links, run-time records all go.
void destruction_manager_reset();
