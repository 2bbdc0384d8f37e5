// An automobile's impact and scrape slots under a driven clock, and the vehicle camera shakes split
// by mass. The foley slots keep their recording stand-ins so the cases read what played.
#include <gtest/gtest.h>

#include <string>

#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/human.h"
#include "services/audio_services.h"
#include "tests/camera/shake_record.h"
#include "tests/vehicles/automobile/automobile_fixture.h"
#include "tests/vehicles/vehicle_foley_recorder.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_occupants.h"
#include "world/object_classes.h"

namespace {

// Drives vehicle_contact_sound by hand and reads the result back from the foley recorder, the
// car's contact slots and the contact notes. The fixture swaps the audio services for the recorder
// and resets the clock, so time passes only where a case advances it. Impact cases check which
// sound the speed, the part and the destroyed flag choose, then slot exhaustion and the repeat
// timer. Scrape cases start a sound with one call and then steer it through
// vehicle_contact_slots_update, which rereads the bodies' velocities. The last case seats a local
// player and checks how the car's mass divides the engine start shake.
constexpr int LOW = 101, HIGH = 102, CORPSE = 103, COMPONENT = 104, SCRAPE = 105;
const vector3 UP{0.0f, 1.0f, 0.0f};

class vehicle_contact_sounds : public automobile_test {
 protected:
  void SetUp() override {
    automobile_test::SetUp();
    saved_audio_ = audio_services_get();
    vehicle_audio_reset();
    vehicle_foley_recorder_install();
    vehicle_foley_record_clear();
    vehicle_contact_hooks_reset();
    game_clock_reset();
  }
  // Assigns through the returned reference, so the global table itself is put back, and does so
  // before the base fixture tears down.
  void TearDown() override {
    audio_services_get() = saved_audio_;
    vehicle_foley_record_clear();
    automobile_test::TearDown();
  }
  // Gives each slot its own sound number, so a played number tells which slot was chosen. Returns
  // null when the car could not be made, so callers must check it.
  automobile* sounding_car(const vector3& at = {0.0f, 0.6f, 0.0f}) {
    automobile* a = car(at);
    if (!a) return nullptr;
    a->info->low_impact = LOW;
    a->info->high_impact = HIGH;
    a->info->corpse_impact = CORPSE;
    a->info->component_impact = COMPONENT;
    a->info->scraping = SCRAPE;
    return a;
  }
  // Clears the repeat timer first, so a silent result can't come from the 250 ms wait. Returns the
  // number of the sound this call played, or -1 when the play count did not rise.
  static int impact(automobile* a, float speed, int part = -1) {
    a->impact_repeat_time = timestamp{};
    const int before = vehicle_foley_record_get().foley_plays;
    vehicle_contact_sound(a, part, nullptr, a->position, UP, 0, speed, 0.0f, false);
    return vehicle_foley_record_get().foley_plays > before ? vehicle_foley_record_get().last_foley : -1;
  }
  audio_services saved_audio_{};
};

TEST_F(vehicle_contact_sounds, impacts_by_speed_slots_and_state) {
  automobile* a = sounding_car();
  ASSERT_NE(a, nullptr);
  // Both thresholds belong to the upper band: 2.5 already plays LOW and 10.0 already plays HIGH.
  // On a destroyed car the same speed of 3 gives CORPSE for part -1 and COMPONENT for part 0.
  struct case_row {
    float speed;
    int part;
    bool destroyed;
    int sound;
  } const cases[] = {{2.4f, -1, false, -1},    {2.5f, -1, false, LOW},   {9.9f, -1, false, LOW},
                     {10.0f, -1, false, HIGH}, {3.0f, -1, true, CORPSE}, {3.0f, 0, true, COMPONENT}};
  for (const case_row& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " part " << c.part << " destroyed " << c.destroyed);
    // Five of the six rows play a sound and there are four slots, so without this the last row
    // would find none free.
    for (automobile_contact_slot& s : a->impact_slots) vehicle_contact_slot_stop(&s);
    a->veh_flags = c.destroyed ? a->veh_flags | VEH_F_DESTROYED : a->veh_flags & ~VEH_F_DESTROYED;
    EXPECT_EQ(impact(a, c.speed, c.part), c.sound);
  }
  a->veh_flags &= ~VEH_F_DESTROYED;
  // Four impacts play at once; a fifth finds no free slot.
  for (automobile_contact_slot& s : a->impact_slots) vehicle_contact_slot_stop(&s);
  for (int i = 0; i < AUTOMOBILE_CONTACT_SLOTS; ++i) EXPECT_EQ(impact(a, 5.0f), LOW);
  EXPECT_EQ(impact(a, 5.0f), -1);
  // Ends the sound through the service and not through the slot, so the slot still holds the old
  // id and has to find out for itself that the sound is over.
  audio_services_get().vehicle_foley_stop(a->impact_slots[0].sound, 0);
  EXPECT_EQ(impact(a, 5.0f), LOW) << "a slot whose sound ended is free again";
  // A new impact waits 250 ms after the last one.
  audio_services_get().vehicle_foley_stop(a->impact_slots[0].sound, 0);
  // Called directly because impact() would clear the timer under test. The clock has not moved
  // since the last impact, so of the four sounds three remain after the stop above.
  vehicle_contact_sound(a, -1, nullptr, a->position, UP, 0, 5.0f, 0.0f, false);
  EXPECT_EQ(vehicle_foley_playing_count(LOW), 3) << "the repeat timer holds it back";
  // The clock counts microseconds: 250000 is exactly 250 ms, and the wait is over at that value,
  // not just after it.
  game_clock_advance(250000, 250000);
  vehicle_contact_sound(a, -1, nullptr, a->position, UP, 0, 5.0f, 0.0f, false);
  EXPECT_EQ(vehicle_foley_playing_count(LOW), 4);
  EXPECT_EQ(vehicle_contact_notes_get().last_impact_strength, 1);
}

