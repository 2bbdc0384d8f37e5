/*
 * Gives general movers a drawing instance and keeps its transform and opacity in step with the
 * mover. Building takes an instance from the pool and stores it in the mover's render_model, where
 * update and release find it again; debris_render_model_install puts all three into the general
 * mover hooks. Debris and placed chunk objects part ways at is_debris(): the first draws one piece
 * of its building, the second the mesh record of its general object. The detonation fader draws
 * the same piece through mover_fader_create instead.
 */
#include "destruction/debris_render_model.h"

#include <algorithm>

#include "base/message.h"
#include "base/timestamp.h"
#include "destruction/chunk_file.h"
#include "destruction/destroyable_shape.h"
#include "destruction/general_mover.h"
#include "destruction/mover_fader.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/scene/effect_hooks.h"

namespace {

// The cast is unchecked: render_model has to be null or an instance stored by the build functions
// below.
rl_destroyable_piece_instance* piece_of(const general_mover* mover) {
  return static_cast<rl_destroyable_piece_instance*>(mover->render_model);
}

// The piece's chunk transform in its building's frame.
matrix43 piece_transform(const zvk_destroyable_shape* shape, uint32_t piece) {
  const destroyable_piece& p = shape->base->pieces[piece];
  matrix43 t;
  t.position = p.position;
  if (p.group < shape->base->group_count) t.orientation = shape->base->groups[p.group].orientation;
  return t;
}

// The LOD record a placed (not broken-off) general mover draws: its chunk general object's, or -1.
int32_t general_object_submesh(const general_mover* mover, const chunk_record* chunk) {
  if (!chunk || mover->general_object < 0 ||
      static_cast<uint32_t>(mover->general_object) >= chunk->general_object_count)
    return -1;
  return chunk->general_objects[mover->general_object].submesh;
}

// A placed general mover draws its general object's LOD record, when the chunk gives it one.
bool general_object_model_build(general_mover* mover) {
  const chunk_record* chunk = object_mover_chunk(mover);
  const int32_t submesh = general_object_submesh(mover, chunk);
  // Having nothing to draw counts as success, and render_model stays untouched. The chunk can be
  // read here because a submesh of 0 or more is returned only when there is one.
  if (submesh < 0 || !chunk->mesh) return true;
  rl_destroyable_piece_instance* instance = rl_destroyable_piece_take(chunk->mesh, chunk->material_map, submesh);
  if (!instance)
    return msg_set("general object model: all %d piece instances are in use", RL_DESTROYABLE_PIECE_CAPACITY), false;
  mover->render_model = instance;
  // Has to follow the assignment, as the update finds the instance through render_model; it runs
  // before the sync so that the instance already has its transform.
  debris_model_update(mover);
  rl_destroyable_piece_sync(instance);
  return true;
}

// Chains the local transform with the mover's: a piece at (2, 0, 0) in its building, under an
// unrotated mover at (10, 0, 0), is drawn at (12, 0, 0).
void place_instance(rl_destroyable_piece_instance* instance, const general_mover* mover, const matrix43& local) {
  instance->position = vector3_to_world(local.position, mover->position, mover->orientation);
  matrix33_multiply(instance->orientation, local.orientation, mover->orientation);
  // While a fader runs only the instance goes transparent; the mover keeps its own alpha, which
  // shows again at the next update after the flag is cleared.
  const bool hidden = mover->alpha == 0 || (mover->mover_flags & MOVER_FADER_RUNNING);
  instance->alpha = hidden ? 0.0f : static_cast<float>(mover->alpha) / static_cast<float>(MOVER_ALPHA_FULL);
  instance->changed = true;
}

constexpr float DETONATION_FADER_MIN_SECONDS = 0.3f;
constexpr uint32_t DETONATION_FADER_FLAGS = FADER_RELATIVE | FADER_FADE_OUT | FADER_MATERIAL_EFFECT;
constexpr int32_t DETONATION_FADER_KEY = 0;
constexpr const char* DETONATION_EFFECT = "reconstructor_shards";

}  // namespace

