/*
 * Routes script events to handlers chosen for each machine mover and runs their per-frame
 * callbacks. choose_set picks four handlers from the name in the mover's level object record or
 * its speaker flag, machine_mover_handlers_choose stores them, and the shared listener calls the
 * one in the event's slot. Handlers may queue an entry in a single list, which machine_mover_pass
 * walks each frame, dropping entries whose mover is gone. Custom effects are tracked in slots of
 * the mover's state, and physics, effects and characters are reached through a replaceable hook
 * table. machine_movers_frame does nothing until machine_world_install has added the world load
 * hook.
 */
#include "destruction/machine_movers.h"

#include <strings.h>

#include <cstring>

#include "app/gameplay_tables.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "destruction/machine_handlers.h"
#include "destruction/object_mover.h"
#include "physics/rigid_body.h"
#include "render/scene/effect_hooks.h"
#include "world/effect_hooks.h"
#include "world/gameplay_properties.h"
#include "world/inventory_items.h"
#include "world/ladder.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/script_event_ids.h"
#include "world/script_listeners.h"
#include "world/world.h"

namespace {

// An event's index here is its handler slot, and the handler sets below list their functions in
// the same order: streamed in, damaged, destroyed, action node.
constexpr int HANDLER_EVENTS[MACHINE_HANDLERS] = {SCRIPT_EVENT_MOVER_STREAMED_IN, SCRIPT_EVENT_BUILDING_DAMAGED,
                                                  SCRIPT_EVENT_BUILDING_DESTROYED, SCRIPT_EVENT_ACTION_NODE};
// One row for every slot of the two mover pools (4,000 buildings and 3,072 general movers).
constexpr int HANDLER_TABLE_SIZE = 7072;

// ---- the default handler store (until the mover keeps its own four) ----
struct handler_row {
  // Null marks a free row.
  const object_mover* mover;
  machine_mover_handler handlers[MACHINE_HANDLERS];
};

struct handler_store {
  handler_row rows[HANDLER_TABLE_SIZE] = {};
};

handler_store& store() {
  static handler_store instance;
  return instance;
}

// The handlers of a mover live in a table keyed by the mover's address (the mover base keeps none).
machine_mover_handler* stored_handlers(object_mover* mover) {
  handler_store& s = store();
  handler_row* free_row = nullptr;
  for (handler_row& row : s.rows) {
    if (row.mover == mover) return row.handlers;
    // The first free row is only remembered, since the mover's own row may lie further on. Even a
    // plain lookup of an unknown mover claims a row.
    if (!row.mover && !free_row) free_row = &row;
  }
  if (!free_row) {
    msg_set("No room for the handlers of another machine mover (%d)", HANDLER_TABLE_SIZE);
    return nullptr;
  }
  *free_row = handler_row{mover, {}};
  return free_row->handlers;
}

// With this default, choose_set sees no names and no custom effects start, because their slots
// live in the state.
level_object_state* no_state(object_mover*) { return nullptr; }

int chunk_tags_of(object_mover* mover, const chunk_tag** out) {
  const chunk_record* chunk = object_mover_chunk(mover);
  *out = chunk ? chunk->tags : nullptr;
  return chunk && chunk->tags ? static_cast<int>(chunk->tag_count) : 0;
}

float no_group_loss(zvk_mover*, const char*) { return 0.0f; }
// Ignores the object to attach to. The cast brings the inverted mask, which ~ widens to int, back
// to the size of the flag byte.
object_handle create_effect(int row, const vector3& position, const matrix33& orientation, object*) {
  object_handle effect = render_effect_hooks_get().effect_create(row, position, orientation);
  if (object* obj = object_from_handle(effect)) obj->flags_a &= static_cast<uint8_t>(~OBJECT_A_REMOVE_ON_STREAM_OUT);
  return effect;
}
void stop_effect(object_handle effect) {
  if (object* obj = object_from_handle(effect)) world_effect_hooks_get().object_effect_stop(obj, 1);
}
void destroy_effect(object_handle effect) { object_destroy_by_handle(effect, &world_main(), false); }
void no_intensity(object_mover*, float) {}
bool parent_attached(object* mover) { return mover->parent_handle != OBJECT_HANDLE_NONE && mover->attach; }
// The body must exist; body_moves and rotor_frame test it before calling.
vector3 linear_velocity(object* obj) { return physkit_body_get_linear_velocity(obj->body); }
vector3 angular_velocity(object* obj) { return physkit_body_get_angular_velocity(obj->body); }
void activate(object* obj) { physkit_body_activate(obj->body); }
float window_unchanged(human_actor*, float amount) { return amount; }
void no_human_damage(human_actor*, float, int) {}
// False makes grinder_touch skip its impulses.
bool no_ragdoll(human_actor*) { return false; }
void no_impulse(human_actor*, const vector3&) {}
void no_point_impulse(human_actor*, const vector3&, const vector3&) {}
void no_impact(const vector3&) {}

// The game installs the effects' intensity parameter of a machine's effects, the "grinder" impact
// on a character and the human side (window, damage, ragdoll and its impulses) from the characters.
constexpr machine_mover_hooks DEFAULT_HOOKS{
    stored_handlers,  no_state,        chunk_tags_of,   no_group_loss,   create_effect,    stop_effect,
    destroy_effect,   no_intensity,    parent_attached, linear_velocity, angular_velocity, activate,
    window_unchanged, no_human_damage, no_ragdoll,      no_impulse,      no_point_impulse, no_impact};
machine_mover_hooks g_hooks = DEFAULT_HOOKS;

machine_mover_hooks& hooks() { return g_hooks; }

// ---- the per-frame entries ----
struct entry_list {
  // Live entries are packed at the front, indexes 0 to count - 1; the rest hold default values.
  machine_mover_entry entries[MACHINE_ENTRIES_MAX];
  int count = 0;
};

entry_list& entries() {
  static entry_list instance;
  return instance;
}

// ---- choosing ----
struct handler_set {
  machine_mover_handler on[MACHINE_HANDLERS];
};

struct named_set {
  const char* name;
  handler_set set;
};

constexpr handler_set DEFAULT_SET{{machine_start, nullptr, machine_stop, nullptr}};
constexpr handler_set SPEAKER_SET{{machine_speaker_event, machine_speaker_event, nullptr, nullptr}};
// Names before the public-address speaker test, then after it.
constexpr named_set SETS_BEFORE_SPEAKERS[] = {
    {"tz_widget", {{machine_start, machine_group_check, machine_stop, nullptr}}},
    {"0101windmill_a_blades", {{machine_random_turn, machine_blade_damage, nullptr, nullptr}}},
    {"0101windmill_a", {{machine_rotor_link, machine_windmill_damage, nullptr, nullptr}}},
    {"miss_comp_adv_A", {{machine_console_effects, nullptr, machine_console_end, machine_console_signal}}},
    {"VIZPower_Core", {{machine_core_start, machine_core_damage, machine_stop, nullptr}}},
    {"0101machine_big_mining_a_blade", {{machine_grinder, nullptr, machine_stop, nullptr}}},
    {"0101machine_big_mining_a_engine", {{machine_start, nullptr, machine_engine_end, nullptr}}},
};
// machine_vent_start queues an entry, so both ending handlers also remove it.
constexpr handler_set VENT_SET{{machine_vent_start, machine_stop_remove_entry_zvk, machine_stop_remove_entry, nullptr}};
constexpr handler_set STACK_SET{{machine_stack_start, machine_stop_remove_entry_zvk, nullptr, nullptr}};
constexpr handler_set SPEAKER_FIXTURE_SET{{machine_speaker_start, nullptr, machine_stop, nullptr}};
constexpr named_set SETS_AFTER_SPEAKERS[] = {
    {"tank_fire01_a", {{machine_tank_start, nullptr, machine_stop_remove_entry, nullptr}}},
    {"smokestack_a", STACK_SET},
    {"0102smokestack_a", STACK_SET},
    {"0105smokestack_a", STACK_SET},
    {"ind_vent_wall01", VENT_SET},
    {"res_vent_roof_A", VENT_SET},
    {"res_vent_wall_A", VENT_SET},
    {"VIZ_antenna", VENT_SET},
    {"PA_speaker", SPEAKER_FIXTURE_SET},
    {"viz_portable_comm_a", SPEAKER_FIXTURE_SET},
};

// Compares whole names without regard to case, so "0101windmill_a" does not catch
// "0101windmill_a_blades" and the order of rows within a table does not matter.
template <size_t N>
const handler_set* find_set(const named_set (&table)[N], const char* name) {
  for (const named_set& row : table)
    if (strcasecmp(row.name, name) == 0) return &row.set;
  return nullptr;
}

const handler_set& choose_set(object_mover* mover) {
  const level_object_state* state = machine_state(mover);
  const char* name = state && state->info && state->info->name ? state->info->name : "";
  // The first table beats the speaker flag, and the flag beats the second table. A "PA_speaker"
  // mover with the flag gets SPEAKER_SET; without it, SPEAKER_FIXTURE_SET.
  if (const handler_set* set = find_set(SETS_BEFORE_SPEAKERS, name)) return *set;
  if (mover->mover_props && (mover->mover_props->chunk_flags & GAMEPLAY_PA_SPEAKER)) return SPEAKER_SET;
  if (const handler_set* set = find_set(SETS_AFTER_SPEAKERS, name)) return *set;
  return DEFAULT_SET;
}

// The mover an event names: the object itself, or for event 51 the parent of the action node.
object_mover* event_mover(int event, uint32_t handle) {
  object* obj = object_from_handle(handle);
  if (obj && event == SCRIPT_EVENT_ACTION_NODE)
    obj = obj->type == OBJECT_TYPE_ACTION_NODE ? object_from_handle(obj->parent_handle) : nullptr;
  return obj && obj->type == OBJECT_TYPE_MOVER ? static_cast<object_mover*>(obj) : nullptr;
}

// The value -1 stands for not registered. The ids outlive a world load so that listeners still
// valid can be recognised.
int listener_ids[MACHINE_HANDLERS] = {-1, -1, -1, -1};

}  // namespace

