#pragma once
// What each view of a frame sees. A view is the main camera, a shadow map, the drop shadow or a
// view derived from the main camera; each owns one bit of a 32-bit view mask, so one walk over a
// partition tree answers every view at once. An entity is seen by a view when it passes the view's
// mask, sphere and frustum tests and is not hidden by a selected occluder or, for the main view, by
// GPU occlusion queries. Seen entities get their view mask and go to the output list their
// `visibility_list` names.
//
// GPU queries: every entity the main view tests owns a query record (visibility_queries.h).

#include <cstdint>

#include "base/geometry.h"
#include "render/core/rl_base_object.h"
#include "render/resources/scene_entity.h"

class rl_camera;
class rl_occluder;
class rl_quadtree_sector;
class rl_scene;
class rl_scene_entity;
struct rl_entity_list;
struct rl_partition_item;

// ---- views ----

constexpr int32_t RL_VIEW_CAPACITY = 31;
constexpr uint8_t RL_VIEW_ABSENT = 255;
constexpr uint32_t RL_VIEW_DERIVED = 0x01, RL_VIEW_FRUSTUM = 0x02, RL_VIEW_SPHERE = 0x04, RL_VIEW_MASK_TWO = 0x08,
                   RL_VIEW_MASK_ONE = 0x10, RL_VIEW_NO_OCCLUSION = 0x20, RL_VIEW_QUERIES = 0x40;
constexpr int32_t RL_SHADOW_VIEW_COUNT = 4;

struct rl_view {
  uint32_t index = 0;
  uint32_t bit = 0;
  uint32_t parent = 0;
  uint32_t flags = 0;
  vector3 sphere_centre;
  float sphere_radius = 0.0f;
  uint32_t mask_one = 0;
  uint32_t mask_two = 0;
  view_frustum frustum;
};

// ---- the manager ----

constexpr int32_t RL_VIS_OCCLUDER_CAPACITY = 1000;
constexpr int32_t RL_VIS_CELL_CAPACITY = 5000;
constexpr int32_t RL_VIS_OUTPUT_LIST_COUNT = 7;
constexpr int32_t RL_VIS_FRUSTUM_COUNT = 3;
// Occluder pointers the walk keeps for the sets of occluders still in play below each sector; when
// it runs out a sector keeps its parent's set (more tests, same answers).
constexpr int32_t RL_VIS_OCCLUDER_SET_ROOM = 16384;
constexpr uint32_t RL_OVERFLOW_VISIBILITY_OUTPUT = 0x1000;
constexpr float RL_VIS_HEIGHT_EMPTY_MIN = 1000.0f, RL_VIS_HEIGHT_EMPTY_MAX = -1000.0f;

// A set of occluders in play (a slice of the manager's occluder storage).
struct rl_vis_occluder_set {
  rl_occluder** items = nullptr;
  int32_t count = 0;
};

// By view: the planes of the view's frustum (bit i for slot i) that cut through a sector. What
// lies inside the sector is tested against these alone, since the others hold the whole sector.
struct rl_vis_plane_masks {
  uint16_t bits[RL_VIEW_CAPACITY] = {};
};

// A view's frustum plane as the pass's tests read it, filled as each walk starts: the normal in
// both lanes of a pair of doubles (the plane's values of two points are formed together), d in
// every lane, and the signs (+1: the max side) that turn a box's centre and half extents into its
// nearest and farthest corners.
struct alignas(16) rl_vis_plane_form {
  double normal_x[2];
  double normal_y[2];
  double normal_z[2];
  float d[4];
  float nearest[4];
  float farthest[4];
};

// A sector the walk reached with entities of its own. The plane masks live in the manager's plane
// storage: the cells below a sector that holds every view share one record.
struct rl_vis_cell {
  rl_quadtree_sector* node = nullptr;
  uint32_t containing = 0;  // views that hold the sector entirely
  rl_vis_occluder_set occluders;
  uint32_t seeing = 0;
  uint32_t hidden = 0;   // views for which an occluder hides the sector
  uint32_t to_test = 0;  // views its entities are tested for: seeing, less containing and hidden
  const rl_vis_plane_masks* planes = nullptr;
  // The sector's entity records as the walk found them (null when it keeps none: the output pass
  // then follows its ring), so that the output pass need not read the sector again.
  rl_partition_item* items = nullptr;
  int32_t item_count = 0;
};

// The output passes decide from the sectors' entity records alone and list the entities, so the
// walk touches no entity it does not list. What they write on each entity (layer mask, stamp,
// `on_visible`) is written as it is made under `compute`, and under `compute_lists` waits in order
// in the mark list until `apply_marks`. `on_visible` must not take entities out of the scene. A
// full mark list is applied at once and starts again.
constexpr int32_t RL_VIS_MARK_CAPACITY = 32768;
constexpr uint32_t RL_VIS_MARK_CLEAR = 0, RL_VIS_MARK_SIDE = 1, RL_VIS_MARK_MAIN = 2;
struct rl_vis_mark {
  rl_scene_entity* entity = nullptr;
  uint32_t mask = 0;
  uint32_t how = RL_VIS_MARK_CLEAR;  // clear: mask 0; side: mask and stamp; main: and `on_visible`
};

class alignas(16) rl_visibility_manager final : public rl_base_object {
 public:
  // Frees the occluder arrays and the cell list when owned.
  void release() override;

