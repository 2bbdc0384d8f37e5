#pragma once
// The activity classes: one object per activity type, driven by the manager through the states
// Wait, Load, Ready, Starting, Running and Shutdown. activity_base holds the virtual operations in
// their fixed order with the bodies every type shares; activity_base_modal adds the current-modal
// slot, the cooldown and the end delay; activity_base_free is the family of diversions, which run
// in one step and set a running flag. The state every activity keeps is a plain record apart from
// the behaviour (activity_state_record), so saving, the tests and the queries read it directly.

#include <cstdint>

#include "activities/activity_types.h"
#include "base/object_handle.h"
#include "base/timestamp.h"
#include "base/vector.h"

class cfile;
class npc;
class object;
struct activity_record;
struct explosion_info;

constexpr int ACTIVITY_RELEVANT_OBJECTS = 256;
constexpr int ACTIVITY_NODE_LIST_CAPACITY = 64;
constexpr uint32_t ACTIVITY_DISTRICT_NONE = 0xffffffffu;

// Candidate nodes that an activity offers near a position.
struct activity_node_list {
  object_handle nodes[ACTIVITY_NODE_LIST_CAPACITY];
  int count = 0;
};

struct activity_state_record {
  int32_t type = ACTIVITY_NONE;
  uint8_t config = 0;  // ACTIVITY_CONFIG_*
  // The objects of the node's managed layer, collected when the activity becomes Ready or Running.
  object_handle relevant[ACTIVITY_RELEVANT_OBJECTS];
  int32_t relevant_capacity = ACTIVITY_RELEVANT_OBJECTS;
  int32_t relevant_count = 0;
  uint32_t flags = 0;  // ACTIVITY_FLAG_*
  uint32_t hold_mask = 0;
  uint32_t block_mask = 0;
  int32_t state = ACTIVITY_STATE_WAIT;
  int32_t phase = ACTIVITY_PHASE_NONE;
  object_handle node = OBJECT_HANDLE_NONE;
  timestamp phase_time;
  timestamp state_time;
  uint32_t district = ACTIVITY_DISTRICT_NONE;
  const activity_record* record = nullptr;
  // Modal: the activity may not start before the cooldown has elapsed; the end delay runs between
  // the end request and the release.
  timestamp cooldown;
  timestamp end_delay;
  // Free: the running flag.
  bool running = false;
};

class activity_base {
 public:
  activity_base(int32_t type, bool ambient);
  activity_base(const activity_base&) = delete;
  activity_base& operator=(const activity_base&) = delete;

  // The operations, in their order.
  virtual ~activity_base();                                  // 0
  virtual void reset();                                      // 1
  virtual bool load(object* node, uint32_t district);        // 2: Wait to Load
  virtual void clear_block_bit(int bit);                     // 3
  virtual bool can_start();                                  // 4
  virtual bool is_ready();                                   // 5
  virtual bool is_active();                                  // 6
  virtual void load_tables();                                // 7
  virtual void spare_8();                                    // 8: no operation in any class
  virtual void on_world_unload();                            // 9
  virtual void on_level_end();                               // 10
  virtual bool make_ready(object* node, uint32_t district);  // 11: Load to Ready
  virtual bool raid_query(object* squad);                    // 12
  virtual bool start();                                      // 13: Ready to Starting
  virtual bool run();                                        // 14: Starting to Running
  virtual void finish();                                     // 15
  virtual void cancel();                                     // 16
  virtual bool is_end_requested();                           // 17
  virtual bool can_run();                                    // 18
  virtual void release();                                    // 19: Shutdown to Wait
  virtual void update_wait();                                // 20
  virtual int evaluate_load();                               // 21: 0 go, 1 wait, 2 give up
  virtual void update_ready();                               // 22
  virtual void update_starting();                            // 23
  virtual void update_running();                             // 24
  virtual void update_shutdown();                            // 25
  virtual void update_paused();                              // 26
  virtual void request_end();                                // 27
  virtual bool draw_text(float x, float y);                  // 28
  virtual void update_active();                              // 29
  virtual void draw_area();                                  // 30
  virtual bool is_current() = 0;                             // 31
  virtual uint32_t get_name_id();                            // 32
  virtual uint32_t get_objective_id();                       // 33
  virtual const char* get_hud_icon();                        // 34
  virtual void on_human_event(object* human);                // 35
  virtual void spare_36();                                   // 36: no operation in any class
  virtual void on_action_node_started(object_handle node);   // 37
  virtual void on_action_node_used(object_handle node);      // 38
  virtual bool vetoes_player_check();                        // 39
  virtual bool freezes_alert();                              // 40
  virtual bool claims_object(const object* obj);             // 41
  virtual bool claims_target(const npc* owner, const vector3& position, bool* answer, float margin);  // 42
  virtual void collect_nodes(activity_node_list* list, const vector3& position, uint32_t district);   // 43
  virtual void on_success();                                                                          // 44
  virtual void on_failure();                                                                          // 45
  virtual void on_damage(object* obj, object* other, float amount, int kind);                         // 46
  virtual void on_kill(object* victim, object* killer);                                               // 47
  virtual void on_structure_damage(object* obj, float amount);                                        // 48
  virtual void on_structure_destroyed(object* obj);                                                   // 49
  virtual void on_explosion(const explosion_info* explosion, object* source);                         // 50
  virtual bool get_score_text(char* buffer, int32_t* time_left, int size);                            // 51
  virtual bool save_state(cfile* file);                                                               // 52
  virtual bool load_state(cfile* file);                                                               // 53
  virtual bool allows_korrid_reinforcement();                                                         // 54

  int32_t type() const { return s.type; }
  bool modal() const { return (s.config & ACTIVITY_CONFIG_MODAL) != 0; }
  bool ambient() const { return (s.config & ACTIVITY_CONFIG_AMBIENT) != 0; }
  bool unblocked() const { return s.hold_mask == 0 && s.block_mask == 0; }
  // Stores a state or phase and restarts its timestamp, only on a change; a new state raises the
  // script event of an activity's state change when the activity has a node.
  void set_state(int32_t state);
  void set_phase(int32_t phase);

  activity_state_record s;

 protected:
  // The end shared by finish and cancel (nothing in Wait).
  void end_activity();
  // The metrics record of the end of a run.
  void end_metrics(int32_t running_ms);
  // The undo of a refused load: voice unbound, layer released, relevant list emptied, node,
  // district and record cleared.
  void undo_load();
};

class activity_base_modal : public activity_base {
 public:
  activity_base_modal(int32_t type, bool ambient);
  void reset() override;
  bool can_start() override;
  void on_world_unload() override;
  bool make_ready(object* node, uint32_t district) override;
  bool start() override;
  bool run() override;
  void finish() override;
  void cancel() override;
  bool is_end_requested() override;
  void release() override;
  void request_end() override;
  bool is_current() override;
  void on_success() override;

 protected:
  // After finish and cancel: the current slot freed, the spawner held, the cooldown set.
  void start_cooldown();
};

class activity_base_free : public activity_base {
 public:
  activity_base_free(int32_t type, bool ambient);
  void reset() override;
  bool run() override;
  bool is_current() override;
  void on_success() override;
};
