// The riders' bodies as the world holds them, headless on the driven clock: the player of
// "demo_drive.txt" climbs into the demo car with his head under the door frame, sits at the wheel
// with his head under the roof and his weapon out of sight, and once out again the camera stands
// behind and above his head as far off as before he boarded; the pilot "demo_walker.txt" puts in
// the demo walker sits inside its hull.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/camera_controller.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_pose.h"
#include "characters/human_anim.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/interaction/vehicle_interaction_state.h"
#include "vehicles/mesh/vehicle_mesh_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_part_state.h"
#include "vehicles/walker/walker.h"
#include "weapons/item.h"
#include "weapons/item_render.h"
#include "world/player_services.h"
#include "world/world.h"

namespace {

constexpr uint32_t DRIVE_FRAMES = 700;
constexpr int USE_IN_FRAME = 80;  // the script's frames (content/demo/demo_drive.txt)
constexpr int THROTTLE_FRAME = 330;
constexpr int USE_OUT_FRAME = 590;
constexpr int STANDING_FRAME = 60;  // on foot before the use press: the camera's own distance
// Frames on foot after leaving before the camera is measured: the door he opened swings shut beside
// him first (while it stands open there the camera's probes pull it in to his shoulder).
constexpr int OUT_SETTLE_FRAMES = 75;
constexpr float HEAD_TOP = 0.22f;  // the head's box reaches this far above its bone
constexpr object_handle DEMO_WALKER = 0x880000e8;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

// A point of the human's head bone, `up` metres above the bone along it; false without a posed rig.
bool head_point(const human* h, float up, vector3* out) {
  const anim_controller* c = human_anim_controller(h);
  const int bone = c ? anim_player_find_bone(c->player, "head") : -1;
  matrix33 orientation;
  return bone >= 0 && anim_player_get_bone_world_transform(c->player, bone, matrix43{h->orientation, h->position},
                                                           vector3{0.0f, up, 0.0f}, out, &orientation);
}

// A box in a body's own frame and that frame.
struct frame_box {
  vector3 position;
  matrix33 orientation;
  vector3 min, max;
  vector3 local(const vector3& world) const { return vector3_unrotated(world - position, orientation); }
  bool inside(const vector3& world) const {
    const vector3 l = local(world);
    return l.x > min.x && l.x < max.x && l.y > min.y && l.y < max.y && l.z > min.z && l.z < max.z;
  }
  bool over_plan(const vector3& world) const {
    const vector3 l = local(world);
    return l.x > min.x && l.x < max.x && l.z > min.z && l.z < max.z;
  }
  float above_top(const vector3& world) const { return local(world).y - max.y; }
};

frame_box vehicle_box(vehicle* v) {
  frame_box b;
  vehicle_get_bbox_and_transform(v, &b.min, &b.max, &b.position, &b.orientation);
  return b;
}

// The items he owns (his weapons, holstered or in his hands): how many, and how many of them are
// drawn above the box's top.
void owned_items(human* h, const frame_box& box, int* owned, int* shown_above) {
  *owned = *shown_above = 0;
  const world& wd = world_main();
  const world_object_list& list = wd.type_lists[OBJECT_TYPE_ITEM];
  for (int i = 0; wd.objects && i < list.count; ++i) {
    item* it = item_from_object(wd.objects[list.items[i]]);
    if (!it || it->owner != h->handle) continue;
    ++*owned;
    if (item_render_shown(it) && box.above_top(it->position) > 0.0f) ++*shown_above;
  }
}

// ---- the demo car ----

enum car_note : int {
  CAR_MOVE_FRAMES,          // frames he climbed in (state 4 and the door shut after it)
  CAR_CLIMB_OVER_MM,        // the most his head top stood above the roof while over the car's plan
  CAR_SEATED_FRAMES,        // frames seated and riding
  CAR_SEATED_POSE,          // frames of those in the driver's sitting state
  CAR_SEATED_HEAD_IN,       // frames his head bone lay inside the car's box
  CAR_SEATED_HEAD_OVER_MM,  // the most his head top stood above the roof seated
  CAR_WEAPON_SHOWN,         // seated frames his weapon showed above the roof
  CAR_HAS_WEAPON,           // the most items he owned seated
  CAR_STAND_DISTANCE_MM,    // on foot before boarding: from the camera to his head
  CAR_STAND_HEIGHT_MM,      // the camera above his head then
  CAR_OUT_FRAME,
  CAR_OUT_DISTANCE_MM,  // the same, OUT_SETTLE_FRAMES on foot after leaving
  CAR_OUT_HEIGHT_MM,
  CAR_OUT_BEHIND_MM,  // his head ahead of the camera along its view
  CAR_OUT_TARGET_PLAYER,
};

struct car_run {
  int frame = 0;
};
car_run g_car;

void camera_to_head(player* p, int distance_note, int height_note, int behind_note) {
  vector3 head;
  if (!head_point(p, 0.1f, &head)) return;
  const camera_controller& c = camera_record();
  int32_t* n = g_demo.notes;
  n[distance_note] = mm(vector3_distance(c.position, head));
  n[height_note] = mm(c.position.y - head.y);
  if (behind_note >= 0) n[behind_note] = mm(vector3_dot(head - c.position, c.orientation.forward));
}

void note_climb(player* p, const frame_box& box) {
  vector3 top;
  if (!head_point(p, HEAD_TOP, &top)) return;
  int32_t* n = g_demo.notes;
  ++n[CAR_MOVE_FRAMES];
  if (box.over_plan(top)) n[CAR_CLIMB_OVER_MM] = std::max(n[CAR_CLIMB_OVER_MM], mm(box.above_top(top)));
}

void note_seated(player* p, const frame_box& box) {
  vector3 bone, top;
  if (!head_point(p, 0.0f, &bone) || !head_point(p, HEAD_TOP, &top)) return;
  int32_t* n = g_demo.notes;
  ++n[CAR_SEATED_FRAMES];
  if (human_anim_base_state_is(p, "drive ready")) ++n[CAR_SEATED_POSE];
  if (box.inside(bone)) ++n[CAR_SEATED_HEAD_IN];
  n[CAR_SEATED_HEAD_OVER_MM] = std::max(n[CAR_SEATED_HEAD_OVER_MM], mm(box.above_top(top)));
  int owned = 0, above = 0;
  owned_items(p, box, &owned, &above);
  n[CAR_HAS_WEAPON] = std::max(n[CAR_HAS_WEAPON], owned);
  if (above > 0) ++n[CAR_WEAPON_SHOWN];
}

void drive(float) {
  demo_guards_at_peace();
  player* p = local_player_get();
  vehicle* car = vehicle_console_find("demo_car");
  if (!p || !car) return;
  int32_t* n = g_demo.notes;
  const int f = ++g_car.frame;
  if (f == 1) n[CAR_SEATED_HEAD_OVER_MM] = n[CAR_CLIMB_OVER_MM] = -100000;
  const frame_box box = vehicle_box(car);
  if (f == STANDING_FRAME) camera_to_head(p, CAR_STAND_DISTANCE_MM, CAR_STAND_HEIGHT_MM, -1);
  const int index = vehicle_get_seat_index(p, &car->interaction);
  const vehicle_occupant* o = index >= 0 ? &car->interaction.occupants[index] : nullptr;
  const bool entering = o && o->role == OCCUPANT_ENTERING;
  if (entering && (o->state == OCCUPANT_STATE_MOVE || o->state == OCCUPANT_STATE_CLOSE_DOOR)) note_climb(p, box);
  if (o && o->role == OCCUPANT_SEATED && o->state == OCCUPANT_STATE_RIDE && f > USE_IN_FRAME && f < USE_OUT_FRAME)
    note_seated(p, box);
  if (f > USE_OUT_FRAME && !o && p->vehicle_handle == OBJECT_HANDLE_NONE && !n[CAR_OUT_FRAME]) n[CAR_OUT_FRAME] = f;
  if (n[CAR_OUT_FRAME] && f == n[CAR_OUT_FRAME] + OUT_SETTLE_FRAMES) {
    camera_to_head(p, CAR_OUT_DISTANCE_MM, CAR_OUT_HEIGHT_MM, CAR_OUT_BEHIND_MM);
    n[CAR_OUT_TARGET_PLAYER] = camera_record().target_handle == p->handle;
  }
}

class seated_riders_game : public demo_game {};

TEST_F(seated_riders_game, the_driver_climbs_in_and_sits_under_the_roof_and_the_camera_stands_behind_him_after) {
  frame_time_us_ = 33333;
  input_ = "demo_drive.txt";
  const demo_result r = run(nullptr, DRIVE_FRAMES, drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[CAR_MOVE_FRAMES], 10) << "he climbed in";
  EXPECT_LT(n[CAR_CLIMB_OVER_MM], 0) << "climbing in, his head came through the roof";
  ASSERT_GT(n[CAR_SEATED_FRAMES], THROTTLE_FRAME - USE_IN_FRAME - 200);
  EXPECT_EQ(n[CAR_SEATED_POSE], n[CAR_SEATED_FRAMES]) << "seated, he sits at the wheel (\"drive ready\")";
  EXPECT_EQ(n[CAR_SEATED_HEAD_IN], n[CAR_SEATED_FRAMES]) << "seated, his head lies inside the car's box";
  EXPECT_LT(n[CAR_SEATED_HEAD_OVER_MM], 0) << "seated, his head came through the roof";
  ASSERT_GT(n[CAR_HAS_WEAPON], 0) << "the demo player carries a weapon into the car";
  EXPECT_EQ(n[CAR_WEAPON_SHOWN], 0) << "seated, his weapon showed above the roof";
  // Out again: the on-foot camera as it stood before he boarded.
  ASSERT_GT(n[CAR_OUT_FRAME], 0) << "he got out";
  ASSERT_GT(n[CAR_STAND_DISTANCE_MM], 1000) << "the on-foot camera stands off his head";
  EXPECT_EQ(n[CAR_OUT_TARGET_PLAYER], 1) << "out, the camera follows him again";
  EXPECT_NEAR(n[CAR_OUT_DISTANCE_MM], n[CAR_STAND_DISTANCE_MM], n[CAR_STAND_DISTANCE_MM] / 5)
      << "out, the camera does not stand at the on-foot distance from his head";
  EXPECT_GT(n[CAR_OUT_HEIGHT_MM], 0) << "out, the camera is not above his head";
  EXPECT_GT(n[CAR_OUT_BEHIND_MM], n[CAR_STAND_DISTANCE_MM] / 2) << "out, the camera is not behind his head";
}

// ---- the demo walker ----

enum walker_note : int {
  WALKER_SEATED_FRAMES,
  WALKER_SEATED_POSE,
  WALKER_HEAD_IN,  // frames the pilot's head lay inside the hull's box
  WALKER_WEAPON_SHOWN,
  WALKER_HEAD_X_MM,  // the head in the hull's frame at the last seated frame
  WALKER_HEAD_Y_MM,
  WALKER_HEAD_Z_MM,
};

// The hull: the walker's torso part, its box in the part's frame.
bool hull_box(walker* w, frame_box* out) {
  for (uint32_t i = 0; i < w->model.part_count; ++i) {
    const vehicle_part& part = w->model.parts[i];
    if (!part.def || std::strcmp(part.def->name, "torso") != 0) continue;
    out->position = part.world_position;
    out->orientation = part.world_orientation;
    out->min = vector3{-1.8f, -0.8f, -1.5f};  // content/vehicles/demo_walker.txt
    out->max = vector3{1.8f, 1.5f, 1.5f};
    return true;
  }
  return false;
}

void pilot(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  player* p = local_player_get();
  frame_box hull;
  if (!w || !p || p->vehicle_handle != w->handle || !hull_box(w, &hull)) return;
  vector3 bone;
  if (!head_point(p, 0.0f, &bone)) return;
  int32_t* n = g_demo.notes;
  ++n[WALKER_SEATED_FRAMES];
  if (human_anim_base_state_is(p, "drive ready")) ++n[WALKER_SEATED_POSE];
  if (hull.inside(bone)) ++n[WALKER_HEAD_IN];
  int owned = 0, above = 0;
  owned_items(p, hull, &owned, &above);
  if (above > 0) ++n[WALKER_WEAPON_SHOWN];
  const vector3 l = hull.local(bone);
  n[WALKER_HEAD_X_MM] = mm(l.x);
  n[WALKER_HEAD_Y_MM] = mm(l.y);
  n[WALKER_HEAD_Z_MM] = mm(l.z);
}

TEST_F(seated_riders_game, the_walkers_pilot_sits_inside_its_hull_as_it_walks) {
  frame_time_us_ = 33333;
  const demo_result r = run("demo_walker.txt", 300, pilot);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[WALKER_SEATED_FRAMES], 200) << "the script put him in the walker";
  EXPECT_EQ(n[WALKER_SEATED_POSE], n[WALKER_SEATED_FRAMES]) << "he sits (\"drive ready\")";
  EXPECT_EQ(n[WALKER_HEAD_IN], n[WALKER_SEATED_FRAMES]) << "his head lies inside the hull";
  EXPECT_EQ(n[WALKER_WEAPON_SHOWN], 0) << "his weapon showed outside the hull";
}

}  // namespace
