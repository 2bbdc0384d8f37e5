// The visibility manager: occluder selection, the view table, the walk over a partition tree with
// containment and occluder culling of sectors, the per-entity tests and the output lists.
#include "render/scene/visibility.h"
#include "render/scene/visibility_queries.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/message.h"
#include "render/core/camera.h"
#include "render/core/frustum.h"
#include "render/core/frustum_tests.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/scene/occluder.h"
#include "render/scene/pointer_sort.h"
#include "render/scene/quadtree.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer_state.h"

namespace {

constexpr uint32_t ALL_BITS = 0xFFFFFFFFu;
constexpr float DISTANCE_TOLERANCE = 0.0001f;
constexpr uint32_t SHADOW_VIEW_FLAGS = RL_VIEW_FRUSTUM | RL_VIEW_MASK_ONE | RL_VIEW_NO_OCCLUSION;
constexpr uint32_t SHADOW_MASKS[RL_SHADOW_VIEW_COUNT] = {0x440, 0x440, 0x440, 0x400};
constexpr uint32_t DROP_SHADOW_MASK = 0x100;
constexpr uint32_t DERIVED_MASK_TWO = RL_VIEW_DERIVED | RL_VIEW_MASK_TWO;
constexpr uint32_t OVERLAY_FIRST_MASK_TWO = 0x100, OVERLAY_SECOND_MASK_ONE = 0x08;

template <typename T>
T* aligned_array(int32_t count) {
  const size_t bytes = (sizeof(T) * size_t(count) + 15) & ~size_t(15);
  return static_cast<T*>(std::aligned_alloc(16, bytes));
}

void raise_overflow(uint32_t bit) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && renderer->metrics != nullptr) renderer->metrics->overflow |= bit;
}

