// The demo house's hinged sign in the running game: it hangs by a hinge from the roof edge above
// the door (the joint made while the zone streams in, before the sign's body has joined the physics
// world), swings when a charge goes off in front of the door, and falls once a charge inside the
// house takes the roof slab it hangs from.
#include <algorithm>
#include <cmath>

#include "effects/explosion_table.h"
#include "effects/explosions.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/constraint.h"
#include "world/world.h"

namespace {

constexpr object_handle SIGN = 0x88000032u;
constexpr object_handle HINGE = 0x88000033u;
constexpr uint32_t SETTLED_FRAME = 30, CHARGE_FRAME = 40, ROOF_CHARGE_FRAME = 100, FRAMES = 190;
constexpr int64_t FRAME_US = 33333;                  // real time: the swing and the fall at their own pace
const vector3 CHARGE_AT{60.0f, 10.5f, -58.0f};       // in front of the door, 4 m out
const vector3 ROOF_CHARGE_AT{60.0f, 12.8f, -53.0f};  // inside, under the roof slab above the door
constexpr float HUNG_Y = 12.9f;                      // where the zone places the sign's centre

constexpr int NOTE_FRAME = 0, NOTE_FOUND = 1, NOTE_SETTLED_Y_MM = 2, NOTE_HINGE_JOINED = 3, NOTE_CHARGED = 4,
              NOTE_LEAST_UPRIGHT_MILLI = 5, NOTE_HELD_MM = 6, NOTE_HINGE_BEFORE_ROOF = 7, NOTE_ROOF_CHARGED = 8,
              NOTE_HINGE_AFTER_ROOF = 9, NOTE_LOWEST_Y_MM = 10;

int32_t mm(float v) { return static_cast<int32_t>(std::lround(v * 1000.0f)); }

bool charge(const vector3& at) {
  const explosion_info* info = explosion_info_from_name("demo_charge");
  const vector3 up{0.0f, 1.0f, 0.0f};
  return info && explosion_create(info, nullptr, nullptr, at, &up, -1, false, matrix33{});
}

void watch_sign(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == 1) g_demo.notes[NOTE_LEAST_UPRIGHT_MILLI] = 1000;
  object* sign = object_from_handle(SIGN);
  if (!sign) return;
  g_demo.notes[NOTE_FOUND] = 1;
  if (frame == SETTLED_FRAME) {
    g_demo.notes[NOTE_SETTLED_Y_MM] = mm(sign->position.y);
    const constraint_object* hinge = constraint_object_from_handle(HINGE);
    g_demo.notes[NOTE_HINGE_JOINED] = hinge && hinge->kit != KIT_NO_CONSTRAINT;
  }
  if (frame == CHARGE_FRAME) g_demo.notes[NOTE_CHARGED] = charge(CHARGE_AT);
  if (frame > CHARGE_FRAME && frame < ROOF_CHARGE_FRAME)
    g_demo.notes[NOTE_LEAST_UPRIGHT_MILLI] =
        std::min(g_demo.notes[NOTE_LEAST_UPRIGHT_MILLI], mm(sign->orientation.up.y));
  if (frame == ROOF_CHARGE_FRAME - 1) {
    // Still on its hinge: the centre within the board's reach of the pivot.
    g_demo.notes[NOTE_HELD_MM] = mm(vector3_length(sign->position - vector3{60.0f, HUNG_Y + 0.3f, -54.2f}));
    g_demo.notes[NOTE_HINGE_BEFORE_ROOF] = constraint_object_from_handle(HINGE) != nullptr;
  }
  if (frame == ROOF_CHARGE_FRAME) {
    g_demo.notes[NOTE_ROOF_CHARGED] = charge(ROOF_CHARGE_AT);
    g_demo.notes[NOTE_LOWEST_Y_MM] = mm(sign->position.y);
  }
  if (frame <= ROOF_CHARGE_FRAME) return;
  g_demo.notes[NOTE_HINGE_AFTER_ROOF] = constraint_object_from_handle(HINGE) != nullptr;
  g_demo.notes[NOTE_LOWEST_Y_MM] = std::min(g_demo.notes[NOTE_LOWEST_Y_MM], mm(sign->position.y));
}

class hinged_sign_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(hinged_sign_game, the_sign_hangs_from_the_house_swings_in_a_blast_and_falls_with_its_roof) {
  const demo_result r = run(nullptr, FRAMES, watch_sign);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_FOUND], 1) << "the sign is in the world";
  EXPECT_EQ(r.notes[NOTE_HINGE_JOINED], 1) << "the hinge joined the sign to the house";
  EXPECT_NEAR(r.notes[NOTE_SETTLED_Y_MM], mm(HUNG_Y), 20) << "the sign hangs where it was placed";
  ASSERT_EQ(r.notes[NOTE_CHARGED], 1);
  EXPECT_LT(r.notes[NOTE_LEAST_UPRIGHT_MILLI], 950) << "the blast swung the sign";
  EXPECT_EQ(r.notes[NOTE_HINGE_BEFORE_ROOF], 1);
  EXPECT_LT(r.notes[NOTE_HELD_MM], 350) << "the hinge held it";
  ASSERT_EQ(r.notes[NOTE_ROOF_CHARGED], 1);
  EXPECT_EQ(r.notes[NOTE_HINGE_AFTER_ROOF], 0) << "the hinge went with the roof slab";
  EXPECT_LT(r.notes[NOTE_LOWEST_Y_MM], mm(HUNG_Y - 2.0f)) << "the sign fell to the ground";
}

}  // namespace