HOOK_TABLE_DEFINE(machine_mover_hooks, g_hooks, DEFAULT_HOOKS);

machine_mover_hooks& machine_mover_hooks_get() { return hooks(); }
void machine_mover_hooks_reset() { hooks() = DEFAULT_HOOKS; }

int machine_handler_slot(int event) {
  for (int i = 0; i < MACHINE_HANDLERS; ++i)
    if (HANDLER_EVENTS[i] == event) return i;
  return -1;
}

void machine_mover_handlers_choose(object_mover* mover) {
  machine_mover_handler* slots = mover ? hooks().handlers(mover) : nullptr;
  if (!slots) return;
  // Cleared before the debris test, so debris ends with no handlers and a row found under a reused
  // address does not keep the former mover's.
  for (int i = 0; i < MACHINE_HANDLERS; ++i) slots[i] = nullptr;
  if (mover->mover_flags & MOVER_DEBRIS) return;
  const handler_set& set = choose_set(mover);
  for (int i = 0; i < MACHINE_HANDLERS; ++i) slots[i] = set.on[i];
}

// Null covers a null mover, an event without a slot, a full table and an empty slot.
machine_mover_handler machine_mover_handler_of(object_mover* mover, int event) {
  int slot = machine_handler_slot(event);
  machine_mover_handler* slots = mover && slot >= 0 ? hooks().handlers(mover) : nullptr;
  return slots ? slots[slot] : nullptr;
}

