/*
 * Plays, fades and advances the animations of a player, and records which animation markers they
 * pass. The entries form two groups: synchronised ones, whose times mostly come from one shared
 * phase, and free ones, which run from start to end by themselves. An update turns seconds into
 * ticks, fades and moves the synchronised group, then the free entries, and finally removes those
 * whose target weight is 0. Callers hold a handle made of the entry's id times 16, and as starting
 * an animation again gives a new id, an old handle then stops resolving. Pointers to entries last
 * until the next insertion or removal, since both shift the array.
 */
#include "characters/anim/anim_playback.h"

#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "characters/anim/anim_lib.h"

namespace {

constexpr uint32_t MARKER_TRIGGERED = 0x1;  // bit 3k: passed during the last update
constexpr uint32_t MARKER_ACTIVE = 0x2;     // bit 3k+1: passed since the entry started
constexpr uint32_t MARKER_MUTED = 0x4;      // bit 3k+2: never fires
// Bit 0 of every marker group.
constexpr uint32_t MARKER_TRIGGERED_BITS = 0x09249249u;

// Also right for negative input: -0.25 gives 0.75, which lets phases be subtracted freely.
float fraction(float x) { return x - std::floor(x); }

// With several layer flags set, the lowest layer wins.
int layer_of(uint32_t flags) {
  if (flags & ANIM_PLAY_LAYER1) return 1;
  if (flags & ANIM_PLAY_LAYER2) return 2;
  if (flags & ANIM_PLAY_LAYER3) return 3;
  return 0;
}

bool reversed(const anim_play_entry& e) { return (e.flags & ANIM_PLAY_REVERSED) != 0; }

// Ticks left to the end in the playback direction.
int32_t ticks_left(const anim_play_entry& e) {
  return reversed(e) ? std::max(e.time, 0) : std::max(anim_get_length_ticks(e.anim) - e.time, 0);
}

anim_play_entry* find_play(anim_player_record* r, int play) {
  // A handle is the id times 16, so one with any of the low four bits set is refused; 48 names id
  // 3.
  if (!r || play < 0 || (play & 15) != 0) return nullptr;
  for (int i = 0; i < r->play_count; ++i) {
    if (r->plays[i].anim >= 0 && r->plays[i].id == play >> 4) return &r->plays[i];
  }
  return nullptr;
}

anim_play_entry* resolve_play(int handle, int play) { return find_play(anim_player_resolve(handle), play); }

// Removing the exclusive entry also thaws the player: a frozen player with nothing to stop would
// never advance again.
void remove_at(anim_player_record& r, int i) {
  if (r.plays[i].id == r.exclusive_id) {
    r.exclusive_id = -1;
    r.frozen = false;
  }
  // Shifting instead of swapping keeps the order of the entries, and the freed last place is
  // cleared.
  for (int k = i; k + 1 < r.play_count; ++k) r.plays[k] = r.plays[k + 1];
  --r.play_count;
  r.plays[r.play_count] = anim_play_entry{};
}

// A target weight of 0 marks an entry as finished; a current weight of 0 does not, since a fade-in
// starts there. The loop runs backwards because remove_at moves later entries down.
void remove_silent(anim_player_record& r) {
  for (int i = r.play_count - 1; i >= 0; --i) {
    if (r.plays[i].target_weight == 0.0f) remove_at(r, i);
  }
}

bool check_bound(int anim) {
  if (anim < 0 || anim >= anim_registry_count()) {
    msg_set("anim player: bad animation index %d", anim);
    return false;
  }
  // A valid index is not enough: the data must be loaded too.
  if (!anim_get_image(anim)) {
    const char* name = anim_get_name(anim);
    msg_set("\nAnim '%s' not paged in!", name ? name : "");
    return false;
  }
  return true;
}

// A cleared entry for `layer`: inserted after the last entry whose layer is not above it, or with
// ten playing the weakest below 100 reused in place; null when none is free.
anim_play_entry* take_entry(anim_player_record& r, int layer) {
  int at = -1;
  if (r.play_count < ANIM_PLAY_CAPACITY) {
    at = 0;
    for (int i = 0; i < r.play_count; ++i) {
      // Placing the entry after its own layer keeps lower layers in front. An entry that shares
      // the layer stays ahead of the new one.
      if (r.plays[i].layer <= layer) at = i + 1;
    }
    for (int k = r.play_count; k > at; --k) r.plays[k] = r.plays[k - 1];
    ++r.play_count;
  } else {
    for (int i = 0; i < r.play_count; ++i) {
      const float w = r.plays[i].target_weight;
      // The strict comparison keeps the first of equally weak entries.
      if (w < 100.0f && (at < 0 || w < r.plays[at].target_weight)) at = i;
    }
    if (at < 0) {
      msg_set("anim player: ten animations of weight 100 or more play");
      return nullptr;
    }
    if (r.plays[at].id == r.exclusive_id) r.exclusive_id = -1;
  }
  r.plays[at] = anim_play_entry{};
  return &r.plays[at];
}

int32_t next_id(anim_player_record& r) {
  // Ids run from 1 to the maximum and then start again at 1, so 0 is not handed out.
  r.play_id_counter = r.play_id_counter >= ANIM_PLAY_ID_MAX ? 1 : r.play_id_counter + 1;
  return r.play_id_counter;
}

void start_fade_in(anim_play_entry& e, float blend_s) {
  // A negative blend time asks for the animation's own blend-in, and 0 skips the fade. The fade
  // states are 0 for fading in, 1 for holding and 2 for fading out.
  int32_t blend_in = 0;
  anim_get_blend_times(e.anim, &blend_in, nullptr);
  e.fade_start = 0;
  e.fade_elapsed = 0;
  e.fade_length = blend_s < 0.0f ? blend_in : static_cast<int32_t>(blend_s * ANIM_TICKS_PER_SECOND);
  e.fade_state = e.fade_length > 0 ? 0 : 1;
}

// The entry's time at the shared phase.
int32_t phase_time(const anim_player_record& r, const anim_play_entry& e) {
  // With a length of 1000, phase 0.9 and offset 0.25, the fraction is 0.65 and the time 650;
  // played in reverse, it is 350.
  float f = fraction(r.phase - e.phase_offset);
  if (reversed(e)) f = 1.0f - f;
  return static_cast<int32_t>(std::floor(static_cast<float>(anim_get_length_ticks(e.anim)) * f));
}

void times_from_phase(const anim_player_record& r, anim_play_entry& e) {
  e.time = phase_time(r, e);
  // Equal times mean that no marker counts as crossed by the jump.
  e.previous_time = e.time;
}

float fade_progress(const anim_play_entry& e) {
  // A fade without length counts as complete, which also avoids a division by zero.
  if (e.fade_length <= 0) return 1.0f;
  return std::clamp(static_cast<float>(e.fade_elapsed - e.fade_start) / static_cast<float>(e.fade_length), 0.0f, 1.0f);
}

void fade_step(anim_play_entry& e, int32_t dt, bool time_moved) {
  e.fade_elapsed += dt;
  if (e.fade_state == 0) {
    const float x = fade_progress(e);
    if (x >= 1.0f) e.fade_state = 1;
    e.weight = e.target_weight * x;
    return;
  }
  if (e.fade_state == 1) {
    // Synchronised entries loop, so they have no end to fade towards and hold their weight until
    // they are stopped.
    if (e.flags & ANIM_PLAY_SYNC) {
      e.weight = e.target_weight;
      return;
    }
    int32_t blend_in = 0;
    int32_t blend_out = 0;
    anim_get_blend_times(e.anim, &blend_in, &blend_out);
    // Reverse playback ends at the animation's start, so the blend-in length serves as its
    // fade-out.
    const int32_t b = reversed(e) ? blend_in : blend_out;
    const int32_t d = ticks_left(e);
    if (b <= 0 || b < d) {
      // Without a blend-out due, the weight holds until the entry stands still at its end.
      e.weight = d == 0 && !time_moved ? 0.0f : e.target_weight;
      return;
    }
    // The fade-out starts so that it ends exactly at the end.
    e.fade_start = d - b;
    // With b = 100 and d = 30, the start is -70: the progress is already 0.7, the weight 0.3 of
    // the target, and 30 more ticks complete the fade.
    e.fade_length = b;
    e.fade_elapsed = 0;
    e.fade_state = 2;
    e.weight = e.target_weight * (1.0f - static_cast<float>(b - d) / static_cast<float>(b));
    return;
  }
  const float x = fade_progress(e);
  // The zero target weight lets remove_silent take the entry out at the end of the update.
  if (x >= 1.0f) e.target_weight = 0.0f;
  e.weight = (1.0f - x) * e.target_weight;
}

void fade_out(anim_play_entry& e, float blend_out_s) {
  if (blend_out_s <= 0.0f) {
    e.target_weight = 0.0f;
    e.weight = 0.0f;
    return;
  }
  const int32_t c = static_cast<int32_t>(blend_out_s * ANIM_TICKS_PER_SECOND);
  // A fade must not outlast the ticks that are left to play.
  const int32_t length = std::min(ticks_left(e), c);
  if (e.fade_state == 2) {
    // Only a shorter fade applies; the progress so far is kept.
    if (c >= e.fade_length) return;
    // Keeps the fraction: half of the old fade done with a new length of 60 becomes 30 elapsed
    // ticks, so the weight does not jump.
    e.fade_elapsed = static_cast<int32_t>(static_cast<float>(c) * fade_progress(e));
    e.fade_start = 0;
    e.fade_length = c;
    return;
  }
  // From a fade-in the weight continues down from where the fade-in was.
  const float from = e.fade_state == 0 ? 1.0f - fade_progress(e) : 0.0f;
  // A fade-in that is a quarter done gives 0.75, so the fade-out begins with three quarters behind
  // it, again at a quarter of the weight.
  e.fade_elapsed = static_cast<int32_t>(static_cast<float>(length) * from);
  e.fade_start = 0;
  e.fade_length = length;
  e.fade_state = 2;
}

// Sets bits 0 and 1 of every marker k (of the first ten) of the entry's animation that `fires`.
template <typename fires_fn>
void fire_markers(anim_play_entry& e, fires_fn fires) {
  const int count = std::min(anim_marker_count(e.anim), ANIM_MARKERS_FIRED);
  for (int k = 0; k < count; ++k) {
    int32_t m = 0;
    if (!anim_marker_get(e.anim, k, nullptr, &m) || !fires(m)) continue;
    const int shift = ANIM_MARKER_STATE_BITS * k;
    // The test comes before the bits are set, so a muted marker shows up neither as triggered nor
    // as active.
    if ((e.marker_bits >> shift) & MARKER_MUTED) continue;
    e.marker_bits |= (MARKER_TRIGGERED | MARKER_ACTIVE) << shift;
  }
}

// Moves the time by speed x ticks plus the carried fraction; true when it reached an end.
bool advance_own(anim_play_entry& e, int32_t ticks, bool wrap) {
  const int32_t length = anim_get_length_ticks(e.anim);
  // At speed 0.3, 4 ticks make 1.2: the time moves by 1 and 0.2 is carried over, so slow playback
  // does not lose motion to rounding.
  const float step = e.speed * static_cast<float>(ticks) + e.fractional_ticks;
  const float whole = std::trunc(step);
  e.fractional_ticks = step - whole;
  const int64_t moved = static_cast<int64_t>(whole);
  // The sum is kept in 64 bits so that a large step cannot overflow before it is brought back into
  // range.
  int64_t t = static_cast<int64_t>(e.time) + (reversed(e) ? -moved : moved);
  bool end = false;
  if (wrap) {
    // Forward past the length starts over at 0, backward below 0 at the length.
    if (t > length) t = 0;
    if (t < 0) t = length;
  } else if (t <= 0 && reversed(e)) {
    // An end is reported just in the playback direction; the final clamp covers the other side
    // without reporting one.
    t = 0;
    end = true;
  } else if (t >= length && !reversed(e)) {
    t = length;
    end = true;
  }
  e.time = static_cast<int32_t>(std::clamp<int64_t>(t, 0, length));
  return end;
}

void update_free(anim_player_record& r, anim_play_entry& e, int32_t ticks) {
  // The entry reached its end in an earlier update. Silencing it now rather than then gives its
  // last pose and markers one update in which they can be seen.
  if (e.flags & ANIM_PLAY_FINISHED) {
    e.target_weight = 0.0f;
    e.weight = 0.0f;
  }
  e.previous_time = e.time;
  const bool end = advance_own(e, ticks, false);
  // The fade reads the ticks left, so the time has to be advanced first.
  fade_step(e, ticks, e.time != e.previous_time);
  if (end) {
    if (e.id == r.exclusive_id) {
      // An exclusive animation holds its last pose: the frozen player skips updates until the
      // entry is stopped or removed.
      r.frozen = true;
    } else {
      e.flags |= ANIM_PLAY_FINISHED;
    }
  }
  if (e.weight > 0.0f && !reversed(e)) {
    const int32_t p = e.previous_time;
    const int32_t c = e.time;
    // The interval leaves out the old time and includes the new one, so a marker met exactly at
    // the end of one update does not fire again in the next. Free entries played in reverse fire
    // none.
    fire_markers(e, [p, c](int32_t m) { return p < m && m <= c; });
  }
}

// Long and short animations are summed apart. The short sums decide the cycle just when no long
// entry contributed.
struct cycle_sums {
  float main_sum = 0.0f;
  float main_weight = 0.0f;
  float short_sum = 0.0f;
  float short_weight = 0.0f;
};

// The dominant entry of the synchronised group and the group's cycle length in ticks (0: the
// phase does not move); -1 when no entry counts.
int measure_cycle(const anim_player_record& r, float* cycle) {
  int layer = -1;
  for (int i = 0; i < r.play_count; ++i) {
    const anim_play_entry& e = r.plays[i];
    if (!(e.flags & ANIM_PLAY_SYNC)) continue;
    // The first synchronised entry sets the layer; a higher one takes over once its weight passes
    // 0.1, so an entry that has barely faded in does not yet drive the phase.
    if (layer < 0 || (e.layer > layer && e.weight > 0.1f)) layer = e.layer;
  }
  cycle_sums s;
  int dominant = -1;
  for (int i = 0; i < r.play_count; ++i) {
    const anim_play_entry& e = r.plays[i];
    if (!(e.flags & ANIM_PLAY_SYNC) || e.weight <= 0.0f || (e.flags & (ANIM_PLAY_ADDITIVE | ANIM_PLAY_NO_CYCLE)))
      continue;
    if (e.layer != layer || (dominant >= 0 && e.weight <= r.plays[dominant].weight)) continue;
    const anim_image* image = anim_get_image(e.anim);
    // A stopped entry (speed 0) has no cycle of its own.
    if (!image || image->curve_table != 0 || e.speed == 0.0f) continue;
    const int32_t length = anim_get_length_ticks(e.anim);
    // The length is divided by the speed, so 1000 ticks at speed 2 count as a cycle of 500,
    // weighted by how visible the entry is.
    const float part = e.weight * static_cast<float>(length) / e.speed;
    if (length > ANIM_SYNC_SHORT_TICKS) {
      s.main_sum += part;
      s.main_weight += e.weight;
    } else {
      s.short_sum += part;
      s.short_weight += e.weight;
    }
    dominant = i;
  }
  *cycle = 0.0f;
  if (std::fabs(s.main_weight) > 0.0001f) {
    *cycle = s.main_sum / s.main_weight;
  } else if (std::fabs(s.short_weight) > 0.0001f) {
    *cycle = s.short_sum / s.short_weight;
  }
  return dominant;
}

// Moves a common offset of the group into the shared phase. The difference of phase and offset is
// what sets the times, so they stay the same: 0.9 with 0.25 becomes 0.65 with 0. This works for
// one entry or for two with equal offsets; otherwise nothing changes.
void fold_offsets(anim_player_record& r) {
  anim_play_entry* group[2] = {};
  int n = 0;
  for (int i = 0; i < r.play_count; ++i) {
    if (!(r.plays[i].flags & ANIM_PLAY_SYNC)) continue;
    if (n == 2) return;
    group[n++] = &r.plays[i];
  }
  if (n == 0 || (n == 2 && group[0]->phase_offset != group[1]->phase_offset)) return;
  r.phase -= group[0]->phase_offset;
  if (r.phase < 0.0f) r.phase += 1.0f;
  for (int k = 0; k < n; ++k) group[k]->phase_offset = 0.0f;
}

void update_sync(anim_player_record& r, int32_t ticks) {
  r.previous_phase = r.phase;
  for (int i = 0; i < r.play_count; ++i) {
    // Fades come first because the weights decide which entry dominates and how long the cycle is.
    if (r.plays[i].flags & ANIM_PLAY_SYNC) fade_step(r.plays[i], ticks, true);
  }
  float cycle = 0.0f;
  const int dominant = measure_cycle(r, &cycle);
  if (dominant < 0) {
    // With nothing to drive it, the phase returns to 0 so that the next group starts from the
    // beginning.
    r.phase = 0.0f;
    r.previous_phase = 0.0f;
    return;
  }
  // Whole cycles are dropped: 1500 ticks over a cycle of 1000 move the phase by 0.5.
  const float delta = cycle > 0.0f ? fraction(r.sync_speed * static_cast<float>(ticks) / cycle) : 0.0f;
  r.phase += delta;
  fold_offsets(r);
  const bool wrapped = r.phase >= 1.0f;
  if (wrapped) r.phase = fraction(r.phase);
  for (int i = 0; i < r.play_count; ++i) {
    anim_play_entry& e = r.plays[i];
    if (!(e.flags & ANIM_PLAY_SYNC) || e.weight <= 0.0f) continue;
    // An entry with its own speed drifts against the group through its offset. At speed 1.5 and a
    // delta of 0.1, the offset falls by 0.05 and the entry advances by 0.15.
    if (e.speed != 1.0f) e.phase_offset = fraction(e.phase_offset - delta * (e.speed - 1.0f));
    e.previous_time = e.time;
    if (e.flags & ANIM_PLAY_OWN_SPEED) {
      advance_own(e, ticks, true);
    } else {
      // The time is derived anew from the phase, so animations of different lengths stay in step
      // and rounding does not add up.
      e.time = phase_time(r, e);
    }
  }
  // The dominant entry alone fires markers, so blended cycles do not report the same event twice.
  anim_play_entry& d = r.plays[dominant];
  int32_t p = d.previous_time;
  int32_t c = d.time;
  // In reverse the time falls; swapping the ends makes the same tests work.
  if (reversed(d)) std::swap(p, c);
  if (wrapped) {
    // The step went over the end, so markers on both sides of the seam count: from 900 to 50,
    // those at 950 and 20 both fire.
    fire_markers(d, [p, c](int32_t m) { return p < m || m <= c; });
  } else {
    fire_markers(d, [p, c](int32_t m) { return p < m && m <= c; });
  }
}

// The player when it may change: not locked and not owned by a running animation job.
anim_player_record* unlocked(int handle) {
  // A bad handle gives null as well, so callers need a single test.
  anim_player_record* r = anim_player_resolve(handle);
  if (anim_player_job_busy(handle, "a playback change")) return nullptr;
  if (r && r->lock > 0) {
    msg_set("anim player: player %d is locked", handle);
    return nullptr;
  }
  return r;
}

// Play without the exclusive check; null when no entry can be had.
anim_play_entry* start_play(anim_player_record& r, int anim, uint32_t flags, float start_s, float weight, float speed,
                            float blend_in_s) {
  // Checked before an entry is taken, so a bad animation does not push out one that is playing.
  if (!check_bound(anim)) return nullptr;
  const int layer = layer_of(flags);
  anim_play_entry* e = nullptr;
  // Unless a new entry is asked for, a free entry already playing this animation is restarted
  // under a new id. Synchronised entries are left alone.
  if (!(flags & ANIM_PLAY_NEW_ENTRY)) {
    for (int i = r.play_count - 1; i >= 0 && !e; --i) {
      if (r.plays[i].anim == anim && !(r.plays[i].flags & ANIM_PLAY_SYNC)) e = &r.plays[i];
    }
    // The flags are combined with the new ones below, so those of the earlier start have to go
    // first.
    if (e) e->flags = 0;
  }
  if (!e) e = take_entry(r, layer);
  if (!e) return nullptr;
  e->id = next_id(r);
  e->flags |= flags;
  e->target_weight = weight;
  e->speed = speed;
  e->anim = anim;
  e->layer = layer;
  start_fade_in(*e, blend_in_s);
  const int32_t length = anim_get_length_ticks(anim);
  int32_t t = static_cast<int32_t>(start_s * ANIM_TICKS_PER_SECOND);
  // The start time counts from where playback begins: 200 ticks into a reversed animation of 1000
  // is time 800.
  if (flags & ANIM_PLAY_REVERSED) t = length - t;
  e->time = std::clamp(t, 0, length);
  e->previous_time = e->time;
  if (flags & ANIM_PLAY_EXCLUSIVE) r.exclusive_id = e->id;
  e->marker_bits = 0;
  return e;
}

// The first of the animation's first ten markers named `marker_name`, -1 when none.
int marker_slot(int anim, int marker_name) {
  const int count = std::min(anim_marker_count(anim), ANIM_MARKERS_FIRED);
  for (int k = 0; k < count; ++k) {
    int name = -1;
    if (anim_marker_get(anim, k, &name, nullptr) && name == marker_name) return k;
  }
  return -1;
}

// Slots differ between animations, so the three state bits move by marker name: a marker in slot 2
// of the old and slot 0 of the new moves from bits 6-8 to bits 0-2. Names the new animation lacks
// are dropped.
uint32_t carried_markers(int from_anim, uint32_t bits, int to_anim) {
  uint32_t out = 0;
  const int count = std::min(anim_marker_count(from_anim), ANIM_MARKERS_FIRED);
  for (int k = 0; k < count; ++k) {
    int name = -1;
    if (!anim_marker_get(from_anim, k, &name, nullptr)) continue;
    const int j = marker_slot(to_anim, name);
    if (j >= 0) out |= ((bits >> (ANIM_MARKER_STATE_BITS * k)) & 7u) << (ANIM_MARKER_STATE_BITS * j);
  }
  return out;
}

// A negative play searches all entries and a negative n accepts any marker of that name. Otherwise
// n counts same-named markers from 0 within one entry, whether or not their bit is set, so n = 1
// means the second one.
bool find_marker(int handle, const char* marker_name, int play, int n, int* marker_index, uint32_t bit) {
  anim_player_record* r = anim_player_resolve(handle);
  const int name = marker_name ? anim_marker_name_find(marker_name) : -1;
  if (!r || name < 0) return false;
  for (int i = 0; i < r->play_count; ++i) {
    const anim_play_entry& e = r->plays[i];
    if (play >= 0 && (play & 15 || e.id != play >> 4)) continue;
    const int count = std::min(anim_marker_count(e.anim), ANIM_MARKERS_FIRED);
    int seen = 0;
    for (int k = 0; k < count; ++k) {
      int mk = -1;
      if (!anim_marker_get(e.anim, k, &mk, nullptr) || mk != name) continue;
      const bool wanted = n < 0 || seen == n;
      ++seen;
      if (!wanted || !((e.marker_bits >> (ANIM_MARKER_STATE_BITS * k)) & bit)) continue;
      if (marker_index) *marker_index = k;
      return true;
    }
  }
  return false;
}

}  // namespace

