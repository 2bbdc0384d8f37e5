#pragma once
// Stimuli that non-player characters perceive: a human in pain or dying, a player's footsteps,
// gunfire and bullet strikes, damage to buildings and vehicles, a building under stress or
// collapsing, a bomb or charge being set. A raiser builds a stimulus of its class and either
// broadcasts it at once or queues a copy from any thread; the think pass of the non-player
// characters broadcasts the queued ones once a frame (npc_sound_info_pass).
//
// Queued copies come from a bump pool of 10,240 bytes charged by each class's block size (the
// blocks of the original 32-bit records; the native copies live in storage sized by count). Two
// pools and two queues are used in turn: the pass takes the current pair whole and leaves later
// pushes for the next pass, so a stimulus queued while a pass runs is neither lost nor reused.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "base/sync.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct weapon_info;

constexpr size_t NPC_SOUND_INFO_POOL_BYTES = 10240;
constexpr size_t NPC_SOUND_INFO_NATIVE_SCALE = 2;  // native bytes per charged byte
constexpr int NPC_SOUND_NO_SOUND = -1;
constexpr float NPC_SOUND_DEFAULT_RADIUS = 10.0f;
constexpr float NPC_SOUND_SILENT_DEATH_NEAR_SQ = 9.0f;
constexpr float NPC_SOUND_STRESS_MIN = 0.05f;
constexpr int NPC_SOUND_DANGER_NOTE_KIND = 16;
constexpr float NPC_SOUND_DANGER_NOTE_SECONDS = 3.0f;

// The classes of the family, as the `kind` word names them.
enum npc_sound_kind : int32_t {
  NPC_SOUND_BUILDING_DAMAGE = 1,
  NPC_SOUND_BUILDING_COLLAPSE = 2,
  NPC_SOUND_STRESS = 3,
  NPC_SOUND_FIREARM = 4,
  NPC_SOUND_BULLET_STRIKE = 5,
  NPC_SOUND_PAIN = 6,
  NPC_SOUND_DEATH = 7,
  NPC_SOUND_SILENT_DEATH = 8,
  NPC_SOUND_FOOTSTEPS = 9,
  NPC_SOUND_VEHICLE_DAMAGE = 10,
  NPC_SOUND_UNIMPORTANT_VEHICLE_DAMAGE = 11,
  NPC_SOUND_BOMB_SET = 12,
  NPC_SOUND_CHARGE_PLACED = 13,
  // The AI's alert shouts (ai/perception/alert_shouts.h).
  NPC_SOUND_ALERT_DISTURBANCE = 14,
  NPC_SOUND_ALERT_UNFRIENDLY = 15,
  NPC_SOUND_ALERT_ENEMY = 16,
  NPC_SOUND_ALERT_CORPSE = 17,
  NPC_SOUND_ALERT_THREATEN = 18,
  NPC_SOUND_KIND_COUNT = 19,
};

// The pool charge of a queued copy of the class (0 for an unknown kind).
size_t npc_sound_info_block_size(int32_t kind);

class npc_sound_info;

// The queue link: the list entry and the stimulus that owns it (the copy itself once queued).
struct npc_sound_link {
  slist_entry entry{nullptr};
  npc_sound_info* owner = nullptr;
};

class npc_sound_info {
 public:
  explicit npc_sound_info(int32_t class_kind) : kind(class_kind) {}
  virtual ~npc_sound_info() = default;
  npc_sound_info(const npc_sound_info&) = default;
  npc_sound_info& operator=(const npc_sound_info&) = default;

  // Hands the stimulus to every non-player character that can hear it within its radius: the
  // playing sound's audible distance when `sound` is a playing instance, else default_radius.
  virtual void broadcast(int sound);
  virtual void react(npc* listener) = 0;
  // True unless the listener raised the stimulus.
  virtual bool can_hear(npc* listener);
  virtual float default_radius();
  // Where the stimulus happens: the source's position unless the class says otherwise.
  virtual vector3 get_position(vector3* out);

  npc_sound_link link;
  object_handle source = OBJECT_HANDLE_NONE;
  int32_t kind = 0;
};

class npc_sound_info_pain : public npc_sound_info {
 public:
  npc_sound_info_pain() : npc_sound_info(NPC_SOUND_PAIN) {}
  npc_sound_info_pain(human* victim, object* attacker_object, const weapon_info* weapon);
  void react(npc* listener) override;
  float default_radius() override { return 15.0f; }
  object_handle attacker = OBJECT_HANDLE_NONE;
  const weapon_info* info = nullptr;

 protected:
  explicit npc_sound_info_pain(int32_t class_kind) : npc_sound_info(class_kind) {}
};

class npc_sound_info_death : public npc_sound_info_pain {
 public:
  npc_sound_info_death() : npc_sound_info_pain(NPC_SOUND_DEATH) {}
  npc_sound_info_death(human* victim, object* attacker_object, const weapon_info* weapon);
  float default_radius() override { return 20.0f; }
};

