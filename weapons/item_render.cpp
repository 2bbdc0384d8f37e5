#include "weapons/item_render.h"

#include <algorithm>

#include "base/frame_timer.h"
#include "base/message.h"
#include "base/say_once.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_jobs.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/rig_instances.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/human_render.h"
#include "render/assets/material_library.h"
#include "render/assets/mesh_libraries.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/skin_instance.h"
#include "render/scene/render_world.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr float NO_CLIP = 100000.0f;
constexpr float CLIP_MIN_FRACTION = 1e-4f;
constexpr float CLIP_MARGIN = 0.3f;
constexpr int AMMO_BOX_STATE = 106;
constexpr float BASE_BLEND = 0.3f;

item_pose_counts g_counts;

rl_mesh_instance* make_instance(const static_mesh* mesh, const item* it) {
  if (!mesh || !mesh->block.mesh) return nullptr;
  rl_mesh_instance* instance = rl_mesh_instance::create();
  if (!instance) return nullptr;
  instance->init(mesh->block.mesh, mesh->block.materials.map, 0);
  instance->set_position(it->position);
  instance->set_orientation(it->orientation);
  rl_mesh_instance_refresh_bounds(instance);
  return instance;
}

void release_instance(rl_mesh_instance*& instance) {
  if (instance) instance->release();
  instance = nullptr;
}

// The character holding the item (its parent), or null.
human* holder_of(const item* it) {
  return it->parent_handle != OBJECT_HANDLE_NONE ? human_of(object_from_handle(it->parent_handle)) : nullptr;
}

// The skin of the rig the item's container registered under the row's name, once it is there.
void attach_skin(item* it, bool warn) {
  anim_instance* ci = it->character_instance;
  if (!ci || ci->has_skin) return;
  const rig_instance* rig = rig_instance_find(it->info->name, it->container);
  if (!rig) return;
  // The local player's item takes the held palette, so a crowd never leaves it without its skin.
  const int32_t reserve = object_is_local_player(holder_of(it)) ? HUMAN_PLAYER_ITEM_BONE_RESERVE : -1;
  if (!anim_instance_attach(ci, rig, reserve)) {
    if (warn)
      say_once_like("item skins", "*** Warning: item %s has no skin yet: %s ***\n", it->info->name,
                    thread_scratch_text());
    return;
  }
  if (it->flags2 & ITEM2_AMMO_BOX) anim_controller_set_base_state(it->anim, BASE_BLEND, AMMO_BOX_STATE, -1, -1, -1);
}

// The items of a far rider are hidden with it (the rider's render update queues them when it
// hides and shows again), and a seated rider's hands show their items only where the seat lets
// them: a covered seat keeps them out of sight (the weapon would stand out through the roof).
bool rider_hidden(const item* it) {
  const human* h = holder_of(it);
  if (!h) return false;
  if (h->human_flags[3] & HUMAN_F3_DISTANT_RIDER) return true;
  const int hand = it->handle == h->off_hand_item_handle ? 1 : 0;
  return h->vehicle_seat_key >= 0 && !h->vehicle_seat_display[hand];
}

uint16_t with_bit(uint16_t word, uint16_t bit, bool on) { return static_cast<uint16_t>(on ? word | bit : word & ~bit); }

// The outline layers of the item's highlight in the instance's render flags.
void apply_highlight(rl_renderable_instance* instance, uint8_t highlight) {
  if (!instance) return;
  constexpr uint16_t FIELD = 0xf << RL_RENDER_OUTLINE_LAYER_SHIFT;
  const uint16_t flags =
      static_cast<uint16_t>((instance->render_flags & ~FIELD) | ((highlight & 0xf) << RL_RENDER_OUTLINE_LAYER_SHIFT));
  if (flags != instance->render_flags) instance->set_render_flags(flags);
}

void show(rl_renderable_instance* instance, bool shown, const item* it) {
  if (!instance) return;
  // Drawn or not by the entity's flag: the instance stays in its partition, which the render
  // thread may be walking. Render flags 13 and 14 put it in the shadow views and under the drop
  // shadow.
  uint16_t flags = with_bit(instance->flags, RL_ENTITY_NOT_DRAWN, !shown);
  flags = with_bit(flags, RL_ENTITY_INSTANCE_A, it->flags & ITEM_RENDER_A);
  flags = with_bit(flags, RL_ENTITY_INSTANCE_B, it->flags & ITEM_RENDER_B);
  if (flags != instance->flags) instance->set_flags(flags);
  apply_highlight(instance, it->highlight);
  instance->set_position(it->position);
  instance->set_orientation(it->orientation);
  instance->opacity = it->alpha;
}

// The record every instance takes: translucency, render flags 13 to 15 and the tint bytes.
void fill_record(item* it) {
  item_render_record& r = it->render_record;
  auto set = [](uint32_t& word, uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; };
  set(r.flags, HUMAN_RI_TRANSLUCENT, it->alpha < 1.0f);
  set(r.flags, HUMAN_RI_FLAG_A, it->flags & ITEM_RENDER_A);
  set(r.flags, HUMAN_RI_FLAG_B, it->flags & ITEM_RENDER_B);
  set(r.flags2, HUMAN_RI2_TEAM_TINT, it->flags & ITEM_RENDER_PARENT);
  r.tint[0] = it->tint_a;
  r.tint[1] = it->tint_b;
}