const bounding_volume& fresh_bounds(rl_scene_entity* e) {
  if ((e->flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(e);
  return e->world_bounds;
}

bool reaches_sphere(const bounding_volume& b, const vector3& centre, float radius) {
  vector3 min, max;
  bounding_volume_to_bbox(b, min, max);
  return bbox_distance_squared(min, max, centre) <= radius * radius;
}

// The box's farthest corner from the centre lies within the radius.
bool inside_sphere(const bounding_volume& b, const vector3& centre, float radius) {
  const vector3 d = b.centre - centre;
  const vector3 far{std::fabs(d.x) + b.half_extents.x, std::fabs(d.y) + b.half_extents.y,
                    std::fabs(d.z) + b.half_extents.z};
  return vector3_dot(far, far) <= radius * radius;
}

// a is nearer than b by more than the relative tolerance.
bool nearer(float a, float b) { return b - a > DISTANCE_TOLERANCE * std::fmax(std::fabs(a), std::fabs(b)); }

bool candidate_before(const void* pivot, const void* e) {
  return nearer(static_cast<const rl_occluder*>(e)->distance, static_cast<const rl_occluder*>(pivot)->distance);
}

template <typename F>
void for_each_view(uint32_t views, F&& f) {
  while (views != 0) {
    const int index = __builtin_ctz(views);
    views &= views - 1;
    f(index);
  }
}

bool kind_collected(const rl_visibility_manager* m, uint8_t kind) {
  return kind < 32 ? (m->kind_masks[0] >> kind) & 1u : kind < 64 && ((m->kind_masks[1] >> (kind - 32)) & 1u) != 0;
}

// ---- the walk ----

// A query record can be made: the renderer has a query pool.
bool queries_available() {
  const rl_renderer* renderer = rl_renderer::instance();
  return renderer != nullptr && renderer->queries != nullptr;
}

// Cells whose records start loading ahead of the one the output pass works on.
constexpr int32_t PREFETCH_CELLS = 4;
// Records ahead whose entities start loading when the marks are written as they are made.
constexpr int32_t MARK_AHEAD = 8;
// A cut sector with at most this many records below it is listed as one cell of its subtree.
constexpr int32_t SMALL_SUBTREE = 96;
// What `bounds_view` answers when no view of a cell reads bounds, or more than one frustum or a sphere does.
constexpr int NO_BOUNDS_VIEW = -1, SEVERAL_BOUNDS_VIEWS = -2;
// The planes open in a plain stretch.
constexpr int NO_PLANE = 0, ONE_PLANE = 1, SEVERAL_PLANES = 2;
// A kept answer's key that no record's flags and render flags make.
constexpr uint64_t NO_FLAG_KEY = uint64_t{1} << 32;

// The record's bounds; out of date ones are refreshed from the entity, whose notice refills the
// record.
const bounding_volume& record_bounds(rl_partition_item& r) {
  if ((r.flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(r.entity);
  return r.bounds;
}

// The views of the set that see the bounds. A derived view sees what its parent sees: the parent
// holds the cell or passed just now. A frustum view is tested against every plane without
// `planes`, else against its planes there alone; `cleared` (when given) loses the planes that hold
// the bounds.
uint32_t test_views_with_planes(const rl_visibility_manager* m, const bounding_volume& b, uint32_t views,
                                uint32_t input_one, uint32_t input_two, uint32_t containing,
                                const rl_vis_plane_masks* planes, rl_vis_plane_masks* cleared) {
  uint32_t passed = 0;
  for_each_view(views, [&](int i) {
    const rl_view& v = m->views[i];
    if ((v.flags & RL_VIEW_DERIVED) != 0 && ((containing | passed) & m->views[v.parent].bit) == 0) return;
    if ((v.flags & RL_VIEW_MASK_ONE) != 0 && (v.mask_one & input_one) == 0) return;
    if ((v.flags & RL_VIEW_MASK_TWO) != 0 && (v.mask_two & input_two) == 0) return;
    if ((v.flags & RL_VIEW_SPHERE) != 0 && !reaches_sphere(b, v.sphere_centre, v.sphere_radius)) return;
    if ((v.flags & RL_VIEW_FRUSTUM) != 0) {
      if (planes == nullptr) {
        if (view_frustum_sphere_box_outside(b, v.frustum)) return;
      } else if (planes->bits[i] != 0) {
        uint32_t open = planes->bits[i];
        if (view_frustum_sphere_box_outside_masked(b, v.frustum, open)) return;
        if (cleared != nullptr) cleared->bits[i] = uint16_t(open);
      }
    }
    passed |= v.bit;
  });
  return passed;
}

// The plane tests of the walk, with the arithmetic of frustum_tests.cpp (normal . p formed in
// double precision, rounded to f32, then d added in f32), so that the answers match the frustum
// tests bit for bit. A box corner is the centre plus sign times half extents: centre + (-h) is the
// same rounding as centre - h, so each corner is bit for bit the one taken from min and max.

// A corner index's signs: x from max for corners 0, 1, 4, 5; y for 0, 3, 4, 7; z for 4 to 7.
void corner_signs(int index, float (&out)[4]) {
  const int c = index & 7, xy = c & 3;
  out[0] = xy <= 1 ? 1.0f : -1.0f;
  out[1] = (xy == 0 || xy == 3) ? 1.0f : -1.0f;
  out[2] = c >= 4 ? 1.0f : -1.0f;
  out[3] = 0.0f;
}

void fill_plane_form(rl_vis_plane_form& form, const view_frustum_plane& pl) {
  for (int lane = 0; lane < 2; ++lane) {
    form.normal_x[lane] = double(pl.normal.x);
    form.normal_y[lane] = double(pl.normal.y);
    form.normal_z[lane] = double(pl.normal.z);
  }
  for (float& d : form.d) d = pl.d;
  corner_signs(pl.nearest_corner, form.nearest);
  corner_signs(pl.farthest_corner, form.farthest);
}

// The bounds' centre (lane 3: the radius, unused) and half extents.
inline __m128 centre_lanes(const bounding_volume& b) { return _mm_loadu_ps(&b.centre.x); }
inline __m128 half_lanes(const bounding_volume& b) {
  return _mm_setr_ps(b.half_extents.x, b.half_extents.y, b.half_extents.z, 0.0f);
}
// A record's half extents in one load: lane 3 holds the bytes after them (the record's flags), which
// no plane value reads (the nearest corner's sign there is 0 and lane 3 never reaches a value).
inline __m128 record_half_lanes(const rl_partition_item& r) { return _mm_loadu_ps(&r.bounds.half_extents.x); }

// A plane form's lanes held in registers.
struct plane_lanes {
  __m128d normal_x, normal_y, normal_z;
  __m128 d, nearest, farthest;
};
inline plane_lanes lanes_of(const rl_vis_plane_form& f) {
  return {_mm_load_pd(f.normal_x), _mm_load_pd(f.normal_y), _mm_load_pd(f.normal_z),
          _mm_load_ps(f.d),        _mm_load_ps(f.nearest),  _mm_load_ps(f.farthest)};
}

// The plane's values of points a and b in lanes 0 and 1, each formed as plane_value forms it.
inline __m128 plane_values(const plane_lanes& f, __m128 a, __m128 b) {
  const __m128 low = _mm_unpacklo_ps(a, b);  // ax bx ay by
  const __m128d x = _mm_cvtps_pd(low);
  const __m128d y = _mm_cvtps_pd(_mm_movehl_ps(low, low));
  const __m128d z = _mm_cvtps_pd(_mm_unpackhi_ps(a, b));
  const __m128d dot =
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(f.normal_x, x), _mm_mul_pd(f.normal_y, y)), _mm_mul_pd(f.normal_z, z));
  return _mm_add_ps(_mm_cvtpd_ps(dot), f.d);
}

// The sphere beyond the plane (radius < centre's value) or the box beyond it (nearest corner's
// value >= 0).
inline bool outside_plane(const plane_lanes& f, __m128 centre, __m128 half, float radius) {
  const __m128 values = plane_values(f, centre, _mm_add_ps(centre, _mm_mul_ps(f.nearest, half)));
  return ((_mm_movemask_ps(_mm_cmplt_ss(_mm_set_ss(radius), values)) & 1) |
          (_mm_movemask_ps(_mm_cmple_ps(_mm_setzero_ps(), values)) & 2)) != 0;
}

// The same for each of `count` planes: outside one of them.
inline bool outside_any(const plane_lanes* planes, int32_t count, __m128 centre, __m128 half, float radius) {
  for (int32_t i = 0; i < count; ++i)
    if (outside_plane(planes[i], centre, half, radius)) return true;
  return false;
}

// The bounds lie outside one of the planes of `open` (its sphere or its box beyond the plane).
inline bool outside_planes(const bounding_volume& b, const rl_vis_plane_form* forms, uint32_t open) {
  if (open == 0) return false;
  const __m128 centre = centre_lanes(b), half = half_lanes(b);
  do {
    const plane_lanes f = lanes_of(forms[__builtin_ctz(open)]);
    open &= open - 1;
    if (outside_plane(f, centre, half, b.radius)) return true;
  } while (open != 0);
  return false;
}

// The same for a sector's box, and when inside the planes of `planes` that hold the box entirely
// (farthest corner inside) leave it. Only the box is tested: a sphere beyond a plane has its box
// beyond it too, and a sector kept that a sphere test would have dropped only costs its entities'
// own tests, which decide.
inline bool outside_planes_clearing(const bounding_volume& b, const rl_vis_plane_form* forms, uint32_t& planes) {
  uint32_t open = planes;
  if (open == 0) return false;
  const __m128 centre = centre_lanes(b), half = half_lanes(b);
  uint32_t kept = open;
  do {
    const int i = __builtin_ctz(open);
    open &= open - 1;
    const plane_lanes f = lanes_of(forms[i]);
    const __m128 values = plane_values(f, _mm_add_ps(centre, _mm_mul_ps(f.nearest, half)),
                                       _mm_add_ps(centre, _mm_mul_ps(f.farthest, half)));
    const __m128 zero = _mm_setzero_ps();
    if ((_mm_movemask_ps(_mm_cmple_ps(zero, values)) & 1) != 0) return true;         // nearest corner beyond
    if ((_mm_movemask_ps(_mm_cmplt_ps(values, zero)) & 2) != 0) kept &= ~(1u << i);  // farthest inside
  } while (open != 0);
  planes = kept;
  return false;
}

// The views an entity of a cell passes, by its flags and render flags, while the cell's views to
// test read no bounds (no sphere, no frustum plane left open): entities of a cell mostly share
// their flags, so the last answer is kept.
struct flag_answer {
  bool usable = false;
  bool filled = false;
  uint32_t key = 0;
  uint32_t views = 0;
};

// A record's flags, render flags, output list and kind as one word: where they lie side by side
// before `listed` (as declared), one load of the eight bytes from the flags with `listed` masked out.
constexpr size_t SHAPE_AT = offsetof(rl_partition_item, flags);
constexpr bool SHAPE_IN_ONE_LOAD =
    offsetof(rl_partition_item, render_flags) == SHAPE_AT + 2 && offsetof(rl_partition_item, list) == SHAPE_AT + 4 &&
    offsetof(rl_partition_item, kind) == SHAPE_AT + 6 && offsetof(rl_partition_item, listed) == SHAPE_AT + 7;
inline uint64_t record_shape(const rl_partition_item& r) {
  if constexpr (SHAPE_IN_ONE_LOAD) {
    uint64_t word;
    std::memcpy(&word, &r.flags, sizeof word);
    return word & 0x00FFFFFFFFFFFFFFull;  // x86-64 is little-endian: `listed` is the top byte
  } else {
    return uint64_t(r.flags) | uint64_t(r.render_flags) << 16 | uint64_t(r.list) << 32 | uint64_t(r.kind) << 48;
  }
}

// What records of one shape take in a plain run: the views that see them by their plane test's
// outcome (inside, outside) where known, and their output list.
struct plain_shape {
  uint64_t word = 0;
  bool known[2] = {};
  uint32_t seen[2] = {};
  rl_entity_list* list = nullptr;
};

// What the pass writes on an entity it reached: its views (none: it left every view), the frame's
// stamp and, for the main pass, `on_visible` with the first view that sees it.
inline void write_mark(rl_visibility_manager* m, rl_scene_entity* e, uint32_t mask, uint32_t how) {
  e->layer_mask = mask;
  if (how == RL_VIS_MARK_CLEAR) return;
  e->visible_stamp = m->frame_stamp;
  if (how == RL_VIS_MARK_MAIN) e->on_visible(&m->views[__builtin_ctz(mask)]);
}

struct walk {
  rl_visibility_manager* m;
  float near_distance;
  // Whether the renderer has a query pool (a record can be made at all); set by each output pass.
  bool queries_ready = false;
  // The output pass's kept answer for the cell it works on.
  mutable flag_answer kept;
  // The plain runs' kept answers, shared by the runs of cells with the same views to test, containing
  // views, hidden views and bounds view (the answer for a record's flags and its plane test's
  // outcome is then the same); emptied as each output pass starts.
  struct plain_answers {
    bool filled = false;
    uint32_t to_test = 0, containing = 0, hidden = 0;
    int bounds_view = NO_BOUNDS_VIEW;
    uint64_t keys[2] = {NO_FLAG_KEY, NO_FLAG_KEY};  // a key above 32 bits matches no record
    uint32_t answers[2] = {0u, 0u};
  };
  mutable plain_answers plain;

  // A view's frustum planes as the tests read them; the planes of a cell's masks are among them.
  const rl_vis_plane_form* forms_of(int view) const { return m->plane_forms + view * VIEW_FRUSTUM_MAX_PLANES; }

  // The rl_visibility_test_views tests of a sector (every mask input set), with each frustum view
  // tested against the planes of `cleared` alone, which loses the planes that hold the bounds.
  uint32_t test_sector_views(const bounding_volume& b, uint32_t views, uint32_t containing,
                             rl_vis_plane_masks& cleared) const {
    uint32_t passed = 0;
    while (views != 0) {
      const int i = __builtin_ctz(views);
      views &= views - 1;
      const rl_view& v = m->views[i];
      if ((v.flags & RL_VIEW_DERIVED) != 0 && ((containing | passed) & m->views[v.parent].bit) == 0) continue;
      if ((v.flags & RL_VIEW_MASK_ONE) != 0 && v.mask_one == 0) continue;
      if ((v.flags & RL_VIEW_MASK_TWO) != 0 && v.mask_two == 0) continue;
      if ((v.flags & RL_VIEW_SPHERE) != 0 && !reaches_sphere(b, v.sphere_centre, v.sphere_radius)) continue;
      if ((v.flags & RL_VIEW_FRUSTUM) != 0 && cleared.bits[i] != 0) {
        uint32_t open = cleared.bits[i];
        if (outside_planes_clearing(b, forms_of(i), open)) continue;
        cleared.bits[i] = uint16_t(open);
      }
      passed |= v.bit;
    }
    return passed;
  }

  // The same for an entity of a cell: its flags feed the mask views, nothing is cleared.
  [[gnu::always_inline]] uint32_t test_entity_views(const bounding_volume& b, uint32_t views, uint32_t input_one,
                                                    uint32_t input_two, uint32_t containing,
                                                    const rl_vis_plane_masks& planes) const {
    uint32_t passed = 0;
    while (views != 0) {
      const int i = __builtin_ctz(views);
      views &= views - 1;
      const rl_view& v = m->views[i];
      const uint32_t flags = v.flags;
      if ((flags & RL_VIEW_DERIVED) != 0 && ((containing | passed) & m->views[v.parent].bit) == 0) continue;
      if ((flags & RL_VIEW_MASK_ONE) != 0 && (v.mask_one & input_one) == 0) continue;
      if ((flags & RL_VIEW_MASK_TWO) != 0 && (v.mask_two & input_two) == 0) continue;
      if ((flags & RL_VIEW_SPHERE) != 0 && !reaches_sphere(b, v.sphere_centre, v.sphere_radius)) continue;
      if ((flags & RL_VIEW_FRUSTUM) != 0 && planes.bits[i] != 0 && outside_planes(b, forms_of(i), planes.bits[i]))
        continue;
      passed |= v.bit;
    }
    return passed;
  }

  // Views of the set (not derived, no mask requirement) that hold the bounds entirely: a frustum
  // holds them when none of its planes cuts through them.
  uint32_t containing(const bounding_volume& b, uint32_t views, const rl_vis_plane_masks& planes) const {
    uint32_t out = 0;
    for_each_view(views, [&](int i) {
      const rl_view& v = m->views[i];
      if ((v.flags & (RL_VIEW_DERIVED | RL_VIEW_MASK_ONE | RL_VIEW_MASK_TWO)) != 0) return;
      if ((v.flags & RL_VIEW_SPHERE) != 0 && !inside_sphere(b, v.sphere_centre, v.sphere_radius)) return;
      if ((v.flags & RL_VIEW_FRUSTUM) != 0 && planes.bits[i] != 0) return;
      out |= v.bit;
    });
    return out;
  }

  // Derived views follow their parent; the others are hidden for the sector when an occluder in play
  // hides it. Occluders that can hide nothing of it leave the set for the subtree.
  uint32_t sector_hidden(const bounding_volume& b, uint32_t views, rl_vis_occluder_set& set) {
    rl_vis_occluder_set kept = set;
    bool copying = false;
    bool hidden_by_occluder = false;
    for (int32_t k = 0; k < set.count; ++k) {
      rl_occluder* o = set.items[k];
      const bool may = o->may_hide_sector(b);
      if (!may && !copying && m->set_used + set.count <= RL_VIS_OCCLUDER_SET_ROOM) {
        kept.items = m->set_storage + m->set_used;
        for (int32_t j = 0; j < k; ++j) kept.items[j] = set.items[j];
        kept.count = k;
        copying = true;
      }
      if (may && copying) kept.items[kept.count++] = o;
      if (may && !hidden_by_occluder && o->hides_sector(b)) hidden_by_occluder = true;
    }
    if (copying) m->set_used += kept.count;
    set = kept;
    return hidden_views(views, hidden_by_occluder);
  }

  uint32_t hidden_views(uint32_t views, bool hidden_by_occluder) const {
    uint32_t hidden = 0;
    for_each_view(views, [&](int i) {
      const rl_view& v = m->views[i];
      if ((v.flags & RL_VIEW_NO_OCCLUSION) != 0) return;
      if ((v.flags & RL_VIEW_DERIVED) != 0) {
        if ((hidden & m->views[v.parent].bit) != 0) hidden |= v.bit;
      } else if (hidden_by_occluder) {
        hidden |= v.bit;
      }
    });
    return hidden;
  }

  // The plane masks a cell refers to, kept in the manager's storage; null when it is full (the
  // sector is then not listed, as when the cell list is full).
  const rl_vis_plane_masks* keep_planes(const rl_vis_plane_masks& planes) {
    if (m->plane_used >= RL_VIS_CELL_CAPACITY + 1) return nullptr;
    m->plane_storage[m->plane_used] = planes;
    return &m->plane_storage[m->plane_used++];
  }

  // A cell of `count` records from `items` (null: the output pass follows the sector's ring).
  void add_cell(rl_quadtree_sector* sector, uint32_t contained, const rl_vis_occluder_set& set, uint32_t seeing,
                uint32_t hidden, const rl_vis_plane_masks* planes, rl_partition_item* items, int32_t count) {
    if (items != nullptr) __builtin_prefetch(items);  // read when the cells are gathered
    // Field by field: a whole record built aside and copied stalls on its own stores.
    rl_vis_cell& cell = m->cells[m->cell_count++];
    cell.node = sector;
    cell.containing = contained;
    cell.occluders = set;
    cell.seeing = seeing;
    cell.hidden = hidden;
    cell.to_test = seeing & ~contained & ~hidden;
    cell.planes = planes;
    cell.items = items;
    cell.item_count = count;
  }

  void add_cell(rl_quadtree_sector* sector, uint32_t contained, const rl_vis_occluder_set& set, uint32_t seeing,
                uint32_t hidden, const rl_vis_plane_masks* planes) {
    rl_partition_item* items = sector->items_complete ? sector->items : nullptr;
    add_cell(sector, contained, set, seeing, hidden, planes, items, items != nullptr ? sector->entity_count : 0);
  }

  // Whether every view of `to_test` passes any sector below without a test of its bounds: the view
  // holds the parent, or it is a derived or mask view with no sphere and no frustum plane left open
  // whose parent view passes too. With no occluders in play such a subtree sees the same views,
  // hides nothing and contains no more views at every sector, so its sectors need no tests.
  bool settled(uint32_t to_test, uint32_t parent_containing, const rl_vis_plane_masks& planes) const {
    uint32_t passing = parent_containing;
    uint32_t open = to_test & ~parent_containing;
    while (open != 0) {
      const int i = __builtin_ctz(open);
      open &= open - 1;
      const rl_view& v = m->views[i];
      if ((v.flags & (RL_VIEW_DERIVED | RL_VIEW_MASK_ONE | RL_VIEW_MASK_TWO)) == 0) return false;
      if ((v.flags & RL_VIEW_SPHERE) != 0) return false;
      if ((v.flags & RL_VIEW_MASK_ONE) != 0 && v.mask_one == 0) return false;
      if ((v.flags & RL_VIEW_MASK_TWO) != 0 && v.mask_two == 0) return false;
      if ((v.flags & RL_VIEW_FRUSTUM) != 0 && planes.bits[i] != 0) return false;
      if ((v.flags & RL_VIEW_DERIVED) != 0 && (passing & m->views[v.parent].bit) == 0) return false;
      passing |= v.bit;
    }
    return true;
  }

  // The cells of a settled subtree, in the order the tests would list them; `shared` is stored at
  // the first cell. A subtree in a packed bucket is one cell of its packed records; one in a bucket
  // whose pack is out of date goes sector by sector (buckets are packed at the hand-off, never here).
  void settled_subtree(rl_quadtree_sector* sector, uint32_t seeing, uint32_t contained, const rl_vis_occluder_set& set,
                       const rl_vis_plane_masks& planes, const rl_vis_plane_masks*& shared) {
    rl_partition_item* first = nullptr;
    int32_t count = 0;
    if (rl_quadtree_subtree_records(sector, first, count)) {
      if (count == 0 || m->cell_count >= RL_VIS_CELL_CAPACITY) return;
      if (shared == nullptr) shared = keep_planes(planes);
      if (shared != nullptr) add_cell(sector, contained, set, seeing, 0, shared, first, count);
      return;
    }
    if (sector->ring != nullptr && m->cell_count < RL_VIS_CELL_CAPACITY) {
      if (shared == nullptr) shared = keep_planes(planes);
      if (shared != nullptr) add_cell(sector, contained, set, seeing, 0, shared);
    }
    for (int i = 0; i < sector->child_count; ++i)
      if (sector->children[i] != nullptr) settled_subtree(sector->children[i], seeing, contained, set, planes, shared);
  }

  // `planes`: the planes of each view that cut through the parent (a child lies inside its parent,
  // so the others need no test). The root's entities may lie outside its square: they are tested
  // against every plane.
  void node(rl_quadtree_sector* sector, uint32_t to_test, uint32_t parent_containing, rl_vis_occluder_set set,
            rl_vis_plane_masks planes) {
    if (set.count == 0 && sector->parent != nullptr && settled(to_test, parent_containing, planes)) {
      const rl_vis_plane_masks* shared = nullptr;
      settled_subtree(sector, to_test, parent_containing, set, planes, shared);
      return;
    }
    const bounding_volume& b = sector->bounds;
    const uint32_t seeing =
        test_sector_views(b, to_test & ~parent_containing, parent_containing, planes) | parent_containing;
    if (seeing == 0) return;
    const uint32_t hidden = set.count > 0 ? sector_hidden(b, seeing, set) : 0;
    uint32_t contained = parent_containing;
    if (sector->child_count > 0) contained |= containing(b, seeing & ~parent_containing, planes);
    // Every child would be settled with the sector's own cell's values: the sector heads the subtree.
    if (hidden == 0 && set.count == 0 && sector->parent != nullptr && sector->child_count > 0 &&
        settled(seeing, contained, planes)) {
      const rl_vis_plane_masks* shared = nullptr;
      settled_subtree(sector, seeing, contained, set, planes, shared);
      return;
    }
    // Few records below a cut sector: one cell of its subtree's packed run, whose records' own tests
    // decide (each lies inside the sector, so the planes that hold the sector hold it); testing the
    // children would cost more than those records' tests.
    rl_partition_item* first = nullptr;
    int32_t count = 0;
    if (hidden == 0 && set.count == 0 && sector->parent != nullptr && sector->child_count > 0 &&
        rl_quadtree_subtree_records(sector, first, count) && count <= SMALL_SUBTREE) {
      if (count == 0 || m->cell_count >= RL_VIS_CELL_CAPACITY) return;
      const rl_vis_plane_masks* cell_planes = keep_planes(planes);
      if (cell_planes != nullptr) add_cell(sector, contained, set, seeing, 0, cell_planes, first, count);
      return;
    }
    if (sector->ring != nullptr && m->cell_count < RL_VIS_CELL_CAPACITY) {
      const rl_vis_plane_masks* cell_planes = sector->parent != nullptr ? keep_planes(planes) : &m->plane_storage[0];
      if (cell_planes != nullptr) add_cell(sector, contained, set, seeing, hidden, cell_planes);
    }
    const uint32_t pass_on = seeing & ~hidden;
    if (pass_on == 0) return;
    // The children's bounds start loading together rather than one by one down the recursion.
    for (int i = 0; i < sector->child_count; ++i)
      if (sector->children[i] != nullptr) __builtin_prefetch(&sector->children[i]->bounds);
    for (int i = 0; i < sector->child_count; ++i)
      if (sector->children[i] != nullptr) node(sector->children[i], pass_on, contained & pass_on, set, planes);
  }

  // Views of `views` that hide the entity: derived views follow their parent; the main view asks its
  // GPU query record first, and the occluders decide what the record leaves open.
  uint32_t entity_hidden(rl_scene_entity* e, uint32_t views, const rl_vis_occluder_set& set) const {
    uint32_t hidden = 0;
    const bool overlay = m->overlay_views[0] != RL_VIEW_ABSENT;
    for_each_view(views, [&](int i) {
      const rl_view& v = m->views[i];
      if ((v.flags & RL_VIEW_NO_OCCLUSION) != 0) return;
      if ((v.flags & RL_VIEW_DERIVED) != 0) {
        if ((hidden & m->views[v.parent].bit) != 0) hidden |= v.bit;
        return;
      }
      const bool queries = (v.flags & RL_VIEW_QUERIES) != 0 && (e->flags & RL_ENTITY_NO_QUERIES) == 0 &&
                           !(overlay && (e->render_flags & RL_RENDER_NO_OVERLAY_QUERIES) != 0);
      // Without a query pool no record can be made: the call is skipped, not its answer.
      if (queries && (e->visibility_slot != -1 || (queries_ready && rl_vis_query_create(e, near_distance)))) {
        const int32_t verdict = rl_vis_query_read(e);
        if (verdict == RL_VIS_HIDDEN) hidden |= v.bit;
        if (verdict != RL_VIS_UNDECIDED) return;
      }
      for (int32_t k = 0; k < set.count; ++k) {
        if (set.items[k]->hides_entity(e)) {
          hidden |= v.bit;
          return;
        }
      }
    });
    return hidden;
  }

  // The entity's seen-minus-hidden views within its cell (0 when it is not collected), from its
  // record; the entity itself is read only when something may hide it.
  [[gnu::always_inline]] uint32_t entity_views(rl_partition_item& r, const rl_vis_cell& cell,
                                               bool always_hidden_test) const {
    const bounding_volume& b = record_bounds(r);
    uint32_t seen = cell.containing;
    if (cell.to_test != 0 && kept.usable) {
      const uint32_t key = uint32_t(r.flags) | uint32_t(r.render_flags) << 16;
      if (!kept.filled || kept.key != key) {
        kept = {true, true, key,
                test_entity_views(b, cell.to_test, r.flags, r.render_flags, cell.containing, *cell.planes)};
      }
      seen |= kept.views;
    } else if (cell.to_test != 0) {
      seen |= test_entity_views(b, cell.to_test, r.flags, r.render_flags, cell.containing, *cell.planes);
    }
    uint32_t hidden = cell.hidden;
    if ((seen & ~hidden) == 0) return 0;
    // With no occluders in play, no query record and none to be made, nothing hides the entity.
    if (cell.occluders.count > 0 || (always_hidden_test && (queries_ready || r.queried != 0)))
      hidden |= entity_hidden(r.entity, seen & ~cell.hidden, cell.occluders);
    return seen & ~hidden;
  }

  // The one view of those a cell's entities are tested for that reads bounds, when it is a frustum
  // view; NO_BOUNDS_VIEW when none reads bounds, SEVERAL_BOUNDS_VIEWS when more do or a sphere does.
  int bounds_view(const rl_vis_cell& cell) const {
    int found = NO_BOUNDS_VIEW;
    for (uint32_t open = cell.to_test; open != 0; open &= open - 1) {
      const int i = __builtin_ctz(open);
      const uint32_t flags = m->views[i].flags;
      if ((flags & RL_VIEW_SPHERE) != 0) return SEVERAL_BOUNDS_VIEWS;
      if ((flags & RL_VIEW_FRUSTUM) == 0 || cell.planes->bits[i] == 0) continue;
      if (found != NO_BOUNDS_VIEW) return SEVERAL_BOUNDS_VIEWS;
      found = i;
    }
    return found;
  }

  // The partition from its root with the views and every selected occluder, into the cell list.
  void tree(rl_partition_system* partition, uint32_t views) {
    m->cell_count = 0;
    m->set_used = 0;
    m->plane_used = 1;
    auto* quadtree = dynamic_cast<rl_quadtree*>(partition);
    if (quadtree == nullptr || quadtree->root == nullptr || views == 0) return;
    rl_vis_plane_masks& all_planes = m->plane_storage[0];
    all_planes = rl_vis_plane_masks{};
    for (int32_t i = 0; i < m->view_count; ++i) {
      const view_frustum& f = m->views[i].frustum;
      all_planes.bits[i] = uint16_t(view_frustum_all_planes(f));
      for (int32_t p = 0; p < f.plane_count && p < VIEW_FRUSTUM_MAX_PLANES; ++p)
        fill_plane_form(m->plane_forms[i * VIEW_FRUSTUM_MAX_PLANES + p], f.planes[p]);
    }
    node(quadtree->root, views, 0, {m->occluders, m->occluder_count}, all_planes);
  }

  // The entities of a cell's first records start loading.
  static void start_loading(const rl_vis_cell& cell) {
    if (cell.items == nullptr) return;
    for (int32_t k = 0; k < MARK_AHEAD && k < cell.item_count; ++k) __builtin_prefetch(cell.items[k].entity, 1);
  }

  // Every entity record of the cells in order, the records of the cells ahead starting to load. A
  // sector without records is walked along its ring, each entity read into a record of the moment.
  template <bool MAIN>
  void each_cell_entity() const {
    plain = {};
    for (int32_t c = 0; c < m->cell_count; ++c) {
      if (c + PREFETCH_CELLS < m->cell_count && m->cells[c + PREFETCH_CELLS].items != nullptr)
        __builtin_prefetch(m->cells[c + PREFETCH_CELLS].items);
      // Marks written as they are made: the next cell's first entities start loading now, so that
      // its run starts with them on the way as the runs' own loads ahead keep it.
      if (MAIN && m->marks_now) {
        if (c == 0) start_loading(m->cells[0]);
        if (c + 1 < m->cell_count) start_loading(m->cells[c + 1]);
      }
      const rl_vis_cell& cell = m->cells[c];
      const int reading = bounds_view(cell);
      kept = {reading == NO_BOUNDS_VIEW, false, 0, 0};
      if (cell.items != nullptr && MAIN && reading != SEVERAL_BOUNDS_VIEWS && cell.occluders.count == 0 &&
          !queries_ready) {
        lean_main_run(cell.items, cell.item_count, cell, reading);
        continue;
      }
      if (cell.items != nullptr) {
        // Marks written as they are made: the entities a few records ahead start loading.
        const int32_t ahead = m->marks_now ? MARK_AHEAD : 0;
        for (int32_t k = 0; k < ahead && k < cell.item_count; ++k) __builtin_prefetch(cell.items[k].entity, 1);
        for (int32_t k = 0; k < cell.item_count; ++k) {
          if (ahead != 0 && k + ahead < cell.item_count) __builtin_prefetch(cell.items[k + ahead].entity, 1);
          output<MAIN>(cell.items[k], cell);
        }
        continue;
      }
      const rl_quadtree_sector* s = cell.node;
      rl_partition_link* ring = s->ring;
      if (ring == nullptr) continue;
      rl_partition_link* link = ring;
      do {
        rl_partition_link* next = link->next;
        if (link->entity != nullptr) {
          if ((link->entity->flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(link->entity);
          rl_partition_item r;
          rl_partition_item_fill(r, link->entity);
          r.listed = link->entity->layer_mask != 0 ? 1 : 0;
          output<MAIN>(r, cell);
        }
        link = next;
      } while (link != ring);
    }
  }

  // Queues a mark; a full list is written out first, so the marks keep their order.
  void mark(rl_scene_entity* e, uint32_t mask, uint32_t how) const {
    if (m->marks_now) {
      write_mark(m, e, mask, how);
      return;
    }
    if (m->mark_count >= RL_VIS_MARK_CAPACITY) m->apply_marks();
    m->marks[m->mark_count++] = {e, mask, how};
  }

  // The main pass's output: the height range, the lists, and the marks (masks, stamps,
  // `on_visible`); an entity that leaves every view has its mask cleared.
  void main_output() {
    queries_ready = queries_available();
    each_cell_entity<true>();
  }

  // The main pass's listing of one entity seen by `mask`.
  [[gnu::always_inline]] void list_main(rl_partition_item& r, uint32_t mask, rl_entity_list* list) const {
    r.listed = 1;
    mark(r.entity, mask, RL_VIS_MARK_MAIN);
    if ((mask & m->height_views) != 0) widen_heights(r);
    if (list->count >= list->capacity || list->entities == nullptr) {
      raise_overflow(RL_OVERFLOW_VISIBILITY_OUTPUT);
      return;
    }
    list->entities[list->count++] = r.entity;
  }

  [[gnu::always_inline]] void output_main(rl_partition_item& r, const rl_vis_cell& cell, rl_entity_list* list) const {
    const uint32_t mask = entity_views(r, cell, true);
    if (mask == 0) {
      if (r.listed != 0) mark(r.entity, 0, RL_VIS_MARK_CLEAR);
      r.listed = 0;
      return;
    }
    list_main(r, mask, list);
  }

  [[gnu::always_inline]] void output_side(rl_partition_item& r, const rl_vis_cell& cell, rl_entity_list* list) const {
    const uint32_t mask = entity_views(r, cell, false);
    if (mask == 0 || list->entities == nullptr || list->count >= list->capacity) return;
    list->entities[list->count++] = r.entity;
    r.listed = 1;
    mark(r.entity, mask, RL_VIS_MARK_SIDE);
  }

  template <bool MAIN>
  [[gnu::always_inline]] void output(rl_partition_item& r, const rl_vis_cell& cell) const {
    if (r.entity == nullptr || !kind_collected(m, r.kind)) return;
    rl_entity_list* list = r.list < RL_VIS_OUTPUT_LIST_COUNT ? m->outputs[r.list] : nullptr;
    if (list == nullptr) return;
    if (MAIN)
      output_main(r, cell, list);
    else
      output_side(r, cell, list);
  }

  // A run of records of a cell where nothing can hide an entity (no occluders, no query pool) and at
  // most one view, a frustum view, reads bounds: an entity with its bounds up to date and no query
  // record takes that view's plane test alone; the rest of its answer follows from its flags and
  // that test's outcome, so the last answer for each outcome is kept. The others take the full steps.
  void lean_main_run(rl_partition_item* items, int32_t count, const rl_vis_cell& cell, int bounds_view) const {
    const uint32_t open = bounds_view >= 0 ? cell.planes->bits[bounds_view] : 0u;
    const rl_vis_plane_form* forms = bounds_view >= 0 ? forms_of(bounds_view) : nullptr;
    // One plane open (the common cut): its lanes stay in registers.
    const bool single = open != 0 && (open & (open - 1)) == 0;
    const plane_lanes one = lanes_of(single ? forms[__builtin_ctz(open)] : m->plane_forms[0]);
    // The kept answers by whether the bounds view's planes leave the record out.
    if (!plain.filled || plain.to_test != cell.to_test || plain.containing != cell.containing ||
        plain.hidden != cell.hidden || plain.bounds_view != bounds_view)
      plain = {true, cell.to_test, cell.containing, cell.hidden, bounds_view, {NO_FLAG_KEY, NO_FLAG_KEY}, {0u, 0u}};
    uint64_t(&keys)[2] = plain.keys;
    uint32_t(&answers)[2] = plain.answers;
    const uint64_t kinds = uint64_t(m->kind_masks[0]) | uint64_t(m->kind_masks[1]) << 32;
    const uint32_t containing = cell.containing, shown = ~cell.hidden;
    const bool now = m->marks_now;
    const uint8_t stamp = m->frame_stamp;
    const uint32_t height_views = m->height_views;
    // Whether the record took the plain steps.
    auto step = [&](rl_partition_item & r) __attribute__((always_inline)) {
      if (r.entity == nullptr || r.kind >= 64 || ((kinds >> r.kind) & 1u) == 0) return false;
      rl_entity_list* list = r.list < RL_VIS_OUTPUT_LIST_COUNT ? m->outputs[r.list] : nullptr;
      if (list == nullptr) return false;
      if ((r.flags & RL_ENTITY_BOUNDS_DIRTY) != 0 || r.queried != 0) {
        output_main(r, cell, list);
        return false;
      }
      const uint32_t key = uint32_t(r.flags) | uint32_t(r.render_flags) << 16;
      const int out = (single ? outside_plane(one, centre_lanes(r.bounds), half_lanes(r.bounds), r.bounds.radius)
                              : open != 0 && outside_planes(r.bounds, forms, open))
                          ? 1
                          : 0;
      if (keys[out] != key) {
        keys[out] = key;
        answers[out] = cell.to_test != 0 ? test_entity_views(r.bounds, cell.to_test, r.flags, r.render_flags,
                                                             containing, *cell.planes)
                                         : 0u;
      }
      const uint32_t mask = (containing | answers[out]) & shown;
      if (mask == 0) {
        if (r.listed != 0) mark(r.entity, 0, RL_VIS_MARK_CLEAR);
        r.listed = 0;
        return true;
      }
      list_plain(r, mask, list, now, stamp, height_views);
      return true;
    };
    // After a record that took the plain steps, the records of its shape that follow.
    auto stretch = [&](int32_t k) __attribute__((always_inline)) {
      const rl_partition_item& r = items[k];
      const uint32_t key = uint32_t(r.flags) | uint32_t(r.render_flags) << 16;
      plain_shape shape{record_shape(r),
                        {keys[0] == key, keys[1] == key},
                        {(containing | answers[0]) & shown, (containing | answers[1]) & shown},
                        m->outputs[r.list]};
      if (open == 0)
        return plain_stretch<NO_PLANE>(items, k + 1, count, shape, one, forms, open, now, stamp, height_views);
      if (single)
        return plain_stretch<ONE_PLANE>(items, k + 1, count, shape, one, forms, open, now, stamp, height_views);
      return plain_stretch<SEVERAL_PLANES>(items, k + 1, count, shape, one, forms, open, now, stamp, height_views);
    };
    // Marks written as they are made: the entities a few records ahead start loading (the first ones
    // started with the cell before).
    int32_t k = 0;
    while (k < count) {
      if (now && k + MARK_AHEAD < count) __builtin_prefetch(items[k + MARK_AHEAD].entity, 1);
      k = step(items[k]) ? stretch(k) : k + 1;
    }
  }

  // Lists and marks an entity of a plain run seen by `mask` (listed before it is marked: the mark's
  // `on_visible` call ends what the run keeps in registers).
  [[gnu::always_inline]] void list_plain(rl_partition_item& r, uint32_t mask, rl_entity_list* list, bool now,
                                         uint8_t stamp, uint32_t height_views) const {
    r.listed = 1;
    if ((mask & height_views) != 0) widen_heights(r);
    if (list->count < list->capacity && list->entities != nullptr)
      list->entities[list->count++] = r.entity;
    else
      raise_overflow(RL_OVERFLOW_VISIBILITY_OUTPUT);
    mark_listed(r.entity, mask, now, stamp);
  }

  // The height range takes in the record's bounds.
  [[gnu::always_inline]] void widen_heights(const rl_partition_item& r) const {
    m->height_min = std::fmin(m->height_min, r.bounds.centre.y - r.bounds.half_extents.y);
    m->height_max = std::fmax(m->height_max, r.bounds.centre.y + r.bounds.half_extents.y);
  }

  // The main pass's mark of an entity a plain run lists: written now (`compute`) or queued.
  [[gnu::always_inline]] void mark_listed(rl_scene_entity* e, uint32_t mask, bool now, uint8_t stamp) const {
    if (now) {
      e->layer_mask = mask;
      e->visible_stamp = stamp;
      e->on_visible(&m->views[__builtin_ctz(mask)]);
    } else {
      mark(e, mask, RL_VIS_MARK_MAIN);
    }
  }

  // Records from `k` of the shape (flags, render flags, output list and kind) of one that took the
  // plain steps, with no query record: each takes that record's answer for its plane test's outcome
  // without the steps' checks. Stops at the first record of another shape, of an outcome whose
  // answer is not known yet, or to be cleared; returns its index.
  // The output list's count is kept aside and written when the stretch ends.
  // PLANES: none open, one (its lanes given) or several.
  template <int PLANES>
  [[gnu::noinline]] int32_t plain_stretch(rl_partition_item* items, int32_t k, int32_t count, const plain_shape& shape,
                                          const plane_lanes& one, const rl_vis_plane_form* forms, uint32_t open,
                                          bool now, uint8_t stamp, uint32_t height_views) const {
    rl_entity_list* list = shape.list;
    rl_scene_entity** const listed = list->entities;
    const int32_t room = listed != nullptr ? list->capacity : 0;
    int32_t filled = list->count;
    // The open planes' lanes side by side (several planes).
    plane_lanes several[VIEW_FRUSTUM_MAX_PLANES];
    int32_t several_count = 0;
    if (PLANES == SEVERAL_PLANES)
      for (uint32_t bits = open; bits != 0 && several_count < VIEW_FRUSTUM_MAX_PLANES; bits &= bits - 1)
        several[several_count++] = lanes_of(forms[__builtin_ctz(bits)]);
    // The shape's answers at hand (without planes every record is inside: the record before the
    // stretch was, so that answer is known).
    const uint64_t word = shape.word;
    const bool known_in = shape.known[0], known_out = shape.known[1];
    const uint32_t seen_in = shape.seen[0], seen_out = shape.seen[1];
    if (!known_in && PLANES == NO_PLANE) return k;
    // Whether the record took the shape's steps.
    auto take = [&](rl_partition_item & r) __attribute__((always_inline)) {
      if (record_shape(r) != word || r.queried != 0 || r.entity == nullptr) return false;
      int out = 0;
      if (PLANES == ONE_PLANE)
        out = outside_plane(one, centre_lanes(r.bounds), record_half_lanes(r), r.bounds.radius) ? 1 : 0;
      else if (PLANES == SEVERAL_PLANES)
        out =
            outside_any(several, several_count, centre_lanes(r.bounds), record_half_lanes(r), r.bounds.radius) ? 1 : 0;
      if (PLANES != NO_PLANE && !(out != 0 ? known_out : known_in)) return false;
      const uint32_t mask = out != 0 ? seen_out : seen_in;
      if (mask == 0) return r.listed == 0;
      r.listed = 1;
      if ((mask & height_views) != 0) widen_heights(r);
      if (filled < room)
        listed[filled++] = r.entity;
      else
        raise_overflow(RL_OVERFLOW_VISIBILITY_OUTPUT);
      mark_listed(r.entity, mask, now, stamp);
      return true;
    };
    // Marks written as they are made: the entities a few records ahead start loading.
    const int32_t loading_end = now ? count - MARK_AHEAD : k;
    for (; k < loading_end; ++k) {
      __builtin_prefetch(items[k + MARK_AHEAD].entity, 1);
      if (!take(items[k])) {
        list->count = filled;
        return k;
      }
    }
    for (; k < count; ++k) {
      if (!take(items[k])) break;
    }
    list->count = filled;
    return k;
  }

  // The low-detail and landmark passes' output (full lists drop quietly; an entity not listed
  // keeps its mask).
  void side_output() {
    queries_ready = queries_available();
    each_cell_entity<false>();
  }
};

void set_volume(view_frustum& out, const plane* planes, int32_t count) {
  view_frustum_init(out);
  const int32_t n = count < VIEW_FRUSTUM_MAX_PLANES ? count : VIEW_FRUSTUM_MAX_PLANES;
  for (int32_t i = 0; i < n; ++i) view_frustum_set_plane(out, i, planes[i]);
  out.plane_count = n;
  out.changed = false;
}

rl_base_object* create_for_scene(rl_scene*) { return rl_visibility_manager_new(); }

[[maybe_unused]] const bool HOOK_INSTALLED = [] {
  rl_scene_hooks_get().create_visibility_manager = create_for_scene;
  return true;
}();

}  // namespace

// ---- the manager's life ----

rl_visibility_manager* rl_visibility_manager_new() {
  auto* m = new (std::align_val_t(16), std::nothrow) rl_visibility_manager;
  if (m == nullptr) {
    msg_set("No memory for the visibility manager.");
    return nullptr;
  }
  m->occluders = aligned_array<rl_occluder*>(RL_VIS_OCCLUDER_CAPACITY);
  m->candidates = aligned_array<rl_occluder*>(RL_VIS_OCCLUDER_CAPACITY);
  m->owns_occluder_arrays = true;
  m->cells = aligned_array<rl_vis_cell>(RL_VIS_CELL_CAPACITY);
  m->set_storage = aligned_array<rl_occluder*>(RL_VIS_OCCLUDER_SET_ROOM);
  m->marks = aligned_array<rl_vis_mark>(RL_VIS_MARK_CAPACITY);
  m->plane_storage = aligned_array<rl_vis_plane_masks>(RL_VIS_CELL_CAPACITY + 1);
  m->plane_forms = aligned_array<rl_vis_plane_form>(RL_VIEW_CAPACITY * VIEW_FRUSTUM_MAX_PLANES);
  if (m->occluders == nullptr || m->candidates == nullptr || m->cells == nullptr || m->set_storage == nullptr ||
      m->marks == nullptr || m->plane_storage == nullptr || m->plane_forms == nullptr) {
    msg_set("No memory for the visibility manager's lists.");
    m->release();
    return nullptr;
  }
  for (view_frustum& f : m->frustums) view_frustum_init(f);
  return m;
}

rl_visibility_manager::~rl_visibility_manager() {
  if (owns_occluder_arrays) {
    std::free(occluders);
    std::free(candidates);
  }
  std::free(cells);
  std::free(set_storage);
  std::free(marks);
  std::free(plane_storage);
  std::free(plane_forms);
}

void rl_visibility_manager::release() {
  this->~rl_visibility_manager();
  ::operator delete(this, std::align_val_t(16));
}

rl_visibility_manager* rl_visibility_manager_of(rl_scene* scene) {
  return scene != nullptr ? static_cast<rl_visibility_manager*>(scene->visibility_manager) : nullptr;
}

void rl_visibility_set_frustums(rl_visibility_manager* m, const rl_camera* camera) {
  if (m == nullptr || camera == nullptr) return;
  view_frustum_copy_planes(m->frustums[0], camera->frustum);
  view_frustum_copy_planes(m->frustums[1], camera->frustum);
  view_frustum_copy_planes(m->frustums[2], camera->far_frustum);
}

void rl_visibility_set_shadow_volume(rl_visibility_manager* m, int32_t split, const plane* planes, int32_t count) {
  if (m == nullptr || split < 0 || split >= RL_SHADOW_VIEW_COUNT) return;
  m->shadow_volume_set[split] = planes != nullptr && count > 0;
  if (m->shadow_volume_set[split]) set_volume(m->shadow_volumes[split], planes, count);
}

void rl_visibility_set_drop_shadow_volume(rl_visibility_manager* m, const plane* planes, int32_t count) {
  if (m == nullptr) return;
  m->drop_shadow_volume_set = planes != nullptr && count > 0;
  if (m->drop_shadow_volume_set) set_volume(m->drop_shadow_volume, planes, count);
}

// ---- views ----

uint8_t rl_visibility_add_view(rl_visibility_manager* m, uint32_t flags, uint32_t parent) {
  if (m == nullptr || m->view_count >= RL_VIEW_CAPACITY) return RL_VIEW_ABSENT;
  rl_view& v = m->views[m->view_count];
  v = rl_view{};
  v.index = uint32_t(m->view_count);
  v.bit = 1u << v.index;
  v.flags = flags;
  v.parent = (flags & RL_VIEW_DERIVED) != 0 && parent < v.index ? parent : v.index;
  if (v.parent != v.index) view_frustum_copy_planes(v.frustum, m->views[v.parent].frustum);
  return uint8_t(m->view_count++);
}

void rl_visibility_build_views(rl_visibility_manager* m, rl_scene* scene, const rl_camera* camera) {
  m->view_count = 0;
  m->main_view = m->first_shadow_view = m->drop_shadow_view = m->flag0_view = RL_VIEW_ABSENT;
  for (uint8_t& v : m->layer_views) v = RL_VIEW_ABSENT;
  for (uint8_t& v : m->overlay_views) v = RL_VIEW_ABSENT;
  m->camera_views = m->shadow_views = m->height_views = 0;
  auto add = [&](uint32_t flags, uint32_t parent, uint32_t& group) {
    const uint8_t index = rl_visibility_add_view(m, flags, parent);
    if (index != RL_VIEW_ABSENT) group |= m->views[index].bit;
    return index;
  };
  m->main_view = add(RL_VIEW_FRUSTUM | RL_VIEW_QUERIES, 0, m->camera_views);
  view_frustum_copy_planes(m->views[m->main_view].frustum, m->frustums[0]);
  for (int32_t s = 0; s < RL_SHADOW_VIEW_COUNT; ++s) {
    if (!m->shadow_volume_set[s]) continue;
    const uint8_t index = add(SHADOW_VIEW_FLAGS, 0, m->shadow_views);
    if (index == RL_VIEW_ABSENT) continue;
    m->views[index].mask_one = SHADOW_MASKS[s];
    view_frustum_copy_planes(m->views[index].frustum, m->shadow_volumes[s]);
    if (m->first_shadow_view == RL_VIEW_ABSENT) {
      m->first_shadow_view = index;
      m->height_views |= m->views[index].bit;
    }
  }
  if (m->drop_shadow_volume_set) {
    m->drop_shadow_view = add(SHADOW_VIEW_FLAGS, 0, m->shadow_views);
    if (m->drop_shadow_view != RL_VIEW_ABSENT) {
      m->views[m->drop_shadow_view].mask_one = DROP_SHADOW_MASK;
      view_frustum_copy_planes(m->views[m->drop_shadow_view].frustum, m->drop_shadow_volume);
    }
  }
  m->flag0_view = add(DERIVED_MASK_TWO, m->main_view, m->camera_views);
  if (m->flag0_view != RL_VIEW_ABSENT) m->views[m->flag0_view].mask_two = 0x01;
  for (int i = 0; i < 4 && scene != nullptr; ++i) {
    if (scene->outline_layers[i] == 0) continue;
    m->layer_views[i] = add(DERIVED_MASK_TWO, m->main_view, m->camera_views);
    if (m->layer_views[i] != RL_VIEW_ABSENT) m->views[m->layer_views[i]].mask_two = 0x10u << i;
  }
  if (scene != nullptr && scene->overlay.enabled == 1 && camera != nullptr) {
    const float radius = scene->overlay.first + scene->overlay.second;
    const uint32_t flags[2] = {DERIVED_MASK_TWO | RL_VIEW_SPHERE, RL_VIEW_DERIVED | RL_VIEW_SPHERE | RL_VIEW_MASK_ONE};
    for (int i = 0; i < 2; ++i) {
      m->overlay_views[i] = add(flags[i], m->main_view, m->camera_views);
      if (m->overlay_views[i] == RL_VIEW_ABSENT) continue;
      rl_view& v = m->views[m->overlay_views[i]];
      v.sphere_centre = camera->transform.position;
      v.sphere_radius = radius;
      if (i == 0)
        v.mask_two = OVERLAY_FIRST_MASK_TWO;
      else
        v.mask_one = OVERLAY_SECOND_MASK_ONE;
    }
  }
}

uint32_t rl_visibility_test_views(const rl_visibility_manager* m, const bounding_volume& b, uint32_t views,
                                  uint32_t input_one, uint32_t input_two, uint32_t containing) {
  return test_views_with_planes(m, b, views, input_one, input_two, containing, nullptr, nullptr);
}

// ---- occluders ----

void rl_visibility_select_occluders(rl_visibility_manager* m, rl_scene* scene, const vector3& eye) {
  m->occluder_count = 0;
  m->candidate_count = 0;
  if (scene == nullptr || scene->occluders == nullptr) return;
  const view_frustum& camera_frustum = m->frustums[0];
  for (int32_t i = 0; i < scene->occluder_count && m->candidate_count < RL_VIS_OCCLUDER_CAPACITY; ++i) {
    rl_occluder* o = scene->occluders[i];
    if (o == nullptr) continue;
    o->update(eye);
    if (view_frustum_sphere_box_outside(fresh_bounds(o), camera_frustum) || !o->is_useful(eye)) continue;
    o->occluder_flags &= uint8_t(~RL_OCCLUDER_MARKED);
    m->candidates[m->candidate_count++] = o;
  }
  rl_ptr_array_sort(reinterpret_cast<void**>(m->candidates), 0, m->candidate_count - 1, candidate_before);
  for (int32_t i = 0; i < m->candidate_count; ++i) {
    const rl_occluder* near_one = m->candidates[i];
    for (int32_t k = i + 1; k < m->candidate_count; ++k) {
      rl_occluder* later = m->candidates[k];
      if ((later->occluder_flags & RL_OCCLUDER_MARKED) == 0 && near_one->hides_other_occluder(*later))
        later->occluder_flags |= RL_OCCLUDER_MARKED;
    }
  }
  for (int32_t i = 0; i < m->candidate_count; ++i)
    if ((m->candidates[i]->occluder_flags & RL_OCCLUDER_MARKED) == 0)
      m->occluders[m->occluder_count++] = m->candidates[i];
}

// ---- the frame ----

void rl_visibility_manager::compute(rl_scene* scene, rl_camera* frame_camera) {
  marks_now = true;
  compute_lists(scene, frame_camera);
  marks_now = false;
}

void rl_visibility_manager::apply_marks() {
  // The entities a few marks ahead start loading (table pointer, mask and stamp lie in their first
  // bytes).
  constexpr int32_t AHEAD = 16;
  for (int32_t i = 0; i < mark_count && i < AHEAD; ++i) __builtin_prefetch(marks[i].entity, 1);
  for (int32_t i = 0; i < mark_count; ++i) {
    if (i + AHEAD < mark_count) __builtin_prefetch(marks[i + AHEAD].entity, 1);
    write_mark(this, marks[i].entity, marks[i].mask, marks[i].how);
  }
  mark_count = 0;
}

void rl_visibility_manager::compute_lists(rl_scene* scene, rl_camera* frame_camera) {
  mark_count = 0;
  if (scene == nullptr || frame_camera == nullptr) return;
  camera = frame_camera;
  kind_masks[0] = scene->entity_kind_masks[0];
  kind_masks[1] = scene->entity_kind_masks[1];
  height_min = RL_VIS_HEIGHT_EMPTY_MIN;
  height_max = RL_VIS_HEIGHT_EMPTY_MAX;
  frame_stamp = uint8_t(++scene->visibility_frame);
  const vector3 eye = frame_camera->transform.position;
  rl_visibility_select_occluders(this, scene, eye);
  if (light_list != nullptr) light_list->count = 0;
  walk w{this, frame_camera->near_distance, false, {}, {}};

  // The low-detail pieces: the main view with the second frustum and the shadow views.
  rl_visibility_build_views(this, scene, frame_camera);
  view_frustum_copy_planes(views[main_view].frustum, frustums[1]);
  w.tree(scene->partitions[RL_SCENE_PARTITION_LOW_LOD], views[main_view].bit | shadow_views);
  w.side_output();
  // The landmarks: one view with the third frustum.
  view_count = 0;
  const uint8_t only = rl_visibility_add_view(this, RL_VIEW_FRUSTUM, 0);
  view_frustum_copy_planes(views[only].frustum, frustums[2]);
  w.tree(scene->partitions[RL_SCENE_PARTITION_LANDMARKS], views[only].bit);
  w.side_output();
  // The main pass over the entities with every view.
  rl_visibility_build_views(this, scene, frame_camera);
  const uint32_t all = view_count >= 32 ? ALL_BITS : (1u << view_count) - 1u;
  w.tree(scene->partitions[RL_SCENE_PARTITION_ENTITIES], all);
  w.main_output();
  // The lights whose reach meets the main view, for the frame's local lighting.
  if (light_list == nullptr || main_view == RL_VIEW_ABSENT) return;
  w.tree(scene->partitions[RL_SCENE_PARTITION_LIGHTS], views[main_view].bit);
  w.side_output();
}