  // The frame: occluder selection, views, the three tree passes and their output lists, with the
  // entities' marks written as the passes make them (in the same order).
  void compute(rl_scene* scene, rl_camera* camera);
  // The same without the marks, which wait in the mark list.
  void compute_lists(rl_scene* scene, rl_camera* camera);
  // Writes the waiting marks on their entities in the order the passes made them.
  void apply_marks();

  // The camera frustum and the two the scene renderer builds beside it (the low-detail pass's and
  // the landmark pass's).
  view_frustum frustums[RL_VIS_FRUSTUM_COUNT];
  rl_camera* camera = nullptr;
  rl_occluder** occluders = nullptr;  // RL_VIS_OCCLUDER_CAPACITY, 16-byte aligned
  int32_t occluder_count = 0;
  rl_occluder** candidates = nullptr;
  int32_t candidate_count = 0;
  bool owns_occluder_arrays = false;
  uint8_t frame_stamp = 0;
  uint32_t kind_masks[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  rl_view views[RL_VIEW_CAPACITY];
  int32_t view_count = 0;
  rl_vis_cell* cells = nullptr;  // RL_VIS_CELL_CAPACITY
  int32_t cell_count = 0;
  // By `visibility_list`; a null entry: entities of that value are not collected.
  rl_entity_list* outputs[RL_VIS_OUTPUT_LIST_COUNT] = {};
  rl_entity_list* light_list = nullptr;  // emptied each frame
  uint8_t main_view = RL_VIEW_ABSENT;
  uint8_t first_shadow_view = RL_VIEW_ABSENT;
  uint8_t drop_shadow_view = RL_VIEW_ABSENT;
  uint8_t flag0_view = RL_VIEW_ABSENT;
  uint8_t layer_views[4] = {RL_VIEW_ABSENT, RL_VIEW_ABSENT, RL_VIEW_ABSENT, RL_VIEW_ABSENT};
  uint8_t overlay_views[2] = {RL_VIEW_ABSENT, RL_VIEW_ABSENT};
  uint32_t camera_views = 0;
  uint32_t shadow_views = 0;
  uint32_t height_views = 0;
  float height_min = RL_VIS_HEIGHT_EMPTY_MIN;
  float height_max = RL_VIS_HEIGHT_EMPTY_MAX;

  // The caster volumes of the four shadow splits and of the drop shadow (set by the shadow
  // system); a view exists only while its volume is set.
  view_frustum shadow_volumes[RL_SHADOW_VIEW_COUNT];
  bool shadow_volume_set[RL_SHADOW_VIEW_COUNT] = {};
  view_frustum drop_shadow_volume;
  bool drop_shadow_volume_set = false;

  // Scratch of the walk: occluder sets below sectors, the cells' plane masks.
  rl_occluder** set_storage = nullptr;
  int32_t set_used = 0;
  rl_vis_plane_masks* plane_storage = nullptr;  // RL_VIS_CELL_CAPACITY + 1; the first: every plane
  rl_vis_plane_form* plane_forms = nullptr;     // RL_VIEW_CAPACITY rows of VIEW_FRUSTUM_MAX_PLANES
  int32_t plane_used = 0;
  // The marks waiting for `apply_marks` (RL_VIS_MARK_CAPACITY).
  rl_vis_mark* marks = nullptr;
  int32_t mark_count = 0;
  // Set by `compute` for its passes: marks are written on the entities as they are made.
  bool marks_now = false;

  rl_visibility_manager() = default;

 private:
  ~rl_visibility_manager() override;
};

// A manager with its occluder arrays and cell list; null (with a reason) when memory is short.
rl_visibility_manager* rl_visibility_manager_new();
// The scene's manager (null when it has none).
rl_visibility_manager* rl_visibility_manager_of(rl_scene* scene);

// The frustums of a frame: the camera's frustum for the main and low-detail passes, its far
// frustum for the landmark pass.
void rl_visibility_set_frustums(rl_visibility_manager* manager, const rl_camera* camera);
// The caster volume of shadow split 0..3 as a set of planes (at most 9, normals pointing out);
// a count of 0 or null planes clears it (the view is then absent).
void rl_visibility_set_shadow_volume(rl_visibility_manager* manager, int32_t split, const plane* planes, int32_t count);
void rl_visibility_set_drop_shadow_volume(rl_visibility_manager* manager, const plane* planes, int32_t count);

// Appends a view (index and bit from its place); RL_VIEW_ABSENT when the table holds 31. A derived
// view takes a copy of its parent's frustum.
uint8_t rl_visibility_add_view(rl_visibility_manager* manager, uint32_t flags, uint32_t parent);
// The view table of a frame, rebuilt from the camera, the shadow volumes and the scene's outline
// and overlay records.
void rl_visibility_build_views(rl_visibility_manager* manager, rl_scene* scene, const rl_camera* camera);
// The views of `views` that see the bounds (in table order; derived views need their parent among
// `containing` or passed here); `input_one` / `input_two` meet the views' mask one and two.
uint32_t rl_visibility_test_views(const rl_visibility_manager* manager, const bounding_volume& bounds, uint32_t views,
                                  uint32_t input_one, uint32_t input_two, uint32_t containing);
// The occluders of the scene's list kept for the frame (in front of the camera, useful from it,
// nearest first, those hidden by a nearer one dropped) into manager->occluders.
void rl_visibility_select_occluders(rl_visibility_manager* manager, rl_scene* scene, const vector3& camera_position);
