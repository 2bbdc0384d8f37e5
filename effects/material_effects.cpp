/*
 * Swaps a render instance's material map for an effect map and works out its tint and alpha each
 * frame. material_effect_add puts a pooled node at the head of its instance's tracker and takes a
 * shared effect map from the map library. material_effect_update frees the nodes that have ended,
 * then lets each tracker show its newest node's map once that map is registered. While render
 * changes are deferred, removal only marks nodes, and registration is left to the pre-render pass.
 */
#include "effects/material_effects.h"

#include "app/render_glue.h"
#include "base/clock.h"
#include "base/message.h"
#include "effects/effect_records.h"
#include "effects/matfx_table.h"
#include "render/scene/render_callbacks.h"

namespace {

constexpr uint32_t MATFX_HANDLE_NONE = 0xffffffffu;
constexpr uint32_t MATFX_TRACKER_APPLY_MAP = 0x1;
constexpr uint16_t MATFX_SERIAL_MASK = 0x3fff;  // handles stay non-negative and apart from record handles

struct matfx_node;

// Tells the node when its instance is destroyed.
class matfx_dead_listener final : public rl_instance_listener {
 public:
  void instance_destroyed(rl_renderable_instance* instance) override;
  matfx_node* node = nullptr;
};

struct matfx_tracker;

// A pool slot, free while handle is MATFX_HANDLE_NONE. newer and older link it to the other
// effects of its instance, with null at both ends.
struct matfx_node {
  uint32_t handle = MATFX_HANDLE_NONE;
  const material_effect_info* info = nullptr;
  uint32_t start_time = 0;
  float value = 1.0f;
  matfx_params params;
  rl_renderable_instance* instance = nullptr;
  material_map_library_entry* entry = nullptr;
  matfx_dead_listener listener;
  matfx_tracker* tracker = nullptr;
  matfx_node* newer = nullptr;
  matfx_node* older = nullptr;
};

// Free while key is null. own_map is taken when the instance's first effect arrives and is what
// the instance gets back; shown is the last map set, null until then.
struct matfx_tracker {
  const void* key = nullptr;
  rl_renderable_instance* instance = nullptr;
  rl_material_map* own_map = nullptr;
  matfx_node* newest = nullptr;
  uint32_t flags = 0;
  rl_material_map* shown = nullptr;
  material_effect_tint tint{{1.0f, 1.0f, 1.0f}, 1.0f};
};

matfx_node g_matfx_nodes[MATERIAL_EFFECT_NODES];
matfx_tracker g_matfx_trackers[MATERIAL_EFFECT_TRACKERS];
uint16_t g_matfx_serial = 1;

bool matfx_node_in_use(const matfx_node& node) { return node.handle != MATFX_HANDLE_NONE; }

matfx_node* matfx_node_take() {
  for (matfx_node& node : g_matfx_nodes) {
    // The slot counts as free until material_effect_add writes its handle, so giving up before
    // that leaves nothing to return.
    if (matfx_node_in_use(node)) continue;
    node = matfx_node{};
    node.listener.node = &node;
    return &node;
  }
  return nullptr;
}

matfx_tracker* matfx_tracker_find(const void* instance) {
  for (matfx_tracker& t : g_matfx_trackers)
    if (t.key && t.key == instance) return &t;
  return nullptr;
}

matfx_tracker* matfx_tracker_make(rl_renderable_instance* instance) {
  for (matfx_tracker& t : g_matfx_trackers) {
    if (t.key) continue;
    t = matfx_tracker{};
    t.key = instance;
    t.instance = instance;
    t.own_map = instance->get_material_map();
    t.tint.color[0] = instance->tint[0];
    t.tint.color[1] = instance->tint[1];
    t.tint.color[2] = instance->tint[2];
    return &t;
  }
  return nullptr;
}

void matfx_show_map(matfx_tracker* tracker, rl_material_map* map, bool alive) {
  if (alive && tracker->instance) tracker->instance->set_material_map(map);
  tracker->shown = map;
}

// Takes the node out of its instance's ring. The newest leaving puts the own map back and asks
// for the next one to be applied; the last leaving frees the tracker. A dying instance is not
// touched.
void matfx_tracker_unlink(matfx_node* node, bool alive) {
  matfx_tracker* tracker = node->tracker;
  if (!tracker) return;
  if (tracker->newest == node) {
    // The leaving node's effect map may be destroyed once its entry is released, so the instance
    // must stop using it first.
    matfx_show_map(tracker, tracker->own_map, alive);
    tracker->flags |= MATFX_TRACKER_APPLY_MAP;
    tracker->newest = node->older;
  }
  if (node->newer) node->newer->older = node->older;
  if (node->older) node->older->newer = node->newer;
  node->newer = node->older = nullptr;
  node->tracker = nullptr;
  if (!tracker->newest) {
    matfx_show_map(tracker, tracker->own_map, alive);
    *tracker = matfx_tracker{};
  }
}

// The node goes back to the pool with its entry released.
void matfx_node_release(matfx_node* node) {
  material_map_library_release(node->entry);
  node->entry = nullptr;
  node->instance = nullptr;
  node->handle = MATFX_HANDLE_NONE;
}

void material_effect_node_free(matfx_node* node) {
  // A node whose instance died was unlinked then and only goes back to the pool. Otherwise the
  // unlinking comes before the release, since the last release destroys the effect map.
  if (node->instance) {
    node->instance->remove_listener(&node->listener);
    matfx_tracker_unlink(node, true);
  }
  matfx_node_release(node);
}

// Removal outside the update: the instance is shown its own map again.
void matfx_node_remove_now(matfx_node* node) {
  if (node->instance && node->entry && node->tracker) matfx_show_map(node->tracker, node->entry->own_map, true);
  material_effect_node_free(node);
}

// Elapsed share of the duration, shaped by the flags. With a duration of 1000 at 250 ms it is
// 0.25, or 0.75 with MATFX_FADE_OUT, or 0.125 with MATFX_PULSE. With both flags the pulse is
// turned over: alpha dips from 1 to 0.75 halfway and climbs back.
float matfx_node_alpha(const matfx_node& node, uint32_t now) {
  if (node.params.duration == -1) return node.value;
  const uint32_t elapsed = now - node.start_time;
  // A zero duration cannot be divided by, so it counts as complete.
  float t = node.params.duration > 0 ? static_cast<float>(elapsed) / static_cast<float>(node.params.duration) : 1.0f;
  if (node.params.flags & MATFX_PULSE) t = t < 0.5f ? 0.5f * t : 0.5f * (1.0f - t);
  if (node.params.flags & MATFX_FADE_OUT) t = 1.0f - t;
  return t;
}

bool matfx_node_ends(const matfx_node& node, uint32_t now) {
  if (node.params.flags & MATFX_REMOVE_PENDING) return true;
  if (node.params.duration == -1) return false;
  // The limit itself still belongs to the effect: one of 1000 ms is kept at 1000 and ends at 1001,
  // so a fade can reach its last value.
  return static_cast<int32_t>(now - node.start_time) > node.params.duration;
}

void matfx_tracker_update(matfx_tracker& tracker, uint32_t now) {
  matfx_node* node = tracker.newest;
  if (!node || !node->instance) return;
  // Registration fills in the library handles of the effect's materials. Until then the flag stays
  // set and the swap is tried again at the next update.
  if ((tracker.flags & MATFX_TRACKER_APPLY_MAP) && node->entry && node->entry->registered) {
    matfx_show_map(&tracker, node->entry->effect_map, true);
    tracker.flags &= ~MATFX_TRACKER_APPLY_MAP;
  }
  if (node->params.fade_enabled) tracker.tint.alpha = matfx_node_alpha(*node, now);
  // Used once, and only while the node is newest; an effect underneath keeps its colour pending
  // until it comes to the top.
  if (node->params.color_pending) {
    for (int i = 0; i < 3; ++i) tracker.tint.color[i] = node->params.color[i];
    node->params.color_pending = 0;
  }
}

void matfx_update_pass(void*) { material_effect_update(); }
void matfx_register_pass(void*) { material_effect_register_pending(); }
game_render_callback g_matfx_update_node{matfx_update_pass};
game_render_callback g_matfx_register_node{matfx_register_pass};

}  // namespace

