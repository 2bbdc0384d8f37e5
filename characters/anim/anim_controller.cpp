/*
 * Decides which animations a character plays and how strongly, and hands the result to its
 * animation player. Each controller comes from a fixed array through a ring of free ones and owns
 * a slot array taken from the data pool. Play and base-state requests only fill slots; the update
 * then cross-fades the base layer, sums weights per library animation, passes them to the player
 * and finally pins the base's phase. In-use slots form one unbroken run from index 0, which the
 * loops rely on to stop early, so removal fills its hole from the end of the run. Adding a slot
 * moves the array, so slot pointers and references do not survive it.
 */
#include "characters/anim/anim_controller.h"

#include <algorithm>
#include <new>

#include "base/frame_timer.h"
#include "base/mempool_page.h"
#include "base/message.h"
#include "base/random.h"
#include "base/vector.h"
#include "characters/anim/anim_blend_tree.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_keys.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/anim/anim_tables.h"
#include "characters/anim/anim_variants.h"

namespace {

constexpr size_t ANIM_DATA_POOL_SIZE = 2u << 20;
constexpr size_t ANIM_DATA_POOL_PAGE = 512;
constexpr float TRANSITION_FADE_OUT_S = 0.2f;
constexpr float TRANSITION_BLEND_TRIM_S = 0.1f;
// The two rates are weight per update, not per second: the first all but freezes the cross-fade,
// the second completes it in a single update because weights are clamped to 0..1.
constexpr float HELD_FADE_RATE = 0.0001f;
constexpr float RELEASED_FADE_RATE = 100.0f;
// Slot flags that play_row drops when a slot is taken again, so that a reused slot does not go on
// holding the base fade for its former action.
constexpr uint32_t REQUEST_CLEARED_SLOT_FLAGS = 0x800 | 0x2000 | ANIM_SLOT_HOLDS_BASE_FADE;

alignas(16) uint8_t g_pool_buffer[ANIM_DATA_POOL_SIZE];
page_mempool g_pool(g_pool_buffer, ANIM_DATA_POOL_SIZE, ANIM_DATA_POOL_PAGE, "q_anim data pool", 16);

anim_controller g_controllers[ANIM_CONTROLLERS_MAX];
anim_controller g_ring;  // the free ring's head sentinel
int g_free_count = 0;

// Links the sentinel to itself on first use, so that appending needs no special case for an empty
// ring.
void ring_ready() {
  if (!g_ring.next) g_ring.next = g_ring.previous = &g_ring;
}

// Appends at the tail while allocation takes from the head, so a controller just given back is the
// last to be handed out again. The controller must not be in the ring already.
void ring_append(anim_controller* c) {
  ring_ready();
  c->previous = g_ring.previous;
  c->next = &g_ring;
  g_ring.previous->next = c;
  g_ring.previous = c;
  ++g_free_count;
}

// The neighbours are joined before the controller's own links are cleared, since those links are
// what finds them.
void ring_unlink(anim_controller* c) {
  c->previous->next = c->next;
  c->next->previous = c->previous;
  c->next = c->previous = nullptr;
  --g_free_count;
}

bool in_use(const anim_slot& s) { return (s.flags & ANIM_SLOT_IN_USE) != 0; }

void clear_slot(anim_slot& s) { s = anim_slot{}; }

const anim_action_info* row_of(int anim) { return anim >= 0 ? anim_action_info_get(anim) : nullptr; }

bool row_is_tree(const anim_action_info* row) { return row && (row->flags & ANIM_ROW_BLEND_TREE); }

// The library animation a slot plays, -1 for a tree or no row.
int lib_anim_of(int anim) {
  const anim_action_info* row = row_of(anim);
  return row && !row_is_tree(row) ? row->anim_index : -1;
}

// One integer names a slot in three ways, told apart by range: below ANIM_GROUP_ID_FIRST it is an
// action, up to ANIM_GROUP_ID_LAST an action group, and above that a play handle. Zero matches
// nothing.
bool matches(const anim_slot& s, int id) {
  if (id == 0) return false;
  if (id < ANIM_GROUP_ID_FIRST) return s.action == id;
  if (id <= ANIM_GROUP_ID_LAST) return s.action_group == id;
  return s.play == id;
}

// The variant timer after a row was taken: now + Freq_Min..Freq_Max x 180 ms, unset without variants.
void arm_variant_timer(anim_slot& s, const anim_action_info* row) {
  // The old timer is dropped first, so a row without variants cannot inherit the one set for the
  // slot's previous row. With a frequency of 10 to 20 the timer is set 1800 to 3600 ms ahead.
  s.variant_timer = timestamp{};
  if (row && row->variant_count > 0)
    timestamp_set(s.variant_timer, random_int_range(row->freq_min * 180, row->freq_max * 180));
}

// The play flags the controller adds for a row.
uint32_t row_play_flags(const anim_action_info* row) {
  uint32_t flags = 0;
  if (!row) return 0;
  if (row->flags & ANIM_ROW_ADDITIVE) flags |= ANIM_PLAY_ADDITIVE;
  if (row->flags & ANIM_ROW_NO_INTERPOLATION) flags |= ANIM_PLAY_QUANTISE;
  return flags;
}

// Stops at the first slot not in use, so a slot behind a gap would not be found. The lowest index
// wins when several slots match.
int find_run_slot(const anim_controller* c, int id) {
  for (int i = 0; i < c->slot_count && in_use(c->slots[i]); ++i)
    if (matches(c->slots[i], id)) return i;
  return -1;
}

const anim_slot* slot_for(int id, const anim_controller* c) {
  int i = anim_controller_find_slot(id, c);
  return i >= 0 ? &c->slots[i] : nullptr;
}

// Takes the slot of a play request: the first slot not in use or the first whose key matches
// (never an in-use one with ANIM_REQUEST_NEW_SLOT); grows the array when the run fills it.
int play_slot(anim_controller* c, uint32_t flags, bool by_anim, int key) {
  // After the loop i is either the first free slot or slot_count. In the second case the array
  // grows by one and i is the index of the new slot; -1 means the pool had no room.
  int i = 0;
  for (; i < c->slot_count && in_use(c->slots[i]); ++i) {
    if (flags & ANIM_REQUEST_NEW_SLOT) continue;
    if ((by_anim ? c->slots[i].anim : c->slots[i].action) == key) return i;
  }
  if (i < c->slot_count) return i;
  return anim_controller_add_slot(c) ? i : -1;
}

// Shared body of the two play calls: by row index, or by action id looked up in the current set.
// The slot is written only once the row has proved playable, so a refused request leaves its
// contents alone. The weight goes straight to the player and not into the slot, as weigh_slot
// passes over slots that are neither base layer nor layer.
int play_row(anim_controller* c, int row_index, int id, bool by_anim, int group, uint32_t flags, float speed,
             float weight) {
  if (!c || c->player < 0) return -1;
  int i = play_slot(c, flags, by_anim, by_anim ? row_index : id);
  if (i < 0) return -1;
  int anim = by_anim ? row_index : anim_controller_find_anim(c, id, c->anim_group);
  if (anim < 0) return -1;
  const anim_action_info* row = row_of(anim);
  if (!row) return -1;
  // A tree row names a blend tree, not a library animation: it plays only as a base or a layer.
  if (row_is_tree(row)) {
    msg_set("The blend tree \"%s\" cannot play as an action", row->name ? row->name : "");
    return -1;
  }
  anim_slot& s = c->slots[i];
  s.anim = anim;
  // The other flags of a matched slot survive; only the request-specific ones are cleared before
  // being decided afresh below.
  s.flags = (s.flags | ANIM_SLOT_IN_USE) & ~REQUEST_CLEARED_SLOT_FLAGS;
  s.action = by_anim ? -1 : id;
  s.action_group = group;
  if ((flags & ANIM_REQUEST_HOLDS_BASE_FADE) || (row->flags & ANIM_ROW_TRANSITION_ACTION))
    s.flags |= ANIM_SLOT_HOLDS_BASE_FADE;
  arm_variant_timer(s, row);
  s.play_flags = flags | row_play_flags(row);
  s.play = anim_player_play(c->player, row->anim_index, s.play_flags, 0.0f, weight, speed, -1.0f);
  return s.play;
}

// The base-layer slots other than the base by decreasing weight (equal weights in array order), at
// most ANIM_BASE_LIST_MAX - 1 of them besides the base: the weakest beyond are marked left out
// (unweighted for this update) and the update is counted.
int list_base_layer(anim_controller* c, anim_slot** list) {
  // One place is kept free for the base, which the caller counts separately.
  constexpr int OTHERS_MAX = ANIM_BASE_LIST_MAX - 1;
  int n = 0;
  bool overflow = false;
  for (int i = 0; i < c->slot_count; ++i) {
    anim_slot* s = &c->slots[i];
    // The mark is valid for one update only, so it is taken off every slot before the list is
    // built again.
    s->flags &= ~ANIM_SLOT_LEFT_OUT;
    if (!(s->flags & ANIM_SLOT_BASE_LAYER) || s == c->base_slot) continue;
    // Insertion by decreasing weight. The strict comparison keeps equal weights in array order:
    // weights 0.5, 0.2, 0.5 are listed as slots 0, 2, 1.
    int at = n;
    while (at > 0 && list[at - 1]->weight < s->weight) --at;
    if (at >= OTHERS_MAX) {
      overflow = true;
      s->flags |= ANIM_SLOT_LEFT_OUT;
      continue;
    }
    // The list is full but this slot outweighs its last entry, so that entry is pushed out and
    // marked before the rest shift down.
    if (n == OTHERS_MAX) {
      overflow = true;
      list[--n]->flags |= ANIM_SLOT_LEFT_OUT;
    }
    for (int k = n; k > at; --k) list[k] = list[k - 1];
    list[at] = s;
    ++n;
  }
  // Counts once for an update, however many slots were left out.
  if (overflow) ++c->scratch_overflows;
  return n;
}

// Raises the base's weight by one step and takes the same budget from the other base-layer slots,
// weakest first. Slots reach exactly 0 here, which is what anim_controller_remove_finished tests
// for.
void base_cross_fade(anim_controller* c) {
  anim_slot* list[ANIM_BASE_LIST_MAX];
  int m = list_base_layer(c, list);
  if (!c->base_slot) return;
  int n = m + 1;  // with the base
  // Share of the blend done in this step: a 0.5 s blend at a 1/60 s step gives about 0.033. A
  // blend time of zero or less finishes at once.
  float rate = c->base_blend_time > 0.0f ? frame_time_step() / c->base_blend_time : 1.0f;
  const anim_slot* holder = nullptr;
  for (int i = 0; i < c->slot_count && !holder; ++i)
    if (in_use(c->slots[i]) && (c->slots[i].flags & ANIM_SLOT_HOLDS_BASE_FADE)) holder = &c->slots[i];
  // The phase hold lasts only while some slot holds the base fade; once none does, the base runs
  // freely again.
  if (!holder) c->flags &= ~ANIM_CTRL_HOLD_BASE_PHASE;
  // While the holding action is below full weight the base fade practically stands still; when it
  // reaches 1 the base snaps to full weight underneath it.
  if (holder && n > 1)
    rate = anim_player_get_weight(c->player, holder->play) < 1.0f ? HELD_FADE_RATE : RELEASED_FADE_RATE;
  // More slots to fade out means a larger step: with the base and two others, 0.033 becomes 0.067.
  if (n > 2) rate *= static_cast<float>(n - 1);
  c->base_slot->weight = std::min(1.0f, c->base_slot->weight + rate);
  float budget = rate;
  for (int i = m - 1; i >= 0; --i) {
    // The second strongest slot takes only half of what is left, so the strongest fades along with
    // it. With two others and a budget of 0.067, each loses about 0.033. What a weaker slot cannot
    // supply stays in the budget for the stronger ones.
    float amount = i == 1 ? budget * 0.5f : budget;
    // A slot that would be left with less than 0.001 is emptied instead, so no tiny remainder
    // keeps it alive.
    if (list[i]->weight >= amount + 0.001f) {
      list[i]->weight -= amount;
    } else {
      amount = list[i]->weight;
      list[i]->weight = 0.0f;
    }
    budget -= amount;
  }
}

// Steps 4.2 to 4.9 of the update for one slot.
void weigh_slot(anim_controller* c, anim_slot& s, anim_weight_sums& sums) {
  const anim_action_info* row = row_of(s.anim);
  if (row) {
    // Row flags are gathered before the early returns below, so slots without weight count too.
    // The live set leaves out the plays that are fading out.
    c->anim_flags |= row->flags;
    if (!anim_player_is_fading_out(c->player, s.play)) c->live_anim_flags |= row->flags;
  }
  bool layer = (s.flags & ANIM_SLOT_LAYER) != 0;
  if (s.flags & ANIM_SLOT_LEFT_OUT) return;
  if (!((s.flags & ANIM_SLOT_BASE_LAYER) && s.weight > 0.0f) && !layer) return;
  // A fading layer loses weight over its animation's blend-out time, given in ticks of 1/4800 s:
  // with 1200 ticks (0.25 s) and a 1/60 s step it loses 80/1200, about 0.067. Without a blend-out
  // time it drops to 0 at once. Overlays are not faded here.
  if (layer && (s.flags & ANIM_SLOT_FADING_OUT) && !(s.flags & ANIM_SLOT_OVERLAY)) {
    int32_t bi = 0;
    int32_t bo = 0;
    anim_get_blend_times(lib_anim_of(s.anim), &bi, &bo);
    s.weight = bo > 0 ? std::max(0.0f, s.weight - frame_time_step() * 4800.0f / static_cast<float>(bo)) : 0.0f;
  }
  if (s.flags & ANIM_SLOT_BLEND_TREE) {
    anim_blend_tree_evaluate(c, s, sums);
    return;
  }
  if (!row) return;
  // From here w is the sum for the library animation so far, not the slot's own weight. Two slots
  // playing the same animation therefore add up rather than overwrite each other in the player.
  float w = anim_weight_sum_add(sums, row->anim_index, s.weight);
  if (w < 0.0f) {
    // The flag in the sums makes a full table count as one overflow for the update, however many
    // slots fail to fit.
    c->scratch_overflows += sums.overflowed ? 0 : 1;
    sums.overflowed = true;
    return;
  }
  // Linked slots share the weight: the partner of a full-body slot keeps the remainder and an
  // overlay is scaled by its owner. A full-body partner at 0.3 leaves this slot 0.7 of its weight.
  if (s.partner) {
    if (!in_use(*s.partner)) {
      s.weight = 0.0f;
      return;
    }
    if (s.partner->flags & ANIM_SLOT_FULL_BODY) w *= 1.0f - s.partner->weight;
    if (s.flags & ANIM_SLOT_OVERLAY) w *= s.partner->weight;
  }
  // Only base-layer weights are eased; layers reach the player linearly.
  if (w != 1.0f && !layer) w = anim_ease_weight(w);
  s.play = anim_player_set_anim(c->player, row->anim_index, w, s.play_flags, 1.0f, 0.0f);
}

// Runs after the slots are weighed, because that is where the base's play handle is renewed. A
// restart overrides a hold and cancels it, so the phase set to 0 is not replaced by the held one
// in the same call.
void pin_base_phase(anim_controller* c) {
  if (!c->base_slot) return;
  if (c->flags & ANIM_CTRL_RESTART_BASE) {
    anim_player_set_phase(c->player, c->base_slot->play, 0.0f);
    c->flags &= ~(ANIM_CTRL_RESTART_BASE | ANIM_CTRL_HOLD_BASE_PHASE);
  }
  if (c->flags & ANIM_CTRL_HOLD_BASE_PHASE) anim_player_set_phase(c->player, c->base_slot->play, c->held_base_phase);
}

// Moves a pointer into the old array to the same place of the new one.
anim_slot* moved(anim_slot* p, anim_slot* from, anim_slot* to) { return p ? to + (p - from) : nullptr; }

// The base-layer slot of greatest weight other than the base (first of equals), or null.
anim_slot* strongest_other_base_layer(anim_controller* c) {
  anim_slot* best = nullptr;
  for (int i = 0; i < c->slot_count; ++i) {
    anim_slot* s = &c->slots[i];
    if (s == c->base_slot || !(s->flags & ANIM_SLOT_BASE_LAYER)) continue;
    if (!best || s->weight > best->weight) best = s;
  }
  return best;
}

// The slot a base change takes: the first of the run not in use or holding the animation, a new
// one, else the weakest base-layer slot below 50.
int base_change_slot(anim_controller* c, int anim) {
  int i = 0;
  for (; i < c->slot_count && in_use(c->slots[i]); ++i)
    if (c->slots[i].anim == anim) return i;
  if (i < c->slot_count) return i;
  // The loop ended at slot_count, so i is the index of the slot just added. The search for the
  // weakest slot is the fallback for a pool with no room.
  if (anim_controller_add_slot(c)) return i;
  int weakest = -1;
  for (int k = 0; k < c->slot_count; ++k) {
    const anim_slot& s = c->slots[k];
    if ((s.flags & ANIM_SLOT_BASE_LAYER) && s.weight < 50.0f && (weakest < 0 || s.weight < c->slots[weakest].weight))
      weakest = k;
  }
  return weakest;
}

// Marks the transition's slot, so that the next base change can fade it out, and fits the base
// blend to it: a 0.8 s transition gives a 0.7 s blend. The given time is kept if the play is not
// found.
float blend_for_transition(anim_controller* c, int play, float blend_time) {
  for (int i = 0; i < c->slot_count && in_use(c->slots[i]); ++i) {
    anim_slot& s = c->slots[i];
    if (s.play != play) continue;
    s.flags |= ANIM_SLOT_TRANSITION;
    if (s.anim >= 0) return std::max(0.0f, anim_get_duration(lib_anim_of(s.anim)) - TRANSITION_BLEND_TRIM_S);
    break;
  }
  return blend_time;
}

// Which variant type a set change leaves current.
void apply_primary(anim_controller* c) {
  // Starts from the base set each time, so variants do not stack. If the set has no child of this
  // type, the base set stays current and the type is forgotten.
  c->current_set = c->base_set;
  if (c->primary_variant < 0) return;
  const anim_set* child = anim_set_find_variant(c->base_set, c->primary_variant);
  if (child)
    c->current_set = child;
  else
    c->primary_variant = -1;
}

// Looks in the current set rather than the base set, so the primary variant has to be applied
// first. If there is no such child the secondary type is forgotten and the primary choice is
// rebuilt.
void apply_secondary(anim_controller* c) {
  if (c->secondary_variant < 0) return;
  const anim_set* child = anim_set_find_variant(c->current_set, c->secondary_variant);
  if (child) {
    c->current_set = child;
    return;
  }
  c->secondary_variant = -1;
  apply_primary(c);
}

// An id of -1 skips the slot lookup and passes -1 to the player as the play. Any other id has to
// name a slot, or the answer is false.
bool marker_query(int id, const anim_controller* c, int marker, bool triggered) {
  if (!c) return false;
  int play = -1;
  if (id != -1) {
    const anim_slot* s = slot_for(id, c);
    if (!s) return false;
    play = s->play;
  }
  const char* name = anim_marker_name_get(marker);
  if (!name) return false;
  return triggered ? anim_player_find_triggered_marker(c->player, name, play, -1, nullptr)
                   : anim_player_find_active_marker(c->player, name, play, -1, nullptr);
}

// An animation without an image gives a zero vector and so counts as one that does not move.
vector3 whole_root_translation(int lib_anim) {
  const anim_image* image = anim_get_image(lib_anim);
  return image ? image->root_translation_total : vector3{};
}

const anim_slot* scripted_slot(const anim_controller* c) { return c ? slot_for(ANIM_GROUP_SCRIPTED, c) : nullptr; }

}  // namespace