bool machine_mover_handle_event(object_mover* mover, int event, float value) {
  machine_mover_handler handler = machine_mover_handler_of(mover, event);
  if (!handler) return false;
  if (handler(mover, event, value) == MACHINE_HANDLER_REMOVE) {
    machine_mover_handler* slots = hooks().handlers(mover);
    int slot = machine_handler_slot(event);
    // The handlers may have been chosen again while this one ran; a slot that now holds another
    // function is kept.
    if (slots[slot] == handler) slots[slot] = nullptr;
  }
  return true;
}

int machine_mover_listener(int event, uint32_t handle, uint32_t /*other*/, float value, uint32_t /*data*/) {
  if (object_mover* mover = event_mover(event, handle)) machine_mover_handle_event(mover, event, value);
  return 0;
}

bool machine_mover_listeners_register() {
  // Old entries go first, along with their listeners. Event listeners that are still valid are
  // then kept, since adding them again would deliver an event twice.
  machine_mover_entries_clear();
  for (int i = 0; i < MACHINE_HANDLERS; ++i) {
    if (script_listener_valid(listener_ids[i])) continue;
    listener_ids[i] = script_listener_add(HANDLER_EVENTS[i], SCRIPT_LISTENER_ANY_OBJECT, machine_mover_listener, 0);
    if (listener_ids[i] < 0) {
      msg_set("No room for the machine movers' listener of script event %d", HANDLER_EVENTS[i]);
      return false;
    }
  }
  return true;
}

// Duplicates are accepted; machine_blade_damage checks with machine_mover_entry_find first. The
// returned index holds until an entry at or before it is removed.
int machine_mover_entry_add(const machine_mover_entry& entry) {
  entry_list& l = entries();
  if (l.count == MACHINE_ENTRIES_MAX) {
    msg_set("The %d machine mover entries are in use", MACHINE_ENTRIES_MAX);
    return -1;
  }
  l.entries[l.count] = entry;
  return l.count++;
}

