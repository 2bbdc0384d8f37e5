#pragma once
// Camera shakes: named disturbances of the camera's orientation read from "camera_shake.xtbl".
// Each has noise channels (wobble, destabilisation, wander, jitter, two oscillations, direct
// offsets) whose strengths, with screen blur and pad vibration, follow a graph over time. Up to
// five run at once; the camera update evaluates them after the running mode placed the camera.
// Main thread only.

#include <cstdint>

struct xml_node;

constexpr int CAMERA_SHAKE_CAPACITY = 128;
constexpr int CAMERA_SHAKE_GRAPH_SIZE = 10;
constexpr int CAMERA_SHAKE_SLOTS = 5;
constexpr int CAMERA_SHAKE_NAME_SIZE = 32;
constexpr const char* CAMERA_SHAKE_FILE = "camera_shake.xtbl";

struct camera_shake_element {
  float time = 0.0f;
  float wobble = 0.0f, destable = 0.0f, wander = 0.0f, jitter = 0.0f;
  float oscillation1 = 0.0f, oscillation2 = 0.0f, direct = 0.0f, wander_direct = 0.0f;
  float blur = 0.0f, strong_vibration = 0.0f, weak_vibration = 0.0f;
};

// Angles in radians, frequencies in hertz; axes pitch, roll, yaw.
struct camera_shake {
  char name[CAMERA_SHAKE_NAME_SIZE] = {};
  char foley[CAMERA_SHAKE_NAME_SIZE] = {};  // empty: none
  int32_t foley_instance = -1;
  float wobble[4] = {};           // pitch, roll, yaw, variation
  float destabilization[4] = {};  // pitch, roll, yaw, frequency
  float wander[3] = {};           // pitch, yaw, frequency
  float jitter[3] = {};
  float oscillation1[4] = {};  // pitch, roll, yaw, frequency
  float oscillation2[4] = {};
  float direct[3] = {};
  float wander_direct[2] = {};  // pitch, yaw
  camera_shake_element strength_graph[CAMERA_SHAKE_GRAPH_SIZE];
  int32_t strength_count = 0;
};

struct camera_shake_slot {
  const camera_shake* shake = nullptr;  // null: free
  float elapsed = 0.0f;
  float intensity = 0.0f;
};

// Reads "camera_shake.xtbl" from the data folder (camera_init). False, with the reason, when the
// file is missing or refused; the records loaded before stay.
bool camera_shake_load();
// Reads a parsed table into the records. More than 128 shakes: nothing is loaded. Records with
// problems (a missing group, more than 10 graph elements) load as far as they can; each problem is
// noted and makes the answer false.
bool camera_shake_read_table(const xml_node* table, const char* label);
bool camera_shake_read_text(const char* text, const char* label);
// Empties the records and the slots.
void camera_shake_table_clear();
int camera_shake_record_count();

const camera_shake* camera_shake_find(const char* name);
bool camera_shake_start(const camera_shake* shake, float intensity);
bool camera_shake_start_by_name(const char* name, float intensity);
void camera_shake_stop(const camera_shake* shake);
void camera_shake_stop_all();
void camera_shake_shard_impact(float amount, float divisor);
void camera_shake_building_break(float size, float distance);
void camera_shake_building_stress(float stress, float distance);
// The damage rumble of breaking building pieces: the building-break rule, with what the caller
// passes as the distance (the destruction code passes a squared distance).
void camera_rumble_from_damage(float damage, float distance);
// Step 10 of the camera update: rotates the camera's orientation by the running shakes.
void camera_shake_evaluate(float frame_time);
// The record after `record` in table order (the first for null); null after the last.
const camera_shake* camera_shake_next_record(const camera_shake* record);

// The slots and the shard-impact level cleared, the noise reset.
void camera_shake_clear_slots();
const camera_shake_slot& camera_shake_slot_at(int index);
float camera_shake_shard_impact_level();
// What the last evaluation sent: the summed angles (pitch, roll, yaw), the blur and vibrations.
struct camera_shake_output {
  float pitch = 0.0f, roll = 0.0f, yaw = 0.0f;
  float blur = 0.0f, strong = 0.0f, weak = 0.0f;
};
const camera_shake_output& camera_shake_last_output();

// Registers the table check of the camera shake table (camera's registry).
bool camera_shake_check_register();
