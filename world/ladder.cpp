/*
 * Keeps a ladder's stored state, turns heights into rungs and back for the climbing code, and
 * switches ladders on or off as their building is damaged. A building event reaches
 * ladder_building_changed, which asks the hook table for damage and motion and passes the verdict
 * to set_enabled. The hook table exists as defaults, as the installed set and as the set in use; a
 * reset copies the installed one over the one in use.
 */
#include "world/ladder.h"

#include <algorithm>
#include <cmath>

#include "base/hook_table.h"
#include "world/nav_hooks.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/script_listeners.h"
#include "world/world.h"

namespace {

constexpr uint8_t SUBTYPE_BUILDING = 1;
const vector3 HANG_OFFSET{0.0f, -0.125f, -0.555f};
const vector3 SLIDE_OFFSET{0.005f, -0.037f, -0.35f};

// With this default, a slide that reaches the foot finds no ground and ends by letting go instead
// of with the bottom exit.
bool no_ground(const vector3&, const vector3&) { return false; }
float undamaged(object*) { return 0.0f; }
bool stands_still(object*) { return false; }

int no_loop(int, const vector3&, bool) { return -1; }
void no_loop_update(int, const vector3&, float) {}
void no_loop_stop(int) {}
void no_one_shot(int, const vector3&) {}

ladder_hooks defaults() {
  return {no_ground, undamaged, stands_still, no_loop, no_loop_update, no_loop_stop, no_one_shot};
}

const ladder_hooks DEFAULT_HOOKS = defaults();
// The order of these definitions matters: each table is initialised from the one above it.
ladder_hooks g_installed = DEFAULT_HOOKS;
ladder_hooks g_hooks = g_installed;

ladder_hooks& hooks() { return g_hooks; }

ladder* first_ladder_child(object* building) {
  object* child = building->first_child;
  // The walk ends at a null link or back at the first child; the guard bounds it at 4096 steps
  // should the sibling links form a loop that misses the first child.
  for (int guard = 0; child && guard < 4096; ++guard) {
    if (child->type == OBJECT_TYPE_LADDER) return static_cast<ladder*>(child);
    child = child->next_sibling;
    if (child == building->first_child) break;
  }
  return nullptr;
}

}  // namespace

HOOK_TABLE_DEFINE(ladder_hooks, g_hooks, DEFAULT_HOOKS);

void ladder::get_local_bbox(vector3* min, vector3* max) {
  *min = {-LADDER_HALF_WIDTH, 0.0f, -LADDER_HALF_WIDTH};
  *max = {LADDER_HALF_WIDTH, ladder_height(this), LADDER_HALF_WIDTH};
}

bool ladder::serialize_prop_block(prop_block* block, bool read) {
  // The base object's properties come first, and its failure ends the call before the ladder's own
  // are touched.
  if (!object::serialize_prop_block(block, read)) return false;
  if (read) {
    prop_block_get_value(pk_ladder_rungs.hash, block, &rungs, sizeof rungs);
    if (rungs < 0) rungs = 0;
    // Preset to 1, so a block without the property leaves the ladder enabled. Any other non-zero
    // value is stored as 1.
    uint8_t value = 1;
    prop_block_get_value(pk_ladder_enabled.hash, block, &value, sizeof value);
    enabled = value ? 1 : 0;
    spare = 0;
    // The climber count is not stored, so a ladder that was just read starts with nobody on it.
    users = 0;
    return true;
  }
  return prop_block_set_value(block, pk_ladder_rungs.hash, &rungs, sizeof rungs) &&
         prop_block_set_value(block, pk_ladder_enabled.hash, &enabled, sizeof enabled);
}

int ladder::get_save_kind() { return enabled ? SAVE_KIND_KEEP : SAVE_KIND_PROPERTIES; }

// Switching off does not touch climbers here; human_ladder_update sees the flag in its next step
// and lets them go.
void ladder::set_enabled(bool on) {
  enabled = on ? 1 : 0;
  if (on) nav_hooks_get().ladder_points_fix(position);
}

ladder* ladder_from_handle(object_handle handle) {
  object* obj = object_from_handle(handle);
  return obj && obj->type == OBJECT_TYPE_LADDER ? static_cast<ladder*>(obj) : nullptr;
}

float ladder_height(const ladder* l) { return static_cast<float>(l->rungs) * LADDER_RUNG_HEIGHT; }

