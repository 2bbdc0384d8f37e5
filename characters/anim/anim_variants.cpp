/*
 * Plays variants of a slot's action row on top of it or in its place. A step tries a cyclic
 * variant, then a timed one, and last moves the overlay's weight; an overlay linked by the first
 * blocks an unforced start by the second. Owner and overlay point at each other through their
 * partner fields, and the owner's hold timer tells how long a held overlay stays. Adding a layer
 * can move the slot array, so the steps pass slot indices and fetch their pointers again after it.
 */
#include "characters/anim/anim_variants.h"

#include <algorithm>

#include "base/frame_timer.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_blend_tree.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_layers.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_tables.h"

namespace {

// 30 frames per second at 160 ticks each.
constexpr float TICKS_PER_SECOND = 4800.0f;
constexpr float OVERLAY_START_WEIGHT = 0.001f;
constexpr float OVERLAY_PLAY_WEIGHT = 0.01f;
constexpr int32_t FREQUENCY_UNIT_MS = 180;

const anim_action_info* row_of(int anim) { return anim >= 0 ? anim_action_info_get(anim) : nullptr; }

bool is_tree(const anim_action_info* row) { return row && (row->flags & ANIM_ROW_BLEND_TREE); }

// The library animation of a row: its own, or a tree's first state's.
int lib_of(const anim_action_info* row) {
  if (!row) return -1;
  if (!is_tree(row)) return row->anim_index;
  const blend_tree* tree = anim_blend_tree_get(row->anim_index);
  return tree && tree->state_count > 0 ? tree->states[0].anim_index : -1;
}

// The variant picked by r over the shares (cyclic or plain), or with a tag the first of that tag.
const anim_variant* pick(const anim_action_info* row, int tag, bool cyclic, float r) {
  for (int k = 0; k < row->variant_count; ++k) {
    const anim_variant& v = row->variants[k];
    if (tag != 0) {
      if (v.tag == tag) return &v;
      continue;
    }
    // Walks the shares as a running sum: with shares 0.5 and 0.3 and r = 0.6, the first is not
    // above 0.6, r drops to 0.1, and the second is picked. Shares that add up to less than 1 leave
    // a remainder for which no variant is chosen.
    float share = cyclic ? v.cyclic_share : v.share;
    if (share > r) return &v;
    r -= share;
  }
  return nullptr;
}

const anim_variant* last_of_tag(const anim_action_info* row, int tag) {
  const anim_variant* found = nullptr;
  for (int k = 0; k < row->variant_count; ++k)
    if (row->variants[k].tag == tag) found = &row->variants[k];
  return found;
}

// In seconds; cyclic_step multiplies it by TICKS_PER_SECOND to compare it with play times.
float slot_length(const anim_slot& s) {
  if (s.flags & ANIM_SLOT_BLEND_TREE) return anim_blend_tree_length(s);
  return anim_get_duration(lib_of(row_of(s.anim)));
}

void unlink(anim_slot& owner) {
  // The back link is cleared only if it still points here, so a partner already linked to another
  // slot keeps its link. The overlay's slot itself is not released.
  if (owner.partner && owner.partner->partner == &owner) owner.partner->partner = nullptr;
  owner.partner = nullptr;
}

// A layer of the variant's row linked to the owner (by index: the array may grow). The overlay's
// index or -1.
int start_overlay(anim_controller* c, int owner, const anim_variant& v) {
  anim_slot* overlay = anim_controller_set_layer_anim(c, v.row, -1, OVERLAY_START_WEIGHT, 0);
  if (!overlay) return -1;
  // Taken after the layer was added, since a reference from before could point into the old array.
  anim_slot& s = c->slots[owner];
  overlay->flags |= ANIM_SLOT_OVERLAY;
  if (v.play_style == ANIM_PLAY_FULLBODY) overlay->flags |= ANIM_SLOT_FULL_BODY;
  overlay->partner = &s;
  s.partner = overlay;
  return anim_controller_slot_index(c, overlay);
}

void cyclic_step(anim_controller* c, int index, int tag, bool force) {
  anim_slot* s = &c->slots[index];
  const anim_action_info* row = row_of(s->anim);
  bool base = (s->flags & ANIM_SLOT_BASE_LAYER) != 0;
  // Unforced, the slot must have no overlay and a non-zero chance. Forced, only base-layer slots
  // start here; timed_step takes the forced start of the others.
  if (!((!s->partner && row->cyclic_chance > 0) || (force && base))) return;
  float length = slot_length(*s);
  float now = static_cast<float>(anim_player_get_current_time(c->player, s->play));
  // The window is a little wider than one frame, so that a frame falls into it before the cycle
  // ends. For a 2 s cycle at 1/30 s per frame it opens at (2 - 0.0367) x 4800, about tick 9424.
  if (!force && now < (length - 1.1f * frame_time_step()) * TICKS_PER_SECOND) return;
  // The chance counts in 255ths: 51 gives 0.2.
  if (!force && random_unit_float() >= static_cast<float>(row->cyclic_chance) / 255.0f) return;
  const anim_variant* v = pick(row, tag, true, random_unit_float());
  if (!v || !row_of(v->row)) return;
  int o = start_overlay(c, index, *v);
  if (o < 0) return;
  s = &c->slots[index];
  anim_slot& overlay = c->slots[o];
  int lib = lib_of(row_of(v->row));
  uint32_t flags = v->play_style == ANIM_PLAY_PRIORITY ? ANIM_PLAY_LAYER1 : 0;
  overlay.play = anim_player_set_anim(c->player, lib, OVERLAY_PLAY_WEIGHT, flags, 1.0f, 0.0f);
  overlay.flags |= ANIM_SLOT_SELF_FADING;
  timestamp_set(s->variant_hold_timer, v->time_ms);
  // Without self-fading the overlay follows the owner's hold timer in overlay_fade instead of its
  // own play time, so a forced tagged variant lasts for its set time.
  if (force && tag != 0 && v->time_ms > 0) overlay.flags &= ~ANIM_SLOT_SELF_FADING;
  float phase = 0.0f;
  // A forced start can come in mid-cycle and takes over the owner's phase; an unforced one comes
  // at the cycle's end and starts at 0.
  if (force)
    phase =
        s->play < 0 && (c->flags & ANIM_CTRL_RESTART_BASE) ? 0.0f : anim_player_get_phase_offset(c->player, s->play);
  anim_player_set_phase(c->player, overlay.play, phase);
  float variant_length = anim_get_duration(lib);
  if (v->play_style != ANIM_PLAY_FULLBODY && variant_length > 0.0f)
    anim_player_set_speed(c->player, overlay.play, length / variant_length);
}

void timed_step(anim_controller* c, int index, int tag, bool force) {
  anim_slot* s = &c->slots[index];
  const anim_action_info* row = row_of(s->anim);
  bool base = (s->flags & ANIM_SLOT_BASE_LAYER) != 0;
  if (!((!s->partner && timestamp_elapsed(s->variant_timer)) || (force && !base))) return;
  const anim_variant* v = pick(row, tag, false, random_unit_float());
  if (v) {
    timestamp_set(s->variant_hold_timer, v->time_ms);
    if (base && row_of(v->row)) {
      start_overlay(c, index, *v);
      s = &c->slots[index];
    } else if (!base && v->play_style == ANIM_PLAY_FULLBODY && row_of(v->row)) {
      anim_player_stop_anim(c->player, s->play, 0.0f);
      s->anim = v->row;
      s->play = anim_player_play(c->player, lib_of(row_of(v->row)), s->play_flags, 0.0f, 1.0f, 1.0f, -1.0f);
    }
  }
  s->variant_timer = timestamp{};
  if (!base || row->freq_max == 0) return;
  // The interval starts after the time the current variant is still held. With 500 ms left and
  // frequencies 10 to 20 the next one comes in 2300 to 4100 ms. The timer is also set when no
  // variant was picked, so a miss waits a full interval.
  int32_t hold =
      std::max<int32_t>(0, timestamp_valid(s->variant_hold_timer) ? timestamp_time_left(s->variant_hold_timer) : 0);
  timestamp_set(s->variant_timer,
                random_int_range(hold + row->freq_min * FREQUENCY_UNIT_MS, hold + row->freq_max * FREQUENCY_UNIT_MS));
}

void overlay_fade(anim_controller* c, anim_slot& owner) {
  // The partner link runs both ways; without the flag test an overlay would fade its own owner.
  if (!owner.partner || (owner.flags & ANIM_SLOT_OVERLAY)) return;
  anim_slot& o = *owner.partner;
  const anim_action_info* row = row_of(o.anim);
  if (!row) {
    unlink(owner);
    return;
  }
  int32_t bi = 0;
  int32_t bo = 0;
  int lib = lib_of(row);
  anim_get_blend_times(lib, &bi, &bo);
  float dt = frame_time_step();
  // The weight change per step: a blend of 800 ticks at 1/30 s gives 160 / 800 = 0.2, five steps
  // for the full rise. A blend of zero switches in one step.
  float rise = bi > 0 ? TICKS_PER_SECOND * dt / static_cast<float>(bi) : 1.0f;
  float fall = bo > 0 ? TICKS_PER_SECOND * dt / static_cast<float>(bo) : 1.0f;
  if (o.flags & ANIM_SLOT_SELF_FADING) {
    int32_t p = o.play != -1 ? anim_player_get_previous_time(c->player, o.play) : 0;
    int32_t now = o.play != -1 ? anim_player_get_current_time(c->player, o.play) : 0;
    int32_t length = anim_get_length_ticks(lib);
    bool rising = now < length - bo && !(o.flags & ANIM_SLOT_FADING_OUT) && now >= p;
    if (rising || (o.flags & ANIM_SLOT_FORCE_FADE_IN)) {
      o.weight = std::min(1.0f, o.weight + rise);
      o.flags &= ~ANIM_SLOT_FORCE_FADE_IN;
      return;
    }
    o.flags |= ANIM_SLOT_FADING_OUT;
    o.weight = std::max(0.0f, o.weight - fall);
    // A current time below the previous one means the play has wrapped, so the overlay is cut at
    // once rather than shown starting over.
    if (o.weight == 0.0f || now < p) {
      o.weight = 0.0f;
      unlink(owner);
    }
    return;
  }
  float left_ms = static_cast<float>(timestamp_time_left(owner.variant_hold_timer));
  // The fall begins when the time left equals the blend-out, so that the weight runs out about
  // when the hold does: 960 ticks are 200 ms, so 250 ms left still rises and 150 ms left falls.
  if (left_ms > static_cast<float>(bo) / TICKS_PER_SECOND * 1000.0f) {
    o.weight = std::min(1.0f, o.weight + rise);
    return;
  }
  o.weight = std::max(0.0f, o.weight - fall);
  if (o.weight == 0.0f) unlink(owner);
}

}  // namespace