bool debris_model_build(general_mover* mover) {
  if (!mover) return false;
  if (!mover->is_debris()) return general_object_model_build(mover);
  const zvk_destroyable_shape* shape = mover->piece_shape();
  const chunk_record* chunk = object_mover_chunk(mover);
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (!shape || !shape->base || mover->piece < 0 || static_cast<uint32_t>(mover->piece) >= shape->base->piece_count)
    return msg_set("debris model: the mover carries no piece of a loaded building"), false;
  const int32_t submesh = shape->base->piece_shapes[mover->piece].submesh;
  rl_destroyable_piece_instance* instance =
      rl_destroyable_piece_take(chunk ? chunk->mesh : nullptr, chunk ? chunk->material_map : nullptr, submesh);
  if (!instance)
    return msg_set("debris model: all %d piece instances are in use", RL_DESTROYABLE_PIECE_CAPACITY), false;
  mover->render_model = instance;
  debris_model_update(mover);
  rl_destroyable_piece_sync(instance);
  return true;
}

// Clearing the pointer matters as the instance goes back to the pool: a later update then returns
// early instead of writing to it.
void debris_model_release(general_mover* mover) {
  if (!mover) return;
  rl_destroyable_piece_release(piece_of(mover));
  mover->render_model = nullptr;
}

void debris_model_update(general_mover* mover) {
  rl_destroyable_piece_instance* instance = mover ? piece_of(mover) : nullptr;
  if (!instance) return;
  if (!mover->is_debris()) {
    place_instance(instance, mover, matrix43{});
    return;
  }
  const zvk_destroyable_shape* shape = mover->piece_shape();
  // An index out of range leaves the instance with its last transform and opacity.
  if (!shape || mover->piece < 0 || static_cast<uint32_t>(mover->piece) >= shape->base->piece_count) return;
  place_instance(instance, mover, piece_transform(shape, static_cast<uint32_t>(mover->piece)));
}

// Needs debris with a valid piece and a chunk, but no render model, since mesh, material map and
// submesh come straight from the chunk and the shape.
bool debris_model_fader_start(general_mover* mover) {
  const zvk_destroyable_shape* shape = mover ? mover->piece_shape() : nullptr;
  const chunk_record* chunk = mover ? object_mover_chunk(mover) : nullptr;
  if (!mover || !mover->is_debris() || !shape || !shape->base || !chunk || mover->piece < 0 ||
      static_cast<uint32_t>(mover->piece) >= shape->base->piece_count)
    return false;
  const uint32_t piece = static_cast<uint32_t>(mover->piece);
  mover_fader_template t;
  t.mesh = chunk->mesh;
  t.material_map = chunk->material_map;
  t.variant = shape->base->piece_shapes[piece].submesh;
  const int32_t left_ms = timestamp_valid(mover->removal_timer) ? timestamp_time_left(mover->removal_timer) : 0;
  // With 1200 ms left until removal the fade lasts 1.2 s; with 100 ms left, or no valid timer, the
  // minimum of 0.3 s applies.
  t.duration = std::max(static_cast<float>(left_ms) / 1000.0f, DETONATION_FADER_MIN_SECONDS);
  t.flags = DETONATION_FADER_FLAGS;
  t.material_effect_row = render_effect_hooks_get().effect_find_index(DETONATION_EFFECT);
  t.material_effect_flags = 1;
  const matrix43 local = piece_transform(shape, piece);
  // The start pose is in the building's frame, not the world's, to go with the relative flag and
  // the mover's handle passed below.
  t.start_position = local.position;
  t.start_orientation = local.orientation;
  return mover_fader_create(mover->handle, DETONATION_FADER_KEY, t) != -1;
}

void debris_render_model_install() {
  general_mover_hooks& hooks = general_mover_hooks_get();
  hooks.render_model_build = debris_model_build;
  hooks.render_model_release = debris_model_release;
  hooks.render_model_update = debris_model_update;
}
