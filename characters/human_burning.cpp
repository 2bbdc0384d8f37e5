/*
 * Runs fires on humans from a small fixed table of slots, each tying a burning human to its
 * effects and to whoever gets the credit. human_set_on_fire claims a slot, raises the burning flag
 * and deals the ignition damage; humans_burning_pass then deals damage over time, spreads the fire
 * and ends it. human_extinguish is where the flag, the effects and the slot are cleared together,
 * so a fire should be ended through it. burning_init has to run first for the effects to appear.
 */
#include "characters/human_burning.h"

#include "app/gameflow.h"
#include "app/match_state.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/character_services.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_hit_hooks.h"
#include "render/scene/render_world.h"
#include "world/camera_position.h"
#include "world/effect_hooks.h"
#include "world/world.h"

namespace {

constexpr const char* FIRE_EFFECT_NAMES[BURNING_EFFECTS] = {"human_fire_leg", "char_fire_arm_left_a",
                                                            "char_fire_torso_a"};
// Entry i is the body tag that effect i hangs on, so both tables must keep the same order, and
// TORSO_EFFECT must index the torso pair.
constexpr const char* FIRE_TAGS[BURNING_EFFECTS] = {"l-thigh", "r-thigh", "pelvis"};
constexpr int TORSO_EFFECT = 2;
constexpr uint32_t NO_EFFECT = 0xffffffffu;

burning_slot g_slots[BURNING_SLOTS];
// A negative row means no effect is created; the human still burns and takes damage.
int g_fire_rows[BURNING_EFFECTS] = {-1, -1, -1};

bool gone_dead_or_off_screen(const burning_slot& slot) {
  human* h = human_from_handle(slot.human);
  // A true result from the frustum test counts as off screen here.
  return !h || h->is_dead() || camera_frustum_test_sphere(h->position, BURNING_OFF_SCREEN_RADIUS);
}

// The slot for a new fire: a free one; else one whose human is gone, dead or off screen; else the
// one whose human is farthest from the camera. A taken slot's fire is put out first.
burning_slot* choose_slot() {
  for (burning_slot& s : g_slots)
    if (s.human == OBJECT_HANDLE_NONE) return &s;
  burning_slot* chosen = nullptr;
  for (burning_slot& s : g_slots) {
    if (gone_dead_or_off_screen(s)) {
      chosen = &s;
      break;
    }
  }
  if (!chosen) {
    // Starting below zero lets even a distance of 0 win, so a slot is chosen although no human is
    // far away. Squared distances are enough for ranking.
    float farthest = -1.0f;
    for (burning_slot& s : g_slots) {
      const human* h = human_from_handle(s.human);
      const float d = h ? vector3_distance_squared(h->position, camera_world_position()) : 0.0f;
      if (d > farthest) {
        farthest = d;
        chosen = &s;
      }
    }
  }
  // Finds the slot by its handle, so the old effects are stopped even when the human no longer
  // exists.
  human_extinguish(chosen->human);
  if (chosen->human != OBJECT_HANDLE_NONE) *chosen = burning_slot{};  // a slot whose human is gone
  return chosen;
}

burning_slot* slot_of(object_handle handle) {
  // Free slots hold this handle too; without the check, one of them would be returned as a match.
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  for (burning_slot& s : g_slots)
    if (s.human == handle) return &s;
  return nullptr;
}

// A torso effect that was made and has gone ends the fire; one never made (no effects) does not.
bool torso_effect_lives(const burning_slot& slot) {
  const object_handle e = slot.effects[TORSO_EFFECT];
  return e == OBJECT_HANDLE_NONE || object_from_handle(e) != nullptr;
}

// Scaled by frame time to keep the rate steady: a 0.02 s frame costs 0.2 hit points.
void burn(human* h, human* attacker, float frame_time) {
  human_apply_damage(h, attacker, BURNING_DAMAGE_PER_SECOND * frame_time, HUMAN_HIT_GENERIC, nullptr, nullptr, false,
                     false);
}

void spread_from(human* burning, float frame_time) {
  for (int i = 0; i < human_count(); ++i) {
    human* other = human_of(human_at(i));
    if (!other || other == burning || other->is_dead() || human_is_burning(other)) continue;
    if ((other->human_flags[0] & HUMAN_F0_FIREPROOF) || other->vehicle_handle != OBJECT_HANDLE_NONE) continue;
    // Compared squared: 1.21 is 1.1 m squared, and a human at exactly that distance does not catch
    // fire.
    if (vector3_distance_squared(other->position, burning->position) >= BURNING_SPREAD_DISTANCE_SQUARED) continue;
    // A newly lit human takes this frame's burn at once, on top of its ignition damage.
    if (human_set_on_fire(other, burning)) burn(other, burning, frame_time);
  }
}

}  // namespace