page_mempool& anim_data_pool() { return g_pool; }

// Eases in and out with two parabolas meeting at 0.5: 0.25 becomes 0.125 and 0.75 becomes 0.875,
// while 0, 0.5 and 1 stay as they are. Input outside 0..1 is clamped.
float anim_ease_weight(float w) {
  w = std::min(1.0f, std::max(0.0f, w));
  return w < 0.5f ? 2.0f * w * w : 1.0f - 2.0f * (1.0f - w) * (1.0f - w);
}

// Returns the animation's running sum, capped at 1: adding 0.5 to 0.7 gives 1. A negative result
// means that the table is full and the animation is new to it, so callers must test for it before
// using the weight.
float anim_weight_sum_add(anim_weight_sums& sums, int lib_anim, float w) {
  for (int i = 0; i < sums.count; ++i)
    if (sums.anims[i] == lib_anim) return sums.sums[i] = std::min(1.0f, sums.sums[i] + w);
  if (sums.count == ANIM_WEIGHT_SUMS_MAX) return -1.0f;
  sums.anims[sums.count] = lib_anim;
  return sums.sums[sums.count++] = std::min(1.0f, w);
}

// The range test comes first because subtracting pointers is only defined within one array.
int anim_controller_slot_index(const anim_controller* c, const anim_slot* slot) {
  if (!c || !slot || slot < c->slots || slot >= c->slots + c->slot_count) return -1;
  return static_cast<int>(slot - c->slots);
}