void matfx_dead_listener::instance_destroyed(rl_renderable_instance*) {
  // The renderer has unlinked the listener already.
  matfx_tracker_unlink(node, false);
  // With the pointer cleared, on_finish receives null and the later free keeps away from the dead
  // instance. The mark makes the next update do both.
  node->instance = nullptr;
  node->params.flags |= MATFX_REMOVE_PENDING;
}

void matfx_params_init(matfx_params* params, uint32_t flags, int32_t duration) {
  *params = matfx_params{};
  params->flags = flags;
  params->duration = duration;
}

void matfx_params_default(matfx_params* params) { matfx_params_init(params, 0, -1); }

bool material_effect_init() {
  static bool done = false;
  // A failed table load leaves done false, so a later call tries again; the linked tests below
  // then keep the callbacks from being added twice.
  if (done) return true;
  material_effect_remove_all();
  if (!g_matfx_update_node.linked) game_render_callback_add(&g_matfx_update_node);
  if (!g_matfx_register_node.linked) game_prerender_callback_add(&g_matfx_register_node);
  if (!material_effect_table_load()) return false;
  material_effect_table_preload();
  done = true;
  return true;
}

int32_t material_effect_add(rl_renderable_instance* instance, int index, const matfx_params& params) {
  if (!instance) {
    msg_set("a material effect needs a render instance");
    return -1;
  }
  if ((params.flags & MATFX_FADE_OUT) && !(params.flags & MATFX_PULSE)) instance->clear_material_effects();
  matfx_node* node = matfx_node_take();
  if (!node) {
    msg_set("the %d material effects are in use", MATERIAL_EFFECT_NODES);
    return -1;
  }
  matfx_tracker* tracker = matfx_tracker_find(instance);
  if (!tracker) tracker = matfx_tracker_make(instance);
  if (!tracker) {
    msg_set("the %d material effect trackers are in use", MATERIAL_EFFECT_TRACKERS);
    return -1;
  }
  node->older = tracker->newest;
  if (tracker->newest) tracker->newest->newer = node;
  tracker->newest = node;
  tracker->flags |= MATFX_TRACKER_APPLY_MAP;
  node->tracker = tracker;
  node->params = params;
  // A mark left in the caller's params would end the new effect at the next update.
  node->params.flags &= ~MATFX_REMOVE_PENDING;
  const int pool_index = static_cast<int>(node - g_matfx_nodes);
  // Slot 3 with serial 5 gives 0x00050003. The serial moves on with each effect, so a handle from
  // an earlier use of the slot stops matching, until the 14-bit serial comes round again.
  node->handle = static_cast<uint32_t>(pool_index) | (static_cast<uint32_t>(g_matfx_serial) << 16);
  g_matfx_serial = static_cast<uint16_t>((g_matfx_serial + 1) & MATFX_SERIAL_MASK);
  node->info = material_effect_info_from_index(index);
  node->value = 1.0f;
  // Moving the start back counts the offset as time already run: an offset of 250 in a duration of
  // 1000 begins at a quarter.
  node->start_time = game_clock_ms() - static_cast<uint32_t>(params.start_offset);
  node->instance = instance;
  instance->add_listener(&node->listener);
  // The tracker's map is used because the instance's current one may be an earlier effect's map.
  node->entry = material_map_library_get(index, tracker->own_map);
  if (!node->entry) {
    material_effect_node_free(node);
    return -1;
  }
  if (!render_changes_deferred() && !node->entry->registered) material_map_library_register(node->entry);
  return static_cast<int32_t>(node->handle);
}

