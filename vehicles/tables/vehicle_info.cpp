/*
 * Parses one vehicle group or one vehicle into a record, filling what the XML leaves out from a
 * base record. A group inherits from the defaults; a vehicle inherits from its group, so defaults,
 * then groups, then vehicles have to be read in that order. The record's identity comes first
 * because it chooses the base, then its own values, cameras and top-level fields, then a table of
 * section readers, and for a vehicle its streaming state. Readers share one parse context and
 * return false only to refuse the whole record, which is then blanked. Names are resolved on the
 * way, so the tables they refer to must be loaded before.
 */
#include "vehicles/tables/vehicle_info.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/stream2.h"
#include "base/message.h"
#include "base/path.h"
#include "base/string_pool.h"
#include "base/xtbl.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_rig_registry.h"
#include "characters/footsteps.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "services/audio_services.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_defaults.h"
#include "vehicles/tables/vehicle_info_fields.h"
#include "vehicles/tables/vehicle_table_fields.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "weapons/turret_table.h"
#include "world/team.h"

namespace {

// The position of a name is the value stored in the record, so the order has to agree with the
// VEHICLE_CLASS_ constants. The reader passes the count 3 by hand.
constexpr const char* VEHICLE_CLASS_NAMES[] = {"Automobile", "Flyer", "Walker"};
// The index is the stored type: "None" is 0, "Tank" 3 and "Special" 6. Inserting a name in the
// middle would renumber those after it.
constexpr const char* SPECIAL_TYPE_NAMES[] = {"None",           "Courier", "Ambulance", "Tank",
                                              "Artillery Tank", "Bomber",  "Special"};
// read_mount passes the count 1 by hand; a further name needs that count raised too.
constexpr const char* MOUNT_FLAG_NAMES[] = {"Driver Turret"};
// Foley names are cut to this many characters by the audio's lookup; a longer one is refused.
constexpr size_t FOLEY_NAME_MAX = 31;
constexpr size_t EFFECT_NAME_MAX = 127;
constexpr int RIG_FILE_NAME_SIZE = 64;
constexpr int MESH_FILE_NAME_SIZE = 64;
// The highest number accepted after "passenger_".
constexpr int SEAT_PASSENGER_MAX = 10;

// Rises by one for each record that has a "Rig" and is not wound back when the record is refused,
// so numbers can have gaps but are not handed out twice.
int32_t g_next_rig_player = VEHICLE_RIG_PLAYER_FIRST;

// What every section reader works on.
struct record_parse {
  vehicle_info* rec;
  // Points at the defaults' values at first, in both modes. read_vehicle_identity moves it to the
  // group, so a reader that should inherit from the group has to run after that.
  const vehicle_info* base;  // the group (vehicle mode) or the defaults' values (group mode)
  const vehicle_defaults* defaults;
  const xml_node* element;
  bool group;
  string_pool* memory;  // mount and rig strings
  vehicle_field_reader reader;
};

// Copies the base value first, so an absent or unreadable element leaves the inherited one. Only a
// freshly read angle is converted, because the base already holds radians: with 0.5 in the base, a
// stated 90 gives about 1.571, and no element leaves 0.5. A null section inherits everything.
template <size_t N>
void inherit_and_read(const record_parse& p, const xml_node* section, const vehicle_float_field (&fields)[N]) {
  for (const vehicle_float_field& field : fields) {
    p.rec->*field.field = p.base->*field.field;
    float value = 0.0f;
    if (section && vehicle_field_float(p.reader, section, field.element, &value))
      p.rec->*field.field = field.angle ? value * VEHICLE_DEGREES_TO_RADIANS : value;
  }
}

// A text that must fit `max` characters; longer is noted and answers null.
const char* bounded_name(const record_parse& p, const xml_node* section, const char* element, size_t max) {
  const char* text = vehicle_field_text(section, element);
  if (text && strlen(text) > max) {
    msg_set("\"%s\" names \"%.40s\": longer than %zu characters.", element, text, max);
    vehicle_field_note(p.reader, xtbl_find(section, element));
    return nullptr;
  }
  return text;
}

// Null means that the text was not stored, also when the context gave no string memory. The
// callers refuse the record then.
const char* copy_string(const record_parse& p, const char* text) { return p.memory ? p.memory->add(text) : nullptr; }

// ---- the record's own values ----

void read_spawn_box(const record_parse& p) {
  vehicle_info* rec = p.rec;
  rec->spawn_box_max = {2.0f, 2.0f, 2.0f};
  // The box is centred on the origin: the XML gives only its upper corner and the lower one is its
  // mirror image.
  rec->spawn_box_min = -rec->spawn_box_max;
  if (const xml_node* spawn = xtbl_find(p.element, "spawn_offset_info")) {
    float height = 0.0f;
    vehicle_field_float(p.reader, spawn, "spawn_height", &height);
    vehicle_field_vector(p.reader, spawn, "spawn_box_max", &rec->spawn_box_max);
    rec->spawn_box_min = -rec->spawn_box_max;
    vector3 d = rec->spawn_box_max - rec->spawn_box_min;
    // Written as "not above 0" so that a box without size and one with a NaN in it both fall back
    // to 2 in each direction.
    if (!(d.x * d.x + d.y * d.y + d.z * d.z > 0.0f)) {
      rec->spawn_box_max = {2.0f, 2.0f, 2.0f};
      rec->spawn_box_min = -rec->spawn_box_max;
    }
    // Comes after the mirroring, which would overwrite it. An upper corner of {2, 3, 4} with a
    // height of 1 gives the lower corner {-2, -1, -4}.
    if (height > 0.0f) rec->spawn_box_min.y = -height;
  }
  const vector3& a = rec->spawn_box_min;
  const vector3& b = rec->spawn_box_max;
  float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  float lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  // The radius reaches the farther of the two corners. For the corners {2, 3, 4} and {-2, -1, -4}
  // the lengths are about 5.39 and 4.58, so 5.39 is kept; the default box gives about 3.46.
  rec->spawn_radius = la > lb ? la : lb;
}

bool read_mesh_and_display_name(const record_parse& p, const vehicle_parse_context& context) {
  vehicle_info* rec = p.rec;
  const char* mesh = nullptr;
  if (const xml_node* mesh_element = xtbl_find(p.element, "Mesh_Name"))
    mesh = vehicle_field_text(mesh_element, "Filename");
  if (!mesh) return vehicle_field_refuse(p.reader, "\"Mesh_Name\"/\"Filename\" is missing or empty.");
  if (strlen(mesh) >= VEHICLE_NAME_SIZE)
    return vehicle_field_refuse(p.reader, "\"Mesh_Name\" has %zu characters; at most %d fit.", strlen(mesh),
                                VEHICLE_NAME_SIZE - 1);
  // 31 characters, the 8 of the extension and the terminator fit with room to spare, so the result
  // needs no check.
  char file_name[MESH_FILE_NAME_SIZE];
  path_set_extension(file_name, sizeof file_name, mesh, ".ccar_pc", false);
  rec->mesh_name = context.names->intern(file_name);
  if (!rec->mesh_name) return vehicle_field_refuse(p.reader, "the name pool has no room for \"%s\".", file_name);
  // Cover entries are stored under the same ".ccar_pc" name, so the search uses the finished file
  // name and not the text of the XML. The record keeps a pointer into the cover pool, null when
  // the mesh has no cover.
  rec->cover = vehicle_cover_find(context.covers, rec->mesh_name);
  const char* display = vehicle_field_text(p.element, "Display_Name");
  if (!display) return vehicle_field_refuse(p.reader, "\"Display_Name\" is missing.");
  if (strlen(display) >= VEHICLE_NAME_SIZE)
    return vehicle_field_refuse(p.reader, "\"Display_Name\" has %zu characters; at most %d fit.", strlen(display),
                                VEHICLE_NAME_SIZE - 1);
  rec->display_name = context.names->intern(display);
  if (!rec->display_name) return vehicle_field_refuse(p.reader, "the name pool has no room for \"%s\".", display);
  return true;
}

// A vehicle's hit points, the abandon threshold as a fraction of them, mass, value and props.
void read_vehicle_values(const record_parse& p) {
  vehicle_info* rec = p.rec;
  rec->max_hitpoints = p.base->max_hitpoints;
  vehicle_field_uint(p.reader, p.element, "Max_Hitpoints", &rec->max_hitpoints);
  // Used when the element is absent; a group's percentage is not consulted. 1500 hit points with
  // 50 percent give a threshold of 750.
  float percent = 90.0f;
  vehicle_field_float(p.reader, p.element, "Abandon_Health_Percent", &percent);
  double fraction = percent / 100.0;
  // Holds the threshold between 0 and the full hit points: 150 percent counts as 100, a negative
  // one as 0.
  fraction = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
  double abandon = static_cast<double>(rec->max_hitpoints) * fraction;
  // Hit points are unsigned and can exceed the signed field, for example 3000000000 at 100
  // percent. Converting such a double to int32_t is undefined, so it is capped first.
  rec->abandon_hitpoints = abandon >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(abandon);
  rec->mass = p.base->mass;
  vehicle_field_float(p.reader, p.element, "Mass", &rec->mass);
  vehicle_field_required_float(p.reader, p.element, "Value", &rec->value);
  vehicle_field_required_uint(p.reader, p.element, "Props", &rec->props);
}

void read_group_values(const record_parse& p) {
  vehicle_info* rec = p.rec;
  rec->max_hitpoints = p.base->max_hitpoints;
  vehicle_field_uint(p.reader, p.element, "Max_Hitpoints", &rec->max_hitpoints);
  // A group has no threshold of its own; each vehicle computes one from its own hit points.
  rec->abandon_hitpoints = -1;
  // Required here because a vehicle that states no mass takes the group's.
  vehicle_field_required_float(p.reader, p.element, "Mass", &rec->mass);
}

// ---- cameras ----

void read_camera(const record_parse& p, const xml_node* element, const vehicle_camera_info& source,
                 vehicle_camera_info* camera) {
  *camera = vehicle_camera_info{};
  // Only these six values come from the source camera. The enter offset, enter distance, look-from
  // height, y rotation and the two flags start from the struct's own values, so a turret camera of
  // the group does not make the vehicle's camera one.
  camera->lookat_offset = source.lookat_offset;
  camera->lookat_vehicle_offset = source.lookat_vehicle_offset;
  camera->follow_distance = source.follow_distance;
  camera->follow_height = source.follow_height;
  camera->camera_steer_angle = source.camera_steer_angle;
  camera->camera_steer_speed = source.camera_steer_speed;
  vehicle_field_vector(p.reader, element, "Lookat_Offset", &camera->lookat_offset);
  vehicle_field_vector(p.reader, element, "Lookat_Vehicle_Offset", &camera->lookat_vehicle_offset);
  vehicle_field_vector(p.reader, element, "Lookat_Enter_Offset", &camera->lookat_enter_offset);
  vehicle_field_float(p.reader, element, "Lookfrom_Height", &camera->lookfrom_height);
  vehicle_field_float(p.reader, element, "Enter_Distance", &camera->enter_distance);
  vehicle_field_float(p.reader, element, "Follow_Distance", &camera->follow_distance);
  vehicle_field_float(p.reader, element, "Follow_Height", &camera->follow_height);
  vehicle_field_float(p.reader, element, "Y_Axis_Rotation", &camera->y_axis_rotation);
  vehicle_field_float(p.reader, element, "Camera_Steer_Angle", &camera->camera_steer_angle);
  vehicle_field_float(p.reader, element, "Camera_Steer_Speed", &camera->camera_steer_speed);
  vehicle_field_bool(p.reader, element, "Turret_Camera", &camera->turret_camera);
  vehicle_field_bool(p.reader, element, "Force_T_Cam", &camera->force_t_cam);
}

// Does nothing when the array is full, so a camera added as a fallback can never displace one that
// was stated.
void append_camera(vehicle_info* rec, const vehicle_camera_info& camera) {
  if (rec->camera_count < VEHICLE_CAMERA_MAX) rec->cameras[rec->camera_count++] = camera;
}

bool vehicle_info_read_cameras(const record_parse& p) {
  vehicle_info* rec = p.rec;
  const vehicle_info* group = p.group ? nullptr : p.base;
  const xml_node* cameras = xtbl_find(p.element, "Cameras");
  int count = xml_count_children(cameras, "Camera");
  // Checked before the loop, which indexes the array by the running count without a bound of its
  // own.
  if (count > VEHICLE_CAMERA_MAX)
    return vehicle_field_refuse(p.reader, "\"Cameras\" lists %d \"Camera\"; at most %d fit.", count,
                                VEHICLE_CAMERA_MAX);
  rec->camera_count = 0;
  for (const xml_node* camera = xml_find_child(cameras, "Camera"); camera;
       camera = xml_find_next(cameras, camera, "Camera")) {
    int i = rec->camera_count;
    // Cameras pair up by position: the second one of a vehicle inherits from the second of its
    // group. One beyond the group's list, and every camera of a group, inherits from the defaults'
    // camera.
    const vehicle_camera_info& source = group && i < group->camera_count ? group->cameras[i] : p.defaults->camera;
    read_camera(p, camera, source, &rec->cameras[i]);
    ++rec->camera_count;
  }
  // A group keeps exactly the cameras it lists, possibly none; the fallbacks below are for
  // vehicles.
  if (!group) return true;
  // A turret camera in place of a normal camera of the group keeps the group's camera beside it.
  int own = rec->camera_count;
  // `own` limits the comparison to cameras the vehicle stated, since appending moves the count. If
  // the vehicle's first camera is a turret camera and the group's first is not, the list becomes
  // the vehicle's camera followed by the group's.
  for (int j = 0; j < group->camera_count && rec->camera_count < VEHICLE_CAMERA_MAX; ++j)
    if (j < own && rec->cameras[j].turret_camera && !group->cameras[j].turret_camera)
      append_camera(rec, group->cameras[j]);
  // Positions the vehicle did not reach are taken from the group: with one camera against the
  // group's three, entries 1 and 2 are copied. Only when neither side has a camera is the
  // defaults' one used.
  if (rec->camera_count < group->camera_count) {
    for (int j = rec->camera_count; j < group->camera_count; ++j) rec->cameras[j] = group->cameras[j];
    rec->camera_count = group->camera_count;
  } else if (rec->camera_count == 0) {
    append_camera(rec, p.defaults->camera);
  }
  bool all_turret = true;
  for (int j = 0; j < rec->camera_count; ++j) all_turret = all_turret && rec->cameras[j].turret_camera;
  // A vehicle left with nothing but turret cameras gets the defaults' camera as well, provided
  // there is room.
  if (all_turret && rec->camera_count < VEHICLE_CAMERA_MAX) append_camera(rec, p.defaults->camera);
  return true;
}

// The other top-level values, each inherited then overwritten when present.
void read_top_level(const record_parse& p) {
  vehicle_info* rec = p.rec;
  // Not inherited: a vehicle that does not state its type keeps the blank record's, whatever its
  // group says.
  if (const char* type = vehicle_field_text(p.element, "Special_Vehicle_Type"))
    rec->special_vehicle_type = special_vehicle_type_from_name(type);
  inherit_and_read(p, p.element, VEHICLE_TOP_FIELDS);
  rec->ai_static_load_friction = p.base->ai_static_load_friction;
  vehicle_field_float(p.reader, p.element, "AI_Static_Load_Friction", &rec->ai_static_load_friction);
  // The AI friction above falls back to the base's AI friction, but the AI speed limit falls back
  // to this record's own limit. It therefore has to be set after the top-level fields are in.
  rec->aienforcedmaxspeed = rec->enforcedmaxspeed;
  vehicle_field_float(p.reader, p.element, "AIEnforcedMaxSpeed", &rec->aienforcedmaxspeed);
  rec->enlarged_wheel_radius = 0.0f;
  vehicle_field_float(p.reader, p.element, "Enlarged_Wheel_Radius", &rec->enlarged_wheel_radius);
  // Read through a local that starts from the group's flag, so a vehicle can also switch it off by
  // stating false. A group starts from false and does not look at the defaults.
  bool force_break = !p.group && (p.base->flags & VEHICLE_INFO_FORCE_BREAK_LINKS);
  vehicle_field_bool(p.reader, p.element, "Force_Break_Links", &force_break);
  if (force_break) rec->flags |= VEHICLE_INFO_FORCE_BREAK_LINKS;
}

// ---- the section readers ----

bool vehicle_info_read_lods(const record_parse& p) {
  const xml_node* lods = xtbl_find(p.element, "LODs");
  if (!lods) {
    // The list is inherited whole or not at all: a stated "LODs" replaces it, even with fewer
    // distances.
    p.rec->lod_count = p.base->lod_count;
    memcpy(p.rec->lod_distance, p.base->lod_distance, sizeof p.rec->lod_distance);
    return true;
  }
  return vehicle_read_lod_list(p.reader, lods, p.rec);
}

void copy_engine(vehicle_info* rec, const vehicle_info& from) {
  rec->torque = from.torque;
  // Takes the base's torque, not its AI torque. For a group the two are equal, because a group's
  // "AITorque" is not read.
  rec->aitorque = from.torque;
  for (const vehicle_float_field& field : VEHICLE_ENGINE_FIELDS) rec->*field.field = from.*field.field;
}

bool vehicle_info_read_engine(const record_parse& p) {
  vehicle_info* rec = p.rec;
  const xml_node* engine = xtbl_find(p.element, "Engine");
  if (!engine) {
    if (p.group) return vehicle_field_refuse(p.reader, "a group needs an \"Engine\".");
    copy_engine(rec, *p.base);
    return true;
  }
  // A group has to state its torque, since vehicles inherit it. A vehicle may state either value:
  // with 400 in the group and only "AITorque" 500 in the vehicle, the engine has 400 and the AI
  // 500.
  if (p.group) {
    vehicle_field_required_float(p.reader, engine, "Torque", &rec->torque);
    rec->aitorque = rec->torque;
  } else {
    rec->torque = p.base->torque;
    vehicle_field_float(p.reader, engine, "Torque", &rec->torque);
    rec->aitorque = rec->torque;
    vehicle_field_float(p.reader, engine, "AITorque", &rec->aitorque);
  }
  inherit_and_read(p, engine, VEHICLE_ENGINE_FIELDS);
  return true;
}

void read_axle_values(const record_parse& p, const xml_node* element, vehicle_axle_info* axle) {
  // Elements that are absent leave the axle as it is, so the caller has to fill it with inherited
  // values first.
  for (const vehicle_axle_field& field : VEHICLE_AXLE_FIELDS)
    vehicle_field_float_within(p.reader, element, field.element, &(axle->*field.field), field.min, field.max, false);
  // The AI friction starts from the wheel friction just settled, not from an inherited AI value.
  // It must follow the loop for that reason.
  axle->ai_wheel_friction = axle->wheel_friction;
  vehicle_field_float(p.reader, element, "AI_Wheel_Friction", &axle->ai_wheel_friction);
  // The same field has a slightly different element name in groups and in vehicles.
  vehicle_field_float(p.reader, element, p.group ? "Wheel_Spring_Pow" : "Wheel_Spring_Power",
                      &axle->wheel_spring_power);
}

// An axle added beyond the group's: the defaults' axle, not steering, no handbrake, no torque.
vehicle_axle_info new_axle(const vehicle_defaults& defaults) {
  vehicle_axle_info axle = defaults.axle;
  axle.wheel_does_steer = false;
  axle.wheel_does_handbrake = false;
  axle.wheel_engine_torque = 0.0f;
  axle.ai_wheel_friction = defaults.axle.wheel_friction;
  axle.wheel_spring_power = 1.0f;
  return axle;
}

// The springs divide by their strength: a value of 0 or less is raised (and noted).
void check_springs(const record_parse& p, const xml_node* axles) {
  for (uint32_t i = 0; i < p.rec->axle_count; ++i) {
    vehicle_axle_info& axle = p.rec->axles[i];
    if (axle.wheel_spring_strength > 0.0f) continue;
    msg_set("axle %u: \"Wheel_Spring_Strength\" %g is not above 0; %g is used.", i,
            static_cast<double>(axle.wheel_spring_strength), static_cast<double>(VEHICLE_SPRING_STRENGTH_MIN));
    // Without an "Axles" element the weak spring was inherited, so the note goes to the record
    // itself.
    vehicle_field_note(p.reader, axles ? axles : p.element);
    axle.wheel_spring_strength = VEHICLE_SPRING_STRENGTH_MIN;
  }
}

// Divides a vehicle's torque shares by their sum; shares that are all 0 stay 0 (noted).
void normalise_shares(const record_parse& p) {
  // Runs for vehicles only; groups keep their shares as written. Shares of 1 and 3 become 0.25 and
  // 0.75, and an axle added beyond the group's has a share of 0 and changes nothing.
  float sum = 0.0f;
  for (uint32_t i = 0; i < p.rec->axle_count; ++i) sum += p.rec->axles[i].wheel_engine_torque;
  if (sum > 0.0f) {
    for (uint32_t i = 0; i < p.rec->axle_count; ++i) p.rec->axles[i].wheel_engine_torque /= sum;
    return;
  }
  // A flyer or walker without axles is normal and passes silently; an automobile without them is
  // reported below.
  if (p.rec->axle_count == 0 && p.rec->vehicleclass != VEHICLE_CLASS_AUTOMOBILE) return;
  msg_set("the \"Wheel_Engine_Torque\" shares of its %u axles sum to %g: the engine drives no wheel.",
          p.rec->axle_count, static_cast<double>(sum));
  vehicle_field_note(p.reader, p.element);
}

bool vehicle_info_read_axles(const record_parse& p) {
  vehicle_info* rec = p.rec;
  const xml_node* axles = xtbl_find(p.element, "Axles");
  int count = xml_count_children(axles, "Axle");
  if (count > VEHICLE_AXLE_MAX)
    return vehicle_field_refuse(p.reader, "\"Axles\" lists %d \"Axle\"; at most %d fit.", count, VEHICLE_AXLE_MAX);
  if (p.group) {
    if (!axles) {
      xtbl_get_required(p.element, "Axles");
      vehicle_field_note(p.reader, p.element);
    }
    rec->axle_count = 0;
    for (const xml_node* axle = xml_find_child(axles, "Axle"); axle; axle = xml_find_next(axles, axle, "Axle")) {
      // Within the array, because the number of "Axle" elements was checked above.
      vehicle_axle_info& out = rec->axles[rec->axle_count++];
      out = p.defaults->axle;
      out.wheel_spring_power = 1.0f;
      out.wheel_engine_torque = 0.0f;
      vehicle_field_required_bool(p.reader, axle, "Wheel_Does_Steer", &out.wheel_does_steer);
      vehicle_field_required_bool(p.reader, axle, "Wheel_Does_Handbrake", &out.wheel_does_handbrake);
      vehicle_field_required_float(p.reader, axle, "Wheel_Engine_Torque", &out.wheel_engine_torque);
      read_axle_values(p, axle, &out);
    }
    check_springs(p, axles);
    return true;
  }
  rec->axle_count = p.base->axle_count;
  // Copies every slot, used or not; the ones past the count are replaced by new_axle before they
  // come into use.
  memcpy(static_cast<void*>(rec->axles), p.base->axles, sizeof rec->axles);
  if (axles) {
    // A vehicle can add axles but not remove them. With two in the group, a list of three gets a
    // third from the defaults, while a list of one changes the first and leaves both in place.
    if (static_cast<uint32_t>(count) > rec->axle_count) {
      for (int i = static_cast<int>(rec->axle_count); i < count; ++i) rec->axles[i] = new_axle(*p.defaults);
      rec->axle_count = static_cast<uint32_t>(count);
    }
    int i = 0;
    for (const xml_node* axle = xml_find_child(axles, "Axle"); axle; axle = xml_find_next(axles, axle, "Axle"), ++i) {
      // The count was raised to at least the number of elements, so each index refers to an axle
      // that already holds inherited values.
      vehicle_axle_info& out = rec->axles[i];
      vehicle_field_bool(p.reader, axle, "Wheel_Does_Steer", &out.wheel_does_steer);
      vehicle_field_bool(p.reader, axle, "Wheel_Does_Handbrake", &out.wheel_does_handbrake);
      read_axle_values(p, axle, &out);
    }
  }
  check_springs(p, axles);
  normalise_shares(p);
  return true;
}

void copy_transmission(vehicle_info* rec, const vehicle_info& from) {
  rec->gear_count = from.gear_count;
  memcpy(rec->gear_ratios, from.gear_ratios, sizeof rec->gear_ratios);
  memcpy(rec->downshift_rpms, from.downshift_rpms, sizeof rec->downshift_rpms);
  memcpy(rec->upshift_rpms, from.upshift_rpms, sizeof rec->upshift_rpms);
  for (const vehicle_float_field& field : VEHICLE_TRANSMISSION_FIELDS) rec->*field.field = from.*field.field;
  rec->forward_to_reverse_delay = from.forward_to_reverse_delay;
  rec->reverse_to_forward_delay = from.reverse_to_forward_delay;
}

// A shift list: read when present, else gear_count - 1 values of the base.
bool read_shift_list(const record_parse& p, const xml_node* transmission, const char* name, float* out,
                     const float* inherited) {
  const xml_node* list = xtbl_find(transmission, name);
  // Receives the length of a stated list and is then dropped, because the record stores no count
  // for its shift points.
  uint32_t count = 0;
  if (list) return vehicle_field_float_list(p.reader, list, name, out, VEHICLE_SHIFT_MAX, &count);
  // There is one shift between each pair of neighbouring gears, so 6 gears take 5 values. The gear
  // count of the record has to be set before this runs; the test keeps 0 gears from wrapping
  // around.
  uint32_t copied = p.rec->gear_count > 0 ? p.rec->gear_count - 1 : 0;
  if (copied > VEHICLE_SHIFT_MAX) copied = VEHICLE_SHIFT_MAX;
  for (uint32_t i = 0; i < copied; ++i) out[i] = inherited[i];
  return true;
}

bool vehicle_info_read_transmission(const record_parse& p) {
  vehicle_info* rec = p.rec;
  const xml_node* transmission = xtbl_find(p.element, "Transmission");
  if (!transmission) {
    if (p.group) return vehicle_field_refuse(p.reader, "a group needs a \"Transmission\".");
    copy_transmission(rec, *p.base);
    return true;
  }
  const xml_node* gears = xtbl_find(transmission, "Gear_Ratios");
  if (gears) {
    if (!vehicle_field_float_list(p.reader, gears, "Gear_Ratios", rec->gear_ratios, VEHICLE_GEAR_MAX, &rec->gear_count))
      return false;
  } else if (p.group) {
    return vehicle_field_refuse(p.reader, "a group needs \"Transmission\"/\"Gear_Ratios\".");
  } else {
    rec->gear_count = p.base->gear_count;
    memcpy(rec->gear_ratios, p.base->gear_ratios, sizeof rec->gear_ratios);
  }
  // Checked after both ways of getting the gears, so an inherited empty list is refused as well as
  // a stated one.
  if (rec->gear_count == 0) return vehicle_field_refuse(p.reader, "\"Gear_Ratios\" lists no gear.");
  if (!read_shift_list(p, transmission, "Downshift_RPMs", rec->downshift_rpms, p.base->downshift_rpms)) return false;
  if (!read_shift_list(p, transmission, "Upshift_RPMs", rec->upshift_rpms, p.base->upshift_rpms)) return false;
  inherit_and_read(p, transmission, VEHICLE_TRANSMISSION_FIELDS);
  rec->forward_to_reverse_delay = p.base->forward_to_reverse_delay;
  vehicle_field_uint(p.reader, transmission, "Forward_To_Reverse_Delay", &rec->forward_to_reverse_delay);
  rec->reverse_to_forward_delay = p.base->reverse_to_forward_delay;
  vehicle_field_uint(p.reader, transmission, "Reverse_To_Forward_Delay", &rec->reverse_to_forward_delay);
  return true;
}

bool vehicle_info_read_steering(const record_parse& p) {
  inherit_and_read(p, xtbl_find(p.element, "Steering"), VEHICLE_STEERING_FIELDS);
  // Groups keep these four as written, and the conversion happens once, in the vehicle, whether
  // the value was inherited or stated. A 35 in the group stays 35 there and becomes about 0.611
  // radians in the vehicle. Converting in the group too would apply the factor twice.
  if (!p.group) {
    p.rec->max_steering_angle *= VEHICLE_DEGREES_TO_RADIANS;
    p.rec->max_speed_steering *= VEHICLE_MPH_TO_MPS;
    p.rec->countersteerminspeed *= VEHICLE_MPH_TO_MPS;
    p.rec->countersteermaxspeed *= VEHICLE_MPH_TO_MPS;
  }
  return true;
}

bool vehicle_info_read_braking(const record_parse& p) {
  inherit_and_read(p, xtbl_find(p.element, "Braking"), VEHICLE_BRAKING_FIELDS);
  return true;
}

bool vehicle_info_read_aerodynamics(const record_parse& p) {
  inherit_and_read(p, xtbl_find(p.element, "Aerodynamics"), VEHICLE_AERODYNAMICS_FIELDS);
  return true;
}

// Narrows a bank index to the record's 16-bit field; a negative or too large one becomes the
// "none" value instead of being cut to some other bank.
uint16_t wavebank_of(int bank) {
  return bank >= 0 && bank < VEHICLE_WAVEBANK_NONE ? static_cast<uint16_t>(bank) : VEHICLE_WAVEBANK_NONE;
}

// A foley element's id: -1 when absent, unknown or too long.
int32_t foley_id(const record_parse& p, const xml_node* foley, const char* element) {
  const char* name = bounded_name(p, foley, element, FOLEY_NAME_MAX);
  int id = -1;
  if (!name || audio_services_get().vehicle_foley_get_id(name, &id) != 0) return -1;
  return id;
}

bool vehicle_info_read_foley(const record_parse& p) {
  vehicle_info* rec = p.rec;
  const vehicle_info& base = *p.base;
  const xml_node* foley = xtbl_find(p.element, "Foley");
  if (!foley) {
    rec->engine_start = base.engine_start;
    for (const vehicle_id_field& field : VEHICLE_FOLEY_FIELDS) rec->*field.field = base.*field.field;
    // The ids above come from the group, but the engine sound comes from the defaults, and the
    // wavebank follows that sound.
    rec->foley_engine = p.defaults->values.foley_engine;
    rec->wavebank = wavebank_of(audio_services_get().engine_sound_wavebank(rec->foley_engine));
    return true;
  }
  int32_t start = foley_id(p, foley, "Engine_Start");
  // An absent element gives -1, while one that is stated but cannot be resolved falls back to the
  // group's sound.
  rec->engine_start = start >= 0 || !xtbl_find(foley, "Engine_Start") ? start : base.engine_start;
  // "Wavebank" comes before "Engine": without one, the bank is the inherited engine sound's.
  rec->foley_engine = base.foley_engine;
  const char* bank = vehicle_field_text(foley, "Wavebank");
  rec->wavebank = wavebank_of(bank ? audio_services_get().wavebank_find(bank)
                                   : audio_services_get().engine_sound_wavebank(rec->foley_engine));
  if (const char* engine = bounded_name(p, foley, "Engine", FOLEY_NAME_MAX))
    rec->foley_engine = audio_services_get().engine_sound_find(engine);
  for (const vehicle_id_field& field : VEHICLE_FOLEY_FIELDS) {
    int32_t id = foley_id(p, foley, field.element);
    bool stated = xtbl_find(foley, field.element) != nullptr;
    // Engine-off is the one foley of this list that is not inherited when absent. If it is stated
    // but unknown, it falls back to the base like the others.
    if (field.field == &vehicle_info::engine_off && !stated)
      rec->engine_off = -1;
    else
      rec->*field.field = id >= 0 ? id : base.*field.field;
  }
  return true;
}

// An effect element's index: as found when it has a name, `inherited` when absent.
int32_t effect_index(const record_parse& p, const xml_node* effects, const char* element, int32_t inherited) {
  // Absent and unusable are kept apart: no text inherits, while a name that is too long gives -1
  // and so no effect.
  if (!vehicle_field_text(effects, element)) return inherited;
  const char* name = bounded_name(p, effects, element, EFFECT_NAME_MAX);
  return name ? effect_find_index(name) : -1;
}

bool vehicle_info_read_effects(const record_parse& p) {
  vehicle_info* rec = p.rec;
  const xml_node* effects = xtbl_find(p.element, "Effects");
  for (const vehicle_id_field& field : VEHICLE_EFFECT_FIELDS)
    rec->*field.field = effect_index(p, effects, field.element, p.base->*field.field);
  // The base's pointers hold only while no usable name is given. Once there is one, the lookup's
  // answer replaces them, whatever it is.
  rec->explosion = p.base->explosion;
  rec->bomb_explosion = p.base->bomb_explosion;
  if (const char* name = bounded_name(p, effects, VEHICLE_EXPLOSION_ELEMENTS[0], EFFECT_NAME_MAX))
    rec->explosion = explosion_info_from_name(name);
  if (const char* name = bounded_name(p, effects, VEHICLE_EXPLOSION_ELEMENTS[1], EFFECT_NAME_MAX))
    rec->bomb_explosion = explosion_info_from_name(name);
  return true;
}

bool vehicle_info_read_angular_damping(const record_parse& p) {
  inherit_and_read(p, xtbl_find(p.element, "Angular_Damping"), VEHICLE_ANGULAR_DAMPING_FIELDS);
  return true;
}

// Maps "driver" to 0 and "passenger_1" to "passenger_10" to 1 to 10, in any case; everything else,
// null included, is -1.
int seat_from_name(const char* text) {
  if (!text) return -1;
  if (strcasecmp(text, "driver") == 0) return 0;
  if (strncasecmp(text, "passenger_", 10) != 0) return -1;
  int32_t seat = 0;
  if (!xtbl_parse_int(text + 10, &seat) || seat < 1 || seat > SEAT_PASSENGER_MAX) return -1;
  char canonical[16];
  // Prints the number again and compares, so that each seat has a single spelling. "passenger_03"
  // parses as 3 but prints as "3" and is therefore not accepted.
  snprintf(canonical, sizeof canonical, "%d", seat);
  return strcmp(canonical, text + 10) == 0 ? seat : -1;
}

bool read_mount(const record_parse& p, const xml_node* element, vehicle_mount_info* mount) {
  *mount = vehicle_mount_info{};
  const char* name = vehicle_field_required_text(p.reader, element, "Name");
  const char* prop = vehicle_field_required_text(p.reader, element, "PropPoint");
  // A missing name becomes an empty string and the mount is kept. A null below can then only mean
  // that the text could not be stored.
  mount->name = copy_string(p, name ? name : "");
  mount->proppoint = copy_string(p, prop ? prop : "");
  if (!mount->name || !mount->proppoint)
    return vehicle_field_refuse(p.reader, "the table's string memory has no room for mount \"%s\".", name ? name : "");
  mount->seat = seat_from_name(vehicle_field_required_text(p.reader, element, "Seat"));
  if (const xml_node* flags = xtbl_find(element, "Flags")) {
    // The flag reader reports trouble only through the message text. Emptying it first makes sure
    // that a text found afterwards comes from this read and not from an earlier one.
    msg_clear();
    mount->flags = xtbl_read_flags(flags, MOUNT_FLAG_NAMES, 1, false);
    if (thread_scratch_text()[0]) vehicle_field_note(p.reader, flags);
  }
  const char* turret = vehicle_field_required_text(p.reader, element, "AttachedTurret");
  mount->attachedturret = turret ? turret_info_find(turret) : nullptr;
  return true;
}

bool vehicle_info_read_turrets(const record_parse& p) {
  vehicle_info* rec = p.rec;
  const xml_node* turrets = xtbl_find(p.element, "Turrets");
  // Mounts are inherited as a whole: a vehicle with a "Turrets" element, even an empty one, has
  // only the mounts listed there.
  if (!turrets && !p.group) {
    rec->mount_count = p.base->mount_count;
    for (int i = 0; i < VEHICLE_MOUNT_MAX; ++i) rec->mounts[i] = p.base->mounts[i];
    return true;
  }
  int count = xml_count_children(turrets, "Mount");
  if (count > VEHICLE_MOUNT_MAX)
    return vehicle_field_refuse(p.reader, "\"Turrets\" lists %d \"Mount\"; at most %d fit.", count, VEHICLE_MOUNT_MAX);
  rec->mount_count = 0;
  // The slot is counted before it is filled. That does no harm on failure, since a refusal blanks
  // the whole record.
  for (const xml_node* mount = xml_find_child(turrets, "Mount"); mount; mount = xml_find_next(turrets, mount, "Mount"))
    if (!read_mount(p, mount, &rec->mounts[rec->mount_count++])) return false;
  return true;
}

bool vehicle_info_read_rig(const record_parse& p) {
  vehicle_info* rec = p.rec;
  const xml_node* rig = xtbl_find(p.element, "Rig");
  // A rig is optional and is not inherited: a vehicle without the element has none, even if its
  // group does.
  if (!rig) return true;
  if (const char* file = vehicle_field_required_text(p.reader, rig, "Filename")) {
    char file_name[RIG_FILE_NAME_SIZE];
    if (!path_set_extension(file_name, sizeof file_name, file, ".rig_pc", false))
      return vehicle_field_refuse(p.reader, "\"Rig\"/\"Filename\" \"%.40s\" is longer than %d characters.", file,
                                  RIG_FILE_NAME_SIZE - 1);
    // The name was built in a local buffer, so the record needs a copy that lives as long as the
    // table's strings.
    rec->rig_filename = copy_string(p, file_name);
    if (!rec->rig_filename)
      return vehicle_field_refuse(p.reader, "the table's string memory has no room for \"%s\".", file_name);
  }
  if (const char* set = vehicle_field_required_text(p.reader, rig, "Anim_set")) {
    rec->anim_set = copy_string(p, set);
    if (!rec->anim_set) return vehicle_field_refuse(p.reader, "the table's string memory has no room for \"%s\".", set);
  }
  // A rig that is not registered does not refuse the record; it leaves a bone count of 0 and no
  // player. Rigs therefore have to be registered before the vehicles are parsed.
  const anim_rig* found = rec->rig_filename ? anim_rig_at(anim_rig_find(rec->rig_filename)) : nullptr;
  rec->rig_player = g_next_rig_player++;
  rec->rig_bone_count = found ? static_cast<int32_t>(found->bone_count) : 0;
  rec->rig_bone_map = vehicle_rig_bone_map();
  // The record owns this player from here on, and vehicle_info_release_rig gives it back. Section
  // readers that run later can still refuse the record, which is why the refusal path releases it
  // too.
  rec->rig_player_handle = found ? anim_player_alloc(found, rec->rig_player) : -1;
  const char* steps = vehicle_field_text(rig, "Footsteps");
  rec->footsteps = steps ? footstep_set_find(steps) : nullptr;
  return true;
}

struct flyer_field {
  const char* element;
  float vehicle_info::*field;
  bool angle;
};
// The two thrust offsets are the rows given in degrees; they are converted as they are read, and
// the other values are stored as written.
constexpr flyer_field FLYER_FIELDS[] = {
    {"FlyerMaxUpThrust", &vehicle_info::flyermaxupthrust, false},
    {"FlyerMaxTurnAngvel", &vehicle_info::flyermaxturnangvel, false},
    {"FlyerMaxTurnAngaccl", &vehicle_info::flyermaxturnangaccl, false},
    {"FlyerMaxThrustOffsetX", &vehicle_info::flyermaxthrustoffsetx, true},
    {"FlyerMaxThrustOffsetZ", &vehicle_info::flyermaxthrustoffsetz, true},
    {"FlyerMaxTiltAngvel", &vehicle_info::flyermaxtiltangvel, false},
    {"FlyerMaxTiltAngaccl", &vehicle_info::flyermaxtiltangaccl, false},
    {"FlyerSpinBankScalar", &vehicle_info::flyerspinbankscalar, false},
    {"FlyerThrustTiltScalar", &vehicle_info::flyerthrusttiltscalar, false},
    {"FlyerBankTiltScalar", &vehicle_info::flyerbanktiltscalar, false},
    {"FlyerDefaultLookatYScalar", &vehicle_info::flyerdefaultlookatyscalar, false},
};
constexpr vehicle_id_field FLYER_EFFECTS[] = {
    {"FlyerWingtipEffect", &vehicle_info::flyerwingtipeffect, true},
    {"FlyerThrusterEffect", &vehicle_info::flyerthrustereffect, true},
    {"FlyerMainengineEffect", &vehicle_info::flyermainengineeffect, true},
    {"FlyerJetwashEffect", &vehicle_info::flyerjetwasheffect, true},
};

bool vehicle_info_read_flyer_params(const record_parse& p) {
  const xml_node* flyer = xtbl_find(p.element, "FlyerParams");
  if (!flyer) return true;
  // Nothing is inherited from the group here. A missing value is noted and stored as 0, and an
  // absent effect becomes -1.
  for (const flyer_field& field : FLYER_FIELDS) {
    float value = 0.0f;
    vehicle_field_required_float(p.reader, flyer, field.element, &value);
    p.rec->*field.field = field.angle ? value * VEHICLE_DEGREES_TO_RADIANS : value;
  }
  for (const vehicle_id_field& field : FLYER_EFFECTS) p.rec->*field.field = effect_index(p, flyer, field.element, -1);
  return true;
}

bool vehicle_info_read_speed_effects(const record_parse& p) {
  const xml_node* speed = xtbl_find(p.element, "speed_effects");
  for (const vehicle_float_field& field : VEHICLE_SPEED_EFFECT_FIELDS) {
    // The starting value comes from the defaults even for a vehicle, so what a group states under
    // "speed_effects" does not reach its vehicles.
    p.rec->*field.field = p.defaults->values.*field.field;
    if (speed) vehicle_field_required_float(p.reader, speed, field.element, &(p.rec->*field.field));
  }
  return true;
}

using section_reader = bool (*)(const record_parse& p);
// Called in this order until one refuses the record; a new section reader runs only if it is
// listed here. None depends on the result of another section, but all of them need the base and
// identity set before, such as the vehicle class that the axle reader checks.
constexpr section_reader SECTION_READERS[] = {
    vehicle_info_read_lods,         vehicle_info_read_engine,
    vehicle_info_read_axles,        vehicle_info_read_transmission,
    vehicle_info_read_steering,     vehicle_info_read_braking,
    vehicle_info_read_aerodynamics, vehicle_info_read_foley,
    vehicle_info_read_effects,      vehicle_info_read_angular_damping,
    vehicle_info_read_turrets,      vehicle_info_read_rig,
    vehicle_info_read_flyer_params, vehicle_info_read_speed_effects,
};

// A vehicle's container, its preload and whether it may block roads.
void read_streaming(const record_parse& p) {
  vehicle_info* rec = p.rec;
  // Containers are found under the mesh's file name with its extension, so this needs the name set
  // by read_mesh_and_display_name and the containers registered beforehand.
  rec->stream_container = stream2_container_find(rec->mesh_name);
  bool preload = false;
  vehicle_field_bool(p.reader, p.element, "Preload", &preload);
  // The wait is made only when a preload is asked for and a container exists. The flag is set only
  // if the wait succeeds, so it states a result and not a request.
  if (preload && rec->stream_container && stream2_container_wait(rec->stream_container))
    rec->flags |= VEHICLE_INFO_PRELOADED;
  bool blocks_roads = false;
  vehicle_field_bool(p.reader, p.element, "CanBlockRoads", &blocks_roads);
  if (blocks_roads) rec->flags |= VEHICLE_INFO_CAN_BLOCK_ROADS;
}

bool read_identity(record_parse& p, const vehicle_parse_context& context) {
  vehicle_info* rec = p.rec;
  const char* name = vehicle_field_text(p.element, "Name");
  if (!name) return vehicle_field_refuse(p.reader, "\"Name\" is missing.");
  // Messages before this point cannot name the record; those after it do.
  p.reader.record = name;
  rec->name = context.names ? context.names->intern(name) : nullptr;
  if (!rec->name) return vehicle_field_refuse(p.reader, "the name pool has no room for the name.");
  if (strcasecmp(rec->name, "walker_flamer") == 0) rec->flags |= VEHICLE_INFO_WALKER_FLAMER;
  const char* interaction = vehicle_field_text(p.element, "Vehicle_Interaction");
  // The callback is optional; without it the vehicle simply has no interaction record.
  rec->vehicle_interaction = interaction && context.interaction_find ? context.interaction_find(interaction) : nullptr;
  if (const xml_node* type = xtbl_find(p.element, "VehicleClass")) {
    // An unknown class is noted and stays negative, and the record goes on.
    rec->vehicleclass = xtbl_read_type(type, VEHICLE_CLASS_NAMES, 3);
    if (rec->vehicleclass < 0) vehicle_field_note(p.reader, type);
  }
  const char* family = vehicle_field_text(p.element, "vehicle_family");
  rec->vehicle_family = family && context.families ? context.families->intern(family) : nullptr;
  read_spawn_box(p);
  return true;
}

// The mesh, display name, group and team of a vehicle.
bool read_vehicle_identity(record_parse& p, const vehicle_parse_context& context) {
  if (!read_mesh_and_display_name(p, context)) return false;
  const char* group = vehicle_field_text(p.element, "Group");
  if (!group) return vehicle_field_refuse(p.reader, "\"Group\" is missing.");
  if (strlen(group) >= VEHICLE_GROUP_NAME_SIZE)
    return vehicle_field_refuse(p.reader, "\"Group\" \"%.40s\" is longer than %d characters.", group,
                                VEHICLE_GROUP_NAME_SIZE - 1);
  int index = vehicle_group_index_by_name(context.groups, context.group_count, group);
  if (index < 0) return vehicle_field_refuse(p.reader, "\"Group\" names \"%s\", which is no vehicle group.", group);
  // From here on every inherited value comes from the group instead of the defaults. The groups
  // must therefore be parsed completely before the first vehicle that names one.
  p.base = &context.groups[index];
  if (const char* team = vehicle_field_required_text(p.reader, p.element, "Default_Team"))
    p.rec->default_team = team_from_name(team);
  return true;
}

int32_t g_bone_map[VEHICLE_RIG_BONE_MAP_SIZE];

}  // namespace

