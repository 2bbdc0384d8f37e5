/*
 * Answers script queries about vehicles, squads, characters, turrets, movers and trigger regions.
 * The ROWS table ties each script name to a function, its signature and its help text, and
 * registration passes the table on together with storage for the descriptors. When a script reads
 * such a function node, the function gets the result to fill and the argument nodes, turns their
 * handles or names into objects and writes a number, flag or handle; none of them uses the state
 * it is passed. Where a lookup finds nothing, the answer is usually zero, false or
 * SCRIPT_NO_OBJECT, so scripts need no separate existence check.
 */
#include "script/script_object_functions.h"

#include "ai/behaviours/custom_behaviour.h"
#include "ai/civilian/vehicle_use.h"
#include "characters/human.h"
#include "characters/human_render.h"
#include "characters/npc.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "script/audio_services.h"
#include "script/script_function_rows.h"
#include "script/script_story_characters.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret_state.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/node_walk.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/trigger_region.h"
#include "world/world.h"

namespace {

using args_t = script_node* const*;
using result_t = script_value_word*;

using namespace script_signature_codes;

// A mover counts as tipped below this y of its up axis, and as moving above this squared speed.
constexpr float MOVER_TIPPED_UP_Y = 0.71f;
// Compared with a squared length, which saves the square root: a speed of 1.2 gives 1.44 and
// counts as moving, 0.9 gives 0.81 and does not.
constexpr float MOVER_MOVING_SPEED_SQ = 1.0f;

// Arguments carry handles, not pointers, so the object is looked up again at each query and
// callers have to expect null.
object* object_arg(args_t args, int position) { return object_from_handle(script_arg_handle(args, position)); }
vehicle* vehicle_arg(args_t args, int position) { return vehicle_from_handle(script_arg_handle(args, position)); }

// Accepts null so that the outcome of a failed lookup can be passed straight in.
bool alive(human* h) { return h && !h->is_dead(); }

// Not dead, not burning, and upright or moving on fast enough not to count as overturned.
bool vehicle_functional(vehicle* v) {
  return v && !v->is_dead() && !(v->veh_flags & VEH_F_ON_FIRE) && !vehicle_is_overturned(v->handle);
}

// The squad's vehicle when the squad exists and that handle names a vehicle.
uint32_t squad_vehicle(object_handle squad) {
  // A squad can hold the handle of a vehicle that is gone; resolving it here turns that into
  // SCRIPT_NO_OBJECT instead of passing the old handle on.
  const object_squad* s = squad_from_handle(squad);
  return s && vehicle_from_handle(s->vehicle) ? s->vehicle : SCRIPT_NO_OBJECT;
}

// A squad named directly or through a squad spawn node.
object_squad* squad_of(object* o) {
  if (object_squad* s = squad_from_object(o)) return s;
  const object_squad_spawn_node* node = squad_spawn_node_from_object(o);
  return node ? squad_from_handle(node->squad) : nullptr;
}

void fn_vehicle_hitpoints(result_t result, result_t, args_t args) {
  const vehicle* v = vehicle_arg(args, 0);
  // A missing vehicle reads as 0, so a script cannot tell it from a vehicle with no hit points
  // left.
  script_result_number(result, v ? static_cast<float>(v->hit_points) : 0.0f);
}

void fn_object_in_trigger_region(result_t result, result_t, args_t args) {
  // Stands only while the arguments are evaluated: the last line overwrites it whatever they turn
  // out to be.
  script_result_flag(result, false);
  const object* o = object_arg(args, 0);
  const trigger_region* r = trigger_region_from_handle(script_arg_handle(args, 1));
  // Only the object's position counts, not its extent: an object that reaches into the region with
  // its position outside gives false. A region that is off gives false whatever it contains.
  script_result_flag(result, o && trigger_region_is_on(r) && trigger_region_contains_point(r, o->position));
}

void fn_npc_by_name(result_t result, result_t, args_t args) {
  script_result_object(result, script_story_character_find(script_arg_string(args, 0)));
}

// A character node's last character; a squad node's squad's first member.
void fn_npc_from_spawn_object(result_t result, result_t, args_t args) {
  script_result_object(result, SCRIPT_NO_OBJECT);
  object* o = object_arg(args, 0);
  // The stored handle is passed on as it stands, without a check that the character still exists;
  // npc_is_alive answers that.
  if (const object_npc_spawn_node* node = npc_spawn_node_from_object(o)) return script_result_object(result, node->npc);
  const object_squad_spawn_node* node = squad_spawn_node_from_object(o);
  const object_squad* s = node ? squad_from_handle(node->squad) : nullptr;
  // The count is tested before the first member is read; an empty squad leaves the
  // SCRIPT_NO_OBJECT written above.
  if (s && s->member_count > 0) script_result_object(result, s->members[0]);
}

void fn_squad_from_spawn_object(result_t result, result_t, args_t args) {
  const object_squad_spawn_node* node = squad_spawn_node_from_object(object_arg(args, 0));
  script_result_object(result, node ? node->squad : SCRIPT_NO_OBJECT);
}

void fn_vehicle_from_squad(result_t result, result_t, args_t args) {
  script_result_object(result, squad_vehicle(script_arg_handle(args, 0)));
}

// The match test for level_object_first_of_type. The patrol arrives as an untyped pointer and is
// read as an object_handle, so the caller has to pass the address of exactly that type.
bool convoy_on_patrol(object* o, const void* patrol) {
  const object_convoy* c = convoy_from_object(o);
  return c && c->patrol == *static_cast<const object_handle*>(patrol);
}

// The vehicle of the member squad at the index of the first convoy on the patrol.
void fn_vehicle_from_convoy(result_t result, result_t, args_t args) {
  script_result_object(result, SCRIPT_NO_OBJECT);
  const object_handle patrol = script_arg_handle(args, 0);
  const object_convoy* c = convoy_from_object(level_object_first_of_type(CONVOY_TYPE, convoy_on_patrol, &patrol));
  // The member index is passed on as given; the help text states its range as 0 to 11. A member
  // whose squad or vehicle cannot be resolved gives SCRIPT_NO_OBJECT through squad_vehicle.
  if (c) script_result_object(result, squad_vehicle(convoy_member_squad(c, script_arg_integer(args, 1))));
}

// A vehicle node's last vehicle; a squad node's squad's vehicle.
void fn_vehicle_from_spawn_object(result_t result, result_t, args_t args) {
  script_result_object(result, SCRIPT_NO_OBJECT);
  object* o = object_arg(args, 0);
  // A vehicle node answers with its stored handle unresolved, while the squad branch below goes
  // through squad_vehicle and so names only a vehicle that can be found.
  if (const object_vehicle_spawn_node* node = vehicle_spawn_node_from_object(o))
    return script_result_object(result, node->vehicle);
  if (const object_squad_spawn_node* node = squad_spawn_node_from_object(o))
    script_result_object(result, squad_vehicle(node->squad));
}

void fn_turret_from_spawn_object(result_t result, result_t, args_t args) {
  const object_turret_spawn_node* node = turret_spawn_node_from_object(object_arg(args, 0));
  script_result_object(result, node ? node->turret : SCRIPT_NO_OBJECT);
}

void fn_npc_is_alive(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  // A character that cannot be resolved gives false just like a dead one, so false does not prove
  // a death.
  script_result_flag(result, alive(npc_from_handle(script_arg_handle(args, 0))));
}

void fn_npc_in_specific_vehicle(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  human* h = human_from_handle(script_arg_handle(args, 0));
  // alive comes first because it also keeps a null human from being read. The vehicles are
  // compared by handle alone, without looking either one up.
  script_result_flag(result, alive(h) && h->vehicle_handle == script_arg_handle(args, 1));
}

// Not overturned, open to boarding, no walker, and ready for an NPC to drive.
void fn_vehicle_is_usable(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  vehicle* v = vehicle_arg(args, 0);
  // Unlike vehicle_functional, this reads neither the dead state nor the fire flag itself and
  // leaves the rest to the boarding and driving checks. The null test has to stay first, since the
  // following terms read through the pointer.
  script_result_flag(
      result, v && !vehicle_is_overturned(v->handle) && vehicle_can_be_entered(v, nullptr, false, false, nullptr) &&
                  v->subtype != VEHICLE_SUBTYPE_WALKER && npc_can_use_vehicle(v, nullptr, VEHICLE_ROLE_DRIVE));
}

void fn_vehicle_is_functional(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  script_result_flag(result, vehicle_functional(vehicle_arg(args, 0)));
}

// The squad node's spawned vehicle while it exists; else whether its squad exists and is virtual.
void fn_squad_vehicle_is_functional(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const object_squad_spawn_node* node = squad_spawn_node_from_object(object_arg(args, 0));
  if (!node) return;
  // A vehicle that resolves settles the answer alone, even when it is false: a virtual squad whose
  // vehicle burns gives false. The virtual flag counts only when there is no such vehicle.
  if (vehicle* v = vehicle_from_handle(squad_spawn_node_vehicle(node)))
    return script_result_flag(result, vehicle_functional(v));
  const object_squad* s = squad_from_handle(node->squad);
  script_result_flag(result, s && (s->squad_flags & SQUAD_VIRTUAL));
}

void fn_driver_from_vehicle(result_t result, result_t, args_t args) {
  script_result_object(result, SCRIPT_NO_OBJECT);
  const vehicle* v = vehicle_arg(args, 0);
  // A driverless vehicle answers without its driver handle being read. The driver is resolved, so
  // a handle that names nobody gives SCRIPT_NO_OBJECT, but no test for death is made here.
  const human* driver = v && !vehicle_is_driverless(v) ? human_from_handle(v->driver_handle) : nullptr;
  if (driver) script_result_object(result, driver->handle);
}

void fn_squad_exists(result_t result, result_t, args_t args) {
  // A squad can exist and still be dead; squads_are_alive tells the two apart.
  script_result_flag(result, squad_from_handle(script_arg_handle(args, 0)) != nullptr);
}

void fn_squads_are_alive(result_t result, result_t, args_t args) {
  int count = 0;
  // Walks to the null that ends the array, because this row's argument count is -1 and the number
  // of squads varies. Every argument counts by itself: two living squads and a dead one give 2,
  // and a squad passed both directly and through its spawn node counts twice.
  for (args_t a = args; a && *a; ++a) {
    const object_squad* s = squad_of(object_from_handle((*a)->value_as_handle()));
    count += s && !squad_is_dead(s);
  }
  script_result_number(result, static_cast<float>(count));
}

// A line of its own while its voice is not idle, or one the dialogue system holds for it.
void fn_playing_voice_line(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  human* h = human_from_handle(script_arg_handle(args, 0));
  if (!alive(h)) return;
  // A line id of 0 or more with no valid idle timer means a line of its own. The dialogue system
  // is asked only when this is false.
  const bool own_line = h->voice_line_id >= 0 && !timestamp_valid(h->voice_idle_timer);
  script_result_flag(result, own_line || script_audio_services_get().dialogue_holds_line(h->handle));
}

void fn_custom_behavior(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  npc* n = npc_from_handle(script_arg_handle(args, 0));
  // alive also filters out null, so custom_behaviour_assigned is reached only with a living
  // character.
  script_result_flag(result, alive(n) && custom_behaviour_assigned(n));
}

void fn_turret_is_functional(result_t result, result_t, args_t args) {
  // Checks only that the handle resolves; nothing of the turret's condition is read.
  script_result_flag(result, turret_from_handle(script_arg_handle(args, 0)) != nullptr);
}

void fn_mover_moving_or_tipped(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const object* o = object_arg(args, 0);
  // Objects of other types give false even while they move.
  if (!o || o->type != OBJECT_TYPE_MOVER) return;
  // The body is tested before the physics call, since an object with BODY_NONE has no velocity to
  // ask for. Such a mover can still count as tipped.
  const bool moving =
      o->body != BODY_NONE && vector3_length_squared(physkit_body_get_linear_velocity(o->body)) > MOVER_MOVING_SPEED_SQ;
  // For an up axis of length 1, 0.71 is the cosine of about 45 degrees: upright gives 1 and
  // leaning 60 degrees gives 0.5, which counts as tipped.
  script_result_flag(result, o->orientation.up.y < MOVER_TIPPED_UP_Y || moving);
}

void fn_human_rendered(result_t result, result_t, args_t args) {
  script_result_flag(result, false);
  const human* h = human_from_handle(script_arg_handle(args, 0));
  // There is no test for life here, so a dead human that is drawn gives true as well.
  script_result_flag(result, h && (h->human_flags[0] & HUMAN_F0_DRAWN));
}

// The code after each function is its return type, then come the argument count and the argument
// types: N for a number, F for a flag, O for an object and S for a string. Saved function nodes
// store the registered name, so renaming a row makes records that hold the old name fail to load.
const script_function_row ROWS[] = {
    {"get_vehicle_hitpoints",
     fn_vehicle_hitpoints,
     N,
     1,
     {O},
     "General",
     "[ get_vehicle_hitpoints ]\nThe vehicle's hit points.\nOBJECT:\tthe vehicle"},
    {"object_in_trigger_region",
     fn_object_in_trigger_region,
     F,
     2,
     {O, O},
     "General",
     "[ object_in_trigger_region ]\nThe object stands in the trigger region, which is on.\nOBJECT:\tthe "
     "object\nOBJECT:\tthe trigger region"},
    {"get_npc_by_name",
     fn_npc_by_name,
     O,
     1,
     {S},
     "AI",
     "[ get_npc_by_name ]\nThe story character of that name.\nSTRING:\tthe name"},
    {"get_npc_from_spawn_object",
     fn_npc_from_spawn_object,
     O,
     1,
     {O},
     "AI",
     "[ get_npc_from_spawn_object ]\nThe character a spawn node made last, or its squad's first member.\nOBJECT:\t"
     "the spawn node"},
    {"get_squad_from_spawn_object",
     fn_squad_from_spawn_object,
     O,
     1,
     {O},
     "AI",
     "[ get_squad_from_spawn_object ]\nThe squad of a squad spawn node.\nOBJECT:\tthe spawn node"},
    {"get_vehicle_from_squad",
     fn_vehicle_from_squad,
     O,
     1,
     {O},
     "AI",
     "[ get_vehicle_from_squad ]\nThe squad's vehicle.\nOBJECT:\tthe squad"},
    {"get_vehicle_from_convoy",
     fn_vehicle_from_convoy,
     O,
     2,
     {O, N},
     "AI",
     "[ get_vehicle_from_convoy ]\nThe vehicle of a member squad of the convoy on the patrol.\nOBJECT:\tthe "
     "patrol\nNUMBER:\tthe member, 0 to 11"},
    {"get_vehicle_from_spawn_object",
     fn_vehicle_from_spawn_object,
     O,
     1,
     {O},
     "General",
     "[ get_vehicle_from_spawn_object ]\nThe vehicle a spawn node made last, or its squad's vehicle.\nOBJECT:\tthe "
     "spawn node"},
    {"get_turret_from_spawn_object",
     fn_turret_from_spawn_object,
     O,
     1,
     {O},
     "General",
     "[ get_turret_from_spawn_object ]\nThe turret a turret spawn node made last.\nOBJECT:\tthe spawn node"},
    {"npc_is_alive",
     fn_npc_is_alive,
     F,
     1,
     {O},
     "AI",
     "[ npc_is_alive ]\nThe non-player character is loaded and alive.\nOBJECT:\tthe character"},
    {"npc_is_in_specific_vehicle",
     fn_npc_in_specific_vehicle,
     F,
     2,
     {O, O},
     "AI",
     "[ npc_is_in_specific_vehicle ]\nThe living character's vehicle is that one.\nOBJECT:\tthe character\nOBJECT:\t"
     "the vehicle"},
    {"vehicle_is_usable",
     fn_vehicle_is_usable,
     F,
     1,
     {O},
     "General",
     "[ vehicle_is_usable ]\nThe vehicle is upright, open to boarding and ready for a driver.\nOBJECT:\tthe vehicle"},
    {"vehicle_is_functional",
     fn_vehicle_is_functional,
     F,
     1,
     {O},
     "General",
     "[ vehicle_is_functional ]\nThe vehicle is not dead, burning or overturned.\nOBJECT:\tthe vehicle"},
    {"squad_vehicle_is_functional",
     fn_squad_vehicle_is_functional,
     F,
     1,
     {O},
     "AI",
     "[ squad_vehicle_is_functional ]\nThe squad spawn node's vehicle is functional (without one: its squad is "
     "virtual).\nOBJECT:\tthe spawn node"},
    {"get_driver_from_vehicle",
     fn_driver_from_vehicle,
     O,
     1,
     {O},
     "General",
     "[ get_driver_from_vehicle ]\nThe vehicle's driver.\nOBJECT:\tthe vehicle"},
    {"squad_exists", fn_squad_exists, F, 1, {O}, "AI", "[ squad_exists ]\nThe squad exists.\nOBJECT:\tthe squad"},
    {"squads_are_alive",
     fn_squads_are_alive,
     N,
     -1,
     {O},
     "AI",
     "[ squads_are_alive ]\nHow many of the squads (or squad spawn nodes' squads) are alive.\nOBJECT:\ta squad (one "
     "or more)"},
    {"human_is_playing_voice_line",
     fn_playing_voice_line,
     F,
     1,
     {O},
     "AI",
     "[ human_is_playing_voice_line ]\nThe living human is saying a line.\nOBJECT:\tthe human"},
    {"human_is_assigned_custom_behavior",
     fn_custom_behavior,
     F,
     1,
     {O},
     "AI",
     "[ human_is_assigned_custom_behavior ]\nThe living character has a custom behaviour.\nOBJECT:\tthe character"},
    {"turret_is_functional",
     fn_turret_is_functional,
     F,
     1,
     {O},
     "General",
     "[ turret_is_functional ]\nThe turret is loaded.\nOBJECT:\tthe turret"},
    {"mover_is_moving_or_tipped",
     fn_mover_moving_or_tipped,
     F,
     1,
     {O},
     "General",
     "[ mover_is_moving_or_tipped ]\nThe mover leans over or moves.\nOBJECT:\tthe mover"},
    {"human_is_being_rendered",
     fn_human_rendered,
     F,
     1,
     {O},
     "AI",
     "[ human_is_being_rendered ]\nThe human was drawn in the last frame.\nOBJECT:\tthe human"},
};

constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
// Adding or removing a row means changing this number too.
static_assert(ROW_COUNT == 22, "the object queries");
// One slot for each row, with static lifetime because function nodes keep plain pointers to their
// descriptors.
script_function_descriptor g_descriptors[ROW_COUNT];

}  // namespace

// Has to run before scripts or saved nodes that use these names are loaded, because loading looks
// functions up by name and refuses an unregistered one.
bool script_register_object_functions() { return script_function_rows_register(ROWS, ROW_COUNT, g_descriptors); }