void material_effect_remove(int32_t handle) {
  // -1 has every bit set and would pass the mark test below, so it is turned away first.
  if (handle == -1) return;
  if (handle & EFFECT_RECORD_HANDLE_MARK) {
    effect_record_remove(handle);
    return;
  }
  const uint32_t index = static_cast<uint32_t>(handle) & 0xffffu;
  if (index >= MATERIAL_EFFECT_NODES) return;
  matfx_node* node = &g_matfx_nodes[index];
  if (!matfx_node_in_use(*node) || node->handle != static_cast<uint32_t>(handle)) return;
  if (render_changes_deferred()) {
    node->params.flags |= MATFX_REMOVE_PENDING;
    return;
  }
  matfx_node_remove_now(node);
}

void material_effect_remove_all() {
  for (matfx_node& node : g_matfx_nodes) {
    if (!matfx_node_in_use(node)) continue;
    if (render_changes_deferred()) {
      node.params.flags |= MATFX_REMOVE_PENDING;
    } else {
      matfx_node_remove_now(&node);
    }
  }
}

void material_effect_update() {
  const uint32_t now = game_clock_ms();
  for (matfx_node& node : g_matfx_nodes) {
    if (!matfx_node_in_use(node) || !matfx_node_ends(node, now)) continue;
    node.params.flags &= ~MATFX_REMOVE_PENDING;
    if (node.params.on_finish) node.params.on_finish(node.params.user_data, node.instance);
    material_effect_node_free(&node);
  }
  // Trackers come after the nodes so that one whose newest effect has just ended can show the next
  // one in the same frame.
  for (matfx_tracker& tracker : g_matfx_trackers)
    if (tracker.key) matfx_tracker_update(tracker, now);
}

int material_effect_node_count() {
  int count = 0;
  for (const matfx_node& node : g_matfx_nodes) count += matfx_node_in_use(node);
  return count;
}

int material_effect_tracker_count() {
  int count = 0;
  for (const matfx_tracker& t : g_matfx_trackers) count += t.key != nullptr;
  return count;
}

rl_material_map* material_effect_shown_map(const void* instance) {
  const matfx_tracker* tracker = matfx_tracker_find(instance);
  // shown is still null on a new tracker whose first map waits for registration, so that case
  // gives null too.
  if (!tracker || tracker->shown == tracker->own_map) return nullptr;
  return tracker->shown;
}

bool material_effect_instance_tint(const rl_renderable_instance* instance, material_effect_tint* out) {
  const matfx_tracker* tracker = matfx_tracker_find(instance);
  if (!tracker) return false;
  *out = tracker->tint;
  return true;
}