// ---- life cycle ----

void anim_controllers_init() {
  // The controllers are blanked along with the pool reset, since their slot arrays live in the
  // pool. Controllers handed out earlier must no longer be used after this.
  for (anim_controller& c : g_controllers) c = anim_controller{};
  g_pool.reset();
  g_ring.next = g_ring.previous = &g_ring;
  g_free_count = 0;
  for (anim_controller& c : g_controllers) ring_append(&c);
}

bool anim_controllers_startup_step() {
  anim_controllers_init();
  return true;
}

int anim_controllers_free_count() { return g_free_count; }

// Null only when the ring is empty. An unknown set name still yields a controller, but with no
// current set its action and state lookups give -1.
anim_controller* anim_controller_alloc(const char* set_name) {
  if (!g_ring.next || g_ring.next == &g_ring) {
    msg_set("No free animation controller (%d in use)", ANIM_CONTROLLERS_MAX);
    return nullptr;
  }
  anim_controller* c = g_ring.next;
  ring_unlink(c);
  *c = anim_controller{};
  c->base_set = c->current_set = set_name ? anim_set_find(set_name) : nullptr;
  if (!c->base_set) msg_set("Unknown animation set \"%s\"", set_name ? set_name : "");
  return c;
}

// Gives back the slot array and puts the controller in the ring. The caller must free a controller
// only once, as a second append would relink a node already in the ring.
void anim_controller_free(anim_controller* c) {
  if (!c) return;
  if (c->slots) g_pool.free(c->slots);
  c->slots = nullptr;
  c->slot_count = 0;
  c->base_slot = c->secondary_slot = nullptr;
  ring_append(c);
}

