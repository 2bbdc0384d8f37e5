/*
 * Spins a grinder up while its trigger is held and answers true on the update in which the charge
 * is full. grinder_update decides whether the weapon may spin, passes that to grinder_charge_step
 * and calls grinder_effects when the charge starts, fills or is lost. The state lies in the weapon
 * itself: charge, glow, and the running sounds and effects, where -1 and OBJECT_HANDLE_NONE mean
 * none. Two ammunition helpers for weapons in general stand beside it.
 */
#include "weapons/grinder.h"

#include <algorithm>

#include "app/upgrades.h"
#include "camera/camera_shake.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "services/audio_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/weapon_records.h"

namespace {

constexpr int32_t GRINDER_ALERT_MS = 2000;

// Resets the instance after stopping it, so a second call does nothing.
void stop_sound(int* instance, int fade_ms) {
  if (*instance < 0) return;
  audio_services_get().weapon_sound_stop(*instance, fade_ms);
  *instance = -1;
}

int play_at_weapon(weapon* w, int sound) {
  if (sound < 0) return -1;
  return audio_services_get().alr_play(sound, w->position, 1.0f);
}

void stop_effect(object_handle* effect) {
  if (*effect == OBJECT_HANDLE_NONE) return;
  weapon_services_table_get().effect_stop(*effect);
  *effect = OBJECT_HANDLE_NONE;
}

object_handle start_effect(weapon* w, int row) {
  if (row < 0) return OBJECT_HANDLE_NONE;
  return weapon_services_table_get().effect_create(w->handle, row, w->tags[WEAPON_TAG_MUZZLE_FLASH], true);
}

// The upgrade counts in single player alone; it changes both the spin rate and the running sound.
bool upgraded() { return !weapon_services_table_get().is_multiplayer() && player_upgrade_enabled("grinder_faster"); }

// The trigger's latch: a press while it is set waits for the running shot; otherwise it is cleared
// (with its release hook) so the next charge starts afresh. True when the grinder may spin.
bool clear_latch(weapon* w, bool pressed) {
  const bool latched = (w->state_flags & WEAPON_TRIGGER_HELD) != 0;
  if (pressed && latched) return false;
  if (latched) weapon_set_trigger(w, false);
  w->shots_fired = 0;
  return true;
}

}  // namespace

bool weapon_has_usable_ammo(const weapon* w) {
  if (!w || !w->winfo) return false;
  // Some weapons pass with no rounds at all: the repair class, melee ammunition, and free or
  // unlimited ammunition.
  return w->magazine_rounds + w->reserve_rounds >= 1 || w->winfo->weapon_class == WEAPON_CLASS_REPAIR ||
         w->winfo->ammo_type == AMMO_MELEE || weapon_ammo_is_free(w) || weapon_has_unlimited_ammo(w);
}

void weapon_add_reserve_ammo(weapon* w, int rounds) {
  if (!w) return;
  // Room is measured against a full magazine, not the rounds loaded now: a total of 60 with a
  // magazine of 10 leaves a reserve of 0 to 50. Negative rounds take away, down to 0.
  const int room = std::max(0, weapon_get_max_rounds(w) - weapon_get_magazine_size(w));
  w->reserve_rounds = std::clamp(w->reserve_rounds + rounds, 0, room);
}

void grinder_stop_effects(weapon* w) {
  if (!w) return;
  stop_effect(&w->tool_effect);
  stop_effect(&w->tool_effect_2);
}

// Both effects stop first, so the spin-up and running effects never overlap. Each state has its
// own sound and effect fields.
void grinder_effects(weapon* w, bool running) {
  if (!w || !w->winfo) return;
  const weapon_info* row = w->winfo;
  grinder_stop_effects(w);
  if (!running) {
    stop_sound(&w->loop_sound, GRINDER_RUN_FADE_MS);
    w->sound_instance = play_at_weapon(w, row->secondary_sound);
    w->tool_effect = start_effect(w, row->secondary_special_effect);
    return;
  }
  stop_sound(&w->sound_instance, 0);
  const int sound = upgraded() && row->upgrade_sound >= 0 ? row->upgrade_sound : row->special_sound;
  w->loop_sound = play_at_weapon(w, sound);
  w->tool_effect_2 = start_effect(w, row->special_effect);
}

void grinder_update_effect_glow(weapon* w) {
  if (w && w->tool_effect_2 != OBJECT_HANDLE_NONE)
    weapon_services_table_get().effect_set_param(w->tool_effect_2, GRINDER_GLOW_PARAM, w->glow);
}

// Letting go loses the charge at once while the glow fades over time. At a rate of 2, two frames
// of 0.25 s fill the charge from 0. The caller must empty it after a full answer.
bool grinder_charge_step(float* charge, float* glow, bool spinning, float frame_time, float rate) {
  if (spinning) {
    *charge = std::clamp(*charge + frame_time * rate, 0.0f, 1.0f);
    *glow += frame_time * rate;
  } else {
    *charge = 0.0f;
    *glow -= frame_time * GRINDER_GLOW_FALL;
  }
  *glow = std::clamp(*glow, 0.0f, 1.0f);
  return *charge >= 1.0f;
}

bool grinder_update(weapon* w, bool pressed, float frame_time) {
  const weapon_info* row = w ? w->winfo : nullptr;
  human* h = w ? human_from_handle(w->owner) : nullptr;
  if (!row || !h) return false;
  // Weapons of anyone but the local player skip the charging and get true straight away.
  if (h->handle != weapon_services_table_get().local_player()) return true;
  if (human_get_weapon(h) != w || h->is_dead()) {
    stop_sound(&w->sound_instance, GRINDER_SPIN_FADE_MS);
    grinder_stop_effects(w);
    return false;
  }
  bool spin = pressed;
  if (!weapon_has_ammo(w)) {
    if (pressed && !(w->state_flags & WEAPON_TRIGGER_HELD)) {
      weapon_play_no_ammo_sound(w);
      // Setting the latch keeps the empty sound from repeating on the next updates of the same
      // press.
      weapon_set_trigger(w, true);
    }
    spin = false;
  } else if (!clear_latch(w, pressed)) {
    spin = false;
  }
  if (weapon_is_reloading(w)) spin = false;
  if (h->vehicle_handle != OBJECT_HANDLE_NONE) {
    // Boarding a vehicle throws away the charge gathered so far.
    w->charge = 0.0f;
    spin = false;
  }
  // MINIMAL: the activities subsystem: the activities' weapon block; a press is never held back by
  // it.
  const float before = w->charge;
  if (spin) human_refresh_alert_timer(h, GRINDER_ALERT_MS, true);
  const bool full = grinder_charge_step(&w->charge, &w->glow, spin, frame_time,
                                        upgraded() ? GRINDER_SPIN_RATE_UPGRADED : GRINDER_SPIN_RATE);
  // Comes before the charge is emptied, so the update that fills it shakes with the full charge's
  // strength.
  if (w->charge > 0.0f && row->secondary_camera_shake)
    camera_shake_start(row->secondary_camera_shake, w->charge * GRINDER_SHAKE_SCALE + GRINDER_SHAKE_BASE);
  if (full) {
    // The next shot has to charge from zero again; the glow is left as it is.
    w->charge = 0.0f;
    w->shots_fired = 0;
    grinder_effects(w, true);
    return true;
  }
  if (before <= 0.0f && w->charge > 0.0f) grinder_effects(w, false);
  if (before > 0.0f && w->charge <= 0.0f) grinder_effects(w, false);
  return false;
}
