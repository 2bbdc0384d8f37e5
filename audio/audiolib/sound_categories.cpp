/*
 * Keeps the volume each category plays at and fades it over time. User volume changes, duck starts
 * and duck ends set targets, and the category job moves the values there one step per call. A duck
 * start marks all but the focused and the exempt categories; audiolib_category_get_volume_scaled
 * multiplies a marked category's volume by the one shared duck level. The marks stay through the
 * fade back, and the job clears them once the level is at 1.0.
 */
#include "audio/audiolib/sound_categories.h"

#include <cmath>

#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/foley_settings.h"
#include "audio/audiolib/name_map.h"
#include "audio/audiolib/voice_layer.h"
#include "base/hash.h"
#include "base/sync.h"

namespace {

struct ducking_state {
  bool on = false;
  int focused = -1;
  float level = 1.0f;
  float target = 1.0f;
  // 0 when no fade runs; the job uses this to tell a finished fade from one still moving.
  int64_t end_ms = 0;
  float configured_level = 0.5f;
  int32_t fade_ms = 500;
};

struct category_table {
  audiolib_category* categories = nullptr;
  int count = 0;
  float user_volumes[AUDIOLIB_USER_CATEGORIES] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  ducking_state duck;
};

category_table g_categories;

critical_section* category_lock() { return critical_section_of<struct audiolib_category_lock>(); }

// Turns an index outside the table, -1 included, into null, so callers need only one test.
audiolib_category* at(int index) {
  return index >= 0 && index < g_categories.count ? &g_categories.categories[index] : nullptr;
}

// One step of a fade: towards the target by |target - level| / d, d the hundredths of a second left
// (1..100); at the target once within 0.001 of it, or when no fade runs.
void fade_step(float* level, float target, int64_t* end_ms, int64_t now_ms) {
  if (*level != target && *end_ms != 0 && now_ms < *end_ms) {
    int64_t d = (*end_ms - now_ms) / 100;
    // The step is per call, not per elapsed time. Going from 1.0 to 0.5 with 500 ms left, d is 5
    // and the level drops by 0.1 to 0.9. Under 200 ms left d is 1, and the step covers the whole
    // remaining distance.
    d = d < 1 ? 1 : (d > 100 ? 100 : d);
    const float step = std::fabs(target - *level) / static_cast<float>(d);
    *level += target > *level ? step : -step;
    if (std::fabs(*level - target) >= 0.001f) return;
  }
  *level = target;
  *end_ms = 0;
}

// Asked only when a duck starts, to place the marks; the volume query reads the flag alone.
bool never_ducked(const audiolib_category& c) {
  return c.name_crc == crc_string("SYSTEM", 0) || c.name_crc == crc_string("VOICE_KRD_RADIO", 0);
}

}  // namespace

void audiolib_categories_attach(audiolib_category* table, int count) {
  critical_section_guard guard(category_lock());
  g_categories.categories = table && count > 0 ? table : nullptr;
  g_categories.count = g_categories.categories ? count : 0;
}

audiolib_category* audiolib_category_at(int index) { return at(index); }

int audiolib_category_count() { return g_categories.count; }

int audiolib_category_find_crc(uint32_t name_crc) {
  const int32_t index = audiolib_name_map_get(name_crc);
  // A foley of the same name takes the map's entry; the index must name this category.
  const audiolib_category* c = at(index);
  return c && c->name_crc == name_crc ? index : -1;
}

int audiolib_category_find(const char* name) {
  if (!name || g_categories.count == 0) return -1;
  return audiolib_category_find_crc(crc_string(name, 0));
}

int audiolib_category_get_volume_scaled(int category, float* out, bool apply_duck, voice_instance* instance) {
  critical_section_guard guard(category_lock());
  if (g_categories.count == 0) return AUDIOLIB_NOT_STARTED;
  if (!out) return AUDIOLIB_BAD_ARGUMENT;
  const audiolib_category* c = at(category);
  if (!c) return AUDIOLIB_BAD_CATEGORY;
  *out = c->volume;
  const ducking_state& duck = g_categories.duck;
  const bool ducks = apply_duck && duck.on && (c->flags & CATEGORY_DUCKED) && g_categories.user_volumes[2] > 0.0f;
  // Cleared before the early return, so a mark from an earlier call does not outlast the duck.
  if (instance) instance->ducked = false;
  if (!ducks || (instance && instance->no_duck)) return 0;
  *out *= duck.level;
  if (instance) instance->ducked = true;
  return 0;
}

// Takes a place under the limit: with max_instances 2 and two live, a third is refused.
// audiolib_category_count_dec gives the place back.
bool audiolib_category_count_inc(int index) {
  critical_section_guard guard(category_lock());
  audiolib_category* c = at(index);
  if (!c) return true;  // a foley without a category is not counted
  if (c->max_instances != 0 && c->live_count >= c->max_instances) return false;
  ++c->live_count;
  return true;
}

bool audiolib_category_count_dec(int index) {
  critical_section_guard guard(category_lock());
  audiolib_category* c = at(index);
  if (!c || c->live_count == 0) return false;
  --c->live_count;
  return true;
}

bool audiolib_category_flag08(int index) {
  const audiolib_category* c = at(index);
  return c && (c->flags & CATEGORY_FLAG_08);
}