// Grows the array by exactly one slot through a new block. The partner, base and secondary
// pointers all point into the array, so they are carried over by offset while the old block still
// exists. On failure nothing has changed.
bool anim_controller_add_slot(anim_controller* c) {
  size_t size = sizeof(anim_slot) * static_cast<size_t>(c->slot_count + 1);
  auto* grown = static_cast<anim_slot*>(g_pool.allocate(size, alignof(anim_slot)));
  if (!grown) return false;
  anim_slot* old = c->slots;
  for (int i = 0; i < c->slot_count; ++i) {
    grown[i] = old[i];
    grown[i].partner = moved(old[i].partner, old, grown);
  }
  c->base_slot = moved(c->base_slot, old, grown);
  c->secondary_slot = moved(c->secondary_slot, old, grown);
  if (old) g_pool.free(old);
  c->slots = grown;
  new (&grown[c->slot_count]) anim_slot{};
  ++c->slot_count;
  return true;
}

// ---- lookups ----

int anim_controller_find_slot(int id, const anim_controller* c) {
  if (!c || id == 0) return -1;
  // These two ids follow the controller's own pointers rather than anything stored in the slot,
  // and give -1 when the pointer is null.
  if (id == ANIM_ID_BASE_SLOT || id == ANIM_ID_SECONDARY_SLOT) {
    const anim_slot* want = id == ANIM_ID_BASE_SLOT ? c->base_slot : c->secondary_slot;
    for (int i = 0; i < c->slot_count && want; ++i)
      if (&c->slots[i] == want) return i;
    return -1;
  }
  return find_run_slot(c, id);
}