class npc_sound_info_silent_death : public npc_sound_info_pain {
 public:
  npc_sound_info_silent_death() : npc_sound_info_pain(NPC_SOUND_SILENT_DEATH) {}
  npc_sound_info_silent_death(human* victim, object* attacker_object, const weapon_info* weapon);
  void react(npc* listener) override;
};

class npc_sound_info_footsteps : public npc_sound_info {
 public:
  npc_sound_info_footsteps() : npc_sound_info(NPC_SOUND_FOOTSTEPS) {}
  void react(npc* listener) override;
  bool can_hear(npc* listener) override;
  float default_radius() override;
};

class npc_sound_info_firearm : public npc_sound_info {
 public:
  npc_sound_info_firearm() : npc_sound_info(NPC_SOUND_FIREARM) {}
  void react(npc* listener) override;
  float default_radius() override;
  const weapon_info* info = nullptr;

 protected:
  explicit npc_sound_info_firearm(int32_t class_kind) : npc_sound_info(class_kind) {}
};

class npc_sound_info_bullet_strike : public npc_sound_info_firearm {
 public:
  npc_sound_info_bullet_strike() : npc_sound_info_firearm(NPC_SOUND_BULLET_STRIKE) {}
  void react(npc* listener) override;
  float default_radius() override { return 12.0f; }
  vector3 get_position(vector3* out) override;
  vector3 point;
};

class npc_sound_info_building_damage : public npc_sound_info {
 public:
  npc_sound_info_building_damage() : npc_sound_info(NPC_SOUND_BUILDING_DAMAGE) {}
  npc_sound_info_building_damage(const vector3& where, object* building, object* attacker_object, float damage);
  void react(npc* listener) override;
  bool can_hear(npc* listener) override;
  float default_radius() override { return 30.0f; }
  vector3 get_position(vector3* out) override;
  object_handle attacker = OBJECT_HANDLE_NONE;
  vector3 position;
  float amount = 0.0f;
};

class npc_sound_info_building_collapse : public npc_sound_info {
 public:
  npc_sound_info_building_collapse() : npc_sound_info(NPC_SOUND_BUILDING_COLLAPSE) {}
  void react(npc* listener) override;
  float default_radius() override;
};

class npc_sound_info_stress : public npc_sound_info {
 public:
  npc_sound_info_stress() : npc_sound_info(NPC_SOUND_STRESS) {}
  void react(npc* listener) override;
  float default_radius() override { return 50.0f; }
  float stress = 0.0f;  // gathered since the building's last stress stimulus
};

class npc_sound_info_vehicle_damage : public npc_sound_info {
 public:
  npc_sound_info_vehicle_damage() : npc_sound_info(NPC_SOUND_VEHICLE_DAMAGE) {}
  npc_sound_info_vehicle_damage(const vector3& where, object* occupant_object, object* vehicle, object* attacker_object,
                                float damage, bool kind_one);
  void react(npc* listener) override;
  bool can_hear(npc* listener) override;
  float default_radius() override { return kind_1 ? 30.0f : 15.0f; }
  vector3 get_position(vector3* out) override;
  object_handle attacker = OBJECT_HANDLE_NONE;
  object_handle occupant = OBJECT_HANDLE_NONE;
  vector3 position;
  float amount = 0.0f;
  bool kind_1 = false;

 protected:
  explicit npc_sound_info_vehicle_damage(int32_t class_kind) : npc_sound_info(class_kind) {}
};

class npc_sound_info_unimportant_vehicle_damage : public npc_sound_info_vehicle_damage {
 public:
  npc_sound_info_unimportant_vehicle_damage() : npc_sound_info_vehicle_damage(NPC_SOUND_UNIMPORTANT_VEHICLE_DAMAGE) {}
  void react(npc* listener) override;
  bool can_hear(npc* listener) override;
};

class npc_sound_info_bomb_set : public npc_sound_info {
 public:
  npc_sound_info_bomb_set() : npc_sound_info(NPC_SOUND_BOMB_SET) {}
  void react(npc* listener) override;
  bool can_hear(npc* listener) override;
  float default_radius() override;
  object_handle placer = OBJECT_HANDLE_NONE;

 protected:
  explicit npc_sound_info_bomb_set(int32_t class_kind) : npc_sound_info(class_kind) {}
};

class npc_sound_info_charge_placed : public npc_sound_info_bomb_set {
 public:
  npc_sound_info_charge_placed() : npc_sound_info_bomb_set(NPC_SOUND_CHARGE_PLACED) {}
  void react(npc* listener) override;
};

// The source of the stimulus as a destroyable building (object type 2, subtype 1), else null.
object* npc_sound_info_building_of(const npc_sound_info* stimulus);

