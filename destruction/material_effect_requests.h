#pragma once
// Material effect requests: breaking pieces, impacts, slides and collapses ask for dust, sparks
// and sounds through one fixed pool of requests instead of making effects directly. Budgets per
// category and size class, distance and view culling, and merging of nearby requests decide what
// is shown; the per-frame update starts the chosen effects a few at a time, keeps looping ones on
// moving objects and fades every effect's strength over its duration. The impact classification
// of physics contacts turns a contact into an impact, soft-impact, slide or scrape request.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "world/object_handle.h"

class object;
struct contact_record;

constexpr int MATERIAL_EFFECT_POOL_SIZE = 200;
constexpr int MATERIAL_EFFECT_CATEGORIES = 4;
constexpr int MATERIAL_EFFECT_SIZES = 3;
constexpr int MATERIAL_EFFECT_FRAME_WORK = 5;  // records started or ended per frame

// Request kinds.
constexpr int32_t MATERIAL_EFFECT_EXPLOSION = 0;
constexpr int32_t MATERIAL_EFFECT_IMPACT = 9;
constexpr int32_t MATERIAL_EFFECT_SOFT_IMPACT = 10;
constexpr int32_t MATERIAL_EFFECT_SLIDE = 11;
constexpr int32_t MATERIAL_EFFECT_SCRAPE = 12;
// Request flags.
constexpr uint8_t MATERIAL_EFFECT_FORCED = 0x1;
constexpr uint8_t MATERIAL_EFFECT_PENDING = 0x2;
constexpr uint8_t MATERIAL_EFFECT_ORIENTED = 0x4;

// One pool record. The material and, for kind 0, the explosion definition are kept as ids.
struct material_effect_request {
  int32_t kind = 0;
  int32_t category = 0;
  int32_t size_class = 0;
  vector3 position;
  matrix33 orientation;
  int32_t effect_id = -1;  // effect row; for kind 0 the explosion definition's id
  float strength_scale = 1.0f;
  uint8_t material_id = 255;
  timestamp timer;
  float duration = 0.0f;  // ms over which the strength fades, 0 none
  float strength = 0.0f;  // also the merge radius
  uint8_t forced = 0;
  object_handle object = OBJECT_HANDLE_NONE;
  int32_t piece = -1;
  int32_t effect_object = -1;  // the started effect's handle
  uint8_t flags = 0;
};

// What a caller asks for.
struct material_effect_params {
  int32_t kind = MATERIAL_EFFECT_IMPACT;
  uint8_t material_id = 255;
  int32_t effect_id = -1;  // -1: from the objects' effect tables, else the material's effect set
  int32_t size_class = 0;
  object_handle object = OBJECT_HANDLE_NONE;
  int32_t piece = -1;
  float strength_scale = 1.0f;
  vector3 position;
  bool forced = false;
  int32_t delay_ms = 0;
  const matrix33* orientation = nullptr;
  float duration_ms = 0.0f;
};

// What the requests ask of other modules; every entry has a default.
struct material_effect_hooks {
  // The effect an object's own table gives for the kind (index: the entry of kind 7); -1 none.
  // Default: none (the game installs the movers' level-object records).
  int32_t (*object_effect)(object* obj, int kind, int index);
  // An object's own impact threshold (-1 none). Default: none (installed as above).
  float (*object_impact_threshold)(object* obj);
  // Whether the shape of the object still owns the piece. Default: a zvk_mover's shape.
  bool (*object_owns_piece)(object* obj, int piece);
  // The object's speed. Default: its body's linear velocity.
  float (*object_speed)(object* obj);
  object* (*object_from_handle)(object_handle handle);
  // The index of the weapon definition of that name; -1 when there is none. Default: none.
  int (*weapon_index)(const char* name);
};
material_effect_hooks& material_effect_hooks_get();
void material_effect_hooks_reset();

// The main entry: false when nothing was added (no effect, no budget, no record, culled or merged
// away).
bool material_effect_request_add(const material_effect_params& params);
// The material's default effect of its effect set when no effect id is given; scale 1.0.
bool material_effect_play(uint8_t material_id, int32_t effect_id, int size_class, const vector3& position, bool forced,
                          int32_t delay_ms, const matrix33* orientation);
// The effect of the material's effect set for the event kind and size class, of its default impact
// type (Solid when it names none), in the pair row `row` (an effect material index; 255: the base
// values); -1 none.
int32_t material_effect_of(uint8_t material_id, int kind, int size_class, uint8_t row);
// 0, 1 or 2 by the material's thresholds for the kind; -1 below them or without a record.
int material_size_class(uint8_t material_id, int kind, float value);
// The effect the contact objects' own tables give (first object first); -1 none.
int32_t material_effect_for_pair(object* a, object* b, int kind, int index);
// 0 when the value reaches the first object's own threshold (else the second's), -1 otherwise.
int material_effect_mover_threshold(object* a, object* b, float value);
// The impact classification of an after-step contact; true when a request was added.
bool contact_impact_effect(const contact_record& contact);
// A material event of the kind (9 impact, 12 scrape) that `a` raises against `b` (none: the
// ground) at a point of its contact, of the size class, following `a`: the effect that a's material
// at the point lists against b's (its pair row), else that b's lists against a's, else a's own
// effect set; false when nothing was added.
bool material_effect_contact_event(int kind, object* a, object* b, int size_class, const vector3& position,
                                   bool forced);

// Per frame: strengths, then up to 5 records started or ended from the round-robin cursor.
void material_effect_frame();
// Level unload: every record released, the budgets zeroed.
void material_effect_clear();

// Budget use of a category and size class, and the limit (tests and the debug display).
int material_effect_budget_count(int category, int size_class);
int material_effect_budget_limit(int category, int size_class);
int material_effect_request_count();
// Records in creation order (null past the end).
const material_effect_request* material_effect_request_at(int index);
