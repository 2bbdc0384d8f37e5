/*
 * Keeps a fixed pool of short-lived render pieces. Creating a fader claims a slot and links it
 * into its owner's ring; each update advances its progress and transform, and each render copies
 * them to the instance. The owner table points at the oldest fader of a ring, where searches by
 * owner and key begin. Functions that change this shared state take one lock, and completion
 * callbacks are gathered under it but run after it is let go.
 */
#include "destruction/mover_fader.h"

#include "base/geometry.h"
#include "base/hash_table.h"
#include "base/hook_table.h"
#include "base/quaternion.h"
#include "base/sync.h"
#include "destruction/effect_record_hooks.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/mesh.h"
#include "render/scene/render_callbacks.h"
#include "render/scene/render_world.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr uint16_t SLOT_NONE = 0xffff;

struct fader_system {
  mover_fader records[MOVER_FADER_CAPACITY];
  hash_uint_data_table<uint16_t, MOVER_FADER_CAPACITY> owners;  // owner -> first fader of its ring
  uint16_t serial = 0;
  int count = 0;
  // Set and cleared under the lock by mover_fader_render; while true, create leaves the instance
  // to the render walk and stop only marks faders.
  bool in_render_pass = false;
  critical_section lock;
  game_render_callback node;
  fader_system() { critical_section_init(&lock); }
};

fader_system& sys() {
  static fader_system s;
  return s;
}

object* main_world_object(object_handle handle) { return object_from_handle(handle); }
rl_destroyable_model_instance* no_model(object_handle) { return nullptr; }
const mover_fader_hooks DEFAULT_HOOKS{main_world_object, no_model};
mover_fader_hooks g_hooks = DEFAULT_HOOKS;

struct pending_call {
  mover_fader_done_fn done;
  object_handle owner;
  int32_t key;
};

void to_owner_frame(const object* owner, const vector3& position, const matrix33& orientation, vector3* out_position,
                    matrix33* out_orientation) {
  *out_position = vector3_to_world(position, owner->position, owner->orientation);
  matrix33_multiply(*out_orientation, orientation, owner->orientation);
}

// Adds the fader at the tail, just before the first, so the table entry stays on the oldest. With
// slots 4 and 7 in the ring, joining 9 gives 9 the next 4 and previous 7, then points 7's next and
// 4's previous at 9. A lone fader links to itself.
void ring_join(fader_system& s, uint16_t slot) {
  mover_fader& f = s.records[slot];
  uint16_t* first = s.owners.find(f.owner);
  if (!first) {
    f.next = f.previous = slot;
    s.owners.insert(f.owner, slot);
    return;
  }
  mover_fader& head = s.records[*first];
  f.next = *first;
  f.previous = head.previous;
  s.records[head.previous].next = slot;
  head.previous = slot;
}

// Needs f.owner intact, so release calls it before resetting the record. The last fader takes the
// table entry with it; when the first of several leaves, the entry moves to its successor.
void ring_leave(fader_system& s, uint16_t slot) {
  mover_fader& f = s.records[slot];
  uint16_t* first = s.owners.find(f.owner);
  if (f.next == slot) {
    if (first && *first == slot) s.owners.erase(f.owner);
  } else {
    s.records[f.previous].next = f.next;
    s.records[f.next].previous = f.previous;
    if (first && *first == slot) *first = f.next;
  }
  f.next = f.previous = SLOT_NONE;
}

bool make_instance(mover_fader& f) {
  f.instance = rl_destroyable_piece_take(f.settings.mesh, f.settings.material_map, f.settings.variant);
  if (!f.instance) return false;
  if (f.settings.flags & FADER_TO_MODEL) rl_destroyable_piece_hand_to(f.instance, g_hooks.owner_model(f.owner));
  if (f.settings.flags & FADER_MATERIAL_EFFECT) {
    f.material_effect = effect_record_hooks_get().material_effect_add(
        f.instance, f.settings.material_effect_row, static_cast<int32_t>(f.settings.duration * 1000.0f),
        f.settings.material_effect_flags);
  }
  f.instance->position = f.position;
  f.instance->orientation = f.orientation;
  return true;
}

// Frees the record; the callback, when due, is queued for after the walk.
void release(fader_system& s, uint16_t slot, pending_call* calls, int* call_count) {
  mover_fader& f = s.records[slot];
  if (!(f.settings.flags & FADER_STOPPED) && f.settings.done && calls) {
    calls[(*call_count)++] = {f.settings.done, f.owner, f.key};
  }
  if (f.material_effect != -1) effect_record_hooks_get().material_effect_remove(f.material_effect);
  rl_destroyable_piece_release(f.instance);
  ring_leave(s, slot);
  f = mover_fader{};
  --s.count;
}

