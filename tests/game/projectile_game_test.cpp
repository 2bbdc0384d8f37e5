// A rocket of the game's launcher row, launched at the demo tower from a point with a clear line,
// flies as a body, detonates at its contact through the explosion queue and breaks the tower; its
// contact is handled after the physics step, never inside it.
#include <cmath>

#include "destruction/explosion_requests.h"
#include "physics/physics_world.h"
#include "physics/projectile_contact.h"
#include "platform/physics/kit_world.h"
#include "tests/game/demo_game.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 600;
constexpr uint32_t LAUNCH_FRAME = 30;
// In front of the tower's foot (box 93.5..96.5, 10..22.4, -86.5..-83.5), 18.5 m from its face.
const vector3 START{95.0f, 12.0f, -65.0f};
const vector3 AIM{95.0f, 12.0f, -85.0f};

constexpr int NOTE_LAUNCHED = 0, NOTE_DETONATION_FRAME = 1, NOTE_FROM_ROCKET = 2, NOTE_FACE_DISTANCE_MM = 3,
              NOTE_IMPACTS = 4, NOTE_IMPACTS_IN_STEP = 5;

object_handle g_rocket = OBJECT_HANDLE_NONE;
void (*g_handle_impact)(object*, const contact_record&, object*) = nullptr;

// The game's impact handler, noting whether it runs inside the kit's step.
void watched_impact(object* p, const contact_record& record, object* other) {
  ++g_demo.notes[NOTE_IMPACTS];
  if (kit_world_is_stepping(physics_world_get())) ++g_demo.notes[NOTE_IMPACTS_IN_STEP];
  g_handle_impact(p, record, other);
}

void launch() {
  const weapon_info* row = weapon_info_find("rocket_launcher");
  if (!row) return;
  g_handle_impact = weapon_services_get().projectile_handle_impact;
  weapon_services_get().projectile_handle_impact = watched_impact;
  matrix33 orientation;
  const vector3 direction = vector3_normalized(AIM - START);
  matrix33_from_direction(orientation, direction);
  projectile* p =
      projectile_create(OBJECT_HANDLE_NONE, row, orientation, START, direction * row->start_speed, AIM, 0xffffffffu);
  if (!p || p->body == BODY_NONE) return;
  g_rocket = p->handle;
  g_demo.notes[NOTE_LAUNCHED] = 1;
}

// The explosion the rocket queued: its distance from the tower's face.
void find_explosion(uint32_t frame) {
  for (int i = 0; i < explosion_requests_waiting(); ++i) {
    const explosion_request* r = explosion_request_at(i);
    if (!r || r->source != g_rocket) continue;
    g_demo.notes[NOTE_FROM_ROCKET] = 1;
    g_demo.notes[NOTE_DETONATION_FRAME] = static_cast<int32_t>(frame);
    g_demo.notes[NOTE_FACE_DISTANCE_MM] = static_cast<int32_t>(std::fabs(r->position.z + 83.5f) * 1000.0f);
  }
}

void observe(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == LAUNCH_FRAME) launch();
  if (frame > LAUNCH_FRAME && g_rocket != OBJECT_HANDLE_NONE && !g_demo.notes[NOTE_FROM_ROCKET]) find_explosion(frame);
}

class projectile_game : public demo_game {};

TEST_F(projectile_game, a_rocket_at_the_tower_detonates_at_its_contact_and_breaks_it) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_LAUNCHED], 1) << "the rocket was created with its body";
  EXPECT_EQ(r.notes[NOTE_FROM_ROCKET], 1) << "the rocket's own explosion was queued";
  EXPECT_GT(r.notes[NOTE_DETONATION_FRAME], static_cast<int32_t>(LAUNCH_FRAME));
  EXPECT_LT(r.notes[NOTE_FACE_DISTANCE_MM], 1500) << "at the contact with the tower's face";
  EXPECT_GT(r.notes[NOTE_IMPACTS], 0);
  EXPECT_EQ(r.notes[NOTE_IMPACTS_IN_STEP], 0) << "contacts are handled after the step";
  // The blast at the tower's foot shatters the pieces it reaches (the tower keeps standing).
  EXPECT_GT(r.counts.pieces_broken_off + r.counts.pieces_removed, 0u);
  const building_census* tower = demo_census(r, "tower");
  ASSERT_NE(tower, nullptr);
  EXPECT_GT(tower->removed + tower->in_parts + tower->on_movers, 0u);
  EXPECT_EQ(tower->unaccounted, 0u);
  EXPECT_EQ(tower->intact + tower->in_parts + tower->on_movers + tower->removed, tower->pieces);
}

}  // namespace
