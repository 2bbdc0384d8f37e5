#include "destruction/building_attachments.h"

#include <cstdio>

#include "app/match_state.h"
#include "destruction/building_render_model.h"
#include "destruction/chunk_registry.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_queue.h"
#include "destruction/zvk_mover.h"
#include "world/effect_hooks.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"

namespace {

constexpr int TAG_GROUP_NAME_SIZE = 128;

const script_point_effect* definition_of(const zvk_mover* mover, int index) {
  if (!mover->level_state || !mover->level_state->info || index < 0 || index >= LEVEL_OBJECT_SCRIPT_POINTS)
    return nullptr;
  return mover->level_state->info->script_points[index];
}

bool copy_may_change() { return !multi_match_active() || multi_is_host(); }

// Takes slot `index` when its script point names a tag whose parent group carries it.
void attach_one(zvk_mover* mover, int index) {
  const script_point_effect* def = definition_of(mover, index);
  if (!def || !def->name[0] || mover->level_state->script_points[index]) return;
  const int tag = mover->find_tag(def->name);
  const int piece = building_tag_piece(mover, tag);
  if (piece < 0 || !script_point_attach(mover, index, tag, piece)) return;
  script_point_state* sp = mover->level_state->script_points[index];
  const bool daylight_off = (def->flags & SCRIPT_POINT_NIGHT_ONLY) && !object_mover_hooks_get().is_night();
  if (def->custom_effect != -1 && !daylight_off) {
    const uint32_t effect =
        world_effect_hooks_get().effect_create_on_object(def->custom_effect, mover->handle, tag, true);
    sp->values[SP_EFFECT] = static_cast<int32_t>(effect);
    if (object* made = object_from_handle(effect)) made->clear_highlight();
  }
  mover->shape->state->pieces[piece].flags |= PIECE_MARK_ATTACHMENT;
}

// The first piece of the group "<tag>_parent" of the chunk's tag `tag`, or -1.
int parent_group_first_piece(zvk_mover* mover, int tag, int* group_out) {
  const chunk_record* record = object_mover_chunk(mover);
  if (!record || !mover->shape || tag < 0 || static_cast<uint32_t>(tag) >= record->tag_count) return -1;
  char group_name[TAG_GROUP_NAME_SIZE];
  std::snprintf(group_name, sizeof group_name, "%s_parent", record->tags[tag].name);
  const int group = destroyable_group_by_name(mover->shape, group_name);
  const destroyable_group* g = group < 0 ? nullptr : destroyable_group_record(mover->shape, uint32_t(group));
  if (group_out) *group_out = group;
  return g ? g->first_piece : -1;
}

// The effects attached to the building at a tag that `piece` carries (stopping one may destroy
// it: the next child is taken first).
void stop_effects_at(zvk_mover* mover, int piece) {
  const world_effect_hooks& effects = world_effect_hooks_get();
  for (object *child = mover->first_child, *next = nullptr; child; child = next) {
    next = object_next_child(mover, child);
    if (child->type != OBJECT_TYPE_OBJECT_EFFECT) continue;
    const int32_t tag = effects.effect_host_tag(child);
    if (tag >= 0 && parent_group_first_piece(mover, tag, nullptr) == piece) effects.object_effect_stop(child, 1);
  }
}

// The piece leaves the building: a building that carries it is asked to break it away, a general
// mover that carries it goes.
void break_away(zvk_mover* mover, int piece) {
  object* owner = destroyable_shape_piece_owner(static_cast<uint32_t>(piece), mover->shape);
  if (!owner || owner->type != OBJECT_TYPE_MOVER) return;
  if (owner->subtype == OBJECT_SUBTYPE_ZVK_MOVER) {
    const int32_t pieces[1] = {piece};
    if (copy_may_change()) destruction_queue_add_sub_pieces(owner->handle, pieces, 1, false);
  } else if (owner->subtype == OBJECT_SUBTYPE_GENERAL_MOVER && copy_may_change()) {
    // MINIMAL: the multiplayer networking subsystem: a client would clear the mover's state word;
    // a client leaves it as it is.
    zvk_mover_hooks_get().delete_object(owner);
  }
}

}  // namespace

int building_tag_piece(zvk_mover* mover, int tag) {
  if (!mover) return -1;
  int group = -1;
  const int piece = parent_group_first_piece(mover, tag, &group);
  if (piece < 0 || destroyable_group_owner(mover->shape, uint32_t(group)) != mover ||
      !destroyable_group_is_sound(mover->shape, uint32_t(group)))
    return -1;
  return piece;
}

void building_parent_tags_attach(zvk_mover* mover) {
  if (!mover || (mover->mover_flags & MOVER_DEBRIS) || !mover->shape || !mover->level_state) return;
  for (int index = 0; index < LEVEL_OBJECT_STATE_SCRIPT_POINTS; ++index) attach_one(mover, index);
}

void building_attachment_release(zvk_mover* mover, int index) {
  if (!mover || !mover->level_state || index < 0 || index >= LEVEL_OBJECT_STATE_SCRIPT_POINTS) return;
  script_point_state* sp = mover->level_state->script_points[index];
  if (!sp) return;
  const int piece = sp->values[SP_PIECE];
  if (mover->shape && piece >= 0 && static_cast<uint32_t>(piece) < mover->shape->base->piece_count) {
    stop_effects_at(mover, piece);
    mover->shape->state->pieces[piece].flags &= ~PIECE_MARK_ATTACHMENT;
    break_away(mover, piece);
  }
  mover->level_state->script_points[index] = nullptr;
  script_point_state_free(sp);
}