int ladder_rung_at(const ladder* l, float y) {
  // The cast truncates toward zero. At 0.375 m above the base, -4 * 0.675 = -2.7 becomes -2,
  // giving rung 8, the very rung whose hanging point on an upright ladder lies at that height.
  return std::max(0, LADDER_BOTTOM_RUNG - static_cast<int>(-4.0f * (y - l->position.y + 0.3f)));
}

float ladder_rung_position(const ladder* l, float y) {
  return 4.0f * (y - l->position.y + 0.125f) + static_cast<float>(LADDER_BOTTOM_RUNG);
}

int ladder_grab_rung(const ladder* l, float y) {
  // The small addition keeps a height exactly on a rung from being truncated to the rung below by
  // rounding.
  int r = static_cast<int>(ladder_rung_position(l, y) + 0.001f);
  // Leaves a rung that differs from the rung count by a multiple of three. With 20 rungs, 13 gives
  // 2993 % 3 = 2 and so 11. The 3000 keeps the remainder from going negative and, being a multiple
  // of three, does not shift the pattern.
  r -= (r - l->rungs + 3000) % 3;
  r = std::min(r, static_cast<int>(l->rungs));
  // With 20 rungs, rung 6 snaps down to 5, below the bottom one, and is raised to 8.
  if (r < LADDER_BOTTOM_RUNG) r += 3;
  return r;
}

vector3 ladder_hanging_point(const ladder* l, int rung) {
  float rise = static_cast<float>(rung - LADDER_BOTTOM_RUNG) * LADDER_RUNG_HEIGHT;
  return l->position + l->orientation.up * rise + vector3_rotated(HANG_OFFSET, l->orientation);
}

vector3 ladder_sliding_line(const ladder* l) {
  vector3 offset = vector3_rotated(SLIDE_OFFSET, l->orientation);
  // Callers get a point for horizontal use only: the slide takes x and z from it and sets its
  // vertical speed itself.
  offset.y = 0.0f;
  return l->position + offset;
}

bool ladder_building_changed(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_MOVER || obj->subtype != SUBTYPE_BUILDING) return false;
  const ladder_hooks& h = hooks();
  float d = h.building_damage(obj);
  // Damage above 0 and up to 0.025 changes nothing: at 0.01 an enabled ladder stays enabled and a
  // disabled one stays disabled.
  if (d == 0.0f || d > LADDER_DISABLE_DAMAGE)
    if (ladder* l = first_ladder_child(obj)) l->set_enabled(d == 0.0f && !h.building_moves(obj));
  // True says the object is a building, whether or not it has a ladder.
  return true;
}

int ladder_on_building_event(int /*event*/, uint32_t handle, uint32_t /*other*/, float /*value*/, uint32_t /*data*/) {
  if (handle == OBJECT_HANDLE_NONE) return 0;
  return ladder_building_changed(object_from_handle(handle)) ? 2 : 0;
}

ladder_hooks& ladder_hooks_get() { return hooks(); }

void ladder_hooks_install(const ladder_hooks& installed) {
  // Each slot the caller leaves null keeps its default.
  const ladder_hooks d = defaults();
  auto take = [](auto mine, auto fallback) { return mine ? mine : fallback; };
  g_installed.ground_below = take(installed.ground_below, d.ground_below);
  g_installed.building_damage = take(installed.building_damage, d.building_damage);
  g_installed.building_moves = take(installed.building_moves, d.building_moves);
  g_installed.foley_loop_start = take(installed.foley_loop_start, d.foley_loop_start);
  g_installed.foley_loop_update = take(installed.foley_loop_update, d.foley_loop_update);
  g_installed.foley_loop_stop = take(installed.foley_loop_stop, d.foley_loop_stop);
  g_installed.foley_play = take(installed.foley_play, d.foley_play);
  // Installing also replaces the table in use, so changes made through ladder_hooks_get are lost.
  hooks() = g_installed;
}

void ladder_hooks_reset() { hooks() = g_installed; }

bool ladder_install() {
  static int listener = -1;
  // Registers again only when the remembered listener is no longer valid, so repeated calls do not
  // handle an event twice.
  if (!script_listener_valid(listener))
    listener =
        script_listener_add(SCRIPT_EVENT_BUILDING_DAMAGED, SCRIPT_LISTENER_ANY_OBJECT, ladder_on_building_event, 0);
  return listener >= 0;
}