// Runs once the guard's scope has closed, so a done function can create or stop faders. Their
// records are already reset, hence the copied owner and key.
void run_calls(const pending_call* calls, int count) {
  for (int i = 0; i < count; ++i) calls[i].done(calls[i].owner, calls[i].key);
}

void place(mover_fader& f) {
  const mover_fader_template& t = f.settings;
  vector3 position = t.start_position;
  matrix33 orientation = t.start_orientation;
  if (t.flags & FADER_MOVE) {
    const float u = f.progress;
    position = t.start_position * (1.0f - u) + t.end_position * u;
    quaternion a, b, q;
    quaternion_from_matrix33(a, t.start_orientation);
    quaternion_from_matrix33(b, t.end_orientation);
    // A quaternion and its negative are the same rotation; flipping b on a negative dot product
    // makes the slerp take the shorter way round.
    if (quaternion_dot(a, b) < 0.0f) b = quaternion{-b.x, -b.y, -b.z, -b.w};
    quaternion_slerp(q, a, b, u);
    quaternion_to_matrix33(orientation, q);
  }
  if (t.flags & FADER_RELATIVE) {
    const object* owner = g_hooks.owner_from_handle(f.owner);
    if (!owner) return;  // the owner is gone: the fader stays where it was
    to_owner_frame(owner, position, orientation, &position, &orientation);
  }
  f.position = position;
  f.orientation = orientation;
}

void render_callback(void*) { mover_fader_render(); }

}  // namespace

HOOK_TABLE_DEFINE(mover_fader_hooks, g_hooks, DEFAULT_HOOKS);

mover_fader_hooks& mover_fader_hooks_get() { return g_hooks; }
void mover_fader_hooks_reset() { g_hooks = {main_world_object, no_model}; }

// Also does the work of mover_fader_clear_all, hence the test of node.linked before adding the
// callback. Clearing the table makes unlinking each ring needless. The serial keeps counting, so
// ids from before a clear are not reused at once.
void mover_fader_system_init() {
  fader_system& s = sys();
  critical_section_guard guard(&s.lock);
  if (!s.node.linked) {
    s.node.callback = render_callback;
    game_render_callback_add(&s.node);
  }
  for (mover_fader& f : s.records) {
    if (!f.in_use) continue;
    if (f.material_effect != -1) effect_record_hooks_get().material_effect_remove(f.material_effect);
    rl_destroyable_piece_release(f.instance);
    f = mover_fader{};
  }
  s.owners.clear();
  s.count = 0;
}

// Visibility is tested before a slot is taken, so a fader that starts out of view gets no
// callback. If a relative fader's owner cannot be found, its start transform is used as a world
// one.
int32_t mover_fader_create(object_handle owner, int32_t key, const mover_fader_template& settings) {
  fader_system& s = sys();
  vector3 position = settings.start_position;
  matrix33 orientation = settings.start_orientation;
  if (settings.flags & FADER_RELATIVE) {
    if (const object* o = g_hooks.owner_from_handle(owner)) {
      to_owner_frame(o, position, orientation, &position, &orientation);
    }
  }
  bbox box;
  rl_mesh_get_submesh_bbox(settings.mesh, settings.variant, &box.min, &box.max);
  if (render_bbox_culled(box.min, box.max, orientation, position)) return -1;

  critical_section_guard guard(&s.lock);
  uint16_t slot = SLOT_NONE;
  for (uint16_t i = 0; i < MOVER_FADER_CAPACITY; ++i) {
    if (!s.records[i].in_use) {
      slot = i;
      break;
    }
  }
  if (slot == SLOT_NONE) return -1;
  mover_fader& f = s.records[slot];
  f = mover_fader{};
  f.in_use = true;
  // The serial separates faders that use one slot in turn: slot 3 with serial 5 gives 0x30005. The
  // highest slot is 254, so no id is negative.
  f.id = (static_cast<int32_t>(slot) << 16) | s.serial++;
  f.owner = owner;
  f.key = key;
  f.settings = settings;
  // Left set, this flag would end the fader on its first update without a callback.
  f.settings.flags &= ~FADER_STOPPED;
  f.position = position;
  f.orientation = orientation;
  ++s.count;
  // Inside the render pass the render callback makes the instance; a failure here is retried there.
  if (!s.in_render_pass) make_instance(f);
  ring_join(s, slot);
  return f.id;
}