// Returns the handle for later calls, or -1 when the player is locked, an exclusive animation
// plays, the animation is not loaded or no entry is free.
int anim_player_play(int handle, int anim, uint32_t flags, float start_s, float weight, float speed, float blend_in_s) {
  anim_player_record* r = unlocked(handle);
  if (!r) return -1;
  if (r->exclusive_id >= 0) {
    msg_set("anim player: an exclusive animation plays");
    return -1;
  }
  const anim_play_entry* e = start_play(*r, anim, flags, start_s, weight, speed, blend_in_s);
  return e ? e->id * 16 : -1;
}

int anim_player_set_anim(int handle, int anim, float weight, uint32_t flags, float speed, float blend_s) {
  anim_player_record* r = unlocked(handle);
  if (!r || !check_bound(anim)) return -1;
  anim_play_entry* e = nullptr;
  for (int i = r->play_count - 1; i >= 0 && !e; --i) {
    // Any entry with this animation is taken over, even a free one, which then joins the
    // synchronised group.
    if (r->plays[i].anim == anim) e = &r->plays[i];
  }
  const int layer = layer_of(flags);
  if (!e) e = take_entry(*r, layer);
  if (!e) return -1;
  e->id = next_id(*r);
  e->flags = flags | ANIM_PLAY_SYNC;
  e->target_weight = weight;
  e->layer = layer;
  // An entry that already plays the animation keeps its speed and offset, so a repeated call does
  // not make it jump.
  if (e->anim != anim) {
    e->speed = speed;
    e->anim = anim;
    // An offset equal to the current phase starts the animation at its beginning; offset 0 joins
    // the group at the phase it has reached.
    e->phase_offset = flags & ANIM_PLAY_AT_PHASE ? r->phase : 0.0f;
  }
  start_fade_in(*e, blend_s);
  if (!(flags & ANIM_PLAY_OWN_SPEED)) times_from_phase(*r, *e);
  return e->id * 16;
}

