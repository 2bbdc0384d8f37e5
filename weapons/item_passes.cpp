/*
 * Drives each item through a frame in three steps that share a little state. The update pass
 * counts the free records, then takes the items in list order through spinning, respawning, fading
 * and clean-up, raising the counts as items go. The post-update pass stores positions, advances
 * the controllers and queues poses, which run as jobs while the frame continues. The backpacks'
 * pass waits for those jobs, so it has to follow the post-update pass; `g_jobs_running` tells it
 * whether there is anything to wait for.
 */
#include "weapons/item_passes.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/frame_timer.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_jobs.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_types.h"
#include "services/multiplayer_services.h"
#include "weapons/item.h"
#include "weapons/item_render.h"
#include "weapons/item_table.h"
#include "weapons/item_touch.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/camera_position.h"
#include "world/constraint_object.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/weapon_records.h"
#include "world/world.h"

namespace {

constexpr float TWO_PI = 6.2831853f;
constexpr uint8_t RENDER_CHANGE_ITEM = 1;

int g_cleaned = 0;
bool g_jobs_running = false;

bool multiplayer() { return weapon_services_table_get().is_multiplayer(); }
bool authority() { return !multiplayer() || !multiplayer_services_get().is_client(); }

void clean_up(item* it) {
  // Several rules can reach the same item in one frame; this keeps it from being destroyed and
  // counted twice.
  if (it->is_being_destroyed()) return;
  if (object_destroy(it, &world_main(), false)) ++g_cleaned;
}

bool spins(const item* it) {
  if (!(it->info->item_flags & ITEM_INFO_SPIN) || it->is_owned() || it->body == BODY_NONE) return false;
  // In single player just the pick-ups with a salvage material spin; multiplayer takes any that
  // passed the tests above.
  return multiplayer() || it->salvage_material >= 0;
}

// The spin timer ends once the body has settled; the body then turns keyframed.
void spin(item* it) {
  if (timestamp_valid(it->spin_timer)) {
    // Single player also waits for the body to come to rest, trying again each frame; multiplayer
    // goes by the timer alone.
    if (!timestamp_elapsed(it->spin_timer) || (!multiplayer() && physkit_body_is_active(it->body))) return;
    physkit_body_set_motion_type(it->body, KIT_MOTION_KEYFRAMED);
    // A keyframed body moves by its velocities and is not slowed by forces, so what is left of the
    // fall would carry it away.
    physkit_body_set_linear_velocity(it->body, {});
    physkit_body_set_angular_velocity(it->body, {});
    // Clearing the timer makes this a one-time switch: later frames go straight to the turning.
    it->spin_timer = timestamp{};
  }
  const int32_t spin_time = std::max(1, it->info->spin_time);
  matrix33 orientation = it->orientation;
  if (it->salvage_material >= 0) {
    // A step added to the current orientation: 0.02 s with a spin time of 2000 ms turns it by 20 *
    // 2π / 2000, about 0.063 radians.
    matrix33_rotate_about_up(orientation, frame_timer_get().real_frame_seconds * 1000.0f * TWO_PI / spin_time);
  } else {
    // MINIMAL: the multiplayer modes subsystem: the match's ground probe under a spinning pick-up
    // (only multiplayer pick-ups without salvage spin this way); they turn in place.
    orientation = matrix33();
    // The angle is absolute, taken from the game clock, which is why the orientation starts from
    // identity instead of adding up.
    matrix33_rotate_about_up(orientation, item_spin_angle(it->handle, game_clock_ms(), spin_time));
  }
  it->set_transform(it->position, orientation, true);
  object_mark_moved(it, true);
}

void respawn(item* it) {
  if (!timestamp_valid(it->respawn_timer) || !timestamp_elapsed(it->respawn_timer) || !authority()) return;
  it->respawn_timer = timestamp{};
  vector3 position = it->position;
  matrix33 orientation = it->orientation;
  // The item comes back where its body is now, which may differ from the item's stored position.
  if (it->body != BODY_NONE) physkit_body_get_transform(it->body, &position, &orientation);
  it->set_transform(position, orientation, false);
  item_set_hidden(it, false);
  object_mark_moved(it, true);
}

void fade(item* it) {
  object_mark_dirty(it, RENDER_CHANGE_ITEM);
  const int32_t left = timestamp_time_left(it->deletion_timer);
  // In multiplayer an expired item is not destroyed here; its alpha just stays at 0. Before that,
  // 250 ms left gives an alpha of 0.25.
  if (!multiplayer() && timestamp_elapsed(it->deletion_timer)) {
    clean_up(it);
    return;
  }
  item_set_alpha(it, std::clamp(static_cast<float>(left) / ITEM_FADE_MS, 0.0f, 1.0f));
}

// After its fade timer an item fades out over a second (2.1 s when blasted) and goes.
bool fade_out(item* it) {
  if (!timestamp_valid(it->fade_timer) || !timestamp_elapsed(it->fade_timer)) return false;
  const float seconds = (it->flags & ITEM_HIT_BY_EXPLOSION) ? ITEM_FADE_BLASTED_SECONDS : ITEM_FADE_SECONDS;
  // A blasted item 1050 ms after its timer ended has an alpha of 1 - 1.05 / 2.1 = 0.5.
  const float alpha = 1.0f - static_cast<float>(timestamp_time_since(it->fade_timer)) / 1000.0f / seconds;
  if (alpha < 0.0f) {
    clean_up(it);
    return true;
  }
  item_set_alpha(it, alpha);
  return false;
}

// The object a hanging item's pin holds it to lets it go: gone, of subtype 0, or a destroyed mover.
bool host_lets_go(const object* host) {
  return !host || host->is_being_destroyed() || host->subtype == 0 ||
         (host->type == OBJECT_TYPE_MOVER && const_cast<object*>(host)->is_dead());
}

}  // namespace

