/*
 * Keeps a drawable entity's ring of material effects, its listeners, its mesh bounds and its shown
 * or hidden state. Effects form a circular doubly linked list whose head is `effects`, and each
 * linked effect names this instance as owner; adding, moving, removing and destroying rely on
 * both. Work that would touch the ring or the partition while render commands are deferred is
 * queued or refused instead.
 */
#include "render/resources/renderable_instance.h"

#include <algorithm>

#include "base/message.h"
#include "render/core/rl_frame_clock.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/scene/scene.h"

namespace {

rl_mesh_bounds_fn g_mesh_bounds = nullptr;

// Bits are only ever added here, so different overflows can be recorded side by side; without a
// renderer or metrics the report is dropped.
void raise_overflow(uint32_t bit) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && renderer->metrics != nullptr) renderer->metrics->overflow |= bit;
}

// Materials first, lower handles first; within one material by group id.
bool effect_before(const rl_decal* a, const rl_decal* b) {
  uint32_t ma = a->get_material_handle(), mb = b->get_material_handle();
  if (ma != mb) return ma < mb;
  return a->group_id < b->group_id;
}

}  // namespace

void rl_mesh_bounds_set_source(rl_mesh_bounds_fn source) { g_mesh_bounds = source; }

rl_renderable_instance::rl_renderable_instance() {
  rl_scene_add_entity(rl_scene_default(), this);
  flags = static_cast<uint16_t>(flags | RL_ENTITY_INSTANCE_A | RL_ENTITY_INSTANCE_B);
  kind = RL_KIND_INSTANCE;
  visibility_list = RL_LIST_INSTANCES;  // the visible list; terrain pieces name their own
}

rl_renderable_instance::~rl_renderable_instance() {
  if (scene != nullptr) rl_scene_remove_entity(scene, this);
  // Queued decal requests can name this instance, so they are forgotten before it goes away.
  rl_decal_requests_forget(this);
  while (effects != nullptr) {
    rl_decal* effect = effects;
    // Unlinking advances the head, which is what ends the loop. It does nothing for an effect with
    // another owner, so the ring must hold only effects linked through link_effect. Inside the
    // destructor this virtual call runs this class's version, not a derived one.
    remove_material_effect(effect);
    rl_decal_group_remove(effect);
    effect->release();
  }
  while (listeners != nullptr) {
    rl_instance_listener* listener = listeners;
    // Unlinked before it is told: the loop does not touch the listener after the callback, so the
    // callback may delete it.
    remove_listener(listener);
    listener->instance_destroyed(this);
  }
}

// Appends at the tail, which is the head's previous link, so no walk is needed: adding C to the
// ring A, B gives A, B, C and back to A. The effect must not be in another ring, since its old
// links are overwritten.
void rl_renderable_instance::link_effect(rl_decal* effect) {
  effect->owner = this;
  if (effects == nullptr) {
    effect->effect_next = effect->effect_previous = effect;
    effects = effect;
    return;
  }
  rl_decal* tail = effects->effect_previous;
  effect->effect_previous = tail;
  effect->effect_next = effects;
  tail->effect_next = effect;
  effects->effect_previous = effect;
}

void rl_renderable_instance::on_visible(const rl_view*) { rl_decal_update_fades(effects, rl_frame_time_ms()); }

int32_t rl_renderable_instance::add_material_effect(const decal_request* request, int32_t group_id) {
  const rl_decal_hooks& hooks = rl_decal_hooks_get();
  if (rl_render_commands_deferred()) {
    if (hooks.queue != nullptr) return hooks.queue(request, group_id, this);
    msg_set("Material effects cannot be queued while the render thread draws: no decal request pool.");
    return -1;
  }
  rl_decal* decal = nullptr;
  if (request != nullptr && hooks.make != nullptr) decal = hooks.make(request, transform.position, transform);
  if (decal == nullptr) {
    raise_overflow(RL_OVERFLOW_PROJECTORS);
    return -1;
  }
  link_effect(decal);
  return rl_decal_group_add(group_id, decal);
}

void rl_renderable_instance::move_material_effects(rl_renderable_instance* target, int32_t effect_id) {
  if (target == nullptr || target == this || effects == nullptr) return;
  rl_decal* effect = effects;
  // The tail is noted up front because removals can change the head; the walk ends after this
  // effect. The next link is read before the removal, which clears it. With effects of ids 5, 7, 5
  // and effect_id 5, the first and third move and the 7 stays.
  rl_decal* last = effects->effect_previous;
  for (;;) {
    rl_decal* next = effect->effect_next;
    bool was_last = effect == last;
    if (effect_id == -1 || effect->effect_id == effect_id) {
      remove_material_effect(effect);
      target->link_effect(effect);
    }
    if (was_last || effects == nullptr) return;
    effect = next;
  }
}