TEST_F(vehicle_contact_sounds, a_scrape_follows_the_sliding_speed_and_stops_below_one) {
  automobile* a = sounding_car();
  automobile* b = sounding_car({10.0f, 0.6f, 0.0f});
  ASSERT_TRUE(a && b);
  // With no spin and the other car at rest, the sliding speed at the contact is just this car's
  // linear speed.
  physkit_body_set_angular_velocity(a->body, vector3{});
  physkit_body_set_linear_velocity(a->body, vector3{5.0f, 0.0f, 0.0f});
  physkit_body_set_linear_velocity(b->body, vector3{});
  vehicle_contact_sound(a, -1, b, a->position, UP, 0, 0.0f, 3.0f, true);
  // A reference, so the later checks see what each update does to the slot.
  const automobile_contact_slot& slot = a->scrape_slots[0];
  ASSERT_NE(slot.sound, -1);
  EXPECT_EQ(slot.other, b->handle);
  EXPECT_FLOAT_EQ(vehicle_contact_sliding_speed(a, b, a->position, UP), 5.0f);
  EXPECT_EQ(vehicle_contact_notes_get().scrape_events, 1);
  // The rows run in order on one playing scrape, so the one that ends it must stay last. The
  // volumes fit a straight ramp from 2 to 30: (16 - 2) / 28 = 0.5. At 1.5 the scrape is silent but
  // still alive; only 0.9 ends it.
  struct step {
    float speed;
    bool alive;
    float volume;
  } const steps[] = {{16.0f, true, 0.5f}, {30.0f, true, 1.0f}, {1.5f, true, 0.0f}, {0.9f, false, 0.0f}};
  for (const step& s : steps) {
    SCOPED_TRACE(testing::Message() << "sliding at " << s.speed);
    // Taken before the update, so the volume is looked up on the sound that was already playing.
    const int sound = slot.sound;
    physkit_body_set_linear_velocity(a->body, vector3{s.speed, 0.0f, 0.0f});
    vehicle_contact_slots_update(a);
    EXPECT_EQ(slot.sound != -1, s.alive);
    if (s.alive) {
      EXPECT_NEAR(vehicle_foley_record_get().foley[sound].volume, s.volume, 1e-4f);
    }
  }
  EXPECT_EQ(slot.other, OBJECT_HANDLE_NONE);
  // The physics layer's contact end empties the slot's contact: the scrape stops with it.
  a->scrape_repeat_time = timestamp{};
  physkit_body_set_linear_velocity(a->body, vector3{5.0f, 0.0f, 0.0f});
  vehicle_contact_sound(a, -1, b, a->position, UP, 0, 0.0f, 3.0f, true);
  ASSERT_NE(slot.sound, -1);
  // The car still slides at 5, well above the stopping speed, so it is the emptied contact that
  // ends the sound, and only at the next update.
  automobile_release_contact_slot(a, b);
  vehicle_contact_slots_update(a);
  EXPECT_EQ(slot.sound, -1);
}

