#include "characters/player_pickups.h"

#include "base/hook_table.h"
#include "characters/player.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_TYPE_ITEM = 1;

// Until the weapons subsystem installs its items' touches, no object is a candidate.
bool no_candidate(object*) { return false; }
bool no_touch(object*, object*) { return false; }
void keep_mark(object*) {}

const player_pickup_hooks DEFAULTS{
    .candidate = no_candidate, .touch_test = no_touch, .touch = no_touch, .untouched = keep_mark};
player_pickup_hooks g_hooks = DEFAULTS;

struct prompt_record {
  object_handle player = OBJECT_HANDLE_NONE;
  object_handle item = OBJECT_HANDLE_NONE;
};
prompt_record g_prompts[PLAYER_PICKUP_PROMPTS_MAX];

// The player's record, taken when it has none; null when every record is another player's.
prompt_record* prompt_of(object_handle player, bool take) {
  prompt_record* free_record = nullptr;
  for (prompt_record& r : g_prompts) {
    if (r.player == player) return &r;
    if (!free_record && (r.player == OBJECT_HANDLE_NONE || !object_from_handle(r.player))) free_record = &r;
  }
  if (!take || !free_record) return nullptr;
  *free_record = prompt_record{player, OBJECT_HANDLE_NONE};
  return free_record;
}

// The candidates are taken first: a touch may create or destroy items and change the list.
int collect(object_handle* out) {
  world& wm = world_main();
  if (!wm.objects) return 0;
  const world_object_list& list = wm.type_lists[OBJECT_TYPE_ITEM];
  int n = 0;
  for (int i = 0; i < list.count && n < PLAYER_PICKUP_SCAN_MAX; ++i) {
    object* o = wm.objects[list.items[i]];
    if (o && g_hooks.candidate(o)) out[n++] = o->handle;
  }
  return n;
}

}  // namespace

HOOK_TABLE_DEFINE(player_pickup_hooks, g_hooks, DEFAULTS);

player_pickup_hooks& player_pickup_hooks_get() { return g_hooks; }
void player_pickup_hooks_reset() { g_hooks = DEFAULTS; }

int player_pickup_scan(player* p) {
  if (!p) return 0;
  prompt_record* prompt = prompt_of(p->handle, true);
  if (prompt) prompt->item = OBJECT_HANDLE_NONE;
  if (p->is_being_destroyed()) return 0;
  static object_handle candidates[PLAYER_PICKUP_SCAN_MAX];
  const int n = collect(candidates);
  int touched = 0;
  float best = 0.0f;
  for (int i = 0; i < n; ++i) {
    object* it = object_from_handle(candidates[i]);
    if (!it || !g_hooks.candidate(it)) continue;
    if (!g_hooks.touch_test(p, it)) {
      g_hooks.untouched(it);
      continue;
    }
    ++touched;
    // The item's position before the touch: a script may destroy it.
    const float distance = vector3_distance_squared(it->position, p->position);
    if (!g_hooks.touch(p, it) || !prompt) continue;
    if (prompt->item == OBJECT_HANDLE_NONE || distance < best) {
      prompt->item = candidates[i];
      best = distance;
    }
  }
  return touched;
}

object_handle player_pickup_prompt(const player* p) {
  const prompt_record* r = p ? prompt_of(p->handle, false) : nullptr;
  return r ? r->item : OBJECT_HANDLE_NONE;
}