void anim_player_stop_anim(int handle, int play, float blend_out_s) {
  anim_player_record* r = unlocked(handle);
  anim_play_entry* e = find_play(r, play);
  if (!e) return;
  if (e->id == r->exclusive_id) {
    // The claim is given up and the player thawed before the fade, as a frozen player would not
    // advance it.
    r->exclusive_id = -1;
    r->frozen = false;
  }
  fade_out(*e, blend_out_s);
  // Without a fade time the entry is already silent and goes at once.
  remove_silent(*r);
}

int anim_player_replace(int handle, int play, int anim) {
  anim_player_record* r = unlocked(handle);
  const anim_play_entry* found = find_play(r, play);
  if (!found) return -1;
  if (found->fade_state == 2) {
    msg_set("anim player: the replaced animation is fading out");
    return -1;
  }
  // A copy is needed because start_play may shift the entries or clear this very one.
  const anim_play_entry old = *found;
  if (r->exclusive_id >= 0 && r->exclusive_id != old.id) {
    msg_set("anim player: an exclusive animation plays");
    return -1;
  }
  // Forcing a new entry lets the old one fade out beside it, even when both play the same
  // animation.
  anim_play_entry* e = start_play(*r, anim, old.flags | ANIM_PLAY_NEW_ENTRY, 0.0f, 1.0f, 1.0f, 0.0f);
  if (!e) return -1;
  // The new entry takes over the position, speed and weight, so playback goes on from the same
  // tick.
  e->previous_time = old.previous_time;
  e->time = old.time;
  e->flags = old.flags;
  e->layer = old.layer;
  e->speed = old.speed;
  e->phase_offset = old.phase_offset;
  e->target_weight = old.target_weight;
  e->weight = old.weight;
  e->fractional_ticks = old.fractional_ticks;
  e->marker_bits = carried_markers(old.anim, old.marker_bits, anim);
  e->fade_state = 0;
  e->fade_length = ANIM_REPLACE_FADE_TICKS;
  e->fade_start = e->time;
  e->fade_elapsed = old.fade_elapsed;
  // Read now, because remove_silent below may move another entry to where e points.
  const int new_id = e->id;
  if (r->exclusive_id == old.id) r->exclusive_id = new_id;
  // With ten playing the new entry may have taken the old one's place.
  if (anim_play_entry* previous = find_play(r, old.id * 16)) {
    fade_out(*previous, ANIM_REPLACE_FADE_OUT_S);
    remove_silent(*r);
  }
  return new_id * 16;
}

