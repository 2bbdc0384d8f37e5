/*
 * Answers other systems' questions about a vehicle's occupants and seats, and moves its doors for
 * the turrets and for a console command. Turrets never touch a door part directly: they get a view
 * with copies of its values, write a speed and state into it, and the door pass turns a difference
 * into an open or close call. Console commands with a delay wait in a fixed table that the same
 * pass empties. The pass runs both before it updates the doors, so a door started by either is
 * updated in that same pass.
 */
#include "vehicles/interaction/vehicle_interaction.h"

#include <strings.h>

#include <cstdlib>

#include "base/console.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "weapons/turret_rig.h"
#include "world/world.h"

namespace {

// The const cast is only there to call vehicle_from_object; the callers keep the result as a
// pointer to const.
vehicle* vehicle_of_object(const object* obj) { return vehicle_from_object(const_cast<object*>(obj)); }

// Null for a null vehicle, a vehicle without its model or an index out of range, so a caller can
// pass on a failed handle lookup unchecked.
vehicle_part* model_part(vehicle* v, int part) {
  return v && v->model_present && part >= 0 && static_cast<uint32_t>(part) < v->model.part_count ? &v->model.parts[part]
                                                                                                 : nullptr;
}

// Door commands waiting for their time ("vehicle_door ... AFTER").
constexpr int DOOR_COMMANDS_WAITING = 8;
// Holds a handle and a part index instead of pointers, because both are looked up again when the
// command falls due.
struct waiting_door_command {
  object_handle vehicle = OBJECT_HANDLE_NONE;  // none: a free slot
  int part = -1;
  bool open = false;
  float seconds = 0.0f;
  timestamp due;
};
waiting_door_command g_waiting_doors[DOOR_COMMANDS_WAITING];

void door_command_run(vehicle* v, vehicle_part* door, bool open, float seconds) {
  if (open)
    vehicle_door_open(door, v, seconds);
  else
    vehicle_door_close(door, v, seconds);
}

void waiting_door_commands_run() {
  for (waiting_door_command& c : g_waiting_doors) {
    if (c.vehicle == OBJECT_HANDLE_NONE || !timestamp_elapsed(c.due)) continue;
    vehicle* v = vehicle_from_handle(c.vehicle);
    // When the vehicle or part no longer resolves the command is dropped: the slot is freed below
    // either way, and nothing is retried.
    if (vehicle_part* door = model_part(v, c.part)) door_command_run(v, door, c.open, c.seconds);
    c = waiting_door_command{};
  }
}

// Case is ignored and the first match wins. Parts without a definition are skipped, so a returned
// part has a def, which the door command reads without a further test.
vehicle_part* console_part(vehicle* v, const char* name) {
  for (uint32_t i = 0; name && v->model_present && i < v->model.part_count; ++i)
    if (v->model.parts[i].def && strcasecmp(v->model.parts[i].def->name, name) == 0) return &v->model.parts[i];
  return nullptr;
}

void vehicle_door_command() {
  const char* usage =
      "Usage: vehicle_door NAME PART open|close SECONDS [AFTER]\nSwings the door part of the vehicle (its row "
      "name or handle) open or shut over SECONDS, AFTER seconds from now when given.\n";
  float seconds = 0.0f, after = 0.0f;
  const char* which = console_arg(2);
  // Arguments count from 0: NAME, PART, open or close, SECONDS, AFTER. The fifth is parsed only
  // when given, so after stays 0 without it, and which is tested for null before it is compared.
  if (console_current_mode() != console_mode::run || console_arg_count() < 4 || !console_arg_float(3, &seconds) ||
      (console_arg_count() > 4 && (!console_arg_float(4, &after) || after < 0.0f)) || !which ||
      (strcasecmp(which, "open") != 0 && strcasecmp(which, "close") != 0)) {
    msg_set("%s", usage);
    return;
  }
  vehicle* v = vehicle_console_find(console_arg(0));
  if (!v || !v->model_present) {
    msg_set("vehicle_door: no streamed vehicle \"%s\"\n", console_arg(0));
    return;
  }
  vehicle_part* door = console_part(v, console_arg(1));
  if (!door || !(door->flags & VEHICLE_PART_HINGED) || !door->def->has_hinge) {
    msg_set("vehicle_door: \"%s\" is no hinged part of the vehicle\n", console_arg(1));
    return;
  }
  const bool open = strcasecmp(which, "open") == 0;
  if (after <= 0.0f) {
    door_command_run(v, door, open, seconds);
    msg_set("vehicle_door: %s %s over %.2f s\n", door->def->name, which, static_cast<double>(seconds));
    return;
  }
  for (waiting_door_command& c : g_waiting_doors) {
    if (c.vehicle != OBJECT_HANDLE_NONE) continue;
    c = waiting_door_command{v->handle, vehicle_part_index(v, door), open, seconds, timestamp{}};
    // Timestamps take milliseconds: an AFTER of 1.5 waits 1500 ms.
    timestamp_set(c.due, static_cast<int32_t>(after * 1000.0f));
    msg_set("vehicle_door: %s %s over %.2f s in %.2f s\n", door->def->name, which, static_cast<double>(seconds),
            static_cast<double>(after));
    return;
  }
  // Reached only when no slot was free; the new command is dropped and the waiting ones stay as
  // they are.
  msg_set("vehicle_door: %d door commands already wait\n", DOOR_COMMANDS_WAITING);
}

}  // namespace

