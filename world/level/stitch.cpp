/*
 * Creates and destroys the render instances of a subzone's stitch records. A record is either the
 * road, which gets one skirt per seam, or a named chunk, which gets mesh instances for its pieces.
 * The created pointers are stored in the record itself, and stitch_release walks the same lists to
 * give them back, so the two calls must pair up.
 */
#include "world/level/stitch.h"

#include <strings.h>

#include <atomic>

#include "render/resources/mesh.h"
#include "render/terrain/rl_instance.h"
#include "world/level/level_physics_hooks.h"
#include "world/level/terrain.h"

namespace {

// Counts chunk pieces only; skirts are not held against the limit.
std::atomic<int> g_live{0};

float box_volume(const vector3& a, const vector3& b) { return std::abs((b.x - a.x) * (b.y - a.y) * (b.z - a.z)); }

// Needs r->pieces to be no longer than chunk.pieces, which the caller ensures by trimming. Old
// pointers are overwritten unread, so a record must be released before it is instantiated again.
void make_pieces(subzone_stitch* r, const level_chunk& chunk) {
  for (size_t i = 0; i < r->pieces.size(); ++i) {
    if (g_live.load() >= STITCH_INSTANCE_LIMIT) break;
    const level_chunk_piece& piece = chunk.pieces[i];
    rl_instance* instance =
        rl_instance_create(RL_INSTANCE_MESH, chunk.mesh, chunk.material_map, r->position, r->orientation);
    r->pieces[i] = instance;
    if (!instance) continue;
    instance->submesh = piece.submesh < 0 ? 0 : uint32_t(piece.submesh);
    instance->box_min = piece.box_a;
    instance->box_max = piece.box_b;
    instance->flags |= RL_INSTANCE_FLAG_STITCH;
    // A box of 2 x 1 x 0.5 has volume 1 and just counts as an occluder. The other branch clears
    // the flag, so the result does not depend on the flags the instance was created with.
    if (box_volume(piece.box_a, piece.box_b) >= 1.0f)
      instance->flags |= RL_INSTANCE_FLAG_OCCLUDER;
    else
      instance->flags &= ~RL_INSTANCE_FLAG_OCCLUDER;
    ++g_live;
  }
}

rl_instance* make_skirt(const rl_mesh* mesh, const rl_material_map* map, uint32_t submesh, const vector3& position,
                        const matrix33& orientation, const terrain_record* terrain, bool chunk) {
  rl_instance* skirt = rl_instance_create(RL_INSTANCE_SKIRT, mesh, map, position, orientation);
  if (!skirt) return nullptr;
  skirt->submesh = submesh;
  skirt->terrain_material_map = terrain->material_map;
  skirt->chunk = chunk;
  return skirt;
}

}  // namespace

void stitch_instantiate(subzone_stitch* r, terrain_record* terrain, bool first_pass, subzone_record* subzone) {
  if (!r || !terrain || !subzone) return;
  const bool road = strcasecmp(r->name, STITCH_ROAD_NAME) == 0;
  // The caller runs over all records twice, and each record acts in one pass only: the road when
  // first_pass is true, chunks when it is false.
  if (road != first_pass) return;
  if (!road) {
    level_chunk chunk;
    if (!level_physics_hooks_get().chunk_find(r->name, &chunk)) return;
    // Only ever shrinks: 5 slots for a chunk of 3 pieces become 3, while 3 slots for a chunk of 5
    // stay 3 and use its first three.
    if (r->pieces.size() > chunk.pieces.size()) r->pieces.resize(chunk.pieces.size());
    make_pieces(r, chunk);
  }
  // Chunk files carry no seam records: a chunk's seams are none, the road's its own.
  const size_t seams = road ? r->seams.size() : 0;
  for (size_t i = 0; i < seams; ++i) {
    subzone_seam& seam = r->seams[i];
    seam.skirt_instance =
        make_skirt(subzone->second_mesh, nullptr, seam.submesh, seam.position, matrix33{}, terrain, false);
  }
}

void stitch_release(subzone_stitch* r) {
  if (!r) return;
  if (r->body != BODY_NONE && r->body != 0) {
    level_physics_hooks_get().body_release(r->body);
    r->body = BODY_NONE;
  }
  for (subzone_seam& seam : r->seams) {
    rl_instance_destroy(seam.chunk_instance);
    rl_instance_destroy(seam.skirt_instance);
    seam.chunk_instance = seam.skirt_instance = nullptr;
  }
  for (rl_instance*& piece : r->pieces) {
    // Slots left empty by the limit or a failed creation were never counted, so skipping them
    // keeps g_live exact.
    if (!piece) continue;
    rl_instance_destroy(piece);
    piece = nullptr;
    --g_live;
  }
}

int stitch_live_count() { return g_live.load(); }