void rl_renderable_instance::remove_material_effect(rl_decal* effect) {
  if (effect == nullptr || effect->owner != this || effects == nullptr) return;
  // An effect that is its own neighbour is the last one, so the ring becomes empty.
  if (effect->effect_next == effect) {
    effects = nullptr;
  } else {
    effect->effect_previous->effect_next = effect->effect_next;
    effect->effect_next->effect_previous = effect->effect_previous;
    if (effects == effect) effects = effect->effect_next;
  }
  effect->owner = nullptr;
  effect->effect_next = effect->effect_previous = nullptr;
}

void rl_renderable_instance::clear_material_effects() {
  while (effects != nullptr) remove_material_effect(effects);
}

void rl_renderable_instance::set_mesh(rl_mesh* new_mesh) {
  mesh = new_mesh;
  bounding_volume bounds;
  if (new_mesh != nullptr && g_mesh_bounds != nullptr && g_mesh_bounds(new_mesh, &bounds)) {
    vector3 min, max;
    // Going through the box recomputes the radius from the half extents: (1, 2, 2) gives 3,
    // whatever radius the source reported. When the source gives no bounds, the earlier local
    // bounds stay.
    bounding_volume_to_bbox(bounds, min, max);
    bbox_to_bounding_volume(min, max, local_bounds);
  }
  mark_moved();
}

bool rl_renderable_instance::set_visible(bool visible) {
  // `visible` and hidden() differ exactly when the instance is already in the wanted state: asking
  // to show one that is not hidden compares true with false and leaves at once.
  if (visible != hidden()) return true;
  if (partition != nullptr) {
    if (rl_render_commands_deferred()) {
      msg_set("An instance cannot be %s while the render thread draws; change it at the hand-off.",
              visible ? "shown" : "hidden");
      return false;
    }
    if (visible) {
      partition->insert(this);
    } else {
      partition->remove(this);
    }
  }
  flags = static_cast<uint16_t>(visible ? flags & ~RL_ENTITY_HIDDEN : flags | RL_ENTITY_HIDDEN);
  return true;
}

bool rl_renderable_instance::copy_display_state(const rl_renderable_instance& source) {
  opacity = source.opacity;
  material_variant = source.material_variant;
  // The hidden state goes through set_visible so that the partition follows. The next line then
  // takes the other flag bits from the source: if hiding was refused, source flags 0x00C2 become
  // 0x00C0 here.
  bool followed = set_visible(!source.hidden());
  flags = static_cast<uint16_t>((source.flags & ~RL_ENTITY_HIDDEN) | (flags & RL_ENTITY_HIDDEN));
  list_selector = source.list_selector;
  sort_key = source.sort_key;
  return followed;
}

int32_t rl_renderable_instance::sort_effects(rl_decal* out[RL_MAX_SORTED_EFFECTS]) const {
  int32_t count = 0;
  // The ring has no null end, so the walk stops on returning to the head. Past 256 effects the
  // rest of the ring is left out before sorting, whatever their materials.
  for (rl_decal* effect = effects; effect != nullptr && count < RL_MAX_SORTED_EFFECTS;) {
    out[count++] = effect;
    effect = effect->effect_next;
    if (effect == effects) break;
  }
  std::sort(out, out + count, effect_before);
  return count;
}

int32_t rl_renderable_instance::effect_count() const {
  int32_t count = 0;
  for (rl_decal* effect = effects; effect != nullptr;) {
    ++count;
    effect = effect->effect_next;
    if (effect == effects) break;
  }
  return count;
}

void rl_renderable_instance::add_listener(rl_instance_listener* listener) {
  if (listener == nullptr) return;
  listener->previous = nullptr;
  listener->next = listeners;
  if (listeners != nullptr) listeners->previous = listener;
  listeners = listener;
}

// The listener must belong to this instance or be unlinked: its neighbours are patched without a
// check of which list they are in.
void rl_renderable_instance::remove_listener(rl_instance_listener* listener) {
  if (listener == nullptr) return;
  if (listener->previous != nullptr) listener->previous->next = listener->next;
  if (listener->next != nullptr) listener->next->previous = listener->previous;
  if (listeners == listener) listeners = listener->next;
  listener->next = listener->previous = nullptr;
}