void anim_player_clear(int handle, bool remove) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r) return;
  for (int i = r->play_count - 1; i >= 0; --i) {
    anim_play_entry& e = r->plays[i];
    if (!(e.flags & ANIM_PLAY_SYNC)) continue;
    if (remove) {
      remove_at(*r, i);
    } else {
      // Silenced entries stay in the list until the next removal pass.
      e.target_weight = 0.0f;
      e.weight = 0.0f;
    }
  }
}

void anim_player_reset(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || anim_player_job_busy(handle, "reset")) return;
  r->exclusive_id = -1;
  r->frozen = false;
  for (int i = r->play_count - 1; i >= 0; --i) {
    // Synchronised entries survive a reset; anim_player_clear is their counterpart.
    if (!(r->plays[i].flags & ANIM_PLAY_SYNC)) remove_at(*r, i);
  }
}

void anim_player_update(int handle, float dt_s) {
  anim_player_record* r = anim_player_resolve(handle);
  if (!r || r->frozen || r->play_count == 0) return;
  // Triggered bits last from one update to the next, while the active bits stay set.
  for (int i = 0; i < r->play_count; ++i) r->plays[i].marker_bits &= ~MARKER_TRIGGERED_BITS;
  const float exact = dt_s * static_cast<float>(ANIM_TICKS_PER_SECOND);
  int32_t ticks = static_cast<int32_t>(exact);
  // Collects the parts of ticks that were cut off: three updates with 0.4 left over give one extra
  // tick in the third and carry 0.2. Negative time steps work the same way.
  r->fractional_ticks += exact - static_cast<float>(ticks);
  if (r->fractional_ticks >= 1.0f) {
    ++ticks;
    r->fractional_ticks -= 1.0f;
  } else if (r->fractional_ticks <= -1.0f) {
    --ticks;
    r->fractional_ticks += 1.0f;
  }
  update_sync(*r, ticks);
  for (int i = 0; i < r->play_count; ++i) {
    if (!(r->plays[i].flags & ANIM_PLAY_SYNC)) update_free(*r, r->plays[i], ticks);
  }
  // Done after both loops so that no entry moves while they go by index.
  remove_silent(*r);
}