bool item_hanging_update(item* it) {
  if (!it || (!it->anim && !it->character_instance)) return false;
  constraint_object* pin = constraint_object_holding(it->handle);
  if (pin) it->flags |= ITEM_HANGING;
  // The flag outlives the pin, so an item whose pin has vanished since an earlier frame comes
  // loose too, not just one whose host lets go.
  if (!(it->flags & ITEM_HANGING) || (pin && !host_lets_go(object_from_handle(pin->host)))) return false;
  if (pin) object_destroy(pin, &world_main(), false);
  if (it->parent_handle != OBJECT_HANDLE_NONE) object_detach_from_parent(it);
  it->flags &= ~ITEM_HANGING;
  timestamp_set(it->fade_timer, 0);
  return true;
}

namespace {

bool eligible(const item* it) {
  if (it->subtype == ITEM_SUBTYPE_BACKPACK || it->is_owned() || it->parent_handle != OBJECT_HANDLE_NONE ||
      (it->flags & ITEM_PREPLACED))
    return false;
  return true;
}

// Free records at the start of the pass, raised with each clean-up. With 18 weapon records free,
// the first two eligible weapons go; the count is then 20 and the shortage rule stops.
struct pass_counts {
  int free_weapons = 0;
  int free_items = 0;
};

void auto_delete(item* it, pass_counts* counts) {
  item_hanging_update(it);
  // Fading comes before the eligibility test, so a preplaced or attached item with a running fade
  // timer still goes.
  if (fade_out(it) || !eligible(it)) return;
  it->flags &= ~ITEM_RENDER_PARENT;
  object_mark_dirty(it, RENDER_CHANGE_ITEM);
  object_set_children_tint(it, false, 255, 0, false);
  const weapon* w = weapon_from_object(it);
  if (w && w->winfo && w->winfo->ammo_type == AMMO_MELEE && !multiplayer()) return;
  // The first eligible frame starts the age that the distance rules measure; later frames leave it
  // running.
  if (!timestamp_valid(it->deletion_timer)) timestamp_set(it->deletion_timer, 0);
  // MINIMAL: the multiplayer networking subsystem: the match's clean-up of replicated items; single
  // player's rules apply.
  item_cleanup_state s;
  s.weapon = w != nullptr;
  s.fast_cleanup = (it->info->item_flags & ITEM_INFO_FAST_CLEANUP) != 0;
  s.free_weapons = counts->free_weapons;
  s.free_items = counts->free_items;
  s.distance = vector3_distance(it->position, camera_world_position());
  s.age_ms = timestamp_time_since(it->deletion_timer);
  if (!item_cleanup_due(s)) return;
  clean_up(it);
  if (s.weapon)
    ++counts->free_weapons;
  else
    ++counts->free_items;
}

void update_item(item* it, pass_counts* counts) {
  if (spins(it)) spin(it);
  if (it->hidden) {
    respawn(it);
    // A hidden pick-up skips fading and clean-up, or it could be deleted while waiting to come
    // back.
    return;
  }
  if (it->info->touch_script == ITEM_TOUCH_FUEL_CELL && it->salvage_material >= 0 && it->material_effect < 0) {
    it->material_effect = item_services_get().material_effect_add(it, it->info->material_effect, -1, 0);
    timestamp_set(it->touch_timer, FUEL_CELL_TOUCH_DELAY_MS);
  }
  if (it->flags2 & ITEM2_FADING) {
    fade(it);
    // The fade may just have destroyed the item, so nothing below may touch it.
    if (it->is_being_destroyed()) return;
  }
  if (!(it->info->item_flags & ITEM_INFO_NO_AUTO_DELETE)) auto_delete(it, counts);
}

}  // namespace

