#pragma once
// Ladders (type 17, a pool of 128, static partition) that zone files place, usually as children
// of buildings: the height in rungs of 0.25 m, whether characters may climb, and how many are on
// it. The climbing itself (mount, climb rung by rung, slide, exit, jump off) runs per character
// every frame while its ladder handle is set.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_classes.h"

class human_actor;

constexpr uint8_t OBJECT_TYPE_LADDER = 17;
constexpr float LADDER_RUNG_HEIGHT = 0.25f;
constexpr int LADDER_BOTTOM_RUNG = 6;
constexpr float LADDER_HALF_WIDTH = 0.85f;
// Building damage above this disables the building's ladders (0 enables them again).
constexpr float LADDER_DISABLE_DAMAGE = 0.025f;
constexpr float LADDER_SLIDE_SPEED = 5.0f;
constexpr float LADDER_TOP_MOUNT_RANGE = 0.4f;
constexpr float LADDER_MATCH_CLEARANCE = 1.6f;
constexpr int HUMANS_IN_BOX_MAX = 5;

// Replicated ladder action codes.
constexpr uint8_t LADDER_CODE_UP = 0;
constexpr uint8_t LADDER_CODE_STILL = 1;
constexpr uint8_t LADDER_CODE_DOWN = 2;

class ladder : public generic_world_object {
 public:
  void get_local_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return "ladder"; }
  // After the object's own: "ladder_rungs" and "ladder_enabled" (1 when absent).
  bool serialize_prop_block(prop_block* block, bool read) override;
  // Kept while enabled; its properties are saved once disabled.
  int get_save_kind() override;
  // Enabling also fixes the ladder's navigation points.
  virtual void set_enabled(bool on);

  int32_t rungs = 0;
  uint8_t enabled = 1;
  uint8_t spare = 0;
  int32_t users = 0;
};

// The ladder the handle names, or null for none or another class.
ladder* ladder_from_handle(object_handle handle);
float ladder_height(const ladder* l);
// The rung index of a height: max(0, 6 - trunc(-4 (y - base + 0.3))); rung 6 is the bottom one.
int ladder_rung_at(const ladder* l, float y);
// The rung position (not truncated) of a height: 4 (y - base + 0.125) + 6.
float ladder_rung_position(const ladder* l, float y);
// The rung a character grabs or stops at from height y: snapped down to the rung pattern of three,
// limited to the rung count, and 3 higher below the bottom rung.
int ladder_grab_rung(const ladder* l, float y);
// Where a character hangs at rung r, and the line it slides down on.
vector3 ladder_hanging_point(const ladder* l, int rung);
vector3 ladder_sliding_line(const ladder* l);

// Listener of script event 0 for a building mover: damage 0 enables its first ladder child,
// damage above 0.025 (or a moving building) disables it. 2 when handled, 0 when ignored.
int ladder_on_building_event(int event, uint32_t handle, uint32_t other, float value, uint32_t data);
// The same for the building object; false for anything else.
bool ladder_building_changed(object* building);

// What the climbing code calls elsewhere; each entry has a default (no ground, an undamaged
// building standing still, no sound) until game/ installs the physics cast, the building movers'
// answers and the climbing sounds.
struct ladder_hooks {
  // Whether a ray from `from` to `to` hits ground (collision layer 25).
  bool (*ground_below)(const vector3& from, const vector3& to);
  // A building mover's damage (0 undamaged) and whether it moves (not a fixed building).
  float (*building_damage)(object* building);
  bool (*building_moves)(object* building);
  // The climbing sounds by foley id; the defaults play nothing (a loop's handle is -1).
  // A loop that follows the climber (at the position when `positioned`, else heard everywhere): its
  // handle or -1; moved with its volume (0..1); stopped. A one-shot at the position.
  int (*foley_loop_start)(int foley, const vector3& position, bool positioned);
  void (*foley_loop_update)(int handle, const vector3& position, float volume);
  void (*foley_loop_stop)(int handle);
  void (*foley_play)(int foley, const vector3& position);
};
ladder_hooks& ladder_hooks_get();
// Installs the table and makes it the one ladder_hooks_reset goes back to; null entries take the
// defaults.
void ladder_hooks_install(const ladder_hooks& hooks);
// Back to the installed table.
void ladder_hooks_reset();

// The climbing sounds: the loop while a climber slides and the one-shot of the exit at the bottom.
// Their foley ids are -1 (silent) until the characters' start-up looks the names up.
constexpr const char* LADDER_FOLEY_LOOP = "MOV_FOLEY_LADDER_LOOP_01";
constexpr const char* LADDER_FOLEY_RELEASE = "MOV_FOLEY_LADDER_RELEASE_01";
void ladder_foleys_set(int32_t loop, int32_t release);

// Registers the building listener (script event 0); false when the listener table is full.
bool ladder_install();

// ---- climbing ----
void human_ladder_mount(human_actor* h, ladder* l);
// The per-frame climbing step with the vertical stick value (-1 to 1).
void human_ladder_update(human_actor* h, float stick);
void human_ladder_detach(human_actor* h);
// False while a ladder action runs; true when a jump action was started.
bool human_ladder_jump_off(human_actor* h);
// Whether a climber may jump off now: it hangs on a ladder that still exists, no ladder action
// (mount, climb, slide stop, exit) plays and no exit has started. False for null or a human off
// ladders.
bool human_ladder_jump_allowed(const human_actor* h);
// The character's rung on the ladder; 0 when either is missing or the handle is no ladder.
int human_ladder_rung(const human_actor* h, object_handle ladder_handle);
void ladder_foley_start(human_actor* h);
// Up to `max_out` (at most 5) registered characters whose boxes overlap the oriented box.
int humans_in_box(const vector3& centre, const vector3& half_extents, const matrix33& orientation, human_actor** out,
                  int max_out);
