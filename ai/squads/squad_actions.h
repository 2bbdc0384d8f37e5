#pragma once
// The planner actions and production rules with which squad members wait for each other, follow
// or watch their leader, ride as passengers, escort a vehicle or a human, and drive in a convoy.
// Each class owns its row of the planner's action table (name, states, phases, constant cost).

#include "ai/civilian/civilian_row_action.h"
#include "world/object_handle.h"

class npc;
class object;
class vehicle;

// The program-wide follower flag: while it is raised the path searches also use cells closed to
// non-player characters. Held by a scope that lowers it on every way out.
class follower_flag_scope {
 public:
  explicit follower_flag_scope(bool raise);
  ~follower_flag_scope();
  follower_flag_scope(const follower_flag_scope&) = delete;
  follower_flag_scope& operator=(const follower_flag_scope&) = delete;

 private:
  bool raised_;
};
bool follower_flag_raised();

// ---- squad queries the actions share ----
// Every living follower of the squad (not its leader) is gathered: not on a path ending more than
// 10 m away.
bool squad_followers_gathered(object_handle squad);
// Every living member rides the leader's vehicle.
bool squad_members_aboard(object_handle squad);
// The bodyguard decision: 0 failed, 1 done, 2 running.
int bodyguard_decision(npc* n);

// The squad's convoy group: the squad joins the kind-7 group of the squad it follows in its convoy;
// the group handle (kept in the NPC's record), -1 when it cannot.
int32_t ai_convoy_group_join(npc* n);

class wait_for_squad_action : public civilian_row_action {
 public:
  wait_for_squad_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class wait_for_squad_vehicle_action : public civilian_row_action {
 public:
  wait_for_squad_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class wait_for_bodyguards_action : public civilian_row_action {
 public:
  wait_for_bodyguards_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class wait_bodyguards_vehicle_action : public civilian_row_action {
 public:
  wait_bodyguards_vehicle_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class follow_leader_action : public civilian_row_action {
 public:
  follow_leader_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class watch_leader_action : public civilian_row_action {
 public:
  watch_leader_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// The three riding actions share their enter and update.
class riding_action : public civilian_row_action {
 public:
  explicit riding_action(const char* class_name) : civilian_row_action(class_name) {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class passenger_of_squadmate_action : public riding_action {
 public:
  passenger_of_squadmate_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
};

class passenger_action : public riding_action {
 public:
  passenger_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class ride_with_human_action : public riding_action {
 public:
  ride_with_human_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
};

class escort_vehicle_action : public civilian_row_action {
 public:
  escort_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class escort_simulated_vehicle_action : public civilian_row_action {
 public:
  escort_simulated_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class move_with_human_action : public civilian_row_action {
 public:
  move_with_human_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class convoy_action : public civilian_row_action {
 public:
  convoy_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class leave_convoy_action : public civilian_row_action {
 public:
  leave_convoy_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

// The production rules: planning only.
class squad_row_rule : public ai_production_rule {
 public:
  explicit squad_row_rule(const char* class_name);
};

class defend_human_rule : public squad_row_rule {
 public:
  defend_human_rule() : squad_row_rule("defend_human_rule") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class move_with_human_unarmed_rule : public squad_row_rule {
 public:
  move_with_human_unarmed_rule() : squad_row_rule("move_with_human_unarmed_rule") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class drive_to_human_rule : public squad_row_rule {
 public:
  drive_to_human_rule() : squad_row_rule("drive_to_human_rule") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class follow_escort_simulated_rule : public squad_row_rule {
 public:
  follow_escort_simulated_rule() : squad_row_rule("follow_escort_simulated_rule") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

// The catch-up of "move with human" for a player target: a follower out of view and far from the
// player is put behind the camera. Whether it teleported.
bool move_with_human_catch_up(npc* n, object* player);