float item_spin_angle(uint32_t handle, uint32_t game_ms, int32_t spin_time_ms) {
  const uint32_t period = static_cast<uint32_t>(std::max(1, spin_time_ms));
  // Unsigned arithmetic, so a large handle or clock wraps instead of overflowing. Handle 3 at 500
  // ms with a period of 1000 gives (600 + 500) % 1000 = 100, a tenth of a turn.
  const uint32_t phase = (handle * static_cast<uint32_t>(ITEM_SPIN_PHASE_MS) + game_ms) % period;
  return static_cast<float>(phase) / static_cast<float>(period) * TWO_PI;
}

bool item_cleanup_due(const item_cleanup_state& s) {
  // A shortage overrides distance and age: even a weapon dropped this frame beside the camera is
  // due while too few records are free.
  if (s.weapon && s.free_weapons < CLEANUP_FREE_WEAPONS) return true;
  if (!s.weapon && s.free_items < CLEANUP_FREE_ITEMS) return true;
  if (s.distance >= CLEANUP_FAR_DISTANCE && s.age_ms > CLEANUP_FAR_MS) return true;
  return s.fast_cleanup && s.distance < CLEANUP_FAR_DISTANCE && s.age_ms > CLEANUP_FAST_MS;
}

void items_update_pass(float) {
  world& wm = world_main();
  if (!wm.objects) return;
  pass_counts counts;
  counts.free_weapons = WEAPON_POOL_SIZE - weapons_used();
  counts.free_items = ITEM_POOL_SIZE - items_used();
  const world_object_list& list = wm.type_lists[OBJECT_TYPE_ITEM];
  for (int i = 0; i < list.count; ++i) {
    item* it = item_from_object(wm.objects[list.items[i]]);
    if (it && it->info && !it->is_being_destroyed()) update_item(it, &counts);
  }
}

void items_post_update_pass(float frame_time) {
  world& wm = world_main();
  if (!wm.objects) return;
  const world_object_list& list = wm.type_lists[OBJECT_TYPE_ITEM];
  int queued = 0;
  for (int i = 0; i < list.count; ++i) {
    item* it = item_from_object(wm.objects[list.items[i]]);
    if (!it || it->is_being_destroyed()) continue;
    // Stored ahead of the animation tests, so hidden items and those without a controller get it
    // as well.
    it->last_position = it->position;
    // Character-mesh items run their controller while shown or streamed in, then pose on screen.
    if (!it->anim || (it->hidden && !it->render_created)) continue;
    anim_controller_update(it->anim);
    if (item_queue_pose(it, frame_time)) ++queued;
  }
  // The poses run on the job scheduler's workers while the frame goes on.
  if (queued > 0) {
    // Started once after the loop, when every pose of the frame is queued.
    anim_jobs_run();
    g_jobs_running = true;
  }
}

// The backpacks' pass waits for the item poses first.
// MINIMAL: the multiplayer modes subsystem: the backpacks; no carried backpack moves its bones.
void backpacks_anim_pass(float) {
  if (!g_jobs_running) return;
  anim_jobs_wait();
  g_jobs_running = false;
}

int items_cleaned_up() { return g_cleaned; }
