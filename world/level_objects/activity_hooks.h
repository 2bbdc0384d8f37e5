#pragma once
// What the activity nodes, the bomb tags and the start nodes ask of the layers above the world:
// the start markers and the bomb's light, the local player with its car, the bomb's pick-up and
// arming, and the districts' freed flag; the game installs the effects', the characters', the
// vehicles' and the districts' answers. Each default is the neutral answer without them. The
// activities', the interface's and the map's slots live in the services tables, where this file's
// recording stand-ins answer until those subsystems land; what they were asked to show is recorded
// (tests and the demo read it).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

// The activity tables a node names a record of.
enum activity_table_kind : int32_t {
  ACTIVITY_TABLE_AIR_STRIKE_DEFENSE = 0,
  ACTIVITY_TABLE_AREA_DEFENSE = 1,
  ACTIVITY_TABLE_DELIVERY = 2,
  ACTIVITY_TABLE_RAID = 3,
  ACTIVITY_TABLE_VEHICLE_RAIL = 4,
  ACTIVITY_TABLE_COUNT = 5,
};

// A record of one of those tables: its name, the registry index of its activity and its kind
// (a raid's kind 0 is the defensive one).
struct activity_record {
  const char* name = nullptr;
  int32_t activity = -1;
  int32_t kind = 0;
};

// Marker effects of the effect table's rows.
enum activity_marker_kind : int32_t { MARKER_MISSION_START = 0, MARKER_ACTIVITY_START = 1 };

// The local player as the bomb tags see it.
struct activity_player_view {
  object_handle player = OBJECT_HANDLE_NONE;
  vector3 position;
  object_handle car = OBJECT_HANDLE_NONE;  // the automobile it drives, none on foot
  vector3 car_position;
};

struct activity_hooks {
  // ---- the effects ----
  // A marker effect at a transform hung from `parent` (none: free); its handle, none when refused.
  object_handle (*marker_create)(int32_t kind, const vector3& position, const matrix33& orientation,
                                 object_handle parent);
  void (*effect_stop)(object_handle effect);
  // The blinking light on a tag of an object; its handle.
  object_handle (*light_attach)(object_handle on, const char* effect, const char* tag);
  // ---- the player and its car ----
  bool (*local_player)(activity_player_view* out);
  // The item pick-up of a character (its touch script runs).
  bool (*item_pick_up)(object_handle character, object_handle item);
  // A car's bomb state: 1 armed; and arming it.
  int32_t (*car_bomb_armed)(object_handle car);
  void (*car_arm)(object_handle car);
  // Whether the district at the position has been freed (liberated).
  bool (*district_freed)(const vector3& position);
};
activity_hooks& activity_hooks_get();
void activity_hooks_reset();
// A start marker through `marker_create`. The marker is its node's: it is never written with its
// zone's state (the node makes it again when it is read), so a restart holds one marker, not two.
object_handle activity_marker_create(int32_t kind, const vector3& position, const matrix33& orientation,
                                     object_handle parent);

// What the defaults were asked (a few recent texts each, oldest first).
constexpr int ACTIVITY_RECORD_TEXTS = 16;
struct activity_hooks_record {
  char messages[ACTIVITY_RECORD_TEXTS][64] = {};
  int message_count = 0;
  char tool_tips[ACTIVITY_RECORD_TEXTS][32] = {};
  int tool_tip_count = 0;
  int map_icons_added = 0;
  int map_icons_removed = 0;
  int handbook_requests = 0;
  int markers_made = 0;
  int markers_stopped = 0;
  int delivery_registered = 0;
};
activity_hooks_record& activity_hooks_record_get();
// Notes a message or tool tip in the record (the installed hooks of the game note them too).
void activity_record_message(const char* text);
void activity_record_tool_tip(const char* name);

// Makes this file's recording stand-ins the defaults of the activities and interface slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void activity_hooks_stand_ins(bool reset);
