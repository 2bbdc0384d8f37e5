#pragma once
// Movers with behaviour of their own, chosen by the name of their level-object properties record:
// windmills whose blades turn and break, the mining machine's grinding blade and its engine, fuel
// tanks that burn while upright, smokestacks and vents, speakers and antennas, the power core and
// the mission computer. Each mover keeps four handlers, one per script event (30 comes into the
// world, 0 damaged, 2 destroyed, 51 an action node of the mover); every other mover plays and
// stops the effects of its properties record. Timed behaviour runs from a list of 64 per-frame
// entries.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "world/object_handle.h"

class object;
class object_mover;
class zvk_mover;
struct chunk_tag;
class human_actor;
struct level_object_state;

// The handlers hear script events 30, 0, 2 and 51.
constexpr int MACHINE_HANDLERS = 4;  // slots: 30, 0, 2, 51 in this order
constexpr int MACHINE_ENTRIES_MAX = 64;
constexpr int MACHINE_HANDLER_REMOVE = 1;
constexpr uint8_t OBJECT_TYPE_ACTION_NODE = 28;

constexpr float MACHINE_ROTOR_HIT = 1000.0f;
constexpr int MACHINE_HIT_KIND = 4;
constexpr int32_t MACHINE_BLADE_TIMER_MS = 3000;
constexpr int32_t MACHINE_BLADE_HIT_LEFT_MS = 1750;
constexpr int32_t MACHINE_TANK_TIP_MS = 3000;
constexpr float MACHINE_UPRIGHT = 0.9f;
constexpr float MACHINE_LEVEL_BLADE = 0.1f;
constexpr float MACHINE_GROUP_LOST = 0.4f;
constexpr uint8_t LEVEL_OBJECT_GRINDER_RUNS = 0x80;
constexpr uint32_t GAMEPLAY_PA_SPEAKER = 0x4000;

// A handler gets its mover, the event and the event's value; 1 removes it (its slot is cleared).
using machine_mover_handler = int (*)(object_mover* mover, int event, float value);

// The handler slot of a script event; -1 for other events.
int machine_handler_slot(int event);

struct machine_mover_entry;
// An entry's callback gets the entry's index.
using machine_entry_callback = void (*)(int index);

struct machine_mover_entry {
  object_handle mover = OBJECT_HANDLE_NONE;
  int listener = -1;  // a script listener the entry owns, -1 none
  timestamp time;     // the entry's own timer
  machine_entry_callback callback = nullptr;
};

// What the machines call elsewhere; each entry has a default (below) until its owner fills it.
struct machine_mover_hooks {
  // The mover's four handlers. Default: a table of this module keyed by the mover (7,072 movers).
  machine_mover_handler* (*handlers)(object_mover* mover);
  // The mover's level-object state (from its "props" record). Default: none.
  level_object_state* (*level_state)(object_mover* mover);
  // The mover's chunk tags. Default: the tags of the chunk it streamed in with.
  int (*chunk_tags)(object_mover* mover, const chunk_tag** out);
  // The fraction lost of a piece group of the building, named in full ("<tag>_parent"). Default: 0.
  float (*group_lost_fraction)(zvk_mover* mover, const char* group);
  // A looping effect of the row at the placement, attached to `attach_to` when not null; its
  // handle, the stream-out removal mark already cleared. Default: the effect system's create.
  object_handle (*effect_start)(int row, const vector3& position, const matrix33& orientation, object* attach_to);
  void (*effect_stop)(object_handle effect);     // default: stop at level 1
  void (*effect_destroy)(object_handle effect);  // default: destroy the object
  // The intensity (first parameter) of the mover's running default effects. Default: nothing.
  void (*effect_intensity)(object_mover* mover, float intensity);
  // Whether the mover has a parent attach record with a constraint. Default: a parent and an
  // attach record.
  bool (*attached_by_constraint)(object* mover);
  // Body queries and wake-up. Defaults: the physics body functions.
  vector3 (*body_linear_velocity)(object* obj);
  vector3 (*body_angular_velocity)(object* obj);
  void (*body_activate)(object* obj);
  // The human side of the grinder: the damage after the repeated-damage window, the damage, the
  // ragdoll, its impulses and the "grinder" impact. Defaults: the amount unchanged, the hit points
  // lowered, ragdoll refused, nothing.
  float (*limit_repeated_damage)(human_actor* h, float amount);
  void (*human_damage)(human_actor* h, float amount, int kind);
  bool (*ragdoll_enter)(human_actor* h);
  void (*ragdoll_impulse)(human_actor* h, const vector3& velocity_change);
  void (*ragdoll_point_impulse)(human_actor* h, const vector3& impulse, const vector3& point);
  void (*grinder_impact)(const vector3& point);
};
machine_mover_hooks& machine_mover_hooks_get();
void machine_mover_hooks_reset();

// Clears the mover's handlers and, unless it is a debris piece, sets them by its properties name.
void machine_mover_handlers_choose(object_mover* mover);
// The mover's handler of a script event (null for none).
machine_mover_handler machine_mover_handler_of(object_mover* mover, int event);
// Calls the mover's handler of the event (clearing it when it returns 1); false without one.
bool machine_mover_handle_event(object_mover* mover, int event, float value);

// At world load: empties the entry list and registers the four script listeners.
bool machine_mover_listeners_register();
// The listener of events 30, 0, 2 and 51: finds the mover (for 51 the parent of the action node)
// and calls its handler.
int machine_mover_listener(int event, uint32_t handle, uint32_t other, float value, uint32_t data);

// ---- per-frame entries ----
int machine_mover_entry_add(const machine_mover_entry& entry);  // index, or -1 when full
void machine_mover_entry_remove(int index);                     // later entries shift down
int machine_mover_entry_find(object_handle mover);
void machine_mover_entry_remove_by_handle(object_handle mover);
machine_mover_entry* machine_mover_entry_at(int index);
int machine_mover_entry_count();
// Empties the list; the listeners the entries own are removed.
void machine_mover_entries_clear();
// Per frame: each entry's callback; entries without a live mover or a callback are removed.
void machine_mover_pass();

// ---- default effects ----
void machine_mover_effects_start(object_mover* mover);
void machine_mover_effects_stop(object_mover* mover);

// Everything of this module, the ladders and the inventory item table that the program starts:
// the listeners and the table hooks. Call once at start-up.
bool machine_world_install();
// The gameplay frame's step (a row of game/frame_passes.cpp): the per-frame pass, once the install
// ran (nothing before it).
void machine_movers_frame();
