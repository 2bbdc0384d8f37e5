// The player control dispatch in the running demo: keys and mouse events posted as the window
// posts them walk the player forward, turn the camera with the look input, and fire the rifle in
// its hands along the camera's forward (a click raises the rifle first, and the shot it holds back
// fires once the raise completes); the round is traced and handed to the hit processing, and
// the magazine loses one round.
// The rifle hangs by its handle tag and its round's tracer and flash leave its muzzle tag at the
// barrel's end.
#include <cmath>

#include "base/keyboard.h"
#include "base/mouse.h"
#include "camera/camera_controller.h"
#include "characters/human_equipment.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_weapons.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "effects/effect_counts.h"
#include "tests/game/demo_game.h"
#include "weapons/hit_processing.h"
#include "weapons/shot_record.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr int KEY_W = 0x11;
constexpr int SETTLE_FRAMES = 30;
constexpr int WALK_FRAMES = 60;
constexpr int TURN_FRAMES = 10;

enum note : int {
  NOTE_ARMED,
  NOTE_FOOT_MASK,
  NOTE_WALKED_MM,  // along the camera's forward at the walk's start
  NOTE_TURNED_MRAD,
  NOTE_PITCHED_MRAD,
  NOTE_ROUNDS_BEFORE,
  NOTE_ROUNDS_AFTER,
  NOTE_HITS,
  NOTE_ALONG_CAMERA,  // the last round's direction against the camera's forward, times 1000
  NOTE_DONE,
  NOTE_START_FRAME,
  NOTE_FRAMES,
  NOTE_PENDING_FRAMES,  // frames after the press with the shot pending and no round gone yet
  NOTE_FIRED_AFTER,     // frames from the press to the round leaving the rifle
  NOTE_BUTTON_HELD_AT_SHOT,
  NOTE_HANDLE_OFF_HAND_MM,    // the rifle's handle tag from the point it hangs at
  NOTE_MUZZLE_AHEAD_MM,       // its muzzle tag ahead of the handle along the rifle's forward
  NOTE_TRACERS,               // tracers the round started
  NOTE_TRACER_OFF_MUZZLE_MM,  // the tracer's start from the muzzle tag as the round left
  NOTE_FLASH_OFF_MUZZLE_MM,   // the newest muzzle effect from the muzzle tag a frame later
};

int g_frame = 0, g_start = -1;
vector3 g_from, g_forward;
float g_heading = 0.0f, g_pitch = 0.0f;
int g_hits_before = 0;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

weapon* held_rifle(const player* p) {
  return p && p->equipped_entry ? weapon_from_object(object_from_handle(p->equipped_entry->held)) : nullptr;
}

vector3 tag_position(object* o, int tag) {
  vector3 at = o->position;
  matrix33 frame;
  if (tag >= 0) o->get_tag_transform(tag, &at, &frame, nullptr, nullptr);
  return at;
}

// The game's tracer call, watched: where the rifle's tracer starts against its muzzle tag then.
void (*g_tracer_start)(int, const vector3&, const vector3&, object_handle, int) = nullptr;
void watched_tracer(int effect, const vector3& start, const vector3& end, object_handle owner, int kind) {
  int32_t* n = g_demo.notes;
  ++n[NOTE_TRACERS];
  vector3 muzzle;
  matrix33 frame;
  weapon* w = held_rifle(local_player_get());
  n[NOTE_TRACER_OFF_MUZZLE_MM] =
      w && weapon_get_muzzle_transform(w, &muzzle, &frame) ? mm(vector3_distance(start, muzzle)) : -1;
  g_tracer_start(effect, start, end, owner, kind);
}

// Where the rifle hangs and where its muzzle lies, as the round is fired.
void note_rifle(const player* p) {
  int32_t* n = g_demo.notes;
  weapon* w = held_rifle(p);
  const attach_record* hang = w ? w->attach : nullptr;
  const int handle = w ? w->find_tag("weapon_handle") : -1;
  if (!hang || handle < 0 || w->tags[WEAPON_TAG_MUZZLE_FLASH] < 0) return;
  const vector3 grip = tag_position(w, handle);
  n[NOTE_HANDLE_OFF_HAND_MM] = mm(vector3_distance(grip, tag_position(local_player_get(), hang->parent_tag)));
  n[NOTE_MUZZLE_AHEAD_MM] =
      mm(vector3_dot(tag_position(w, w->tags[WEAPON_TAG_MUZZLE_FLASH]) - grip, w->orientation.forward));
  // The round fired next draws a tracer.
  w->tracer_counter = static_cast<uint8_t>(w->winfo->tracer_frequency - 1);
  g_tracer_start = weapon_fire_services_get().tracer_start;
  weapon_fire_services_get().tracer_start = watched_tracer;
}

int32_t flash_off_muzzle(const player* p) {
  weapon* w = held_rifle(p);
  const object* effect = object_from_handle(effect_counts_get().last[EFFECT_ORIGIN_MUZZLE]);
  vector3 muzzle;
  matrix33 frame;
  if (!w || !effect || !weapon_get_muzzle_transform(w, &muzzle, &frame)) return -1;
  return mm(vector3_distance(effect->position, muzzle));
}

int32_t magazine(const player* p) {
  human_weapon_view v;
  return human_weapon_view_of(p, &v) ? v.magazine_rounds : -1;
}

