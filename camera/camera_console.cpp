/*
 * Implements two console commands that move the local player. The look command turns the body at
 * once but leaves its point in g_look, which camera_look_request_take later turns into camera
 * angles, at most once per request. The teleport command acts immediately and leaves nothing
 * pending. Both check usage, then the point, then the player, and change nothing when a check
 * fails.
 */
#include "camera/camera_console.h"

#include <cmath>
#include <cstdlib>

#include "base/console.h"
#include "base/matrix.h"
#include "base/message.h"
#include "camera/camera_controller.h"
#include "characters/human_instance.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "destruction/destruction_console.h"
#include "destruction/zvk_mover.h"
#include "world/world_box.h"

namespace {

// The height over the player's feet the on-foot camera turns about.
constexpr float LOOK_EYE_HEIGHT = 1.6f;
// Points closer than this to the eye give no direction.
constexpr float LOOK_MIN_DISTANCE = 0.1f;
constexpr float DEGREES = 3.14159265f / 180.0f;

// One slot only: a second look command replaces a point that was not yet taken.
struct look_request {
  bool pending = false;
  vector3 point;
};
look_request g_look;

// Ignores y and needs no unit vector: +z gives 0 and +x gives a quarter turn.
float heading_toward(const vector3& d) { return std::atan2(d.x, d.z); }

void look_at_command() {
  const int n = console_arg_count();
  vector3 point;
  // The point is parsed only with three arguments; a single argument is taken as a building name,
  // even if it is a number.
  if (console_current_mode() != console_mode::run || (n != 1 && n != 3) || (n == 3 && !console_arg_point(0, &point))) {
    msg_set("Usage: camera_look_at BUILDING | camera_look_at X Y Z\nTurns the player and its camera toward it.\n");
    return;
  }
  if (n == 1) {
    zvk_mover* building = destruction_building_named(console_arg(0));
    if (!building) {
      msg_set("No building named \"%s\" is loaded\n", console_arg(0));
      return;
    }
    vector3 lo, hi;
    building->get_world_bbox(&lo, &hi);
    point = (lo + hi) * 0.5f;
  }
  player* p = local_player_get();
  if (!p) {
    msg_set("There is no local player\n");
    return;
  }
  // Height is dropped because the body turns only about the up axis.
  const vector3 flat{point.x - p->position.x, 0.0f, point.z - p->position.z};
  if (vector3_length(flat) < LOOK_MIN_DISTANCE) {
    msg_set("The point is straight above or below the player\n");
    return;
  }
  human_set_transform(p, p->position, matrix33_make_euler(0.0f, 0.0f, heading_toward(flat)), true);
  g_look = look_request{true, point};
  msg_set("Looking at %.2f %.2f %.2f\n", point.x, point.y, point.z);
}

void teleport_command() {
  const int n = console_arg_count();
  vector3 at;
  float heading = 0.0f;
  // With three arguments the heading stays 0, which faces +z.
  if (console_current_mode() != console_mode::run || (n != 3 && n != 4) || !console_arg_point(0, &at) ||
      (n == 4 && !console_arg_float(3, &heading))) {
    msg_set("Usage: teleport_player X Y Z [HEADING]\nPlaces the local player (heading in degrees).\n");
    return;
  }
  // A point outside the world's box would unload the world around him.
  const bbox& world_box = world_broad_phase_box();
  // Written as a negated inside test so that a NaN coordinate, which fails every comparison, is
  // refused too; points on the box's faces pass.
  if (!(at.x >= world_box.min.x && at.x <= world_box.max.x && at.y >= world_box.min.y && at.y <= world_box.max.y &&
        at.z >= world_box.min.z && at.z <= world_box.max.z)) {
    msg_set("teleport_player: %g %g %g lies outside the world (%g %g %g .. %g %g %g)\n", double(at.x), double(at.y),
            double(at.z), double(world_box.min.x), double(world_box.min.y), double(world_box.min.z),
            double(world_box.max.x), double(world_box.max.y), double(world_box.max.z));
    return;
  }
  player* p = local_player_get();
  if (!p) {
    msg_set("There is no local player\n");
    return;
  }
  human_place(p, at, matrix33_make_euler(0.0f, 0.0f, heading * DEGREES));
  msg_set("The player stands at %.2f %.2f %.2f\n", p->position.x, p->position.y, p->position.z);
}

}  // namespace

bool camera_look_request_take(const vector3& base, float* pitch, float* heading) {
  if (!g_look.pending) return false;
  // Cleared before the distance check, so a point too close to the eye uses up the request and
  // leaves both angles untouched.
  g_look.pending = false;
  const vector3 d = g_look.point - (base + vector3{0.0f, LOOK_EYE_HEIGHT, 0.0f});
  if (vector3_length(d) < LOOK_MIN_DISTANCE) return false;
  *pitch = pitch_of_direction(vector3_normalized(d));
  *heading = heading_toward(d);
  return true;
}

// Looking each name up first makes repeated calls harmless; if the first command is refused, the
// second is not tried.
bool camera_console_register() {
  return (console_find("camera_look_at") ||
          console_command_create("camera_look_at", "camera_look_at BUILDING | X Y Z", 0, look_at_command)) &&
         (console_find("teleport_player") ||
          console_command_create("teleport_player", "teleport_player X Y Z [HEADING]", 0, teleport_command));
}
