#pragma once
// The world's collision listeners and the contact callback tables indexed by object type: which
// contacts are kept, how strongly each side is pushed, who hears that two objects start or stop
// touching, and who handles the step's contact records after the step.

#include <cstdint>

#include "physics/contact_record.h"
#include "world/object_handle.h"

class object;
struct kit_world;

constexpr int CONTACT_TYPE_COUNT = 53;
constexpr int CONTACT_PAIR_COUNT = 1431;
constexpr int TOUCH_NODE_COUNT = 1000;
constexpr int TOUCH_EVENT_CAPACITY = 500;

constexpr int CONTACT_KEEP = 0;
constexpr int CONTACT_REJECT = 1;
constexpr int CONTACT_REJECT_KEEP_POINT = 2;

struct touch_event {
  object* first = nullptr;
  object* second = nullptr;
  int kind = 0;  // 0 begin, 1 end
};

using touch_callback = void (*)(const touch_event& event);
using contact_mass_callback = bool (*)(float factors[2], const object_handle handles[2], uintptr_t data);
using contact_added_callback = int (*)(contact_record& record);
using contact_after_step_callback = void (*)(const contact_record& record);
using contact_pair_handler = void (*)(const contact_record& record);

struct touch_callbacks {
  touch_callback begin = nullptr;
  touch_callback end = nullptr;
};
struct contact_mass_entry {
  contact_mass_callback callback = nullptr;
  uintptr_t data = 0;
};

// min + max (max + 1) / 2; types outside 0..52 give 0.
int collision_pair_index(int type_a, int type_b);

// The tables; entries are set by their owners (filled at init, tests may set their own).
touch_callbacks* contact_touch_table();
contact_mass_entry* contact_mass_table();
contact_added_callback* contact_added_table();
contact_after_step_callback* contact_after_step_table();
contact_pair_handler* contact_pair_table();

// Adds the four listeners to the world, clears the tables and fills the built-in entries.
void physics_contact_tables_init(kit_world* world);
void physics_listeners_register(kit_world* world);
void physics_listeners_unregister(kit_world* world);
// Installs the two entries above and the after-step processing into the world's hooks.
void contact_listeners_install();

// Touch tracking: `touch_add` counts a contact of obj with other (a begin event for the first),
// `touch_remove` uncounts it (an end event for the last). Events raised inside the step wait for
// the after-step processing.
void touch_add(object* obj, object* other);
void touch_remove(object* obj, object* other);
void touch_pool_init();
void object_touch_clear(object* obj);
// The object's physics presence went away: its records are cut from the step's buffer
// (contact_records_cut) so no after-step handler sees a stale object, and its touches end.
void contact_records_drop(object* owner);
bool object_has_touches(object* obj);
// The object's contact ring: the handles of the objects it touches now, in the ring's order, at
// most `capacity`; the count. Kept from step to step until the contact ends or either object's
// physics presence goes; a human's ring holds every object it touches, other objects' rings the
// pairs that have touch callbacks. Entries may name objects that no longer exist: skip those.
int object_contact_ring(const object* obj, object_handle* out, int capacity);
constexpr int CONTACT_RING_CAPACITY = 32;
// Touch events dropped because the queue was full. After the step the pairs still touching get
// their missed begin and the pairs that parted their missed end, so none stays touching for ever.
int touch_events_dropped();

// The records and touch events of the step, handed to their handlers; then both are emptied.
void contact_records_process();

// The largest impact energy among the record's points (times the damage multiplier); its position,
// normal, relative velocity and index.
float contact_impact_energy(const contact_record& record, vector3* position, vector3* normal, vector3* other,
                            int* point_index);

// A new contact point in which a building mover takes part, as the building hooks see it; side 0
// is the kit's first body.
struct building_contact_event {
  int type = 1;  // the kit's contact type: 0 time of impact, 1 manifold
  object* owner[2] = {nullptr, nullptr};
  uint32_t body[2] = {0xffffffffu, 0xffffffffu};
  uint32_t key[2] = {CONTACT_KEY_NONE, CONTACT_KEY_NONE};
  const struct kit_shape* shape[2] = {nullptr, nullptr};
  vector3 position;
  vector3 normal;  // from side 1 towards side 0
};

// The building contact hooks the destruction layer answers; defaults keep every contact.
struct contact_building_hooks {
  // False rejects the contact point.
  bool (*contact)(const building_contact_event& event) = nullptr;
  // A contact point in which a building took part went away.
  void (*contact_removed)(const building_contact_event& event) = nullptr;
};
void contact_building_hooks_install(const contact_building_hooks* hooks);