void anim_variant_step(anim_controller* c, anim_slot& s, int tag, bool force) {
  // The index is taken first because the reference may no longer be valid once a step has added a
  // layer.
  int index = anim_controller_slot_index(c, &s);
  const anim_action_info* row = row_of(s.anim);
  if (index < 0 || !row || row->variant_count == 0 || !row->variants) return;
  cyclic_step(c, index, tag, force);
  timed_step(c, index, tag, force);
  overlay_fade(c, c->slots[index]);
}

int anim_controller_choose_variant(int id, anim_controller* c, int tag, bool force) {
  int index = anim_controller_find_slot(id, c);
  if (index < 0) return -1;
  anim_slot& s = c->slots[index];
  if (s.partner && !(s.flags & ANIM_SLOT_OVERLAY)) {
    if (!force) return 0;
    anim_slot& o = *s.partner;
    const anim_action_info* row = row_of(s.anim);
    const anim_variant* last = row ? last_of_tag(row, tag) : nullptr;
    // The wanted row is already playing, so it is turned back to fading in instead of being
    // started anew.
    if (last && last->row == o.anim) {
      o.flags = (o.flags & ~ANIM_SLOT_FADING_OUT) | ANIM_SLOT_FORCE_FADE_IN;
      return 0;
    }
    // The old overlay is cut loose while fading out, which frees the owner's link for the new one;
    // overlay_fade no longer reaches it through this owner.
    o.flags = (o.flags | ANIM_SLOT_FADING_OUT) & ~(ANIM_SLOT_OVERLAY | ANIM_SLOT_SELF_FADING);
    unlink(s);
  }
  anim_variant_step(c, c->slots[index], tag, force);
  // Zero says that the slot was found, not that a variant started.
  return 0;
}
