#include "characters/human_hit_hooks.h"

#include <algorithm>

#include "base/hook_table.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/human_hits.h"
#include "characters/human_impacts.h"
#include "world/world.h"

namespace {

human_hit_calls g_calls;

float one(const weapon_info*) { return 1.0f; }
float zero(const weapon_info*) { return 0.0f; }
bool no_weapon(const weapon_info*) { return false; }
const weapon_info* no_nano_rifle() { return nullptr; }
const char* no_shake(const weapon_info*) { return nullptr; }
bool no_pass(const vector3&, const vector3&, object*) { return false; }
void count_blood(human*, const vector3&, int) { ++g_calls.blood_effects; }
void count_decal(human*, const char*, const vector3&, const vector3&) { ++g_calls.blood_decals; }
void count_impact(const vector3&, const vector3&) { ++g_calls.impact_effects; }
// Keeps the pointer and not the text, so the name has to outlive the tally; the names
// human_hits.cpp passes itself are string literals.
void count_shake(const char* name, float) {
  ++g_calls.camera_shakes;
  g_calls.last_shake = name;
}
// Looks the handle up on every call, so the answer follows a change of local player.
object* local_player() { return object_from_handle(local_player_handle()); }
vector3 camera_x() { return {1.0f, 0.0f, 0.0f}; }
float unscaled(const human*) { return 1.0f; }
bool no_cover(const human*, vector3*) { return false; }
object* no_turret(object*) { return nullptr; }

constexpr human_hit_hooks DEFAULTS = {
    .weapon_headshot_multiplier = one,
    .weapon_ragdoll_chance = zero,
    .weapon_is_nano_rifle = no_weapon,
    .nano_rifle = no_nano_rifle,
    .weapon_damage = zero,
    .weapon_player_hit_shake = no_shake,
    .shot_passes_through = no_pass,
    .blood_effect = count_blood,
    .blood_decal = count_decal,
    .impact_effect = count_impact,
    .camera_shake = count_shake,
    .camera_target = local_player,
    .camera_right = camera_x,
    .cover_normal = no_cover,
    .item_turret = no_turret,
    .player_explosion_radius_scale = unscaled,
};

human_hit_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(human_hit_hooks, g_hooks, DEFAULTS);

// The last argument is ignored, because human_explosion_push tries to ragdoll the human in every
// case.
void human_ai_stand_in_knock_down(human* h, const vector3& impulse, const vector3& spin, bool) {
  ++g_calls.ai_knock_downs;
  human_explosion_push(h, impulse, spin);
}

// The damage is clamped before the cast, which then drops the fraction: 37.8 becomes 37 and 250
// becomes 100.
void human_ai_stand_in_flinch(human* h, const vector3& direction, float damage) {
  ++g_calls.ai_flinches;
  human_play_hit_reaction(h, direction, static_cast<int>(std::clamp(damage, 0.0f, 100.0f)), -1);
}

human_hit_hooks& human_hit_hooks_get() { return g_hooks; }
// Assigns in place, so references handed out earlier stay valid and see the defaults again.
void human_hit_hooks_reset() {
  g_hooks = DEFAULTS;
  g_calls = human_hit_calls{};
}
human_hit_calls& human_hit_calls_get() { return g_calls; }