// ---- the queue ----

// One queueing: while it lives, the generation it took stays current for its pass, which waits
// for it before taking that generation's queue (any thread; held for a few instructions).
class npc_sound_info_writer {
 public:
  npc_sound_info_writer();
  ~npc_sound_info_writer();
  npc_sound_info_writer(const npc_sound_info_writer&) = delete;
  npc_sound_info_writer& operator=(const npc_sound_info_writer&) = delete;
  // Room for a copy charged `charge` bytes; null when the pool has no room.
  void* allocate(size_t charge, size_t native_size);
  void push(npc_sound_info* copy);

 private:
  int generation_;
};

// Copies the stimulus into the pool and pushes the copy; null (dropped) when the pool is full.
template <class T>
T* npc_sound_info_queue_copy(const T& stimulus) {
  static_assert(alignof(T) <= 16, "a stimulus fits the pool's alignment");
  npc_sound_info_writer writer;
  void* block = writer.allocate(npc_sound_info_block_size(stimulus.kind), sizeof(T));
  if (!block) return nullptr;
  T* copy = new (block) T(stimulus);
  copy->link.entry.next = nullptr;
  copy->link.owner = copy;
  writer.push(copy);
  return copy;
}

npc_sound_info_pain* npc_sound_info_pain_queue(const npc_sound_info_pain& stimulus);
npc_sound_info_death* npc_sound_info_death_queue(const npc_sound_info_death& stimulus);
npc_sound_info_silent_death* npc_sound_info_silent_death_queue(const npc_sound_info_silent_death& stimulus);
npc_sound_info_footsteps* npc_sound_info_footsteps_queue(const npc_sound_info_footsteps& stimulus);
npc_sound_info_firearm* npc_sound_info_firearm_queue(const npc_sound_info_firearm& stimulus);
npc_sound_info_bullet_strike* npc_sound_info_bullet_strike_queue(const npc_sound_info_bullet_strike& stimulus);
npc_sound_info_building_damage* npc_sound_info_building_damage_queue(const npc_sound_info_building_damage& stimulus);
npc_sound_info_building_collapse* npc_sound_info_building_collapse_queue(
    const npc_sound_info_building_collapse& stimulus);
npc_sound_info_stress* npc_sound_info_stress_queue(const npc_sound_info_stress& stimulus);
npc_sound_info_vehicle_damage* npc_sound_info_vehicle_damage_queue(const npc_sound_info_vehicle_damage& stimulus);
npc_sound_info_unimportant_vehicle_damage* npc_sound_info_unimportant_vehicle_damage_queue(
    const npc_sound_info_unimportant_vehicle_damage& stimulus);
npc_sound_info_bomb_set* npc_sound_info_bomb_set_queue(const npc_sound_info_bomb_set& stimulus);
npc_sound_info_charge_placed* npc_sound_info_charge_placed_queue(const npc_sound_info_charge_placed& stimulus);
// Queues a stimulus of any class by its kind (the raisers that hold only the base); false when
// the kind is unknown, `size` is not the class's own size or the pool is full.
bool npc_sound_info_queue_record(const npc_sound_info& stimulus, size_t size);

// The buildings' stimuli from their fields (destruction raises them through its hooks).
bool npc_sound_info_building_damage_raise(object_handle building, object_handle attacker, const vector3& position,
                                          float amount);
bool npc_sound_info_building_collapse_raise(object_handle building);
bool npc_sound_info_stress_raise(object_handle building, float stress);

// Broadcasts every stimulus queued before the pass began (most recent first) with no sound, then
// empties their pool. Main thread, once a frame, from the think pass of the non-player characters.
void npc_sound_info_pass();
// Takes the most recent queued stimulus without broadcasting it (null when none); it stays valid
// until the pass or npc_sound_info_queue_clear empties its pool.
npc_sound_info* npc_sound_info_queue_take();
// Forgets every queued stimulus and empties both pools (level start and end; main thread).
void npc_sound_info_queue_clear();
// Bytes charged in the pool that takes new stimuli.
size_t npc_sound_info_pool_used();

// What the classes ask of the subsystems above the characters: the facts some classes decide by.
// The defaults know nothing. The listener's awareness (the AI), the vehicles, the activities and
// the audio answer through their services tables.
struct stimulus_hooks {
  // Whether the human rides the vehicle, and how far the weapon's shots are heard.
  bool (*human_uses_vehicle)(human* h, object* vehicle);
  float (*weapon_sound_radius)(const weapon_info* weapon);
  // The "FlinchRadius" of the explosion of a bomb projectile's weapon, 0 for none.
  float (*projectile_flinch_radius)(object* projectile);
  // The stress value a building reports to its listeners.
  float (*building_stress_value)(object* building);
};
stimulus_hooks& stimulus_hooks_get();
void stimulus_hooks_reset();