bool audiolib_category_silent(int index) {
  const audiolib_category* c = at(index);
  return c && c->volume <= CATEGORY_SILENT_VOLUME;
}

bool audiolib_category_flag10(int index) {
  const audiolib_category* c = at(index);
  return c && (c->flags & CATEGORY_FLAG_10);
}

int audiolib_category_kind(int index) {
  const audiolib_category* c = at(index);
  return c ? c->attenuation_kind : 0;
}

void audiolib_category_cone(int index, float* angle, float* volume) {
  // -1 and 0xffff both have bit 15 set, so an index meaning "none" gets the defaults in either
  // form.
  const audiolib_category* c = (index & 0x8000) ? nullptr : at(index);
  if (angle) *angle = c ? c->cone_angle : CATEGORY_CONE_ANGLE_DEFAULT;
  if (volume) *volume = c ? c->cone_volume : CATEGORY_CONE_VOLUME_DEFAULT;
}

void audiolib_categories_user_volume(int user_category, float volume, float previous) {
  critical_section_guard guard(category_lock());
  if (user_category < 0 || user_category >= AUDIOLIB_USER_CATEGORIES) return;
  g_categories.user_volumes[user_category] = volume;
  for (int i = 0; i < g_categories.count; ++i) {
    audiolib_category& c = g_categories.categories[i];
    if (c.user_category != user_category) continue;
    // The category job carries the volume to this target on a later pass.
    c.target_volume = volume;
    if (previous == 0.0f) c.volume = volume;
  }
}

void audiolib_ducking_reset() {
  critical_section_guard guard(category_lock());
  const audiolib_foley_settings& s = audiolib_foley_settings_get();
  // Categories may still carry CATEGORY_DUCKED, but the mark does nothing while ducking is off,
  // and the next duck start rewrites it on all of them.
  g_categories.duck = ducking_state();
  g_categories.duck.configured_level = s.duck_volume;
  g_categories.duck.fade_ms = s.duck_fade_ms;
  for (float& v : g_categories.user_volumes) v = 1.0f;
}

int audiolib_duck_start(int category, float level) {
  if (!audiolib_is_started()) return AUDIOLIB_NOT_STARTED;
  critical_section_guard guard(category_lock());
  if (g_categories.count == 0) return -1;
  if (!at(category)) return AUDIOLIB_BAD_CATEGORY;
  ducking_state& duck = g_categories.duck;
  // A negative level keeps the one configured before.
  if (level >= 0.0f) duck.configured_level = level;
  if (duck.on && duck.focused == category) return 0;
  for (int i = 0; i < g_categories.count; ++i) {
    audiolib_category& c = g_categories.categories[i];
    const bool ducked = i != category && !never_ducked(c);
    // Written for the whole table, so a change of focus unmarks the new category and marks the old
    // one unless it is exempt.
    c.flags = static_cast<uint8_t>(ducked ? c.flags | CATEGORY_DUCKED : c.flags & ~CATEGORY_DUCKED);
  }
  duck.focused = category;
  // With a duck already running the level is kept, so a change of focus fades on from there
  // without a jump.
  if (!duck.on) duck.level = 1.0f;
  duck.target = duck.configured_level;
  duck.end_ms = audiolib_now_ms() + duck.fade_ms;
  duck.on = true;
  return 0;
}

int audiolib_duck_end() {
  if (!audiolib_is_started()) return AUDIOLIB_NOT_STARTED;
  critical_section_guard guard(category_lock());
  if (g_categories.count == 0) return -1;
  ducking_state& duck = g_categories.duck;
  // A repeated call finds the target at 1.0 already and does not push the end of the fade back.
  if (duck.on && duck.target != 1.0f) {
    duck.target = 1.0f;
    duck.end_ms = audiolib_now_ms() + duck.fade_ms;
  }
  return 0;
}

int audiolib_is_ducking() {
  if (!audiolib_is_started()) return AUDIOLIB_NOT_STARTED;
  critical_section_guard guard(category_lock());
  return g_categories.duck.on ? 1 : 0;
}

float audiolib_duck_level() {
  critical_section_guard guard(category_lock());
  return g_categories.duck.level;
}

bool audiolib_foley_cat_process(void* user, int64_t now_ms, int64_t elapsed_ms) {
  (void)user;
  (void)elapsed_ms;
  critical_section_guard guard(category_lock());
  ducking_state& duck = g_categories.duck;
  fade_step(&duck.level, duck.target, &duck.end_ms, now_ms);
  // The exact comparison works because fade_step assigns the target itself when it ends. Clearing
  // the marks any earlier would make the ducked categories jump to full volume in the middle of
  // the fade.
  if (duck.on && duck.end_ms == 0 && duck.level == 1.0f) {
    for (int i = 0; i < g_categories.count; ++i)
      g_categories.categories[i].flags &= static_cast<uint8_t>(~CATEGORY_DUCKED);
    duck.focused = -1;
    duck.on = false;
  }
  for (int i = 0; i < g_categories.count; ++i) {
    audiolib_category& c = g_categories.categories[i];
    fade_step(&c.volume, c.target_volume, &c.fade_end_ms, now_ms);
  }
  return false;  // runs for as long as the library
}