bool anim_controller_slot_matches(int index, int id, const anim_controller* c) {
  if (!c || index < 0 || index >= c->slot_count || !in_use(c->slots[index]) || id == 0) return false;
  const anim_slot* s = &c->slots[index];
  if (id == ANIM_ID_BASE_SLOT) return s == c->base_slot;
  if (id == ANIM_ID_SECONDARY_SLOT) return s == c->secondary_slot;
  return matches(*s, id);
}

// An id of -1 is the callers' way of saying none, and it gives -1 here, so an absent transition
// action passes through without a separate test.
int anim_controller_find_anim(const anim_controller* c, int id, int group) {
  if (!c || id == -1 || !c->current_set) return -1;
  return anim_set_find_anim(group, anim_set_index(c->current_set), id);
}

// ---- playing ----

int anim_play_action(anim_controller* c, int action, int action_group, uint32_t flags, float speed, float weight) {
  return play_row(c, -1, action, false, action_group, flags, speed, weight);
}

int anim_play_anim(anim_controller* c, int anim, int action_group, uint32_t flags, float speed, float weight) {
  if (anim < 0) return -1;
  return play_row(c, anim, -1, true, action_group, flags, speed, weight);
}

void anim_controller_set_base_state(anim_controller* c, float blend_time, int state, int action_group,
                                    int transition_action, int transition_group) {
  if (!c) return;
  // Without an explicit transition, the table for the state being left is searched for the new
  // state. This is skipped while a slot holds the base fade.
  if (c->base_slot && transition_action == -1) {
    bool held = false;
    for (int i = 0; i < c->slot_count && in_use(c->slots[i]) && !held; ++i)
      held = (c->slots[i].flags & ANIM_SLOT_HOLDS_BASE_FADE) != 0;
    const anim_transition* row = held ? nullptr : anim_transitions_of(c->base_slot->action);
    for (int i = 0; row && i < ANIM_TRANSITIONS_PER_STATE && row[i].target != -1; ++i)
      if (row[i].target == state) {
        transition_action = row[i].action;
        break;
      }
  }
  int anim = anim_controller_find_anim(c, state, c->anim_group);
  if (anim < 0) return;
  int transition_anim = anim_controller_find_anim(c, transition_action, c->anim_group);
  // The base is set by animation, which knows nothing of states, so the state and the transition
  // action are written into the slots afterwards.
  anim_controller_set_base_anim(c, blend_time, anim, action_group, transition_anim, transition_group);
  // A base that could not be placed keeps its own state.
  if (c->base_slot && c->base_slot->anim == anim) c->base_slot->action = state;
  if (transition_anim < 0) return;
  for (int i = 0; i < c->slot_count && in_use(c->slots[i]); ++i)
    if (c->slots[i].anim == transition_anim) {
      c->slots[i].action = transition_action;
      break;
    }
}