// `flags2` bit 4 follows the row's loaded high-resolution textures; the mesh instance draws with
// their material map while they are there and with its mesh's own after.
void follow_high_res(item* it) {
  const bool loaded = (it->info->high_res_state & ITEM_HIGH_RES_LOADED) && it->info->high_res_material_map;
  if (loaded == ((it->flags2 & ITEM2_HIGH_RES) != 0)) return;
  it->flags2 = loaded ? it->flags2 | ITEM2_HIGH_RES : it->flags2 & ~ITEM2_HIGH_RES;
  if (!it->mesh_instance || !it->mesh) return;
  const auto* file = static_cast<const material_file*>(it->info->high_res_material_map);
  rl_material_map* map = loaded && file->set.map ? file->set.map : it->mesh->block.materials.map;
  it->mesh_instance->set_material_map(map);
}

}  // namespace

int32_t item_lod_for_distance(float distance) { return skin_lod_for_distance(distance); }

float item_view_distance(item* it) {
  const uint32_t frame = frame_timer_get().frame_count;
  if (it->view_distance_frame != frame) {
    it->view_distance = camera_lod_distance(it->position);
    it->view_distance_frame = frame;
  }
  return it->view_distance;
}

float item_clip_height(float fraction, float box_bottom, float box_top) {
  if (!(fraction > CLIP_MIN_FRACTION)) return NO_CLIP;
  const float low = box_bottom + CLIP_MARGIN;
  return low + (box_top - CLIP_MARGIN - low) * fraction;
}

void item_render_create(item* it) {
  if (!it || !it->info) return;
  if (!it->mesh_instance) it->mesh_instance = make_instance(it->mesh, it);
  if (!it->pickup_instance) it->pickup_instance = make_instance(it->pickup_mesh, it);
  if (it->anim && !it->character_instance) it->character_instance = anim_instance_alloc_around(it->anim, 1.0f);
  attach_skin(it, true);
  object_mark_moved(it, false);
}

void item_render_release(item* it) {
  if (!it) return;
  release_instance(it->mesh_instance);
  release_instance(it->pickup_instance);
  // The controller stays the item's: only the record, its player and its skin go.
  if (it->character_instance) anim_instance_free(it->character_instance);
  it->character_instance = nullptr;
}

bool item_render_shown(const item* it) { return it && !it->hidden && !rider_hidden(it); }

void item_render_update(item* it) {
  if (!it || !it->info || !it->render_created) return;
  attach_skin(it, false);
  const int32_t lod = item_lod_for_distance(item_view_distance(it));
  it->render_lod = lod;
  const bool pickup_shown = it->pickup_instance && it->parent_handle == OBJECT_HANDLE_NONE;
  const bool shown = item_render_shown(it);
  show(it->mesh_instance, shown && !pickup_shown, it);
  show(it->pickup_instance, shown && pickup_shown, it);
  fill_record(it);
  follow_high_res(it);
  it->clip_height = NO_CLIP;
  if (human* h = holder_of(it)) {
    vector3 min, max;
    h->get_world_bbox(&min, &max);
    it->clip_height = item_clip_height(it->clip_fraction, min.y, max.y);
  }
  anim_instance* ci = it->character_instance;
  if (!ci || !ci->skin) return;
  show(ci->skin, shown, it);
  vector3 box_min, box_max;
  anim_instance_get_pose_bbox(ci, &box_max, &box_min);
  anim_instance_sync_skin(box_max, box_min, ci, it->position, it->orientation, lod, false);
}

void item_render_highlight(item* it) {
  if (!it) return;
  apply_highlight(it->mesh_instance, it->highlight);
  apply_highlight(it->pickup_instance, it->highlight);
  if (it->character_instance) apply_highlight(it->character_instance->skin, it->highlight);
}

bool item_queue_pose(item* it, float frame_time) {
  anim_instance* ci = it ? it->character_instance : nullptr;
  if (!ci || ci->player < 0) return false;
  const human* h = holder_of(it);
  const bool off_screen = !camera_sphere_visible(it->position, std::max(item_get_render_radius(it), 0.1f)) ||
                          (h && !(h->human_flags[0] & HUMAN_F0_DRAWN));
  if (off_screen || !anim_player_alloc_bones(ci->player)) {
    ++g_counts.skipped;
    return false;
  }
  anim_job* job = anim_job_add();
  if (!job) return false;
  job->player = ci->player;
  job->dt_s = frame_time;
  job->flags = ANIM_JOB_UPDATE | ANIM_JOB_POSE | ANIM_JOB_MATRICES;
  anim_job_last();
  ++g_counts.posed;
  object_mark_moved(it, false);
  return true;
}

const item_pose_counts& item_pose_counts_get() { return g_counts; }
