#include "render/terrain/rl_instance.h"

#include <mutex>

namespace {

std::mutex g_lock;
rl_instance g_pool[RL_INSTANCE_CAPACITY];
int g_live[RL_INSTANCE_KIND_COUNT] = {};
int g_limit[RL_INSTANCE_KIND_COUNT] = {-1, -1, -1, -1, -1};

}  // namespace

rl_instance* rl_instance_create(rl_instance_kind kind, const rl_mesh* mesh, const rl_material_map* map,
                                const vector3& position, const matrix33& orientation) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (kind >= RL_INSTANCE_KIND_COUNT || (g_limit[kind] >= 0 && g_live[kind] >= g_limit[kind])) return nullptr;
  for (rl_instance& slot : g_pool) {
    if (slot.used) continue;
    slot = rl_instance{};
    slot.kind = kind;
    slot.mesh = mesh;
    slot.material_map = map;
    slot.position = position;
    slot.orientation = orientation;
    slot.used = true;
    ++g_live[kind];
    return &slot;
  }
  return nullptr;
}

void rl_instance_destroy(rl_instance* instance) {
  if (!instance || !instance->used) return;
  std::lock_guard<std::mutex> hold(g_lock);
  --g_live[instance->kind];
  *instance = rl_instance{};
}

int rl_instance_live_count(rl_instance_kind kind) {
  std::lock_guard<std::mutex> hold(g_lock);
  return kind < RL_INSTANCE_KIND_COUNT ? g_live[kind] : 0;
}

void rl_instance_set_limit(rl_instance_kind kind, int limit) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (kind < RL_INSTANCE_KIND_COUNT) g_limit[kind] = limit;
}
