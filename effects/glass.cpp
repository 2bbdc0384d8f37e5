/*
 * Breaks glass panes into flying shards and hands them to the renderer as skinned meshes. A new
 * pane waits in a pending ring until an update cuts it with jittered rings around the hit, clips
 * the triangles to its edges, sets their motion and builds its meshes. The pane then moves to a
 * broken ring, where the render callback poses its bones until the flight ends and it is released.
 * One module object holds the shared state, with separate locks for pane records, shards and
 * lists. glass_init must run first, since it builds the shard and page pools.
 */
#include "effects/glass.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/table_check.h"
#include "base/bitmap.h"
#include "base/clock.h"
#include "base/geometry.h"
#include "base/mempool_page.h"
#include "base/message.h"
#include "base/random.h"
#include "base/sync.h"
#include "base/xtbl.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "render/resources/vertex_pack.h"
#include "render/scene/render_callbacks.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr const char* TABLE_FILE = "glass.xtbl";
constexpr const char* TABLE_KIND = "glass table";
constexpr const char* POOL_NAME = "glass page mempool";
constexpr const char* BUILDING_CLASS = "zvk_mover";
// A tenth of a turn, in radians. The jitter below is 12.6 degrees against this step of 36, less
// than half, so neighbouring points of a ring cannot change places.
constexpr float RING_STEP = 0.62831855f;
constexpr float RING_JITTER = 0.21991149f;
constexpr float RING_SPACING = 0.1f;
constexpr float RING_SPACING_JITTER = 0.025f;
constexpr float RING_EXPONENT = 2.2f;
constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr float GRAVITY_TERM = 4.0f;
constexpr float DAMPING_BASE = 0.15f;
constexpr int PIECE_TEXTURE_SLOTS = 17;
constexpr int INDEX_COUNT = GLASS_PANE_SHARDS_MAX * GLASS_SHARD_INDICES;  // 7200
// The skinned format with a tangent: its first 32 bytes are the shard vertex; it reads 12 bytes
// more (three further UV sets, unused by glass), which the block's spare vertex keeps in range.
constexpr uint8_t VERTEX_FORMAT_GLASS = 3;

// The index pattern of one shard's 18 vertices.
constexpr uint16_t SHARD_INDICES[GLASS_SHARD_INDICES] = {0,  1,  2,  5,  4,  3,  7,  8,  6,  9,  8,  7,
                                                         10, 12, 11, 11, 12, 13, 14, 16, 15, 16, 17, 15};

// A vertex block whose pane is gone, with the number of render updates left before its memory
// returns to the pool.
struct release_entry {
  uint8_t* block = nullptr;
  int frames = 0;
};

struct glass_module {
  glass_info table[GLASS_INFO_MAX];
  int table_count = 0;

  // A record is taken when in_use is set; claiming and clearing one both happen under pane_lock.
  glass_pane panes[GLASS_PANES_MAX];
  critical_section pane_lock;
  glass_shard shards[GLASS_SHARDS_MAX];
  // Free shards are chained through next alone; their previous link is null.
  glass_shard* free_shards = nullptr;
  int shards_used = 0;
  critical_section shard_lock;

  // The pending and broken lists and the release queue, under `list_lock`.
  critical_section list_lock;
  // Panes waiting to be cut, oldest at the head.
  glass_pane* pending = nullptr;
  int pending_count = 0;
  // Panes already cut and in flight; the render update animates these.
  glass_pane* broken = nullptr;
  int broken_count = 0;
  release_entry queue[GLASS_RELEASE_QUEUE_MAX];
  int queue_count = 0;
  // Blocks that found the queue full wait here for a place.
  uint8_t* waiting[GLASS_RELEASE_QUEUE_MAX] = {};
  int waiting_count = 0;
  // The pane being cut (out of both lists) and whether its owner let it go meanwhile.
  glass_pane* cutting = nullptr;
  // Set by glass_pane_release while the cut runs and read when the cut ends, so the pane is not
  // freed under the code that is filling it.
  bool cutting_released = false;

  alignas(16) uint8_t pool_memory[GLASS_POOL_SIZE + 16];
  page_mempool pool;
  // One index pattern shared by all batches; batch_build points its mesh data here and picks a
  // range through the submesh.
  uint16_t indices[INDEX_COUNT];
  game_render_callback render_node;
  bool initialised = false;
  bool locks_made = false;
};

// The locks are made here on first use and not in glass_init, so a call that comes ahead of
// start-up also gets a complete object.
glass_module& module() {
  static glass_module m;
  if (!m.locks_made) {
    critical_section_init(&m.pane_lock);
    critical_section_init(&m.shard_lock);
    critical_section_init(&m.list_lock);
    m.locks_made = true;
  }
  return m;
}

// ---- rings of records ----

template <typename T>
void ring_append(T*& head, T* item) {
  // A lone item points to itself both ways, so head->previous is the tail for a ring of one as
  // well and appending needs no search.
  if (!head) {
    item->next = item->previous = item;
    head = item;
    return;
  }
  item->next = head;
  item->previous = head->previous;
  head->previous->next = item;
  head->previous = item;
}

// The item must be in this ring. When it is the head, the head moves on to the next item; removing
// the last item leaves a null head.
template <typename T>
void ring_remove(T*& head, T* item) {
  if (item->next == item) {
    head = nullptr;
  } else {
    item->previous->next = item->next;
    item->next->previous = item->previous;
    if (head == item) head = item->next;
  }
  // Null links mark an item as being in no ring; a caller walking the ring must fetch next before
  // removing.
  item->next = item->previous = nullptr;
}

// ---- the shard pool ----

void shard_pool_build(glass_module& m) {
  m.free_shards = nullptr;
  // Building from the end leaves shards[0] on top of the free chain.
  for (int i = GLASS_SHARDS_MAX - 1; i >= 0; --i) {
    m.shards[i] = glass_shard{};
    m.shards[i].next = m.free_shards;
    m.free_shards = &m.shards[i];
  }
  m.shards_used = 0;
}

// Returns a default record in no ring, or null when the pool is empty; callers then cut fewer
// shards.
glass_shard* shard_take() {
  glass_module& m = module();
  critical_section_enter(&m.shard_lock);
  glass_shard* s = m.free_shards;
  if (s) {
    // The link has to be read before the record is reset, because the reset clears it.
    m.free_shards = s->next;
    *s = glass_shard{};
    ++m.shards_used;
  }
  critical_section_leave(&m.shard_lock);
  return s;
}

// The shard must already be out of its ring, since next now carries the free chain.
void shard_give(glass_shard* s) {
  glass_module& m = module();
  critical_section_enter(&m.shard_lock);
  s->previous = nullptr;
  s->next = m.free_shards;
  m.free_shards = s;
  --m.shards_used;
  critical_section_leave(&m.shard_lock);
}

// Empties a ring from its tail back to the pool. The count may be null for a ring that keeps none.
void shard_ring_free(glass_shard*& ring, int* count) {
  while (ring) {
    glass_shard* s = ring->previous;
    ring_remove(ring, s);
    shard_give(s);
  }
  if (count) *count = 0;
}