vehicle* vehicle_console_find(const char* name) {
  if (!name) return nullptr;
  char* end = nullptr;
  const unsigned long handle = std::strtoul(name, &end, 0);
  // Text that parses as a number to its end is taken as a handle and is never tried as a name.
  // Base 0 accepts decimal and 0x forms, so 16 and 0x10 give the same handle.
  if (end && *end == '\0') return vehicle_from_handle(static_cast<object_handle>(handle));
  const world& w = world_main();
  // Row names are shared by all vehicles of a row, so this finds the first in world order; the
  // others need their handle.
  for (int i = 0; i < w.object_count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[i]);
    if (v && v->info && v->info->name && strcasecmp(v->info->name, name) == 0) return v;
  }
  return nullptr;
}

void vehicle_interaction_reset(vehicle* v) { vehicle_interaction_state_init(&v->interaction, v); }

void vehicle_interaction_parts_resolve(vehicle* v) { vehicle_interaction_resolve_parts(v); }

void vehicle_interaction_release(vehicle* v) {
  // Empty slots are passed too, so vehicle_occupant_release has to accept a slot without a human.
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) vehicle_occupant_release(&v->interaction, i);
}

// A character that holds a slot but has no seat yet (seat below 0) does not count.
bool vehicle_interaction_has_occupants(vehicle* v) {
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human != OBJECT_HANDLE_NONE && o.seat >= 0) return true;
  return false;
}

int vehicle_answer_seat_index(const object* obj, const human* h) {
  const vehicle* v = vehicle_of_object(obj);
  return v ? vehicle_get_seat_index(h, &v->interaction) : -1;
}

// Despite its name, seat indexes the occupants array, the same kind of number
// vehicle_answer_seat_index returns. It is not the seat key kept in the occupant's own seat field.
human* vehicle_answer_occupant(const object* obj, int seat) {
  const vehicle* v = vehicle_of_object(obj);
  if (!v || seat < 0 || seat >= VEHICLE_OCCUPANTS_MAX) return nullptr;
  return human_from_handle(v->interaction.occupants[seat].human);
}

// Reads seat_occupants, which is indexed by seat key, where key 0 is the driver's seat.
human* vehicle_answer_driver(const object* obj) {
  const vehicle* v = vehicle_of_object(obj);
  return v ? human_from_handle(v->seat_occupants[0]) : nullptr;
}

