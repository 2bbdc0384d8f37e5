#pragma once
// The small objects pedestrians and workers carry ("Ambient_Prop_Info.xtbl"): each prop kind is an
// item class with the attach points on the carrier and on the prop, the animations it walks and
// stands with, a permanent effect and up to three effects that play while the carrier plays
// particular animations. Giving, taking and dropping a prop put an item into a human's hand and
// take it out again; the per-frame pass starts and stops the animation effects.

#include <cstdint>

#include "base/bounded_array.h"
#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct item_info;
struct table_problems;
struct xml_node;

constexpr int AMBIENT_PROP_KINDS_MAX = 20;
constexpr int AMBIENT_PROP_EFFECTS_MAX = 20;  // the pool shared by every kind
constexpr int AMBIENT_PROP_KIND_EFFECTS = 3;
constexpr int AMBIENT_PROP_ACTIVE_MAX = 20;
constexpr const char* AMBIENT_PROP_FILE = "Ambient_Prop_Info.xtbl";
constexpr int AMBIENT_PROP_DROP_TIMER_MS = 10000;

// amb_prop_info flags.
constexpr uint8_t AMBIENT_PROP_DELETE_ON_EXIT = 0x01;
// anim_effect_info flags.
constexpr uint8_t AMBIENT_EFFECT_LOOPING = 0x01;
constexpr uint8_t AMBIENT_EFFECT_ATTACHED = 0x02;

struct anim_effect_info {
  int32_t anim_state = -1;   // keyed by a state (0..321), or
  int32_t anim_action = -1;  // by an action
  int32_t effect = -1;       // effect table row
  const char* attach_name = nullptr;
  int32_t start_tag = -1;
  int32_t end_tag = -1;
  uint8_t flags = 0;
};

// Records live in their pool and are never copied: the effect list points into the record.
struct amb_prop_info {
  const item_info* item = nullptr;
  const char* human_attach_point = nullptr;
  const char* obj_attach_point = nullptr;
  int32_t walk_anim = -1;
  int32_t stand_anim = -1;
  int32_t exit_action = -1;
  int32_t exit_trigger = -1;
  int32_t perm_effect = -1;
  const char* perm_effect_attach = nullptr;
  const anim_effect_info* effect_storage[AMBIENT_PROP_KIND_EFFECTS] = {};
  fixed_array<const anim_effect_info*> anim_effects{effect_storage, AMBIENT_PROP_KIND_EFFECTS, 0};
  uint8_t flags = 0;
};

// The program's copy of one of "weapon_handle", "r-hand", "l-hand", "destruction" (any case), so
// that attach names compare by pointer; null for any other text.
const char* ambient_prop_attach_name(const char* text);

// Reads the base table, replacing every kind. False only for a damaged table.
bool ambient_prop_table_load();
// The same from a parsed table (null: none); the number of kinds kept. A refused record or entry
// is noted in `problems` when given.
int ambient_prop_read(const xml_node* table, table_problems* problems = nullptr);
void ambient_prop_clear();
int ambient_prop_count();
int ambient_prop_effects_used();
// Kinds by index (their order in the table) and by item class name (any case): null / -1 for none.
const amb_prop_info* ambient_prop_at(int index);
int ambient_prop_index(const amb_prop_info* prop);
const amb_prop_info* ambient_prop_find(const char* name);
int ambient_prop_find_index(const char* name);

// The kind the human carries (null: none) and the prop object it holds of that kind (null also
// when it carries none).
const amb_prop_info* human_ambient_prop(const human* h);
// Whether the npc carries an ambient prop (however it came by it: the population or an action node).
bool ai_npc_holds_ambient_prop(const npc* n);
object* human_get_ambient_prop_item(const human* h);
// A new prop object of the kind into the human's hand; false, nothing changed on the human, when
// it cannot be given (another kind carried, a prop still held, no attach point, no object).
bool human_give_ambient_prop(const amb_prop_info* prop, human* h);
// An existing prop object (lying at a node) into the human's hand.
bool human_take_ambient_prop(object* prop_object, human* h, const amb_prop_info* prop);
// Takes the prop away: the held object is let go with its body back and its 10 s timer started,
// destroyed with `destroy` or a kind that deletes on exit; the human then carries no kind.
void ambient_prop_drop(human* h, bool destroy);
// A free-standing prop object of the kind at the transform, its permanent effect started.
object* ambient_prop_create(const amb_prop_info* prop, const vector3& position, const matrix33& orientation);

// The per-frame effect pass and its state.
void ambient_prop_effects_update();
int ambient_prop_effects_active();
void ambient_prop_effects_clear();

// The characters' hooks: a carried kind's stand and walk animations, and the prop a character
// carries put into its hand as it streams in.
bool ambient_prop_states(const human* h, int* stand, int* walk);
bool ambient_prop_attach(npc* n);

// The table check of `zvktool xtbl check`.
bool ambient_prop_check(const xml_node* table, const char* label);
bool ambient_prop_check_register();
