/*
 * Runs the spawn type code without streaming or a world: the table from spawn_type_services_get()
 * is filled with plain functions that read and write the globals of spawn_fake. A test sets those
 * globals, calls the code and then looks at the reference counts, the destroyed handles or the
 * type records. A container is just the address of one byte in g_boxes, and its index leads to its
 * state, references and refusal flag. spawn_test resets the globals, installs the functions and
 * registers its types in SetUp, so a derived fixture calls that SetUp before it builds anything
 * over these types.
 */
#pragma once
// Fake containers, objects and type tables for the spawn type sets, groups and reservations: each
// container's stream state and whether it accepts a reference are set by the test; the objects of a
// type are a list the test fills; the clock is driven.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_types.h"
#include "app/stream2.h"
#include "base/clock.h"
#include "base/hash.h"
#include "characters/character_table.h"
#include "vehicles/tables/vehicle_info_record.h"

namespace spawn_fake {

constexpr int CONTAINERS = 64;
inline char g_boxes[CONTAINERS];
inline int g_state[CONTAINERS];
inline int g_refs[CONTAINERS];
inline bool g_refuse[CONTAINERS];

struct fake_object {
  object_handle handle;
  int kind;
  int container;
  float distance_sq;
};
inline std::vector<fake_object> g_objects;
inline std::vector<object_handle> g_destroyed;
inline object_handle g_player = OBJECT_HANDLE_NONE;
inline object_handle g_player_vehicle = OBJECT_HANDLE_NONE;

inline stream2_container* container(int i) { return reinterpret_cast<stream2_container*>(&g_boxes[i]); }
// The address is the only identity a container has: container(5) is &g_boxes[5], so the
// subtraction gives 5 back. Nothing may read through the pointer, since a single char stands
// behind it.
inline int index_of(const stream2_container* c) { return static_cast<int>(reinterpret_cast<const char*>(c) - g_boxes); }

inline bool add_ref(stream2_container* c) {
  if (g_refuse[index_of(c)]) return false;
  ++g_refs[index_of(c)];
  return true;
}
inline void release(stream2_container* c) { --g_refs[index_of(c)]; }
inline int state(const stream2_container* c) { return g_state[index_of(c)]; }
// A kind above 3 matches objects of any kind, a lower one must be equal. Objects past the capacity
// are left out without a sign, and the order is that of g_objects.
inline int objects(int kind, const stream2_container* c, spawn_type_object* out, int capacity) {
  int n = 0;
  for (const fake_object& o : g_objects)
    if (n < capacity && o.container == index_of(c) && (o.kind == kind || kind > 3))
      out[n++] = {o.handle, o.distance_sq};
  return n;
}
inline void destroy(object_handle h) {
  // The log keeps the order of removal; the object also leaves g_objects, so later queries no
  // longer return it.
  g_destroyed.push_back(h);
  std::erase_if(g_objects, [h](const fake_object& o) { return o.handle == h; });
}
inline object_handle player() { return g_player; }
inline object_handle player_vehicle() { return g_player_vehicle; }

inline void advance_ms(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }

}  // namespace spawn_fake

// Character types 0..39 on containers 0..39 (team i % 4 unless set) and vehicle types 0..11 on
// containers 40..47 (two per family "tank" for 0 and 1).
class spawn_test : public ::testing::Test {
 public:
  static constexpr int HUMANS = 40;
  static constexpr int VEHICLES = 8;
  character_info human_types[HUMANS];
  vehicle_info vehicle_types[VEHICLES];
  char type_names[HUMANS + VEHICLES][32];

 protected:
  void SetUp() override {
    using namespace spawn_fake;
    game_clock_reset();
    memset(g_state, 0, sizeof g_state);
    memset(g_refs, 0, sizeof g_refs);
    memset(g_refuse, 0, sizeof g_refuse);
    g_objects.clear();
    g_destroyed.clear();
    g_player = g_player_vehicle = OBJECT_HANDLE_NONE;
    spawn_type_services& s = spawn_type_services_get();
    // Installed before the clear and the registrations below, so that a container call made by
    // them reaches the fakes.
    s = {add_ref, release, state, objects, destroy, player, player_vehicle};
    spawn_types_clear();
    spawn_reservations_set_package(-1);
    spawn_reservations_reset();
    for (int i = 0; i < HUMANS; ++i) {
      snprintf(type_names[i], sizeof type_names[i], "human %d", i);
      human_types[i].name = type_names[i];
      human_types[i].team = i % 4;
      human_types[i].container = container(i);
      human_types[i].spawn_resource_index = spawn_type_register_human(container(i));
    }
    for (int i = 0; i < VEHICLES; ++i) {
      snprintf(type_names[HUMANS + i], sizeof type_names[HUMANS + i], "vehicle %d", i);
      vehicle_types[i].name = type_names[HUMANS + i];
      vehicle_types[i].stream_container = container(HUMANS + i);
      // Types 0 and 1 share a family, the other six pass null.
      vehicle_types[i].vehicle_family = i < 2 ? "tank" : nullptr;
      vehicle_types[i].default_team = i % 4;
      vehicle_types[i].spawn_resource_index =
          spawn_type_register_vehicle(vehicle_types[i].stream_container, vehicle_types[i].vehicle_family);
    }
  }
  void TearDown() override {
    spawn_types_clear();
    spawn_type_services_reset();
  }

  static spawn_type_set* humans() { return spawn_type_set_human(); }
  static spawn_type_set* vehicles() { return spawn_type_set_vehicle(); }
  spawn_type_record* h(int i) { return spawn_type_record_human(&human_types[i]); }
  spawn_type_record* v(int i) { return spawn_type_record_vehicle(&vehicle_types[i]); }
};