bool vehicle_answer_seat_on_left(const human* h) {
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
  if (index < 0) return false;
  const int waypoint = interaction_find_seat_waypoint(v->interaction.occupants[index].seat, v);
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  // Left is negative x in the waypoint's position: -0.4 is left, while 0.4 and exactly 0 are not.
  // The waypoint test comes first and keeps info from being read when no seat waypoint was found.
  return waypoint >= 0 && info->waypoints[waypoint].position[0] < 0.0f;
}

void vehicle_answer_release_seat(human* h) {
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
  // A character with a slot is released through it; one without a slot only has its vehicle handle
  // cleared, so it does not go on naming a vehicle that does not list it.
  if (index >= 0)
    vehicle_occupant_release(&v->interaction, index);
  else if (h)
    h->vehicle_handle = OBJECT_HANDLE_NONE;
}

// The character's own handle is not enough: the vehicle must also list it among its occupants. An
// object that is no human gives no vehicle.
object_handle vehicle_answer_vehicle_of(object* obj) {
  const human* h = human_from_handle(obj ? obj->handle : OBJECT_HANDLE_NONE);
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  return v && vehicle_get_seat_index(h, &v->interaction) >= 0 ? v->handle : OBJECT_HANDLE_NONE;
}

namespace {

// A door counts below a part when the part is one of its ancestors (any door for -1).
bool door_below(const vehicle* v, const vehicle_part& p, int part) {
  if (!vehicle_part_def_is(p.def, VEHICLE_PART_DOOR)) return false;
  int ancestor = p.def->parent;
  bool below = part < 0;
  // The walk starts at the door's parent, so a door is not below itself. With part 2, a door whose
  // parent is 5, and 5 a child of 2, the first step compares 5 and the second finds 2. The guard
  // ends the walk should the parents form a loop.
  for (int guard = 0; !below && ancestor >= 0 && guard < VEHICLE_MESH_MAX_PARTS; ++guard) {
    below = ancestor == part;
    ancestor = v->model.parts[ancestor].def ? v->model.parts[ancestor].def->parent : -1;
  }
  return below;
}

// The index-th door below the part (its part index), -1 when there are fewer.
int door_part_below(const vehicle* v, int part, int index) {
  // The index counts down only on doors that match, since the test before it stops the expression.
  // With index 1 the first match lowers it to 0 and the second is returned. Parts are visited in
  // the same order as in vehicle_answer_door_count, so indices from 0 to count - 1 are valid.
  for (uint32_t i = 0; i < v->model.part_count; ++i)
    if (door_below(v, v->model.parts[i], part) && index-- == 0) return static_cast<int>(i);
  return -1;
}

// A view handed to a turret, with the words as they were read so the pass sees what it changed.
struct door_view {
  object_handle vehicle = OBJECT_HANDLE_NONE;
  int part = -1;
  // The turret gets a pointer to this copy and writes its speed and state here.
  turret_vehicle_door seen;
  // The values as last taken from the door; a speed or state in seen that differs from these is a
  // request.
  turret_vehicle_door read;
};
// The pass resets each view in use, and its slot may then serve another door, so a turret has to
// ask for its view again instead of keeping the pointer.
door_view g_door_views[VEHICLE_TURRET_DOOR_VIEWS];

door_view* view_of(object_handle vehicle, int part) {
  door_view* free_view = nullptr;
  // The whole table is searched before a free slot is taken; otherwise one door could get two
  // views with conflicting requests.
  for (door_view& d : g_door_views) {
    if (d.vehicle == vehicle && d.part == part) return &d;
    if (!free_view && d.vehicle == OBJECT_HANDLE_NONE) free_view = &d;
  }
  if (!free_view) return nullptr;
  *free_view = door_view{};
  free_view->vehicle = vehicle;
  free_view->part = part;
  return free_view;
}

// The guns' speed and state go to the door; the view is freed either way.
void door_view_apply(door_view* d) {
  vehicle* v = vehicle_from_handle(d->vehicle);
  vehicle_part* door = v ? model_part(v, d->part) : nullptr;
  const turret_vehicle_door& s = d->seen;
  const bool changed = s.state != d->read.state || s.speed != d->read.speed;
  // The sign of the speed must agree with the state: positive with the opening states, negative
  // with the closing ones, or nothing happens. The door calls take a duration, so a speed of 0.5
  // opens over 2 seconds and -0.25 closes over 4. Zero speed matches neither branch, which also
  // avoids the division. The range tests rely on the order of the door state values.
  if (door && changed && s.speed > 0.0f && s.state >= VEHICLE_DOOR_OPEN_REQUESTED && s.state <= VEHICLE_DOOR_OPENED)
    vehicle_door_open(door, v, 1.0f / s.speed);
  else if (door && changed && s.speed < 0.0f && s.state >= VEHICLE_DOOR_CLOSE_REQUESTED &&
           s.state <= VEHICLE_DOOR_CLOSED)
    vehicle_door_close(door, v, -1.0f / s.speed);
  *d = door_view{};
}

}  // namespace