void mover_fader_stop(object_handle owner, int32_t key) {
  fader_system& s = sys();
  critical_section_guard guard(&s.lock);
  const uint16_t* first = s.owners.find(owner);
  if (!first) return;
  // Matches are collected before any release, because a release relinks the ring and may change or
  // erase the entry that first points to.
  uint16_t matches[MOVER_FADER_CAPACITY];
  int count = 0;
  uint16_t slot = *first;
  do {
    if (s.records[slot].key == key) matches[count++] = slot;
    slot = s.records[slot].next;
  } while (slot != *first);
  for (int i = 0; i < count; ++i) {
    mover_fader& f = s.records[matches[i]];
    f.settings.flags |= FADER_STOPPED;
    f.id = -1;
    if (!s.in_render_pass) release(s, matches[i], nullptr, nullptr);
  }
}

bool mover_fader_transform(object_handle owner, int32_t key, vector3* position, matrix33* orientation) {
  fader_system& s = sys();
  critical_section_guard guard(&s.lock);
  const uint16_t* first = s.owners.find(owner);
  if (!first) return false;
  uint16_t slot = *first;
  do {
    const mover_fader& f = s.records[slot];
    if (f.key == key) {
      if (position) *position = f.position;
      if (orientation) *orientation = f.orientation;
      return true;
    }
    slot = f.next;
  } while (slot != *first);
  return false;
}

void mover_fader_update(float frame_seconds) {
  fader_system& s = sys();
  pending_call calls[MOVER_FADER_CAPACITY];
  int call_count = 0;
  {
    critical_section_guard guard(&s.lock);
    for (uint16_t slot = 0; slot < MOVER_FADER_CAPACITY; ++slot) {
      mover_fader& f = s.records[slot];
      if (!f.in_use) continue;
      // Progress is a fraction of the duration: a 0.05 second frame adds 0.025 to a 2 second
      // fader. A duration of zero or less adds 1, which ends the fader now and avoids the
      // division.
      f.progress += f.settings.duration > 0.0f ? frame_seconds / f.settings.duration : 1.0f;
      if (f.settings.flags & FADER_STOPPED) f.progress = 1.0f;
      if (f.progress >= 1.0f) {
        release(s, slot, calls, &call_count);
        continue;
      }
      place(f);
    }
  }
  run_calls(calls, call_count);
}

void mover_fader_render() {
  fader_system& s = sys();
  pending_call calls[MOVER_FADER_CAPACITY];
  int call_count = 0;
  {
    critical_section_guard guard(&s.lock);
    s.in_render_pass = true;
    for (uint16_t slot = 0; slot < MOVER_FADER_CAPACITY; ++slot) {
      mover_fader& f = s.records[slot];
      if (!f.in_use) continue;
      if (f.progress >= 1.0f || (f.settings.flags & FADER_STOPPED)) {
        release(s, slot, calls, &call_count);
        continue;
      }
      if (!f.instance && !make_instance(f)) continue;
      if (!(f.settings.flags & FADER_MATERIAL_EFFECT)) {
        float alpha = 1.0f;
        // Fade-out wins when both flags are set. At progress 0.25 it gives alpha 0.75, a fade-in
        // gives 0.25, and with neither flag the piece stays opaque.
        if (f.settings.flags & FADER_FADE_OUT) {
          alpha = 1.0f - f.progress;
        } else if (f.settings.flags & FADER_FADE_IN) {
          alpha = f.progress;
        }
        f.instance->alpha = alpha;
        f.instance->translucent = alpha < 1.0f;
      }
      f.instance->position = f.position;
      f.instance->orientation = f.orientation;
      f.instance->changed = true;
    }
    s.in_render_pass = false;
  }
  run_calls(calls, call_count);
}

void mover_fader_clear_all() { mover_fader_system_init(); }

int mover_fader_count() { return sys().count; }

const mover_fader* mover_fader_find(int32_t id) {
  if (id < 0) return nullptr;
  const int slot = id >> 16;
  if (slot >= MOVER_FADER_CAPACITY) return nullptr;
  const mover_fader& f = sys().records[slot];
  // Comparing the whole id, serial included, rejects an old id whose slot now holds another fader.
  return f.in_use && f.id == id ? &f : nullptr;
}