float anim_player_get_time_played(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  if (!e) return 0.0f;
  // Counts from where playback began: in reverse, time 800 of 1000 means 200 ticks played.
  const int32_t t = reversed(*e) ? anim_get_length_ticks(e->anim) - e->time : e->time;
  return static_cast<float>(std::max(t, 0)) / static_cast<float>(ANIM_TICKS_PER_SECOND);
}

int anim_player_get_frames_played(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  if (!e) return 0;
  const int32_t t = reversed(*e) ? anim_get_length_ticks(e->anim) - e->time : e->time;
  return std::max(t, 0) / ANIM_TICKS_PER_FRAME30;
}

bool anim_player_is_anim_done(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  // A handle that no longer resolves counts as done, so waiting on an animation that was removed
  // comes to an end.
  if (!e || !anim_get_image(e->anim)) return true;
  return ticks_left(*e) == 0;
}

float anim_player_get_weight(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  return e ? e->weight : 0.0f;
}

float anim_player_get_speed(int handle, int play) {
  const anim_player_record* r = anim_player_resolve(handle);
  const anim_play_entry* e = resolve_play(handle, play);
  if (!e) return 0.0f;
  // Synchronised entries report the speed of the group, not their own.
  return e->flags & ANIM_PLAY_SYNC ? r->sync_speed : e->speed;
}