// Later entries move down one and keep their order: removing index 1 of A, B, C leaves A, C and
// resets the third place. Index -1 is ignored, which machine_mover_entry_remove_by_handle relies
// on. The entry's listener is left to the caller.
void machine_mover_entry_remove(int index) {
  entry_list& l = entries();
  if (index < 0 || index >= l.count) return;
  for (int i = index; i + 1 < l.count; ++i) l.entries[i] = l.entries[i + 1];
  l.entries[--l.count] = machine_mover_entry();
}

int machine_mover_entry_find(object_handle mover) {
  const entry_list& l = entries();
  for (int i = 0; i < l.count; ++i)
    if (l.entries[i].mover == mover) return i;
  return -1;
}

void machine_mover_entry_remove_by_handle(object_handle mover) {
  machine_mover_entry_remove(machine_mover_entry_find(mover));
}

// The pointer names a place in the array, not an entry: after a removal at or before index it
// shows the following one.
machine_mover_entry* machine_mover_entry_at(int index) {
  entry_list& l = entries();
  return index >= 0 && index < l.count ? &l.entries[index] : nullptr;
}

int machine_mover_entry_count() { return entries().count; }

void machine_mover_entries_clear() {
  entry_list& l = entries();
  // Listeners go before the reset, which would wipe their ids.
  for (int i = 0; i < l.count; ++i) script_listener_remove(l.entries[i].listener);
  for (int i = 0; i < MACHINE_ENTRIES_MAX; ++i) l.entries[i] = machine_mover_entry();
  l.count = 0;
}

void machine_mover_pass() {
  entry_list& l = entries();
  // The count is read anew on each step, so an entry added by a callback runs in the same pass.
  for (int i = 0; i < l.count;) {
    // A copy, because the callback may remove or shift the entry. If A of A, B, C removes itself,
    // B arrives at index 0, differs from the copy, and i stays so that B is not skipped.
    machine_mover_entry e = l.entries[i];
    if (!e.callback || !object_from_handle(e.mover)) {
      script_listener_remove(e.listener);  // a grinder's touch listener goes with its entry
      machine_mover_entry_remove(i);
      continue;
    }
    e.callback(i);
    // The callback removed its entry when another one moved into its place.
    if (i < l.count && l.entries[i].mover == e.mover && l.entries[i].callback == e.callback) ++i;
  }
}

void machine_mover_effects_start(object_mover* mover) {
  level_object_state* state = machine_state(mover);
  if (!state || !state->info || mover->is_dead()) return;
  // A general mover with this record flag gets no effects once its transform has been set.
  if (machine_is_general(mover) && (state->info->flags & LEVEL_OBJECT_DYNAMIC_LINK_AFFECTS_EFFECTS) &&
      (mover->mover_flags & MOVER_TRANSFORM_SET))
    return;
  for (int i = 0; i < LEVEL_OBJECT_CUSTOM_EFFECTS; ++i) {
    const level_object_effect& effect = state->info->custom_effects[i];
    if (effect.effect < 0) continue;
    vector3 position = mover->position;
    matrix33 orientation = mover->orientation;
    // No attachment point, or one the mover lacks, leaves the mover's own placement in use.
    int tag = effect.attachment_point ? mover->find_tag(effect.attachment_point) : -1;
    if (tag >= 0) mover->get_tag_transform(tag, &position, &orientation, nullptr, nullptr);
    machine_effect_slot_start(mover, i, position, orientation, mover);
  }
}

void machine_mover_effects_stop(object_mover* mover) {
  for (int i = 0; i < LEVEL_OBJECT_CUSTOM_EFFECTS; ++i) machine_effect_slot_stop(mover, i);
}

namespace {

bool world_load_hook(int) { return machine_mover_listeners_register(); }

bool g_installed = false;

}  // namespace

bool machine_world_install() {
  // The static runs the call once, so repeated installs add one hook and later calls reuse its
  // result.
  static const bool hooks_added = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "machine movers", world_load_hook);
  // Set before the steps below, so the frame pass runs even when one of them fails.
  g_installed = g_installed || hooks_added;
  // Stops at the first failure: without the listeners, ladders and inventory items are not
  // installed.
  return hooks_added && machine_mover_listeners_register() && ladder_install() && inventory_items_install();
}

void machine_movers_frame() {
  if (g_installed) machine_mover_pass();
}
