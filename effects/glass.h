#pragma once
// Breakable glass. A broken window piece becomes a pane: a flat rectangle with a thickness, a
// world transform, the point where it was hit and an impulse. Panes wait in a pending list; the
// gameplay frame breaks one a frame into triangular shards cut along jittered rings round the hit
// point and clipped to the rectangle. The shards are drawn as skinned meshes (one bone a shard, 64
// shards a mesh) that the render-world callback animates with a damped flight and gravity for 5
// seconds, after which the pane is released. "glass.xtbl" gives the tint of glass textures, which
// destruction uses for broken pieces.
//
// The pending and broken lists and the release queue are shared by destruction (pane creation),
// the gameplay frame (breaking) and the render-world callback (animation, release): one lock
// guards them.

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "destruction/zvk_mover.h"
#include "world/object_handle.h"

struct rl_material_map;
struct rl_mesh;
class rl_skin_instance;
struct xml_node;

constexpr int GLASS_INFO_MAX = 50;
constexpr int GLASS_PANES_MAX = 20;
constexpr int GLASS_SHARDS_MAX = 750;
constexpr int GLASS_PANE_SHARDS_MAX = 300;
constexpr int GLASS_BATCH_SHARDS = 64;
constexpr int GLASS_BATCHES_MAX = 5;
constexpr int GLASS_RINGS_MAX = 50;
constexpr int GLASS_RING_POINTS = 10;
// Ring pairs below this one leave a hole round the hit.
constexpr int GLASS_FIRST_CUT_RING = 5;
constexpr size_t GLASS_VERTEX_SIZE = 32;
constexpr int GLASS_SHARD_VERTICES = 18;
constexpr int GLASS_SHARD_INDICES = 24;
constexpr size_t GLASS_SHARD_BYTES = GLASS_VERTEX_SIZE * GLASS_SHARD_VERTICES;  // 576
constexpr size_t GLASS_POOL_SIZE = 256000;
constexpr size_t GLASS_PAGE_SIZE = 29696;
constexpr int GLASS_RELEASE_QUEUE_MAX = 300;
constexpr int GLASS_RELEASE_FRAMES = 4;
constexpr float GLASS_FLIGHT_SECONDS = 5.0f;
constexpr float GLASS_DEFAULT_STRENGTH = 40.0f;

struct glass_info {
  int32_t bitmap = -1;
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // linear light
};

struct glass_shard {
  vector3 points[3];  // in the pane's plane while cut, in world space after
  float uvs[3][2] = {};
  uint8_t faces_front = 0;
  vector3 velocity;
  float spin = 0.0f;
  float random = 0.0f;
  vector3 axis;
  vector3 center;  // the front triangle's centroid relative to the pane position
  uint8_t linked = 0;
  glass_shard* next = nullptr;
  glass_shard* previous = nullptr;
};

// Where a pane is: in no list, pending or broken.
enum glass_pane_list : uint8_t { GLASS_LIST_NONE = 0, GLASS_LIST_PENDING = 1, GLASS_LIST_BROKEN = 2 };

struct glass_pane {
  // The owner's list of panes (destruction's ring of glass records): first, so that a record is
  // its pane.
  glass_record owner_link;
  vector2 corners[4];  // (min x, max y), (max x, max y), (min x, min y), (max x, min y)
  float thickness = 0.0f;
  matrix43 transform;  // the third rotation row is the pane normal
  vector3 hit_position;
  vector3 impulse;
  uint32_t break_time = 0;  // game clock ms
  const rl_material_map* material_map = nullptr;
  int16_t material_index = 0;
  glass_shard* shards = nullptr;  // ring
  int shard_count = 0;
  int batch_count = 0;
  rl_mesh* meshes[GLASS_BATCHES_MAX] = {};
  rl_skin_instance* mesh_instances[GLASS_BATCHES_MAX] = {};
  uint8_t* vertex_block = nullptr;
  size_t vertex_block_size = 0;
  glass_pane* next = nullptr;  // pending or broken list
  glass_pane* previous = nullptr;
  glass_pane_list list = GLASS_LIST_NONE;
  bool in_use = false;
};

// What a pane is made from: the piece's world transform and local box, its owner and material.
struct glass_pane_desc {
  matrix43 piece_transform;  // the piece in the world
  vector3 box_min;           // the piece's local box
  vector3 box_max;
  object_handle owner = OBJECT_HANDLE_NONE;
  int16_t material_index = 0;
  const rl_material_map* material_map = nullptr;
};

// Once: the release queue, the render-world callback, the page pool, the index buffer and the
// table. A second call does nothing.
bool glass_init();
// Level end: every pane released, both lists and the release queue emptied at once.
void glass_teardown();
// Everything back to the start (tests): teardown, the pools and the table emptied.
void glass_reset();

// Reads "glass.xtbl"; a missing file leaves the table empty (true), one that does not parse is
// false with the file and reason.
bool glass_table_load();
// Reads a parsed table; false when something was skipped or defaulted.
bool glass_table_read(const xml_node* table, const char* label);
int glass_info_count();
const glass_info* glass_info_from_index(int index);
// The colour of a piece whose material shows the textures `bitmaps` (in slot order, at most 17):
// the first table row naming one of them, else white.
void glass_piece_color(const int32_t* bitmaps, int bitmap_count, float out[4]);

// A pane for a broken glass piece, appended to the pending list; null when no pane is free. The
// pane spans the two larger sides of the piece's box and its normal is the thinnest side. An
// impulse shorter than 0.01 sends the shards along the normal at strength 40.
glass_pane* glass_pane_create(const glass_pane_desc& desc, const vector3& hit_position, const vector3& impulse);
// Frees the pane and everything it holds (its vertex block is queued for release); a pane in no
// list is left alone.
void glass_pane_release(glass_pane* pane);
// The pane whose owner link this is.
glass_pane* glass_pane_from_record(glass_record* record);

// The gameplay frame's pass: breaks the first pending pane.
void glass_update();
// Cuts the pane into shards, sets their motion, builds the batches and appends it to the broken
// list (released at once when no batch was made).
void glass_pane_break(glass_pane* pane);
// The render-world callback: queued blocks, then every broken pane's animation.
void glass_render_update();
void glass_pane_animate(glass_pane* pane);
// One queued vertex block returned a frame, four frames after its pane's release.
void glass_release_queued_blocks();

// (0.15^t - 1) / ln 0.15: the distance a shard has flown at unit speed after t seconds.
float glass_damped_distance(float t);

// Counts, for tests and the debug overlay.
int glass_pending_count();
int glass_broken_count();
int glass_panes_used();
int glass_shards_used();
int glass_release_queue_count();
// Free bytes of the glass page pool.
size_t glass_pool_free_bytes();
// Tests: holds `count` shards out of the pool as other panes would (the number held), and gives
// them back.
int glass_shards_hold(int count);
void glass_shards_unhold();

// Registers the table check of the glass table (effects' registry).
bool glass_check_register();