void anim_controller_set_base_anim(anim_controller* c, float blend_time, int anim, int action_group,
                                   int transition_anim, int transition_group) {
  if (!c || anim == -1) return;
  // Asking again for the current base changes nothing, the running blend included, so the request
  // may be repeated every frame.
  if (c->base_slot && c->base_slot->anim == anim) return;
  const anim_action_info* row = row_of(anim);
  const anim_action_info* base_row = c->base_slot ? row_of(c->base_slot->anim) : nullptr;
  // Two rows naming the same blend tree count as the same base: the tree carries on without a new
  // cross-fade and only the group changes.
  if (row && base_row && row_is_tree(row) && row_is_tree(base_row) && row->anim_index == base_row->anim_index) {
    c->base_slot->action_group = action_group;
    return;
  }
  int i = base_change_slot(c, anim);
  if (i < 0) return;
  anim_slot& s = c->slots[i];
  if (!in_use(s)) clear_slot(s);
  // A slot already holding this animation keeps its weight, so returning to a base that is still
  // fading out picks up from there instead of from 0.
  if (s.anim != anim) {
    s.weight = 0.0f;
    s.anim = anim;
  }
  s.flags |= ANIM_SLOT_IN_USE | ANIM_SLOT_BASE_LAYER;
  s.action_group = action_group;
  c->flags &= ~ANIM_CTRL_RESTART_BASE;
  c->base_slot = &s;
  if (row && (row->flags & ANIM_ROW_ADDITIVE)) s.play_flags |= ANIM_PLAY_ADDITIVE;
  if (row_is_tree(row)) {
    s.flags |= ANIM_SLOT_BLEND_TREE;
    s.tree = anim_blend_tree_get(row->anim_index);
  }
  arm_variant_timer(s, row);
  // Chosen after base_slot has moved on, so the former base can now be picked as the one being
  // blended away from.
  c->secondary_slot = strongest_other_base_layer(c);
  // Earlier transitions are faded out before the new one is played; otherwise they would run on
  // over the new base.
  for (int k = 0; k < c->slot_count && in_use(c->slots[k]); ++k)
    if (c->slots[k].flags & ANIM_SLOT_TRANSITION)
      anim_player_stop_anim(c->player, c->slots[k].play, TRANSITION_FADE_OUT_S);
  if (transition_anim >= 0) {
    // This call may add a slot and so move the array. The reference s must not be used after it,
    // which is why the lines below go through c->base_slot.
    int play = anim_play_anim(c, transition_anim, transition_group, ANIM_PLAY_LAYER1, 1.0f, 1.0f);
    if (play != -1) blend_time = blend_for_transition(c, play, blend_time);
  }
  c->base_weight_at_switch = c->base_slot->weight;
  c->base_blend_time = blend_time;
}

// Frames are counted at 30 per second, so 6 frames fade over 0.2 s. Returns 0 when a slot was
// found and -1 otherwise.
int anim_fade_out_action(int id, anim_controller* c, int frames) {
  const anim_slot* s = c ? slot_for(id, c) : nullptr;
  if (!s) return -1;
  anim_player_stop_anim(c->player, s->play, static_cast<float>(frames) / 30.0f);
  return 0;
}

// Like the fade-out, but the speed is set to 0 first, so the pose stays frozen while its weight
// goes.
int anim_stop_action(int id, anim_controller* c, int frames) {
  const anim_slot* s = c ? slot_for(id, c) : nullptr;
  if (!s) return -1;
  anim_player_set_speed(c->player, s->play, 0.0f);
  anim_player_stop_anim(c->player, s->play, static_cast<float>(frames) / 30.0f);
  return 0;
}

// The phase is applied at the end of each update and lasts only as long as a slot holds the base
// fade; without such a slot the next update drops the hold.
void anim_controller_hold_base_phase(anim_controller* c, float phase) {
  if (!c || !c->base_slot) return;
  c->flags |= ANIM_CTRL_HOLD_BASE_PHASE;
  c->held_base_phase = phase;
}

// ---- per frame ----

void anim_controller_update(anim_controller* c) {
  if (!c) return;
  if (c->player >= 0) anim_player_clear(c->player, false);
  c->anim_flags = c->live_anim_flags = 0;
  // Must come before the slots are weighed, as they pass these weights on to the player. It also
  // runs without a player, so base weights keep advancing.
  base_cross_fade(c);
  if (c->player < 0) return;
  anim_weight_sums sums;
  for (int i = 0; i < c->slot_count && in_use(c->slots[i]); ++i) {
    anim_slot& s = c->slots[i];
    // A base-layer slot with neither a variant timer nor a partner has nothing to step.
    if (!(s.flags & ANIM_SLOT_BASE_LAYER) || timestamp_valid(s.variant_timer) || s.partner)
      anim_variant_step(c, s, 0, false);
    // The variant step may have grown (moved) the slot array.
    weigh_slot(c, c->slots[i], sums);
  }
  pin_base_phase(c);
}