int vehicle_answer_door_count(object* obj, int part) {
  vehicle* v = vehicle_from_object(obj);
  if (!v || !v->model_present) return 0;
  int count = 0;
  for (uint32_t i = 0; i < v->model.part_count; ++i)
    if (door_below(v, v->model.parts[i], part)) ++count;
  return count;
}

turret_vehicle_door* vehicle_answer_door(object* obj, int part, int index) {
  vehicle* v = vehicle_from_object(obj);
  const int door = v && v->model_present && index >= 0 ? door_part_below(v, part, index) : -1;
  if (door < 0) return nullptr;
  door_view* d = view_of(v->handle, door);
  if (!d) {
    msg_set("vehicle doors: all %d turret door views are out", VEHICLE_TURRET_DOOR_VIEWS);
    return nullptr;
  }
  const vehicle_part& p = v->model.parts[door];
  // A view the guns have written to keeps their speed and state until the pass takes them up.
  const bool written = d->seen.state != d->read.state || d->seen.speed != d->read.speed;
  // Openness and position are refreshed in both copies on each request, even when a written speed
  // or state is still waiting.
  d->read.openness = d->seen.openness = p.door_hinge_value;
  d->read.position = d->seen.position = p.world_position;
  if (!written) {
    // Setting both copies to the same values means a view that is only looked at causes no door
    // call.
    d->read.speed = d->seen.speed = p.door_speed;
    d->read.state = d->seen.state = p.door_state;
  }
  return &d->seen;
}

void vehicle_turret_door_views_clear() {
  // Requests not yet taken up by the pass are lost here, not applied.
  for (door_view& d : g_door_views) d = door_view{};
}

body_handle vehicle_answer_create_part_body(object* obj, int part) {
  vehicle* v = vehicle_from_object(obj);
  vehicle_part* p = model_part(v, part);
  if (!p) return BODY_NONE;
  // The body is made on first request; later calls return the same one while the part keeps it.
  if (p->body == BODY_NONE) vehicle_part_create_rigid_body(p, v);
  return p->body;
}

void vehicle_doors_pass(float frame_time) {
  waiting_door_commands_run();
  for (door_view& d : g_door_views)
    if (d.vehicle != OBJECT_HANDLE_NONE) door_view_apply(&d);
  // Every object of the world: the type lists have no room for classes registered after the
  // world's tables were made, and a world holds few enough objects for one look a frame.
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[i]);
    if (!v || !v->model_present) continue;
    vehicle_door_uses_timeout(&v->interaction);
    for (uint32_t p = 0; p < v->model.part_count; ++p)
      if (v->model.parts[p].door_state != VEHICLE_DOOR_IDLE) vehicle_door_update(&v->model.parts[p], v, frame_time);
    // Comes after the door updates, so it works with this frame's door positions.
    vehicle_parts_follow_bodies(v);
  }
}

// True as well when the command already exists, so registering again does not create a second one.
bool vehicle_door_console_register() {
  return console_find("vehicle_door") ||
         console_command_create("vehicle_door", "vehicle_door NAME PART open|close SECONDS", 0, vehicle_door_command);
}
