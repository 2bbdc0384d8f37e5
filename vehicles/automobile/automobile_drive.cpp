// Driving an automobile from the console and carrying its object to its chassis after the step.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/console.h"
#include "base/message.h"
#include "physics/rigid_body.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_state.h"
#include "world/world.h"

namespace {

constexpr float MS_PER_SECOND = 1000.0f;
constexpr float DEGREES_PER_RADIAN = 57.2957795f;

// One report serves the whole program, so starting a drive on another car discards what was
// gathered for the former one.
automobile_drive_report g_report;

// An automobile by its handle (a number) or the first of its row name.
automobile* console_automobile(const char* name) {
  if (!name) return nullptr;
  char* end = nullptr;
  // Base 0 lets a handle be typed in decimal or in hex, 0x10 being 16. The text counts as a handle
  // when strtoul consumes all of it; "12abc" stops at the a and is looked up as a row name
  // instead.
  const unsigned long handle = std::strtoul(name, &end, 0);
  if (end && *end == '\0') return automobile_from_handle(static_cast<object_handle>(handle));
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    automobile* car = automobile_from_object(w.objects[i]);
    if (car && car->info && car->info->name && strcasecmp(car->info->name, name) == 0) return car;
  }
  return nullptr;
}

void vehicle_drive_command() {
  const char* usage =
      "Usage: vehicle_drive NAME THROTTLE BRAKE STEER SECONDS [AFTER]\nDrives the automobile (its row name or "
      "handle) with the drive input THROTTLE (-1..1: below 0 it brakes, then reverses), the brake (0..1) and "
      "steering (-1..1) for SECONDS, AFTER seconds from now when given, then releases it.\n";
  float throttle = 0.0f, brake = 0.0f, steer = 0.0f, seconds = 0.0f, after = 0.0f;
  // The tests run from left to right, so the floats are filled before their ranges are compared.
  // Argument 0 is NAME, and AFTER keeps its 0 when it is not given.
  if (console_current_mode() != console_mode::run || console_arg_count() < 5 || !console_arg_float(1, &throttle) ||
      !console_arg_float(2, &brake) || !console_arg_float(3, &steer) || !console_arg_float(4, &seconds) ||
      (console_arg_count() > 5 && !console_arg_float(5, &after)) || !(seconds > 0.0f) || after < 0.0f ||
      throttle < -1.0f || throttle > 1.0f || brake < 0.0f || brake > 1.0f || steer < -1.0f || steer > 1.0f) {
    msg_set("%s", usage);
    return;
  }
  automobile* car = console_automobile(console_arg(0));
  if (!car) {
    msg_set("vehicle_drive: no automobile \"%s\"\n", console_arg(0));
    return;
  }
  // Seconds become whole milliseconds with the fraction cut off, so 2.5 is passed as 2500.
  if (!automobile_drive_for(car, throttle, brake, steer, static_cast<int32_t>(seconds * MS_PER_SECOND),
                            static_cast<int32_t>(after * MS_PER_SECOND))) {
    msg_set("vehicle_drive: %s", thread_scratch_text());
    return;
  }
  msg_set("vehicle_drive: %s throttle %.2f brake %.2f steer %.2f for %.2f s in %.2f s\n", car->info->name,
          static_cast<double>(throttle), static_cast<double>(brake), static_cast<double>(steer),
          static_cast<double>(seconds), static_cast<double>(after));
}

void report_start(automobile* car) {
  // A further drive on the car already reported keeps its report, so distance and top speed then
  // span both drives.
  if (g_report.driven && g_report.car == car->handle) return;
  g_report = automobile_drive_report{};
  g_report.driven = true;
  g_report.car = car->handle;
  snprintf(g_report.name, sizeof g_report.name, "%s", car->info->name ? car->info->name : "");
  // Start and last position begin equal, so the first report_follow adds just the movement made
  // since this moment.
  g_report.start = g_report.last = car->position;
  g_report.start_forward = car->orientation.forward;
}