void anim_controller_remove_finished(anim_controller* c) {
  if (!c || c->player < 0) return;
  for (int i = 0; i < c->slot_count && in_use(c->slots[i]); ++i) {
    const anim_slot& s = c->slots[i];
    if (s.anim < 0) continue;
    bool weighted = (s.flags & (ANIM_SLOT_BASE_LAYER | ANIM_SLOT_LAYER)) != 0;
    // Base-layer and layer slots are judged by their own weight, the others by whether their play
    // is done. A new base starts at weight 0, so an update has to raise it before this is called.
    if (weighted ? s.weight == 0.0f : anim_player_is_anim_done(c->player, s.play)) anim_controller_remove_slot(i, c);
  }
}

void anim_controller_remove_base_slots(anim_controller* c) {
  if (!c) return;
  // A slot moved into a freed place is looked at again.
  for (int i = 0; i < c->slot_count;) {
    if (c->slots[i].flags & ANIM_SLOT_BASE_LAYER)
      anim_controller_remove_slot(i, c);
    else
      ++i;
  }
}

void anim_controller_remove_slot(int index, anim_controller* c) {
  if (!c || index < 0 || index >= c->slot_count) return;
  // A linked slot dissolves its two-person link before anything moves.
  if (c->slots[index].flags & ANIM_SLOT_LINKED) anim_controller_unlink_partners(c);
  anim_slot* removed = &c->slots[index];
  if (removed->partner) {
    anim_slot* partner = removed->partner;
    // Removing the owner of an overlay also silences the overlay, whose weight is scaled by the
    // owner's.
    if (!(removed->flags & ANIM_SLOT_OVERLAY)) partner->weight = 0.0f;
    // An overlay's owner drops its link too, so that it does not lose its weight to a gone overlay.
    if (partner->partner == removed) partner->partner = nullptr;
    removed->partner = nullptr;
  }
  if (removed->flags & ANIM_SLOT_ALIGNMENT) c->flags &= ~ANIM_CTRL_ALIGN_SLOT;
  // The last slot of the in-use run moves into the hole, which keeps the run unbroken but changes
  // that slot's index. Removing slot 1 of 0..3 puts slot 3 at index 1.
  int last = index;
  while (last + 1 < c->slot_count && in_use(c->slots[last + 1])) ++last;
  anim_slot* end = &c->slots[last];
  if (last > index) {
    *removed = *end;
    // The moved slot's partner still points at the old place and has to follow it.
    if (removed->partner && removed->partner->partner == end) removed->partner->partner = removed;
    // Pointers to the removed slot are cleared before pointers to the moved one are redirected. In
    // the other order, a base that had just been moved into this place would be taken for the
    // removed slot and lost.
    if (c->secondary_slot == removed) c->secondary_slot = nullptr;
    if (c->base_slot == removed) c->base_slot = nullptr;
    if (c->base_slot == end) c->base_slot = removed;
    if (c->secondary_slot == end) c->secondary_slot = removed;
  }
  clear_slot(*end);
  if (c->base_slot == end) c->base_slot = nullptr;
  if (c->secondary_slot == end) c->secondary_slot = nullptr;
}

// ---- set variants ----

void anim_controller_set_variant(int type, anim_controller* c) {
  // Type -1 selects no variant. The current set is rebuilt from the base set and the primary type
  // alone; anim_controller_change_variant also puts the secondary type back on.
  if (!c || type < -1 || type >= ANIM_VARIANT_TYPE_COUNT) return;
  c->primary_variant = type;
  apply_primary(c);
}

void anim_controller_set_secondary_variant(int type, anim_controller* c) {
  if (!c || type < -1 || type >= ANIM_VARIANT_TYPE_COUNT) return;
  c->secondary_variant = type;
  if (type == -1) {
    apply_primary(c);
    return;
  }
  apply_secondary(c);
}

void anim_controller_change_variant(int type, anim_controller* c) {
  if (!c || type < -1 || type >= ANIM_VARIANT_TYPE_COUNT) return;
  if (type != c->primary_variant) {
    c->primary_variant = type;
    apply_primary(c);
  }
  if (c->secondary_variant != -1) apply_secondary(c);
}

// ---- queries ----

bool anim_controller_marker_triggered(int id, const anim_controller* c, int marker) {
  return marker_query(id, c, marker, true);
}

bool anim_controller_marker_active(int id, const anim_controller* c, int marker) {
  return marker_query(id, c, marker, false);
}

// Seconds from ticks of 1/4800 s: 2400 ticks give 0.5. No slot gives 0, while a negative marker
// time gives -1.
float anim_controller_marker_time(int id, const anim_controller* c, int occurrence, int marker) {
  const anim_slot* s = slot_for(id, c);
  if (!s) return 0.0f;
  int lib = lib_anim_of(s->anim);
  if (s->flags & ANIM_SLOT_BLEND_TREE) {
    // A tree's row names no library animation, so the one its play is currently on is asked for
    // instead.
    int played = anim_player_get_anim(c->player, s->play);
    if (played > 0) lib = played;
  }
  int32_t ticks = anim_marker_time(marker, lib, occurrence);
  return ticks < 0 ? -1.0f : static_cast<float>(ticks) / 4800.0f;
}

