#pragma once
// The shape cutter: a short-lived world object that cuts into buildings around a point. While it
// lives it turns every destroyable building within its radius into cutter requests and hits plain
// movers; with an explosion definition it also applies the explosion, once or as pulses. At most
// one cutter works in a frame. The explosion and weapon definitions are kept by id, never by
// address, so zone states and saves carry only the ids.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object.h"

struct explosion_info;
struct world_class_row;

constexpr uint8_t SHAPE_CUTTER_TYPE = 31;
constexpr int SHAPE_CUTTER_POOL = 103;
constexpr int SHAPE_CUTTER_QUERY_MAX = 100;
constexpr uint8_t CUTTER_ACTIVE = 0x1;
constexpr uint8_t CUTTER_NO_DEFINITION = 255;
constexpr float CUTTER_MOVER_DAMAGE = 50000.0f;

class shape_cutter : public object {
 public:
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return "shape_cutter"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void release() override;

  void bind_class(const world_class_row* row, void (*release_fn)(object*)) {
    (void)row;
    release_fn_ = release_fn;
  }
  // The explosion definition, resolved from its id on every use (null for a plain cutter).
  const explosion_info* definition() const;

  float outer_radius = 0.0f;
  timestamp pulse_time;
  timestamp life_end;
  uint8_t exp_info = CUTTER_NO_DEFINITION;  // the explosion definition's id
  object_handle source = OBJECT_HANDLE_NONE;
  object_handle owner = OBJECT_HANDLE_NONE;
  uint8_t cutter_flags = 0;
  uint8_t has_exp_info = 0;
  uint8_t pulsed = 0;
  int32_t pulse_count = 0;
  int32_t w_info = -1;  // the weapon definition's index

 private:
  void (*release_fn_)(object*) = nullptr;
};

// A pulse's share of the definition's impulse (a whole explosion pushes with 1.0).
constexpr float SHAPE_CUTTER_PULSE_IMPULSE_SCALE = 0.1f;

// What the cutter asks of other modules; every entry has a default.
struct shape_cutter_hooks {
  // Objects whose boxes meet the sphere (type -1: any); default: the object spatial index.
  int (*objects_in_sphere)(const vector3& centre, float radius, int type, object** out, int capacity);
  // The explosion's damage and impulse (scaled; a pulse's impulse by the pulse share) applied to
  // one object that is not a mover (the cutter applies the movers' itself); default: nothing (the
  // game installs the explosions' own).
  void (*explosion_hit)(object* target, const explosion_info* info, object_handle owner, const vector3& centre,
                        float damage_scale, float impulse_scale);
  // The explosion's effects; default: nothing (the game installs the explosion's effects).
  void (*explosion_effects)(const explosion_info* info, object_handle owner, const vector3& centre);
  // Whether the game state is 2 (every active cutter works in one frame); default false.
  bool (*game_state_two)();
  void (*delete_object)(object* obj);
};
shape_cutter_hooks& shape_cutter_hooks_get();
void shape_cutter_hooks_reset();

// One cutter's work this frame; whether it did any.
bool shape_cutter_work(shape_cutter* cutter);
// The frame's pass over the world's cutters, round-robin from a cursor.
struct world;
void shape_cutter_frame(world* w);
void shape_cutter_frame();
// The cursor back to the first cutter (level start).
void shape_cutter_reset();