const int32_t* vehicle_rig_bone_map() {
  // The map sends every bone to itself. All records share this one array, so a record must neither
  // change nor free it; filling it again on each call writes the same values.
  for (int i = 0; i < VEHICLE_RIG_BONE_MAP_SIZE; ++i) g_bone_map[i] = i;
  return g_bone_map;
}

namespace {

bool parse_record(vehicle_info* record, const xml_node* element, bool group_mode, bool package,
                  const vehicle_parse_context& context) {
  // The mode and the package flag are settled here for all readers. The base may be null at this
  // point, so the check for missing defaults has to come before the first reader, which would
  // dereference it. Strings of a package go to its own memory, the others to the table's.
  record_parse p{record,
                 context.defaults ? &context.defaults->values : nullptr,
                 context.defaults,
                 element,
                 group_mode,
                 package ? context.package_strings : context.strings,
                 {group_mode ? "Vehicle_Group" : "Vehicle", "", context.problems}};
  if (!context.defaults) return vehicle_field_refuse(p.reader, "no vehicle defaults are loaded.");
  if (!read_identity(p, context)) return false;
  // Has to come before any value is read, because it is what makes the group the base.
  if (!group_mode && !read_vehicle_identity(p, context)) return false;
  if (group_mode)
    read_group_values(p);
  else
    read_vehicle_values(p);
  record->center_of_mass_y = p.base->center_of_mass_y;
  vehicle_field_float(p.reader, element, "Center_Of_Mass_Y", &record->center_of_mass_y);
  record->center_of_mass_z = p.base->center_of_mass_z;
  vehicle_field_float(p.reader, element, "Center_Of_Mass_Z", &record->center_of_mass_z);
  if (!vehicle_info_read_cameras(p)) return false;
  read_top_level(p);
  for (section_reader read : SECTION_READERS)
    if (!read(p)) return false;
  // Left to the end so that only a vehicle that passed every section can wait for its preload.
  // Groups have no mesh to stream.
  if (!group_mode) read_streaming(p);
  return true;
}

}  // namespace