bool anim_player_is_synchronised(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  return e && (e->flags & ANIM_PLAY_SYNC);
}

bool anim_player_is_fading_out(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  return e && e->fade_state == 2;
}

int anim_player_get_anim(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  return e ? e->anim : -1;
}

int32_t anim_player_get_current_time(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  return e ? e->time : 0;
}

int32_t anim_player_get_previous_time(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  return e ? e->previous_time : 0;
}

bool anim_player_has_passed_frame(int handle, int play, int frame30) {
  const anim_play_entry* e = resolve_play(handle, play);
  // Multiplied in 64 bits so that a large frame number cannot overflow.
  return e && static_cast<int64_t>(e->time) >= static_cast<int64_t>(frame30) * ANIM_TICKS_PER_FRAME30;
}

bool anim_player_anim_has_marker(int handle, int play, const char* marker_name) {
  const anim_play_entry* e = resolve_play(handle, play);
  const int name = marker_name ? anim_marker_name_find(marker_name) : -1;
  return e && name >= 0 && anim_has_marker(e->anim, name);
}

void anim_player_set_speed(int handle, int play, float speed) {
  if (anim_play_entry* e = resolve_play(handle, play)) e->speed = speed;
}

void anim_player_set_time(int handle, int play, float seconds) {
  anim_play_entry* e = resolve_play(handle, play);
  if (!e) return;
  const int32_t length = anim_get_length_ticks(e->anim);
  int32_t t = static_cast<int32_t>(seconds * ANIM_TICKS_PER_SECOND);
  if (reversed(*e)) t = length - t;
  e->time = std::clamp(t, 0, length);
  // Markers between the old and the new time are not fired by the jump.
  e->previous_time = e->time;
}