void report_follow(automobile* car) {
  if (!g_report.driven || car->handle != g_report.car) return;
  const vector3 step = car->position - g_report.last;
  // The distance adds up the steps between passes, while farthest is a straight line from the
  // start: ten metres out and ten back along a line give a distance of 20 and a farthest of 10.
  g_report.distance += std::sqrt(vector3_dot(step, step));
  g_report.last = car->position;
  const vector3 d = car->position - g_report.start;
  g_report.farthest = std::fmax(g_report.farthest, std::sqrt(vector3_dot(d, d)));
  g_report.speed = car->speed;
  g_report.top_speed = std::fmax(g_report.top_speed, car->speed);
  g_report.up_y = car->orientation.up.y;
  g_report.wheel_count = static_cast<int32_t>(car->physics.wheel_count);
  g_report.wheels_touching = 0;
  for (int w = 0; car->physics.instance && w < car->physics.instance->wheel_count(); ++w)
    if (car->physics.instance->wheel(w).contact_body != KIT_NO_OBJECT) ++g_report.wheels_touching;
  // Rounding can take the dot product of two unit vectors just past 1, where acos returns NaN,
  // hence the clamp. The largest angle is kept: a car that swings 90 degrees and comes back still
  // reports 90.
  const float c = std::fmin(std::fmax(vector3_dot(g_report.start_forward, car->orientation.forward), -1.0f), 1.0f);
  g_report.turned = std::fmax(g_report.turned, std::acos(c) * DEGREES_PER_RADIAN);
  // Counted while a drive runs on the car (its throttle or brake is held).
  const hk_custom_vehicle_instance* i = car->physics.instance;
  // A released handbrake is enough, so coasting counts too. The parked state set by
  // automobile_update_default_input has the handbrake on and no throttle, which keeps a standing
  // car out of the minimum below.
  const bool driving = i && (i->throttle > 0.0f || i->handbrake == 0);
  // A negative fewest_touching means no count has been taken yet, so the first one is accepted
  // whatever it is.
  if (driving && (g_report.fewest_touching < 0 || g_report.wheels_touching < g_report.fewest_touching))
    g_report.fewest_touching = g_report.wheels_touching;
}

void vehicle_horn_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: vehicle_horn NAME\nSounds the horn of the automobile (its row name or handle).\n");
    return;
  }
  automobile* car = console_automobile(console_arg(0));
  if (!car || !car->physics_built) {
    msg_set("vehicle_horn: no automobile \"%s\" with its physics vehicle\n", console_arg(0));
    return;
  }
  // A horn that still sounds, or whose time has not run out, is left as it is; the message below
  // is printed all the same.
  automobile_honk_horn(car->handle);
  msg_set("vehicle_horn: %s\n", car->info->name);
}

}  // namespace

// Queues a drive rather than applying it: the values wait in a slot of the physics vehicle, and
// automobile_driver_input runs them through apply_scripted_inputs. On false nothing was queued and
// the reason went to msg_set.
bool automobile_drive_for(automobile* car, float throttle, float brake, float steering, int32_t ms, int32_t delay_ms) {
  if (!car || !car->physics_built || !car->physics.instance) {
    msg_set("the automobile has no physics vehicle (not streamed in)\n");
    return false;
  }
  hk_custom_vehicle_instance* instance = car->physics.instance;
  for (automobile_scripted_input& s : instance->scripted) {
    if (s.active) continue;
    s.active = true;
    s.throttle = throttle;
    s.brake = brake;
    s.steering = steering;
    // Both times count from now: a delay of 500 with a length of 2000 starts at 500 ms and ends at
    // 2500 ms.
    timestamp_set(s.start, delay_ms);
    timestamp_set(s.end, delay_ms + ms);
    // The engine and the report start at once, even when the drive itself is delayed.
    car->start_engine(false);
    report_start(car);
    return true;
  }
  msg_set("%d drives already wait for the automobile\n", AUTOMOBILE_SCRIPTED_INPUTS);
  return false;
}

bool automobile_horn_console_register() {
  // The lookup comes first, so a repeated call succeeds without creating the command twice.
  return console_find("vehicle_horn") ||
         console_command_create("vehicle_horn", "vehicle_horn NAME", 0, vehicle_horn_command);
}

bool automobile_drive_console_register() {
  return console_find("vehicle_drive") ||
         console_command_create("vehicle_drive", "vehicle_drive NAME THROTTLE BRAKE STEER SECONDS [AFTER]", 0,
                                vehicle_drive_command);
}

void automobiles_drive_report_pass(float) {
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    automobile* car = automobile_from_object(w.objects[i]);
    if (!car) continue;
    // A player at the wheel with the engine running drives the car as the console would.
    if ((car->veh_flags & VEH_F_ENGINE_RUNNING) && car->info && car->physics_built &&
        object_is_player(object_from_handle(car->seat_occupants[0])))
      report_start(car);
    // This comes after report_start, so a newly driven car is followed in the same pass, with a
    // first step of zero.
    if (g_report.driven) report_follow(car);
  }
}

const automobile_drive_report& automobile_drive_report_get() { return g_report; }

void automobile_drive_report_reset() { g_report = automobile_drive_report{}; }

void automobile_drive_exit_line() {
  // The first length printed is the straight line from start to last position, not the accumulated
  // distance.
  const automobile_drive_report& drive = g_report;
  if (drive.driven)
    printf(
        "zvk: drive: %s at (%.3f, %.3f, %.3f), %.2f m from its start (farthest %.2f m), top speed %.2f m/s, speed "
        "%.2f m/s at the end, %d of %d wheels on the ground (at least %d while driven), up %.3f, turned %.1f "
        "degrees\n",
        drive.name, drive.last.x, drive.last.y, drive.last.z,
        std::sqrt(vector3_dot(drive.last - drive.start, drive.last - drive.start)), drive.farthest, drive.top_speed,
        drive.speed, drive.wheels_touching, drive.wheel_count, drive.fewest_touching, drive.up_y, drive.turned);
}