void drive(float) {
  player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  ++g_frame;
  n[NOTE_FRAMES] = g_frame;
  if (g_start < 0) {
    if (g_frame < SETTLE_FRAMES || !human_on_ground(p)) return;
    g_start = g_frame;
    n[NOTE_START_FRAME] = g_start;
    inventory_entry* rifle = inventory_add_weapon_by_name("rifle", p, 1, 60, -1, false, false);
    human_select_inventory_entry(p, rifle);
    n[NOTE_ARMED] = rifle != nullptr;
    g_from = p->position;
    g_forward = camera_flat_forward();
    keyboard_post(KEY_W, true, 0);
    return;
  }
  const int t = g_frame - g_start;
  const camera_controller& c = camera_record();
  if (t == WALK_FRAMES) {
    keyboard_post(KEY_W, false, 0);
    n[NOTE_WALKED_MM] = static_cast<int32_t>(std::lround(vector3_dot(p->position - g_from, g_forward) * 1000.0f));
    n[NOTE_FOOT_MASK] = static_cast<int32_t>(p->control_masks.foot_mask);
    g_heading = c.heading;
    g_pitch = c.pitch;
  }
  if (t > WALK_FRAMES && t <= WALK_FRAMES + TURN_FRAMES) mouse_post_move(0, 0, 12, 6);
  const int fire = WALK_FRAMES + TURN_FRAMES + 10;
  if (t == fire) {
    n[NOTE_TURNED_MRAD] = static_cast<int32_t>(std::lround(std::fabs(c.heading - g_heading) * 1000.0f));
    n[NOTE_PITCHED_MRAD] = static_cast<int32_t>(std::lround((c.pitch - g_pitch) * 1000.0f));
    n[NOTE_ROUNDS_BEFORE] = magazine(p);
    g_hits_before = weapon_hits_processed();
    note_rifle(p);
    mouse_post_button(0, true);
  }
  if (t == fire + 1) mouse_post_button(0, false);
  if (t > fire && t <= fire + 20 && n[NOTE_FIRED_AFTER] == 0) {
    if (magazine(p) < n[NOTE_ROUNDS_BEFORE]) {
      n[NOTE_FIRED_AFTER] = t - fire;
      n[NOTE_BUTTON_HELD_AT_SHOT] = mouse_button_held(0);
      n[NOTE_FLASH_OFF_MUZZLE_MM] = flash_off_muzzle(p);  // the flash of the frame the round leaves
    } else if (p->weapons.shot_pending) {
      ++n[NOTE_PENDING_FRAMES];
    }
  }
  if (t == fire + 20) {
    if (g_tracer_start) weapon_fire_services_get().tracer_start = g_tracer_start;
    n[NOTE_ROUNDS_AFTER] = magazine(p);
    n[NOTE_HITS] = weapon_hits_processed() - g_hits_before;
    if (const shot_record* shot = weapon_hit_processed(weapon_hits_processed() - 1)) {
      const vector3 along = vector3_normalized(shot->end - shot->start);
      n[NOTE_ALONG_CAMERA] =
          static_cast<int32_t>(std::lround(vector3_dot(along, c.published_orientation.forward) * 1000.0f));
    }
    n[NOTE_DONE] = 1;
  }
}

class dispatch_game : public demo_game {};

TEST_F(dispatch_game, posted_keys_and_mouse_walk_turn_and_fire_the_held_rifle) {
  g_frame = 0;
  g_start = -1;
  g_tracer_start = nullptr;
  const demo_result r = run(nullptr, 400, drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_DONE], 1) << "the player never settled: " << n[NOTE_START_FRAME] << " of " << n[NOTE_FRAMES];
  ASSERT_EQ(n[NOTE_ARMED], 1);
  EXPECT_EQ(n[NOTE_FOOT_MASK], 0x1e7) << "standing, not switching: 0x1e0 and a ranged weapon's bits";
  EXPECT_GT(n[NOTE_WALKED_MM], 500) << "the player walks forward " << n[NOTE_WALKED_MM];
  EXPECT_GT(n[NOTE_TURNED_MRAD], 50) << "the mouse turns the camera";
  EXPECT_NE(n[NOTE_PITCHED_MRAD], 0) << "and pitches it";
  EXPECT_EQ(n[NOTE_ROUNDS_BEFORE] - n[NOTE_ROUNDS_AFTER], 1) << n[NOTE_ROUNDS_BEFORE] << " rounds before";
  // The click only raises the rifle: the shot waits, pending, and leaves once the raise is done,
  // after the button is up again.
  EXPECT_GE(n[NOTE_PENDING_FRAMES], 1) << "the shot waits for the raise";
  EXPECT_GT(n[NOTE_FIRED_AFTER], n[NOTE_PENDING_FRAMES]) << "and fires when it completes";
  EXPECT_EQ(n[NOTE_BUTTON_HELD_AT_SHOT], 0) << "with the button released: the pending shot fires";
  EXPECT_GE(n[NOTE_HITS], 1) << "the round is traced to what it hits";
  EXPECT_GT(n[NOTE_ALONG_CAMERA], 990) << "along the camera's forward";
  // By its origin it would hang 180 mm off; the aim turns it a little after the hang is followed.
  EXPECT_LT(n[NOTE_HANDLE_OFF_HAND_MM], 30) << "the rifle hangs by its handle";
  EXPECT_NEAR(n[NOTE_MUZZLE_AHEAD_MM], 770, 10) << "the muzzle at the barrel's end";
  EXPECT_EQ(n[NOTE_TRACERS], 1);
  EXPECT_LT(n[NOTE_TRACER_OFF_MUZZLE_MM], 10) << "the tracer leaves the muzzle";
  EXPECT_GE(n[NOTE_FLASH_OFF_MUZZLE_MM], 0) << "a muzzle flash was made";
  EXPECT_LT(n[NOTE_FLASH_OFF_MUZZLE_MM], 10) << "at the muzzle";
}

}  // namespace