void anim_player_set_phase(int handle, int play, float phase) {
  anim_player_record* r = anim_player_resolve(handle);
  anim_play_entry* e = find_play(r, play);
  if (!e) return;
  // Solves for the offset: with the shared phase at 0.9 and 0.3 wanted, 0.6 is stored, and 0.9 -
  // 0.6 gives 0.3 back. The other entries are not moved.
  e->phase_offset = fraction(r->phase - phase);
  times_from_phase(*r, *e);
}

void anim_player_set_phase_offset(int handle, int play, float offset) {
  // The time of the entry is left as it is; a later update derives it from the new offset.
  if (anim_play_entry* e = resolve_play(handle, play)) e->phase_offset = offset;
}

float anim_player_get_phase_offset(int handle, int play) {
  const anim_play_entry* e = resolve_play(handle, play);
  return e ? e->phase_offset : 0.0f;
}

void anim_player_set_phase_speed(int handle, float scale) {
  if (anim_player_record* r = anim_player_resolve(handle)) r->sync_speed = scale;
}

float anim_player_get_phase(int handle) {
  const anim_player_record* r = anim_player_resolve(handle);
  return r ? r->phase : 0.0f;
}

bool anim_player_list(int* out_plays, int* count, int max, int handle) {
  const anim_player_record* r = anim_player_resolve(handle);
  if (count) *count = 0;
  // A max above the capacity is refused, not cut down. The count has been set to 0 by then, so a
  // caller that ignores the result sees an empty list.
  if (!r || !out_plays || !count || max < 0 || max > ANIM_PLAY_CAPACITY) return false;
  for (int i = 0; i < r->play_count && *count < max; ++i) out_plays[(*count)++] = r->plays[i].id * 16;
  return true;
}

int anim_player_get_count(int handle) {
  const anim_player_record* r = anim_player_resolve(handle);
  return r ? r->play_count : 0;
}

bool anim_player_find_triggered_marker(int handle, const char* marker_name, int play, int n, int* marker_index) {
  return find_marker(handle, marker_name, play, n, marker_index, MARKER_TRIGGERED);
}

bool anim_player_find_active_marker(int handle, const char* marker_name, int play, int n, int* marker_index) {
  return find_marker(handle, marker_name, play, n, marker_index, MARKER_ACTIVE);
}

void anim_player_lock(int handle) {
  // Locks are counted, so nested users each release their own.
  if (anim_player_record* r = anim_player_resolve(handle)) ++r->lock;
}

void anim_player_unlock(int handle) {
  anim_player_record* r = anim_player_resolve(handle);
  // A surplus unlock is ignored; a negative count would swallow a later lock.
  if (r && r->lock > 0) --r->lock;
}

bool anim_player_is_locked(int handle) {
  const anim_player_record* r = anim_player_resolve(handle);
  return r && r->lock > 0;
}