TEST_F(vehicle_contact_sounds, a_scrape_against_a_mover_raises_no_material_event) {
  automobile* a = sounding_car();
  automobile* b = sounding_car({10.0f, 0.6f, 0.0f});
  ASSERT_TRUE(a && b);
  physkit_body_set_linear_velocity(a->body, vector3{5.0f, 0.0f, 0.0f});
  b->type = 2;  // the rule looks at the object type only
  vehicle_contact_sound(a, -1, b, a->position, UP, 0, 0.0f, 3.0f, true);
  // The type is put back before the checks, so the car is a vehicle again by the time the fixture
  // tears down.
  b->type = OBJECT_TYPE_VEHICLE;
  // Only the event is held back: the scrape itself still sounds.
  EXPECT_NE(a->scrape_slots[0].sound, -1);
  EXPECT_EQ(vehicle_contact_notes_get().scrape_events, 0);
  EXPECT_EQ(vehicle_contact_notes_get().impact_events, 0);
}

TEST_F(vehicle_contact_sounds, engine_start_shakes_split_by_mass_for_the_local_player_inside) {
  ASSERT_TRUE(world_classes_register()) << message();
  const std::string table = "<root><Table>" + camera_shake_test_record("vehicle_start_small") +
                            camera_shake_test_record("vehicle_start_large") + "</Table></root>";
  ASSERT_TRUE(camera_shake_read_text(table.c_str(), "test")) << message();
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  human* h = human_from_handle(create("player", {3.0f, 0.0f, 3.0f}, zone_)->handle);
  ASSERT_NE(h, nullptr);
  // The link is made from both sides: the car's occupant slot takes the human, and the human's
  // vehicle_handle names the car.
  const int slot = vehicle_occupant_acquire(&a->interaction, h);
  a->interaction.occupants[slot].seat = 0;
  a->interaction.occupants[slot].role = OCCUPANT_SEATED;
  h->vehicle_handle = a->handle;
  h->movement_state = HUMAN_ACTION_STATE_DRIVING;  // seated: a streamed-in car holds only seated riders
  local_player_set_handle(h->handle);
  ASSERT_TRUE(vehicle_contains_local_player(a));
  camera_record_clear();  // a camera mode that takes shakes
  vehicle_tweak_values& t = g_vehicle_tweaks;
  // Saved after the last ASSERT. The checks in the loop don't leave the test, so the restore below
  // is reached.
  const float saved_small = t.vehicle_camera_shake_mass_small, saved_large = t.vehicle_camera_shake_mass_large;
  struct case_row {
    float mass;
    float small, large;  // intensities, 0 for a shake that did not start
  } const cases[] = {{1000.0f, 1.0f, 0.0f}, {2000.0f, 0.5f, 0.5f}, {4000.0f, 0.0f, 1.0f}};
  // Between the two masses the shakes cross-fade: at 2000 the large share is (2000 - 1000) / (3000
  // - 1000) = 0.5 and the small one gets the rest. At 4000 the share is held at 1.
  t.vehicle_camera_shake_mass_small = 1000.0f;
  t.vehicle_camera_shake_mass_large = 3000.0f;
  for (const case_row& c : cases) {
    SCOPED_TRACE(testing::Message() << "mass " << c.mass);
    // Shakes left from the row before would otherwise be read as this row's.
    camera_shake_clear_slots();
    a->info->mass = c.mass;
    vehicle_shake_engine_start(a);
    float small = 0.0f, large = 0.0f;
    for (int i = 0; i < CAMERA_SHAKE_SLOTS; ++i) {
      const camera_shake_slot& s = camera_shake_slot_at(i);
      if (!s.shake) continue;
      (std::string(s.shake->name) == "vehicle_start_small" ? small : large) = s.intensity;
    }
    EXPECT_FLOAT_EQ(small, c.small);
    EXPECT_FLOAT_EQ(large, c.large);
  }
  t.vehicle_camera_shake_mass_small = saved_small;
  t.vehicle_camera_shake_mass_large = saved_large;
  local_player_set_handle(OBJECT_HANDLE_NONE);
  // The slots hold pointers to shakes, so they are emptied before the table is cleared.
  camera_shake_clear_slots();
  camera_shake_table_clear();
}

}  // namespace