// Drops the last shard of a ring.
void shard_drop_last(glass_shard*& ring, int* count) {
  // The ring must hold at least one shard, as the tail is reached through the head.
  glass_shard* last = ring->previous;
  ring_remove(ring, last);
  shard_give(last);
  --*count;
}

// ---- the table ----

// sRGB to linear light.
float linear_from_srgb(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Replaces the rows from the start. A row with a bad field is kept with its default and noted, and
// the result tells the caller how the reading went.
bool rows_read(glass_info* rows, int* count, const xml_node* table, const char* label) {
  table_problems problems{TABLE_KIND, label};
  *count = 0;
  int index = 0;
  for (const xml_node* e = xml_find_child(table, "Glass"); e; e = xml_find_next(table, e, "Glass"), ++index) {
    if (*count >= GLASS_INFO_MAX) {
      msg_set("the glass table holds %d rows; row %d and the rest are dropped", GLASS_INFO_MAX, index);
      problems.note(e);
      break;
    }
    glass_info& row = rows[(*count)++];
    row = glass_info{};
    char name[64] = {};
    if (!xtbl_read_string(name, sizeof name, e, "Bitmap_name")) problems.note(e);
    // A row without a name keeps its place with bitmap -1, which glass_piece_color does not match.
    row.bitmap = name[0] ? bitmap_find_or_create(name) : -1;
    int32_t channels[3] = {255, 255, 255};
    if (const xml_node* color = xtbl_find(e, "Color")) {
      const char* const names[3] = {"R", "G", "B"};
      for (int c = 0; c < 3; ++c) {
        if (!xtbl_find(color, names[c])) continue;  // a missing channel counts 255
        if (!xtbl_read_int(&channels[c], color, names[c])) problems.note(color);
      }
    }
    // Clamping comes first so that a value such as 300 counts as 255. A channel of 128 becomes
    // 0.502 and then about 0.216 in linear light.
    for (int c = 0; c < 3; ++c) row.color[c] = linear_from_srgb(std::clamp(channels[c], 0, 255) / 255.0f);
    row.color[3] = 1.0f;
  }
  return problems.report();
}

// Reads into rows of its own, so checking a table leaves the live tints alone, though the bitmaps
// it names are still looked up or created.
bool check(const xml_node* table, const char* label) {
  static glass_info scratch[GLASS_INFO_MAX];
  int count = 0;
  return rows_read(scratch, &count, table, label);
}

// ---- the release queue (under the list lock) ----

void queue_block(glass_module& m, uint8_t* block) {
  // Expects the list lock to be held. Panes that never got a block pass null here.
  if (!block) return;
  if (m.queue_count < GLASS_RELEASE_QUEUE_MAX) {
    m.queue[m.queue_count++] = {block, GLASS_RELEASE_FRAMES};
  } else if (m.waiting_count < GLASS_RELEASE_QUEUE_MAX) {
    // A full queue keeps the block back until a later frame frees a place.
    m.waiting[m.waiting_count++] = block;
  }
}

// ---- pane geometry ----

vector3 axis_of(int index) {
  // The index runs from 0 for x to 2 for z and relies on the three members lying one after
  // another.
  vector3 v{};
  (&v.x)[index] = 1.0f;
  return v;
}

float component(const vector3& v, int index) { return (&v.x)[index]; }

vector3 lowest(const vector3& a, const vector3& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
vector3 highest(const vector3& a, const vector3& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// The pane's plane is z = 0 in its own space, on the front face; x and y are the coordinates that
// the corners use.
vector3 pane_point_world(const glass_pane* pane, float x, float y) {
  return vector3_to_world({x, y, 0.0f}, pane->transform.position, pane->transform.orientation);
}

// The corners are stored as 0 (min x, max y), 1 (max x, max y), 2 (min x, min y) and 3 (max x, min
// y); these four accessors depend on that order.
float min_x(const glass_pane* p) { return p->corners[0].x; }
float max_x(const glass_pane* p) { return p->corners[1].x; }
float max_y(const glass_pane* p) { return p->corners[0].y; }
float min_y(const glass_pane* p) { return p->corners[2].y; }

// A point on the edge counts as outside, so a triangle that touches the border takes the clipping
// path.
bool strictly_inside(const glass_pane* p, const vector2& q) {
  return q.x > min_x(p) && q.x < max_x(p) && q.y > min_y(p) && q.y < max_y(p);
}

bool same_point(const vector2& a, const vector2& b) { return a.x == b.x && a.y == b.y; }

// Tests for exactly coinciding corners; three different points on one line still pass.
bool degenerate(const vector2* t) { return same_point(t[0], t[1]) || same_point(t[1], t[2]) || same_point(t[0], t[2]); }

// UVs and world points of a triangle of the pane's plane.
void shard_place(const glass_pane* pane, glass_shard* s, const vector2* t) {
  // The height is negative on purpose, which makes v run from 0 at the top edge to 1 at the
  // bottom. With y from 0 to 2, a point at y = 1.5 gives -0.5 / -2 = 0.25. A pane with no width or
  // height gets 0 and no division.
  const float width = max_x(pane) - min_x(pane);
  const float height = min_y(pane) - max_y(pane);
  for (int c = 0; c < 3; ++c) {
    s->uvs[c][0] = width != 0.0f ? (t[c].x - min_x(pane)) / width : 0.0f;
    s->uvs[c][1] = height != 0.0f ? (t[c].y - max_y(pane)) / height : 0.0f;
    // This overwrites the plane coordinates kept in the shard, so t must be a copy and not the
    // shard's own points.
    s->points[c] = pane_point_world(pane, t[c].x, t[c].y);
  }
}

// Points are offsets from the hit, not pane coordinates; rings_cut adds the centre.
struct ring_points {
  vector2 points[GLASS_RINGS_MAX][GLASS_RING_POINTS];
  int count = 0;
};

// Rings grown from the centre until one holds all four corners, at most 50.
void rings_build(const glass_pane* pane, const vector2& centre, ring_points* rings) {
  float a = 0.0f;
  rings->count = 0;
  for (int i = 0; i < GLASS_RINGS_MAX; ++i) {
    // The radius is taken before a grows, so ring 0 has r = 0 and lies at 0.05. The exponent packs
    // rings near the hit and spreads them further out: with no jitter ring 1 lies at about 0.056,
    // ring 10 at 0.95.
    const float r = std::pow(a, RING_EXPONENT);
    a += RING_SPACING + random_float_range(-RING_SPACING_JITTER, RING_SPACING_JITTER);
    const float distance = 0.9f * r + 0.05f;
    for (int p = 0; p < GLASS_RING_POINTS; ++p) {
      const float angle = static_cast<float>(p) * RING_STEP + random_float_range(-RING_JITTER, RING_JITTER);
      rings->points[i][p] = {std::sin(angle) * distance, std::cos(angle) * distance};
    }
    rings->count = i + 1;
    // The ring's points lie at 0.9 r + 0.05, so a corner inside the radius may still lie outside
    // the ring: the ring must hold the corners itself, or the pane's edges stay whole.
    bool holds = true;
    for (const vector2& corner : pane->corners) {
      // The corner is moved into the rings' space, where the hit is the origin.
      const vector2 relative{corner.x - centre.x, corner.y - centre.y};
      if (relative.x * relative.x + relative.y * relative.y >= r * r ||
          !polygon_contains_point(GLASS_RING_POINTS, rings->points[i], relative))
        holds = false;
    }
    if (holds) break;
  }
}

// Whether the triangle's box meets the rectangle. A triangle may cover the pane without a corner
// inside it (a hit far outside cuts triangles much larger than the pane), so overlap is the test:
// the clip drops what does not reach the pane.
bool triangle_meets(const glass_pane* pane, const vector2* t) {
  // The comparisons below are strict, so a triangle that merely touches the pane's border from
  // outside does not count.
  const float low_x = std::min({t[0].x, t[1].x, t[2].x});
  const float high_x = std::max({t[0].x, t[1].x, t[2].x});
  const float low_y = std::min({t[0].y, t[1].y, t[2].y});
  const float high_y = std::max({t[0].y, t[1].y, t[2].y});
  return high_x > min_x(pane) && low_x < max_x(pane) && high_y > min_y(pane) && low_y < max_y(pane);
}

// Keeps a new triangle of ring pair k, or gives its shard back.
bool triangle_keep(const glass_pane* pane, const vector2* t, int k) {
  // Pairs below the first cut ring are left out, which leaves a hole around the hit in place of
  // very small shards.
  if (!triangle_meets(pane, t) || degenerate(t) || k < GLASS_FIRST_CUT_RING) return false;
  // Once more than half the shard pool is in use, about every second triangle is thrown away, so
  // that several panes can break at once. The count already includes the shard taken for this
  // triangle.
  if (glass_shards_used() > GLASS_SHARDS_MAX / 2 && random_int_range(0, 99) <= 50) return false;
  return true;
}

// The quads between neighbouring rings, split along a random diagonal; the kept triangles stay in
// the pane's plane (points[c].x, .y) until they are clipped.
void rings_cut(glass_pane* pane, const vector2& centre, const ring_points& rings) {
  // Ring 0 takes no part, and fewer than three rings give no triangles. With 12 rings the pairs
  // run from 1 and 2 up to 10 and 11.
  for (int k = 1; k + 1 < rings.count; ++k) {
    const vector2* inner = rings.points[k];
    const vector2* outer = rings.points[k + 1];
    for (int p = 0; p < GLASS_RING_POINTS; ++p) {
      // The modulo joins the last point of a ring to its first, closing the band.
      const int q = (p + 1) % GLASS_RING_POINTS;
      // The quad's corners go round as a (inner p), b (outer p), c (outer q), d (inner q); the
      // split runs along b-d or a-c.
      const vector2 a{inner[p].x + centre.x, inner[p].y + centre.y};
      const vector2 b{outer[p].x + centre.x, outer[p].y + centre.y};
      const vector2 c{outer[q].x + centre.x, outer[q].y + centre.y};
      const vector2 d{inner[q].x + centre.x, inner[q].y + centre.y};
      vector2 triangles[2][3];
      if (random_bool()) {
        triangles[0][0] = a, triangles[0][1] = b, triangles[0][2] = d;
        triangles[1][0] = b, triangles[1][1] = c, triangles[1][2] = d;
      } else {
        triangles[0][0] = a, triangles[0][1] = b, triangles[0][2] = c;
        triangles[1][0] = a, triangles[1][1] = c, triangles[1][2] = d;
      }
      bool pool_empty = false;
      for (const auto& t : triangles) {
        // The shard is taken and appended before the triangle is judged. A rejected one is
        // therefore the tail of the ring, which is what shard_drop_last gives back.
        glass_shard* s = shard_take();
        if (!s) {
          pool_empty = true;
          break;
        }
        ring_append(pane->shards, s);
        ++pane->shard_count;
        if (!triangle_keep(pane, t, k)) {
          shard_drop_last(pane->shards, &pane->shard_count);
          continue;
        }
        for (int i = 0; i < 3; ++i) s->points[i] = {t[i].x, t[i].y, 0.0f};
      }
      // This leaves the current band alone; the next pair of rings asks the pool again, as another
      // pane may have returned shards by then.
      if (pool_empty) break;  // the rest of this ring pair makes no shards
    }
  }
}

// Triangles reaching the rectangle's edge are clipped to it and the pieces triangulated into a
// second ring; triangles wholly inside get their UVs and world points.
void shards_clip(glass_pane* pane, glass_shard*& second, int* second_count) {
  // The corners run counter-clockwise with y up, the outline against which the triangles are
  // clipped.
  const vector2 rect[4] = {
      {min_x(pane), min_y(pane)}, {max_x(pane), min_y(pane)}, {max_x(pane), max_y(pane)}, {min_x(pane), max_y(pane)}};
  glass_shard* s = pane->shards;
  // The count is fixed before the walk because shards leave the ring on the way; new pieces go to
  // the second ring and are not visited.
  int left = pane->shard_count;
  while (left-- > 0) {
    // Saved now because removal clears the shard's links.
    glass_shard* next = s->next;
    const vector2 t[3] = {
        {s->points[0].x, s->points[0].y}, {s->points[1].x, s->points[1].y}, {s->points[2].x, s->points[2].y}};
    if (strictly_inside(pane, t[0]) && strictly_inside(pane, t[1]) && strictly_inside(pane, t[2])) {
      shard_place(pane, s, t);
      s = next;
      continue;
    }
    vector2 clipped[POLYGON_MAX_POINTS];
    const int n = polygon_clip_convex(3, t, 4, rect, clipped, POLYGON_MAX_POINTS);
    // Giving the triangle back before its pieces are made lets its record serve one of them when
    // the pool is nearly empty.
    ring_remove(pane->shards, s);
    shard_give(s);
    --pane->shard_count;
    s = next;
    // Fewer than three points means that the triangle's box met the pane but the triangle itself
    // did not.
    if (n < 3) continue;
    // The base library's triangulation takes the open polygon (no repeated first point).
    vector3 polygon[POLYGON_MAX_POINTS];
    for (int i = 0; i < n; ++i) polygon[i] = {clipped[i].x, clipped[i].y, 0.0f};
    // A polygon of n points splits into n - 2 triangles. A triangle cut by a rectangle has at most
    // 7 corners, hence at most 5 shards.
    int indices[3 * (POLYGON_MAX_POINTS - 2)];
    const int triangles = polygon_triangulate(n, polygon, indices);
    for (int i = 0; i < triangles; ++i) {
      const vector2 piece[3] = {clipped[indices[3 * i]], clipped[indices[3 * i + 1]], clipped[indices[3 * i + 2]]};
      if (degenerate(piece)) continue;
      glass_shard* made = shard_take();
      // With the pool empty the rest of this polygon is lost, but later triangles still go through
      // the loop and can supply records again.
      if (!made) break;
      shard_place(pane, made, piece);
      ring_append(second, made);
      ++*second_count;
    }
  }
}

// Records whether the shard's winding agrees with the pane's normal. It works on world points, so
// it has to follow shards_clip, and shard_vertices later relies on it for the order of corners and
// side quads.
void shards_faces(glass_pane* pane) {
  const vector3& normal = pane->transform.orientation.forward;
  glass_shard* s = pane->shards;
  for (int i = 0; i < pane->shard_count; ++i, s = s->next) {
    const vector3 n = vector3_cross(s->points[1] - s->points[0], s->points[2] - s->points[0]);
    s->faces_front = vector3_dot(n, normal) > 0.0f ? 1 : 0;
  }
}

// a within b +- 0.0001 x max(|a|, |b|, 1).
bool nearly_equal(float a, float b) {
  // The tolerance grows with the coordinates: 0.0001 near the origin, 0.05 at a coordinate of 500.
  return std::fabs(a - b) <= 0.0001f * std::max({std::fabs(a), std::fabs(b), 1.0f});
}

// Two corners in common make an edge in common. The points are compared in world space.
bool shared_edge(const glass_shard* a, const glass_shard* b) {
  int equal = 0;
  for (const vector3& p : a->points)
    for (const vector3& q : b->points)
      if (nearly_equal(p.x, q.x) && nearly_equal(p.y, q.y) && nearly_equal(p.z, q.z)) ++equal;
  return equal >= 2;
}

vector3 centroid(const glass_shard* s) { return (s->points[0] + s->points[1] + s->points[2]) * (1.0f / 3.0f); }

vector3 scaled_to(const vector3& v, float low, float high) {
  const float length = vector3_length(v);
  if (length <= 0.0f) return {0.0f, low, 0.0f};
  return v * (std::clamp(length, low, high) / length);
}

void shards_set_motion(glass_pane* pane) {
  // The flight is computed from this moment, not stepped frame by frame, so the shards' values
  // below stay fixed afterwards.
  pane->break_time = game_clock_ms();
  const vector3 q = pane->impulse * 0.01f;
  const float q_length = vector3_length(q);
  // The impulse sets the base speed: 500 gives 5, while 50 gives 0.5 and is raised to 1.3.
  const float s = std::clamp(q_length, 1.3f, 100.0f);
  const vector3 u = q_length > 0.0f ? q * (1.0f / q_length) : pane->transform.orientation.forward;
  glass_shard* shard = pane->shards;
  for (int i = 0; i < pane->shard_count; ++i, shard = shard->next) {
    const glass_shard* previous = shard->previous;
    // A shard that shares an edge with the one before it nearly always joins it, and the two fly
    // as one larger piece. The first shard is excluded because its previous is the tail, and a
    // linked shard cannot lead another, so pieces are at most pairs.
    shard->linked = i > 0 && (random_uint() & 0xffffu) != 0 && !previous->linked && shared_edge(shard, previous);
    if (shard->linked) {
      shard->random = previous->random;
      shard->velocity = previous->velocity;
      shard->spin = previous->spin;
      continue;
    }
    const float rnd = random_float_range(-1.0f, 1.0f);
    shard->random = rnd;
    vector3 d = centroid(shard) - pane->hit_position;
    const float length = vector3_length(d);
    // A shard centred exactly on the hit has no outward direction and follows the impulse.
    d = length > 0.0f ? d * (1.0f / length) : u;
    // The push falls with the square of the distance: 4 at 0.5, 0.25 at 2, capped at 100 for
    // anything nearer than 0.1.
    const float k = length > 0.0f ? std::clamp(1.0f / (length * length), 0.0f, 100.0f) : 100.0f;
    // Near the hit a shard follows the impulse, further out it flies away from the hit. With s =
    // 2, a distance of 1 and rnd = 0, f is 0.5, halfway between the two directions; a stronger hit
    // widens the area that follows the impulse.
    const float f = std::clamp(length / s * (1.0f + 0.15f * rnd), 0.0f, 1.0f);
    const vector3 w = u + (d - u) * f;
    // The lower limit keeps distant shards moving. With s = 2 at a distance of 2 and both
    // directions equal, 2 * 0.25 = 0.5 is raised to 1.3.
    shard->velocity = scaled_to(w * (s * k), 1.3f, 100.0f);
    // The spin follows the speed, with a factor from 1 (rnd = -1) to 1.15 (rnd = 1).
    shard->spin = vector3_length(shard->velocity) * (1.0f + 0.15f * (0.5f * rnd + 0.5f));
  }
}

// ---- vertices and batches ----

struct shard_vertex {
  // Relative to the pane's position but along world axes; the skin instance adds the position. The
  // member order here is the layout the vertex format reads, with v ahead of u.
  vector3 position;
  uint32_t normal;
  uint32_t tangent;
  uint8_t weights[4];
  uint8_t bones[4];
  int16_t v;
  int16_t u;
};
static_assert(sizeof(shard_vertex) == GLASS_VERTEX_SIZE, "a shard vertex is 32 bytes");

uint32_t pack_direction(const vector3& v) { return pack_vector4_ubyte(v.x, v.y, v.z, 0.0f); }

void vertex_set(shard_vertex* out, const vector3& position, const vector3& normal, const vector3& tangent,
                const float* uv, uint8_t bone) {
  out->position = position;
  out->normal = pack_direction(normal);
  out->tangent = pack_direction(tangent);
  // The whole weight lies on the first bone, and all four indices name the same bone, so a shard
  // moves rigidly.
  out->weights[0] = 255;
  out->weights[1] = out->weights[2] = out->weights[3] = 0;
  for (uint8_t& b : out->bones) b = bone;
  // One UV unit is stored as 1024. The clamp comes before the cast because converting a float
  // outside the range of int16_t is undefined.
  out->v = static_cast<int16_t>(std::clamp(uv[1] * 1024.0f, -32768.0f, 32767.0f));
  out->u = static_cast<int16_t>(std::clamp(uv[0] * 1024.0f, -32768.0f, 32767.0f));
}

// A vector of zero length cannot be normalised, so the caller supplies a direction for that case.
vector3 normalised_or(const vector3& v, const vector3& fallback) {
  const float length = vector3_length(v);
  return length > 0.0f ? v * (1.0f / length) : fallback;
}

// The 18 vertices of one shard: front, back and three side quads.
void shard_vertices(const glass_pane* pane, const glass_shard* s, int ordinal, shard_vertex* out) {
  const matrix43& t = pane->transform;
  const vector3 normal = t.orientation.forward;
  const vector3 tangent = t.orientation.right;
  // Bones are numbered within a batch, starting again at 0 with every new skin instance;
  // glass_pane_animate uses the same remainder.
  const uint8_t bone = static_cast<uint8_t>(ordinal % GLASS_BATCH_SHARDS);
  // Swapping the last two corners of a shard that faces backwards gives all front faces the same
  // winding, so one index pattern serves both kinds.
  const int order[3] = {0, s->faces_front ? 1 : 2, s->faces_front ? 2 : 1};
  for (int c = 0; c < 3; ++c) {
    const int i = order[c];
    const vector3 front = s->points[i] - t.position;
    vertex_set(&out[c], front, normal, tangent, s->uvs[i], bone);
    // The back face is the front pushed in by the thickness, with the same UVs and with normal and
    // tangent reversed. The index pattern, not the vertex order, turns its winding round.
    vertex_set(&out[3 + c], front - normal * pane->thickness, normal * -1.0f, tangent * -1.0f, s->uvs[i], bone);
  }
  // Copies, because the sides reuse these positions and UVs but need normals of their own.
  const shard_vertex f[3] = {out[0], out[1], out[2]};
  const shard_vertex b[3] = {out[3], out[4], out[5]};
  const shard_vertex quads_front[3][4] = {{b[1], f[1], b[0], f[0]}, {b[2], f[2], b[0], f[0]}, {b[1], f[1], b[2], f[2]}};
  const shard_vertex quads_back[3][4] = {{f[0], b[0], f[1], b[1]}, {f[0], b[0], f[2], b[2]}, {f[2], b[2], f[1], b[1]}};
  const auto& quads = s->faces_front ? quads_front : quads_back;
  for (int q = 0; q < 3; ++q) {
    const shard_vertex* v = quads[q];
    // For a quad v0 to v3 the normal comes from the edges v0-v1 and v0-v2. One of these runs
    // through the thickness, so a pane with no thickness gives a zero vector and the fallback
    // below.
    vector3 n = vector3_cross(v[1].position - v[0].position, v[2].position - v[0].position);
    vector3 tn = vector3_cross(n, {0.0f, 1.0f, 0.0f});
    // The second and third quads list their corners in the opposite sense, which makes the cross
    // product point into the shard. The sign is turned here, and the index pattern winds these two
    // quads the other way to match.
    if (q > 0) {
      n = n * -1.0f;
      tn = tn * -1.0f;
    }
    n = normalised_or(n, normal);
    // The tangent is zero when the side faces straight up or down, and the pane's own tangent
    // takes its place.
    tn = normalised_or(tn, tangent);
    for (int c = 0; c < 4; ++c) {
      shard_vertex& o = out[6 + 4 * q + c];
      o = v[c];
      o.normal = pack_direction(n);
      o.tangent = pack_direction(tn);
    }
  }
}

// Centres and axes; a linked pair turns about the midpoint of their centres.
void shards_centres(glass_pane* pane) {
  glass_shard* s = pane->shards;
  for (int i = 0; i < pane->shard_count; ++i, s = s->next) {
    s->center = centroid(s) - pane->transform.position;
    // The axis runs from the pane's origin through the shard's centre. Turning about it leaves the
    // centre where it is, so the bone's position can hold the flight offset alone.
    s->axis = normalised_or(s->center, pane->transform.orientation.forward);
  }
  // A second pass, since the midpoint needs both shards' own centres. As pairs do not chain, no
  // centre is averaged twice.
  s = pane->shards;
  for (int i = 0; i < pane->shard_count; ++i, s = s->next) {
    if (i == 0 || !s->linked) continue;
    const vector3 middle = (s->center + s->previous->center) * 0.5f;
    s->center = s->previous->center = middle;
    s->axis = s->previous->axis = normalised_or(middle, pane->transform.orientation.forward);
  }
}

// The shared index pattern for 300 shards.
void indices_build(uint16_t* out) {
  // Shard s uses the pattern moved up by 18 * s, so shard 2 starts with 36, 37, 38. The highest
  // index, 17 + 18 * 299 = 5399, fits 16 bits.
  for (int s = 0; s < GLASS_PANE_SHARDS_MAX; ++s)
    for (int i = 0; i < GLASS_SHARD_INDICES; ++i)
      out[s * GLASS_SHARD_INDICES + i] = static_cast<uint16_t>(SHARD_INDICES[i] + GLASS_SHARD_VERTICES * s);
}

// Lets the instance go before the mesh it was set up with. Empty slots are skipped, so this also
// serves a half-built batch and a second call.
void batch_release(glass_pane* pane, int j) {
  if (pane->mesh_instances[j]) pane->mesh_instances[j]->release();
  pane->mesh_instances[j] = nullptr;
  if (pane->meshes[j]) rl_mesh_release(pane->meshes[j]);
  pane->meshes[j] = nullptr;
}

// One batch: a mesh over the whole vertex block drawing the batch's shards, and a skin instance
// with a bone a shard.
bool batch_build(glass_pane* pane, int j, const bbox& bounds) {
  glass_module& m = module();
  const int first = j * GLASS_BATCH_SHARDS;
  // The last batch may be short.
  const int count = std::min(GLASS_BATCH_SHARDS, pane->shard_count - first);
  auto* data = new rl_mesh_data();
  data->version = RL_MESH_SINGLE_VERSION;
  data->lod_count = 1;
  // The extra vertex is the zeroed spare at the end of the block.
  data->vertex_count = static_cast<uint32_t>(pane->shard_count * GLASS_SHARD_VERTICES + 1);
  data->vertex_stride = static_cast<uint8_t>(GLASS_VERTEX_SIZE);
  data->vertex_format = VERTEX_FORMAT_GLASS;
  data->index_count = INDEX_COUNT;
  data->index_size = 2;
  data->primitive = RL_MESH_TRIANGLE_LIST;
  data->index_data = reinterpret_cast<const uint8_t*>(m.indices);
  data->vertex_data = pane->vertex_block;
  data->submeshes = new rl_submesh[1];
  data->submesh_total = 1;
  data->submeshes[0].material = static_cast<uint16_t>(pane->material_index);
  // The batch is picked out by ranges. Ten shards starting at shard 50 would use 240 indices from
  // 1200 and vertices 900 to 1079, the end being inclusive.
  data->submeshes[0].start_index = static_cast<uint32_t>(first * GLASS_SHARD_INDICES);
  data->submeshes[0].index_count = static_cast<uint32_t>(count * GLASS_SHARD_INDICES);
  data->submeshes[0].vertex_range[0] = static_cast<uint32_t>(first * GLASS_SHARD_VERTICES);
  data->submeshes[0].vertex_range[1] = static_cast<uint32_t>((first + count) * GLASS_SHARD_VERTICES - 1);
  data->lods = new rl_mesh_lod[1];
  // These are the bounds of the whole pane, the same for all its batches.
  data->lods[0].box_min = bounds.min;
  data->lods[0].box_max = bounds.max;
  data->lods[0].centre = (bounds.min + bounds.max) * 0.5f;
  data->lods[0].submesh_count = 1;
  data->lods[0].submeshes = data->submeshes;
  pane->meshes[j] = rl_mesh_new();
  if (!pane->meshes[j]) {
    // Without a mesh to take it, the description is still ours to free.
    rl_mesh_data_free(data);
    return false;
  }
  rl_mesh_create_buffers(pane->meshes[j], data);
  // Bones are asked for ahead of time, so an instance is not taken when the batch could not be
  // posed anyway.
  rl_skin_instance* skin = rl_skin_instance_can_alloc_bones(count) ? rl_skin_instance_new() : nullptr;
  if (!skin) {
    batch_release(pane, j);
    return false;
  }
  pane->mesh_instances[j] = skin;
  skin->init(pane->meshes[j], const_cast<rl_material_map*>(pane->material_map), 0);
  if (!rl_skin_instance_alloc_bones(skin, count)) {
    batch_release(pane, j);
    return false;
  }
  skin->bone_count = count;
  skin->set_position(pane->transform.position);
  // The vertices are already turned to world axes, so the instance gets a default matrix and not
  // the pane's orientation, which would turn them twice.
  skin->set_orientation(matrix33{});
  skin->mark_moved();
  return true;
}

// Leaves batch_count at 0 when there are no shards or no memory; glass_pane_break takes that as
// the sign to release the pane.
void pane_build_meshes(glass_pane* pane) {
  glass_module& m = module();
  pane->batch_count = 0;
  if (pane->shard_count <= 0) return;
  // One vertex more than the shards need, for the vertex format's longer read.
  const size_t bytes = static_cast<size_t>(pane->shard_count) * GLASS_SHARD_BYTES + GLASS_VERTEX_SIZE;
  pane->vertex_block = static_cast<uint8_t*>(m.pool.allocate(bytes, 16));
  if (!pane->vertex_block) return;
  pane->vertex_block_size = bytes;
  std::memset(pane->vertex_block, 0, bytes);
  auto* vertices = reinterpret_cast<shard_vertex*>(pane->vertex_block);
  bbox bounds{};
  glass_shard* s = pane->shards;
  for (int i = 0; i < pane->shard_count; ++i, s = s->next) {
    shard_vertex* out = vertices + i * GLASS_SHARD_VERTICES;
    shard_vertices(pane, s, i, out);
    // The box starts from a real vertex, so the origin is not drawn into it.
    if (i == 0) bounds = {out[0].position, out[0].position};
    for (int v = 0; v < GLASS_SHARD_VERTICES; ++v) {
      bounds.min = lowest(bounds.min, out[v].position);
      bounds.max = highest(bounds.max, out[v].position);
    }
  }
  shards_centres(pane);
  const int batches = (pane->shard_count + GLASS_BATCH_SHARDS - 1) / GLASS_BATCH_SHARDS;
  for (int j = 0; j < batches; ++j) {
    // A failed batch ends the building, but the earlier ones are kept and drawn, and the used
    // slots stay without gaps.
    if (!batch_build(pane, j, bounds)) break;
    pane->batch_count = j + 1;
  }
}

// How many batches the renderer can carry: the smaller of its free meshes and skin instances.
int batches_available() {
  const int meshes = static_cast<int>(RL_MESH_POOL_SIZE) - rl_mesh_live_count();
  const int instances = static_cast<int>(rl_skin_instance_pool().available());
  return std::max(0, std::min(meshes, instances));
}

// Frees the pane's records; the caller took it out of its list.
void pane_free(glass_module& m, glass_pane* pane) {
  // This forgets the block without freeing it; glass_pane_release must have queued it before.
  pane->vertex_block = nullptr;
  pane->vertex_block_size = 0;
  for (int j = 0; j < GLASS_BATCHES_MAX; ++j) batch_release(pane, j);
  pane->batch_count = 0;
  shard_ring_free(pane->shards, &pane->shard_count);
  glass_record* link = &pane->owner_link;
  // A non-null next means that the pane hangs in its owner's ring of panes.
  if (link->next) {
    // The owner may have gone or be of another class. The cast is made after the class name has
    // matched; otherwise the record is taken out by joining its neighbours.
    object* owner = object_from_handle(link->mover);
    if (owner && strcasecmp(owner->get_class_name(), BUILDING_CLASS) == 0) {
      glass_ring_remove(static_cast<zvk_mover*>(owner), link);
    } else {
      link->previous->next = link->next;
      link->next->previous = link->previous;
    }
  }
  link->next = link->previous = nullptr;
  link->mover = OBJECT_HANDLE_NONE;
  // Clearing the record also clears in_use and offers it to glass_pane_create, so it comes last
  // and under the same lock as the search there.
  critical_section_enter(&m.pane_lock);
  *pane = glass_pane{};
  critical_section_leave(&m.pane_lock);
}

// Takes the pane out of its list; false when it is in none.
bool pane_unlist(glass_module& m, glass_pane* pane) {
  // Expects the list lock to be held. The list tag, the ring and its count change together, and a
  // pane in no list gives false, which makes a second release do nothing.
  switch (pane->list) {
    case GLASS_LIST_BROKEN:
      ring_remove(m.broken, pane);
      --m.broken_count;
      break;
    case GLASS_LIST_PENDING:
      ring_remove(m.pending, pane);
      --m.pending_count;
      break;
    default: return false;
  }
  pane->list = GLASS_LIST_NONE;
  return true;
}

void pool_make(glass_module& m) {
  // Starts the pool afresh and forgets all blocks handed out, so none may still be in use.
  m.pool.init_pages(m.pool_memory, sizeof m.pool_memory, GLASS_PAGE_SIZE, POOL_NAME, 16);
}

}  // namespace

// ---- start-up and teardown ----

bool glass_init() {
  glass_module& m = module();
  if (m.initialised) return true;
  m.queue_count = 0;
  m.waiting_count = 0;
  shard_pool_build(m);
  pool_make(m);
  indices_build(m.indices);
  m.render_node.callback = [](void*) { glass_render_update(); };
  // The linked test keeps the node from being added to the callback list twice.
  if (!m.render_node.linked && !game_render_callback_add(&m.render_node)) return false;
  // Set ahead of the table, so a table that fails to load does not lead to the pools being built
  // again.
  m.initialised = true;
  return glass_table_load();
}

void glass_teardown() {
  // Each release takes the head out of its list, which is what ends the two loops below.
  glass_module& m = module();
  while (m.broken) glass_pane_release(m.broken);
  while (m.pending) glass_pane_release(m.pending);
  critical_section_enter(&m.list_lock);
  // Queued blocks are freed at once here, without waiting for their frame counts to run out.
  for (int i = 0; i < m.queue_count; ++i) m.pool.free(m.queue[i].block);
  for (int i = 0; i < m.waiting_count; ++i) m.pool.free(m.waiting[i]);
  m.queue_count = m.waiting_count = 0;
  critical_section_leave(&m.list_lock);
}

void glass_reset() {
  glass_module& m = module();
  // Must come first: it returns shards and blocks to the pools that are rebuilt below. The render
  // callback stays registered.
  glass_teardown();
  m.table_count = 0;
  shard_pool_build(m);
  pool_make(m);
  indices_build(m.indices);
  for (glass_pane& p : m.panes) p = glass_pane{};
}

// ---- the table ----

bool glass_table_load() {
  glass_module& m = module();
  m.table_count = 0;
  xml_node* table = nullptr;
  if (!xtbl_open_optional(TABLE_FILE, &table)) return false;
  if (!table) return true;  // no tints: every piece is white
  // The result is not passed on: a table that parses but has bad rows still counts as loaded, with
  // defaults in their place.
  rows_read(m.table, &m.table_count, table, TABLE_FILE);
  xtbl_close(table);
  return true;
}

bool glass_table_read(const xml_node* table, const char* label) {
  glass_module& m = module();
  return rows_read(m.table, &m.table_count, table, label);
}

int glass_info_count() { return module().table_count; }

// The pointer leads into the live table, whose rows change at the next load; an index out of range
// gives null.
const glass_info* glass_info_from_index(int index) {
  glass_module& m = module();
  return index >= 0 && index < m.table_count ? &m.table[index] : nullptr;
}

// The order of the piece's bitmaps decides, not that of the table: for bitmaps 7 and 9, a row for
// 7 wins even if the row for 9 stands before it. Without a match the piece is white.
void glass_piece_color(const int32_t* bitmaps, int bitmap_count, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 1.0f;
  glass_module& m = module();
  const int slots = std::min(bitmap_count, PIECE_TEXTURE_SLOTS);
  for (int s = 0; s < slots; ++s) {
    for (int r = 0; r < m.table_count; ++r) {
      if (m.table[r].bitmap != bitmaps[s] || bitmaps[s] < 0) continue;
      std::memcpy(out, m.table[r].color, sizeof m.table[r].color);
      return;
    }
  }
}

// ---- panes ----

glass_pane* glass_pane_create(const glass_pane_desc& desc, const vector3& hit_position, const vector3& impulse) {
  glass_module& m = module();
  glass_pane* pane = nullptr;
  critical_section_enter(&m.pane_lock);
  for (glass_pane& p : m.panes) {
    if (p.in_use) continue;
    p = glass_pane{};
    // Marked while the lock is held, so two callers cannot get the same record.
    p.in_use = true;
    pane = &p;
    break;
  }
  critical_section_leave(&m.pane_lock);
  if (!pane) {
    msg_set("all %d glass panes are in use", GLASS_PANES_MAX);
    return nullptr;
  }
  // The thinnest side of the box is the normal; the pane's x and y span the other two, turned
  // like a piece whose thin side is its y (x across, z up the pane, normal -y).
  const vector3 extent = desc.box_max - desc.box_min;
  // The search starts at y and uses a strict comparison, so y wins a tie. A box of 2 x 0.05 x 1
  // gives thin = 1, across = 0 (x) and up = 2 (z).
  int thin = 1;
  if (extent.x < component(extent, thin)) thin = 0;
  if (extent.z < component(extent, thin)) thin = 2;
  const int across = thin == 0 ? 2 : 0;
  const int up = thin == 1 ? 2 : 1;
  const vector3 right = axis_of(across);
  const vector3 upward = axis_of(up);
  matrix33 local;
  local.right = right;
  local.up = upward;
  // The cross product may point along the positive or the negative thin axis: -y for a thin y, +z
  // for a thin z, -x for a thin x. The sign is needed below to find the front face.
  local.forward = vector3_cross(right, upward);
  const float forward_sign = component(local.forward, thin);
  // The corners are plain box coordinates, because the pane's origin is moved from the piece's
  // origin along the normal alone.
  pane->corners[0] = {component(desc.box_min, across), component(desc.box_max, up)};
  pane->corners[1] = {component(desc.box_max, across), component(desc.box_max, up)};
  pane->corners[2] = {component(desc.box_min, across), component(desc.box_min, up)};
  pane->corners[3] = {component(desc.box_max, across), component(desc.box_min, up)};
  pane->thickness = component(extent, thin);
  matrix33_multiply(pane->transform.orientation, local, desc.piece_transform.orientation);
  // The front face is the box's face on the normal's side.
  const float front = forward_sign > 0.0f ? component(desc.box_max, thin) : -component(desc.box_min, thin);
  pane->transform.position =
      desc.piece_transform.position + vector3_rotated(local.forward * front, desc.piece_transform.orientation);
  const vector3& normal = pane->transform.orientation.forward;
  // An impulse too short to have a direction is replaced by the normal with a default strength.
  const float length = vector3_length(impulse);
  const vector3 direction = length < 0.01f ? normal : impulse * (1.0f / length);
  const float strength = length < 0.01f ? GLASS_DEFAULT_STRENGTH : length;
  // Mostly the normal, so the glass leaves the frame even after a glancing hit. For a hit straight
  // against the normal this gives 0.6 along the normal, which the next line turns round to 0.6
  // along the hit.
  vector3 b = direction * 0.2f + normal * 0.8f;
  if (vector3_dot(b, direction) < 0.0f) b = b * -1.0f;
  pane->impulse = b * strength;
  pane->hit_position = hit_position;
  // The pointer is kept as it is, so the map has to stay alive until the pane has been cut and its
  // meshes are made.
  pane->material_map = desc.material_map;
  pane->material_index = desc.material_index;
  pane->owner_link.mover = desc.owner;
  critical_section_enter(&m.list_lock);
  // The pane joins the list once it is filled in, since from here on glass_update may cut it.
  ring_append(m.pending, pane);
  ++m.pending_count;
  pane->list = GLASS_LIST_PENDING;
  critical_section_leave(&m.list_lock);
  return pane;
}

// Steps back from the link to the pane that contains it. The record must be the owner_link of a
// pane; null gives null.
glass_pane* glass_pane_from_record(glass_record* record) {
  return record ? reinterpret_cast<glass_pane*>(reinterpret_cast<uint8_t*>(record) - offsetof(glass_pane, owner_link))
                : nullptr;
}

void glass_pane_release(glass_pane* pane) {
  if (!pane) return;
  glass_module& m = module();
  critical_section_enter(&m.list_lock);
  if (pane == m.cutting) {
    // Being cut: the cut releases it when it ends.
    m.cutting_released = true;
    critical_section_leave(&m.list_lock);
    return;
  }
  const bool listed = pane_unlist(m, pane);
  // The block is queued, not freed, because the renderer may still draw from it for some frames.
  if (listed) queue_block(m, pane->vertex_block);
  critical_section_leave(&m.list_lock);
  if (!listed) return;
  pane->vertex_block = nullptr;
  pane_free(m, pane);
}

// ---- breaking ----

void glass_update() {
  glass_module& m = module();
  critical_section_enter(&m.list_lock);
  // One pane is cut per call, the oldest, so many panes broken together are spread over several
  // updates.
  glass_pane* pane = m.pending;
  if (pane) {
    pane_unlist(m, pane);
    // While cut, the pane is in neither list; this pointer lets a release from elsewhere recognise
    // it.
    m.cutting = pane;
    m.cutting_released = false;
  }
  critical_section_leave(&m.list_lock);
  if (pane) glass_pane_break(pane);
}

void glass_pane_break(glass_pane* pane) {
  glass_module& m = module();
  const matrix43& t = pane->transform;
  // The hit is brought into the pane's space and its depth dropped, which projects it onto the
  // glass.
  const vector3 local = vector3_unrotated(pane->hit_position - t.position, t.orientation);
  const vector2 centre{local.x, local.y};
  // Static storage shared by all calls, so two cuts must not run at the same time.
  static ring_points rings;
  rings_build(pane, centre, &rings);
  rings_cut(pane, centre, rings);
  glass_shard* second = nullptr;
  int second_count = 0;
  shards_clip(pane, second, &second_count);
  while (pane->shard_count > GLASS_PANE_SHARDS_MAX) shard_drop_last(pane->shards, &pane->shard_count);
  // The whole triangles have priority: with 280 of them and 50 edge pieces, 20 pieces stay under
  // the limit of 300.
  while (second_count > 0 && pane->shard_count + second_count > GLASS_PANE_SHARDS_MAX)
    shard_drop_last(second, &second_count);
  while (second) {
    glass_shard* s = second;
    ring_remove(second, s);
    ring_append(pane->shards, s);
    ++pane->shard_count;
  }
  // Facing and motion need world points, and linking compares neighbours in the ring, so both wait
  // until the two rings are joined.
  shards_faces(pane);
  shards_set_motion(pane);
  const int batches = (pane->shard_count + GLASS_BATCH_SHARDS - 1) / GLASS_BATCH_SHARDS;
  const int available = batches_available();
  // Shards are dropped from the tail, so of a linked pair the follower goes first and a leader
  // left behind flies alone. With nothing available all shards go and the pane is released below.
  if (batches > available) {
    while (pane->shard_count > available * GLASS_BATCH_SHARDS) shard_drop_last(pane->shards, &pane->shard_count);
  }
  pane_build_meshes(pane);
  critical_section_enter(&m.list_lock);
  const bool released = m.cutting == pane && m.cutting_released;
  if (m.cutting == pane) m.cutting = nullptr;
  // Even a pane let go meanwhile is listed first, because glass_pane_release acts on listed panes.
  ring_append(m.broken, pane);
  ++m.broken_count;
  pane->list = GLASS_LIST_BROKEN;
  critical_section_leave(&m.list_lock);
  // This comes after cutting was cleared; otherwise the release would just set the flag again.
  if (released || pane->batch_count == 0) glass_pane_release(pane);
}

// ---- flight ----

float glass_damped_distance(float t) {
  if (DAMPING_BASE >= 1.0f) return t;
  // The integral of 0.15^t from 0: the seconds of undamped flight that cover the same way. It
  // gives 0 at t = 0, 0.448 after one second and stays below 0.527. A base of 1 would divide by
  // log(1) = 0, hence the test above.
  return (std::pow(DAMPING_BASE, t) - 1.0f) / std::log(DAMPING_BASE);
}

void glass_pane_animate(glass_pane* pane) {
  const float t = static_cast<float>(game_clock_ms() - pane->break_time) * 0.001f;
  if (t >= GLASS_FLIGHT_SECONDS) {
    glass_pane_release(pane);
    return;
  }
  const float distance = glass_damped_distance(t);
  // One array serves batch after batch; it is sent off at the end of a batch, before the next one
  // overwrites it.
  matrix43 bones[GLASS_BATCH_SHARDS];
  bbox bounds{};
  glass_shard* s = pane->shards;
  for (int i = 0; i < pane->shard_count; ++i, s = s->next) {
    // Damping applies to the velocity but not to the fall, which is 1 unit after half a second and
    // 4 after one.
    const vector3 offset = s->velocity * distance + vector3{0.0f, -GRAVITY_TERM * t * t, 0.0f};
    matrix43& bone = bones[i % GLASS_BATCH_SHARDS];
    // The angle is counted in degrees first: a spin of 2 after one second gives 2 * 0.448 * 100,
    // about 90 degrees.
    matrix33_from_axis_angle(bone.orientation, s->axis, s->spin * distance * 100.0f * DEGREES_TO_RADIANS);
    bone.position = offset;
    if (i == 0) bounds = {offset, offset};
    bounds.min = lowest(bounds.min, offset);
    bounds.max = highest(bounds.max, offset);
    const bool batch_end = i % GLASS_BATCH_SHARDS == GLASS_BATCH_SHARDS - 1 || i == pane->shard_count - 1;
    const int batch = i / GLASS_BATCH_SHARDS;
    // Building may have stopped early, so shards past the last built batch have no instance to
    // pose.
    if (batch_end && batch < pane->batch_count && pane->mesh_instances[batch])
      rl_skin_instance_set_bones(pane->mesh_instances[batch], i % GLASS_BATCH_SHARDS + 1, bones);
  }
  const vector2 diagonal{pane->corners[3].x - pane->corners[0].x, pane->corners[3].y - pane->corners[0].y};
  // The box so far holds the shards' offsets and not their size, so it grows by the pane's
  // diagonal on every side: 5 for a pane of 3 by 4.
  const float widen = std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y);
  bounds.min = bounds.min - vector3{widen, widen, widen};
  bounds.max = bounds.max + vector3{widen, widen, widen};
  bounding_volume volume;
  bbox_to_bounding_volume(bounds.min, bounds.max, volume);
  for (int j = 0; j < pane->batch_count; ++j) {
    if (!pane->mesh_instances[j]) continue;
    pane->mesh_instances[j]->set_local_bounds(volume);
    pane->mesh_instances[j]->mark_moved();
  }
}

void glass_release_queued_blocks() {
  glass_module& m = module();
  critical_section_enter(&m.list_lock);
  for (int i = 0; i < m.queue_count; ++i) {
    // At most one block is freed per call. The last entry fills the gap, and the entries not yet
    // reached keep their count until the next call.
    if (--m.queue[i].frames > 0) continue;
    m.pool.free(m.queue[i].block);
    m.queue[i] = m.queue[--m.queue_count];
    break;
  }
  // A block that gets a place now starts with the full number of frames.
  while (m.waiting_count > 0 && m.queue_count < GLASS_RELEASE_QUEUE_MAX)
    m.queue[m.queue_count++] = {m.waiting[--m.waiting_count], GLASS_RELEASE_FRAMES};
  critical_section_leave(&m.list_lock);
}

void glass_render_update() {
  glass_module& m = module();
  // Done before the panes, so a block queued by a pane that ends in this call starts counting at
  // the next one.
  glass_release_queued_blocks();
  // Each pane may leave the list while it is animated: walk a copy.
  glass_pane* panes[GLASS_PANES_MAX];
  int count = 0;
  critical_section_enter(&m.list_lock);
  if (m.broken) {
    glass_pane* p = m.broken;
    do {
      panes[count++] = p;
      p = p->next;
    } while (p != m.broken && count < GLASS_PANES_MAX);
  }
  critical_section_leave(&m.list_lock);
  // Runs without the list lock, which glass_pane_release takes itself when a flight is over.
  for (int i = 0; i < count; ++i) glass_pane_animate(panes[i]);
}

// ---- counts ----

int glass_pending_count() { return module().pending_count; }
// Read without the lock, so the value is that of the moment.
int glass_broken_count() { return module().broken_count; }

int glass_panes_used() {
  int n = 0;
  for (const glass_pane& p : module().panes) n += p.in_use;
  return n;
}

int glass_shards_used() { return module().shards_used; }
// Blocks waiting for a place count as well.
int glass_release_queue_count() { return module().queue_count + module().waiting_count; }

size_t glass_pool_free_bytes() {
  const glass_module& m = module();
  return static_cast<size_t>(m.pool.free_pages()) * m.pool.page_size();
}

namespace {
// Shards kept out of the pool on request. They count as used and so also push triangle_keep
// towards thinning.
glass_shard* g_held = nullptr;
}  // namespace

// Returns how many were taken, which is less than asked when the pool runs out; further calls add
// to the same ring.
int glass_shards_hold(int count) {
  int held = 0;
  for (; held < count; ++held) {
    glass_shard* s = shard_take();
    if (!s) break;
    ring_append(g_held, s);
  }
  return held;
}

void glass_shards_unhold() { shard_ring_free(g_held, nullptr); }

bool glass_check_register() { return table_check_register(TABLE_FILE, check); }