// The record is blanked without releasing anything, so one that already owns a rig player must go
// through vehicle_info_release_rig first. After true the caller has to release the player; after
// false the record is blank and owns nothing.
bool vehicle_info_parse(vehicle_info* record, const xml_node* element, bool group_mode, bool package,
                        const vehicle_parse_context& context) {
  *record = vehicle_info{};
  if (parse_record(record, element, group_mode, package, context)) return true;
  // A refused record keeps nothing of what it read.
  vehicle_info_release_rig(record);
  *record = vehicle_info{};
  return false;
}

void vehicle_info_release_rig(vehicle_info* record) {
  if (record->rig_player_handle >= 0) anim_player_free(record->rig_player_handle);
  // Marks the player as gone, so a second call does nothing. A record that never had one is
  // accepted as well.
  record->rig_player_handle = -1;
}

int vehicle_group_index_by_name(const vehicle_info* groups, int count, const char* name) {
  if (!groups || !name) return -1;
  // The first match in any case wins, so of two groups with the same name the later one is never
  // reached. Entries without a name are passed over.
  for (int i = 0; i < count; ++i)
    if (groups[i].name && strcasecmp(groups[i].name, name) == 0) return i;
  return -1;
}

// Null and unknown texts both give the "none" type and no message is set, so a misspelt type looks
// the same as an absent one.
int special_vehicle_type_from_name(const char* text) {
  if (!text) return SPECIAL_VEHICLE_NONE;
  for (int i = 0; i < static_cast<int>(sizeof SPECIAL_TYPE_NAMES / sizeof SPECIAL_TYPE_NAMES[0]); ++i)
    if (strcasecmp(SPECIAL_TYPE_NAMES[i], text) == 0) return i;
  return SPECIAL_VEHICLE_NONE;
}
