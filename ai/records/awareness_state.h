#pragma once
// The awareness record of a non-player character (ai/perception/awareness.h keeps it): its facts,
// one list per kind of entries from the awareness pool, the sensing timers, the track of the
// target's last positions, the friendly-fire tally and the look-state sub-record with the current
// target. Records only: the per-character AI record embeds it (ai/records/npc_ai_record.h).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
class object;
struct npc_ai_info;

constexpr int AI_AWARENESS_KINDS = 27;
constexpr int AI_AWARENESS_POOL_SIZE = 3600;
constexpr int AI_TRACK_SAMPLES = 10;

// The look states.
enum ai_look_state : int32_t {
  AI_LOOK_NOTHING = 0,
  AI_LOOK_FACT = 1,
  AI_LOOK_OBJECT = 2,
  AI_LOOK_READY = 3,
  AI_LOOK_FACT_AIMING = 4,
  AI_LOOK_OBJECT_AIMING = 5,
  AI_LOOK_ALERT = 6,
  AI_LOOK_SWEEP_45 = 7,
  AI_LOOK_SWEEP_90 = 8,
  AI_LOOK_WATCH_TARGET = 9,
};
constexpr int AI_LOOK_STATE_COUNT = 10;
constexpr int32_t AI_AIM_AUTOMATIC = 0;
constexpr int32_t AI_AIM_LOOK = 1;
constexpr int32_t AI_AIM_WEAPON = 2;
constexpr uint8_t AI_LOOK_FLAG_ON_TARGET = 0x8;  // the last shot check found the aim on the target
constexpr float AI_LOOK_COS_45 = 0.7071068f;

struct ai_look_record {
  int32_t look_state = AI_LOOK_NOTHING;
  int32_t aim_mode = AI_AIM_LOOK;
  int32_t vision_mode = 0;  // 0 normal, 1 impaired, 2 blind
  uint8_t look_flags = 0;
  object_handle target_handle = OBJECT_HANDLE_NONE;
  int32_t target_kind = -1;
  object_handle recent_looks[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int32_t recent_count = 0;
  int32_t recent_index = 0;
  object_handle idle_look_handle = OBJECT_HANDLE_NONE;
  int32_t idle_look_kind = -1;
  timestamp idle_look_timer;
  timestamp look_timer;
  timestamp sweep_timer;
  float look_cos = 0.0f;
  float look_cos_busy = 0.0f;
  float sweep_angle = 0.0f;
  timestamp sweep_time_minus;
  timestamp sweep_time_plus;
  timestamp sweep_time_ahead;
  int32_t sweep_phase = 3;
  int32_t shot_check_ticks = 0;
  timestamp shot_check_time;
};

struct ai_awareness_entry {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 position;
  uint32_t flags = 0;
  timestamp time;
  ai_awareness_entry* next = nullptr;
  ai_awareness_entry* prev = nullptr;
  float value = -1.0f;
  int8_t kind = -1;
  int8_t object_type = -1;
};

struct ai_track_sample {
  vector3 position;
  vector3 velocity;  // metres per second
  timestamp time;
};

struct ai_kind_list {
  int32_t count = 0;
  ai_awareness_entry* head = nullptr;
};

struct ai_awareness {
  class npc* npc = nullptr;
  npc_ai_info* owner = nullptr;
  timestamp last_sense_time;
  timestamp next_sense_time;
  timestamp last_refresh_time;
  timestamp next_refresh_time;
  timestamp last_corpse_scan, next_corpse_scan;
  timestamp last_vehicle_scan, next_vehicle_scan;
  timestamp last_projectile_scan, next_projectile_scan;
  timestamp last_building_scan, next_building_scan;
  timestamp building_rescan_time;
  vector3 building_scan_position;
  bool inside_building = false;
  timestamp next_expiry_pass;
  timestamp shot_timers[2];
  timestamp blocking_ally_until;
  timestamp ally_blocking_until;
  object* fire_line_object = nullptr;
  vector3 fire_line_dir;
  float fire_line_dist = 0.0f;
  float fire_line_radius_sq = 0.0f;
  bool target_changed = false;
  object_handle track_handle = OBJECT_HANDLE_NONE;
  ai_track_sample track[AI_TRACK_SAMPLES];
  int32_t track_count = 0;
  int32_t track_index = 0;
  bool ff_enabled = false;
  float ff_total = 0.0f;
  timestamp ff_expire;
  ai_look_record look;
  ai_kind_list kind_list[AI_AWARENESS_KINDS];
  ai_awareness_entry* pending = nullptr;
};