void burning_init() {
  for (burning_slot& s : g_slots) s = burning_slot{};
  for (int i = 0; i < BURNING_EFFECTS; ++i)
    g_fire_rows[i] = character_services_get().effect_find_index(FIRE_EFFECT_NAMES[i]);
}

const burning_slot* burning_slots() { return g_slots; }

bool human_is_burning(const human* h) { return h && (h->human_flags[1] & HUMAN_F1_BURNING); }

bool human_set_on_fire(human* h, human* igniter) {
  // 2.
  if (!h || human_is_burning(h) || (h->is_local_player && human_is_protected_character(h))) return false;
  // 1.
  burning_slot* slot = choose_slot();
  // 3.
  slot->human = h->handle;
  for (int i = 0; i < BURNING_EFFECTS; ++i) {
    const uint32_t made = g_fire_rows[i] < 0 ? NO_EFFECT
                                             : world_effect_hooks_get().effect_create_on_object(
                                                   g_fire_rows[i], h->handle, h->find_tag(FIRE_TAGS[i]), true);
    // Failed effects are stored as no handle, which torso_effect_lives tells apart from an effect
    // that was made and has since gone.
    slot->effects[i] = made == NO_EFFECT ? OBJECT_HANDLE_NONE : static_cast<object_handle>(made);
  }
  h->human_flags[1] |= HUMAN_F1_BURNING;
  // 4.
  if (!h->is_dead() && !h->is_local_player) {
    if (h->subtype == OBJECT_SUBTYPE_NPC) character_ai_services_get().npc_ai_mark_burning(h);
    human_apply_damage(h, igniter, random_float_range(BURNING_IGNITE_DAMAGE_MIN, BURNING_IGNITE_DAMAGE_MAX),
                       HUMAN_HIT_GENERIC, nullptr, nullptr, false, false);
  }
  // 5. Credit follows a chain of burning humans back to the first attacker.
  slot->attacker = igniter ? igniter->handle : OBJECT_HANDLE_NONE;
  // If A lights B and burning B lights C, C's slot copies A from B's slot. A burning local player
  // keeps the credit for itself.
  if (igniter && human_is_burning(igniter) && !igniter->is_local_player) {
    if (const burning_slot* from = slot_of(igniter->handle)) slot->attacker = from->attacker;
  }
  // Clears the timer of an earlier fire, which would otherwise put this one out on the next pass.
  h->hits.burn_timer = timestamp{};
  return true;
}

void human_extinguish(object_handle handle) {
  burning_slot* slot = slot_of(handle);
  if (!slot) return;
  if (human* h = human_from_handle(handle)) h->human_flags[1] &= ~HUMAN_F1_BURNING;
  for (object_handle e : slot->effects)
    if (e != OBJECT_HANDLE_NONE) world_effect_hooks_get().effect_stop_handle(e, 1);
  *slot = burning_slot{};
}

void humans_burning_pass(float frame_time) {
  for (burning_slot& slot : g_slots) {
    if (slot.human == OBJECT_HANDLE_NONE) continue;
    // 1.
    human* h = human_from_handle(slot.human);
    if (!h) {
      slot = burning_slot{};
      continue;
    }
    human* attacker = human_from_handle(slot.attacker);
    timestamp& timer = h->hits.burn_timer;
    // 2.
    const bool out = timestamp_valid(timer) && timestamp_elapsed(timer);
    if ((h->human_flags[0] & HUMAN_F0_FIREPROOF) || !torso_effect_lives(slot) || out) {
      human_extinguish(slot.human);  // 3.
      continue;
    }
    if (!h->is_dead()) {
      burn(h, attacker, frame_time);
      if (h->subtype == OBJECT_SUBTYPE_PLAYER && !timestamp_valid(timer)) timestamp_set(timer, BURNING_PLAYER_MS);
    }
    // Tested again because the burn above may have killed the human this frame.
    if (h->is_dead() && !timestamp_valid(timer)) timestamp_set(timer, BURNING_BODY_MS);
    // In multiplayer only the host spreads fire.
    if (!game_is_multiplayer() || multi_is_host()) spread_from(h, frame_time);
  }
}
