/*
 * Sets up a local player for tests of the player control dispatch, built straight from the type
 * registry without placing it in a world. SetUp starts the controls first, then clears the shared
 * records and service tables, and then makes the player. A case may call seat() to put that player
 * in a vehicle whose service calls are written to one global record. Each step() then runs the
 * devices before the dispatch, and the case reads the record or the player.
 */
#pragma once
// The player control dispatch over the controls' devices: a player of the player class that is the
// local player, standing on a supported character body, a fresh dispatch and camera record, and a
// recording vehicle seat the cases can give the player.

#include <vector>

#include "app/gameflow.h"
#include "camera/camera_controller.h"
#include "camera/player_controls.h"
#include "camera/player_dispatch_hooks.h"
#include "camera/player_movement.h"
#include "camera/vehicle_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/player.h"
#include "physics/character_proxy.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "tests/camera/controls/controls_fixture.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"

// What the recording vehicle was asked.
struct recorded_vehicle {
  dispatch_vehicle_view seat;
  bool seated = false;
  int leaves = 0, seat_changes = 0;
  // The brake starts at -1 so that a call setting it to 0 can be told from no call at all.
  float steer = 0.0f, drive = 0.0f, throttle = 0.0f, brake = -1.0f;
  bool handbrake = false, released = false;
};
inline recorded_vehicle g_vehicle;
// This pointer serves as an identity to pass around and compare. It does not point to a real
// object, so it must not be read as one.
inline object* const RECORDING_VEHICLE = reinterpret_cast<object*>(&g_vehicle);

class dispatch_test : public controls_fixture {
 protected:
  void SetUp() override {
    controls_fixture::SetUp();
    gameflow_reset();
    camera_record_clear();
    player_dispatch_reset();
    player_dispatch_hooks_reset();
    multiplayer_services_reset();
    interface_services_reset();
    camera_vehicle_services_reset();
    g_vehicle = recorded_vehicle{};
    ASSERT_TRUE(human_classes_install());
    ASSERT_TRUE(world_classes_register());
    // The lookup depends on the class registration just above, and the type has to be filled in by
    // hand on the allocated object.
    const object_type_slot* slot = object_type_registry_find(object_type_id("player"));
    ASSERT_NE(slot, nullptr);
    object* obj = slot->alloc();
    ASSERT_NE(obj, nullptr);
    slot->set_type(&obj->type, &obj->subtype);
    obj->handle = 0x7102;
    p_ = static_cast<player*>(human_of(obj));
    p_->max_hit_points = 100;
    p_->hit_points = 100.0f;
    info_.max_speed = 5.0f;
    info_.name = "test_player";
    // The info and the controller are members of the fixture, lent to the player. They outlive it,
    // because TearDown releases the player before the members are destroyed.
    p_->info = &info_;
    controller_.flags = CHARACTER_SUPPORTED;
    p_->controller = &controller_;
    player_set_local(p_);
  }
  void TearDown() override {
    // The local player is cleared before the release, so nothing finds a released player through
    // it. The null test below covers a SetUp that stopped early, since TearDown still runs then.
    player_set_local(nullptr);
    if (p_) p_->release();
    player_dispatch_hooks_reset();
    multiplayer_services_reset();
    interface_services_reset();
    camera_vehicle_services_reset();
    player_dispatch_reset();
    gameflow_reset();
    controls_fixture::TearDown();
  }

  // The player sits in the recording vehicle's seat.
  void seat(int kind, bool driver, int special_type = 0) {
    // The services installed here capture nothing and work on the global record, so a case can
    // change the seat, or clear seated, after this call and the next query will see it.
    g_vehicle.seated = true;
    g_vehicle.seat.vehicle = RECORDING_VEHICLE;
    g_vehicle.seat.kind = kind;
    g_vehicle.seat.driver = driver;
    g_vehicle.seat.special_type = special_type;
    camera_vehicle_services& vehicles = camera_vehicle_services_get();
    vehicles.vehicle_view = [](const player*, dispatch_vehicle_view* out) {
      *out = g_vehicle.seat;
      return g_vehicle.seated;
    };
    vehicles.leave = [](player*) { ++g_vehicle.leaves; };
    vehicles.change_seat = [](player*) { ++g_vehicle.seat_changes; };
    vehicles.steer = [](object*, float s, float d) { g_vehicle.steer = s, g_vehicle.drive = d; };
    vehicles.set_throttle = [](object*, float t) { g_vehicle.throttle = t; };
    vehicles.set_brake = [](object*, float b) { g_vehicle.brake = b; };
    vehicles.set_handbrake = [](object*, bool on) { g_vehicle.handbrake = on; };
    vehicles.release_throttle = [](object*) { g_vehicle.released = true; };
    p_->movement_state = 9;
  }

  // One frame: the devices, then the player controls.
  void step() {
    frame();
    // The context is requested anew on each step, after the devices have been updated and before
    // the switch acts on it.
    control_context_requested = CONTROL_CONTEXT_PLAYER;
    control_context_switch();
  }

  player* p_ = nullptr;
  character_info info_;
  character_controller controller_;
};