float anim_get_length(int id, const anim_controller* c) {
  const anim_slot* s = slot_for(id, c);
  if (!s) return 0.0f;
  if (s->flags & ANIM_SLOT_BLEND_TREE) return anim_blend_tree_length(*s);
  return anim_get_duration(lib_anim_of(s->anim));
}

int anim_controller_dominant_anim(int id, const anim_controller* c) {
  const anim_slot* s = slot_for(id, c);
  if (!s) return -1;
  if (s->flags & ANIM_SLOT_BLEND_TREE) return anim_blend_tree_dominant(*s);
  return s->anim;
}

void anim_controller_root_translation(int id, vector3* out, const anim_controller* c) {
  const anim_slot* s = slot_for(id, c);
  if (!s || !out) return;
  *out = (s->flags & ANIM_SLOT_BLEND_TREE) ? anim_blend_tree_root_translation(*s)
                                           : whole_root_translation(lib_anim_of(s->anim));
}

// Average speed over the whole animation: a root translation of length 1.5 over 0.75 s gives 2.
// Besides trees only base-layer slots have a speed here, and lengths up to 0.01 s give 0 rather
// than a huge quotient.
float anim_controller_root_speed(const anim_controller* c, int id) {
  const anim_slot* s = slot_for(id, c);
  if (!s) return 0.0f;
  if (s->flags & ANIM_SLOT_BLEND_TREE) return anim_blend_tree_root_speed(c, *s);
  if (!(s->flags & ANIM_SLOT_BASE_LAYER)) return 0.0f;
  float length = anim_get_length(id, c);
  if (length <= 0.01f) return 0.0f;
  return vector3_length(whole_root_translation(lib_anim_of(s->anim))) / length;
}

int anim_controller_get_action(int id, const anim_controller* c) {
  const anim_slot* s = slot_for(id, c);
  return s ? s->action : -1;
}

int anim_controller_get_play(int id, const anim_controller* c) {
  const anim_slot* s = slot_for(id, c);
  return s ? s->play : -1;
}

// Compares the id with all three keys directly, without the ranges used by the slot lookup, so the
// special base and secondary ids are not resolved here.
bool anim_controller_base_is(const anim_controller* c, int id) {
  if (!c || !c->base_slot) return false;
  const anim_slot* b = c->base_slot;
  return id == b->action || id == b->action_group || id == b->play;
}

// True when the next step would reach the end: at 0.99 s of a 1 s animation with a 1/60 s step,
// 1.007 is past the end.
bool anim_controller_slot_ending(int id, const anim_controller* c) {
  const anim_slot* s = slot_for(id, c);
  if (!s) return false;
  float played = anim_player_get_time_played(c->player, s->play);
  return anim_get_duration(lib_anim_of(s->anim)) < played + frame_time_step() + 0.0001f;
}

bool anim_controller_slot_moves(const anim_controller* c, int id) {
  const anim_slot* s = slot_for(id, c);
  if (!s) return false;
  if (s->flags & ANIM_SLOT_BLEND_TREE) {
    vector3 t = anim_blend_tree_root_translation(*s);
    return t.x != 0.0f || t.y != 0.0f || t.z != 0.0f;
  }
  return anim_root_moves(whole_root_translation(lib_anim_of(s->anim)));
}

// True while the base is still fading in, its animation stands still and the one it replaces
// moves.
bool anim_controller_blending_to_stop(const anim_controller* c) {
  if (!c || !c->base_slot || !c->secondary_slot || c->base_slot->weight >= 1.0f) return false;
  return anim_root_moves(whole_root_translation(lib_anim_of(c->secondary_slot->anim))) &&
         !anim_root_moves(whole_root_translation(lib_anim_of(c->base_slot->anim)));
}

int anim_controller_get_frame(int id, const anim_controller* c) {
  const anim_slot* s = slot_for(id, c);
  if (!s) return -1;
  return anim_player_get_frames_played(c->player, s->play);
}

// Swaps the animation inside a running slot. The group is updated even when the animation is
// already the right one, and the old play handle stays if the player returns -1. The slot keeps
// its action, so it is still found under that id.
void anim_controller_replace_anim(int id, anim_controller* c, int new_id, int action_group) {
  int i = anim_controller_find_slot(id, c);
  if (i < 0) return;
  int anim = anim_controller_find_anim(c, new_id, c->anim_group);
  if (anim < 0) return;
  anim_slot& s = c->slots[i];
  if (action_group != -1) s.action_group = action_group;
  if (anim == s.anim) return;
  s.anim = anim;
  int play = anim_player_replace(c->player, s.play, lib_anim_of(anim));
  if (play != -1) s.play = play;
}

// The pointer holds only until a slot is added or removed, as either can move slots.
anim_slot* anim_controller_get_slot(int id, anim_controller* c) {
  int i = anim_controller_find_slot(id, c);
  return i >= 0 ? &c->slots[i] : nullptr;
}

float anim_controller_scripted_time(const anim_controller* c) {
  const anim_slot* s = scripted_slot(c);
  return s ? anim_player_get_time_played(c->player, s->play) : -1.0f;
}

// A negative time leaves the position alone and changes only the speed.
void anim_controller_set_scripted_time(anim_controller* c, float time, float speed) {
  const anim_slot* s = scripted_slot(c);
  if (!s) return;
  if (time >= 0.0f) anim_player_set_time(c->player, s->play, time);
  anim_player_set_speed(c->player, s->play, speed);
}
