#include "script/actions/activity_actions.h"

#include <cstdint>

#include "app/restorable_objects.h"
#include "base/object_handle.h"
#include "script/actions/action_conventions.h"
#include "script/activity_services.h"
#include "script/script_atoms.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/start_nodes.h"
#include "world/object.h"
#include "world/object_attach.h"

namespace {

// ---- spawning and blocking ----

// False cancels the modal activities that are not blocked (the timed delivery and the
// demolitions master excepted) and blocks them; true only lifts the block, so what was cancelled
// stays cancelled while new activities may start.
void activity_set_spawn(script_node* const* args) {
  script_activity_services& s = script_activity_services_get();
  if (action_flag(args, 0))
    s.unblock_modal(SCRIPT_ACTIVITY_BLOCK_BIT);
  else
    s.block_ambient_modal();
}

void activity_disable_diversions(script_node* const* args) {
  script_activity_services& s = script_activity_services_get();
  if (action_flag(args, 0))
    s.block_diversions(SCRIPT_ACTIVITY_BLOCK_BIT);
  else
    s.unblock_diversions(SCRIPT_ACTIVITY_BLOCK_BIT);
}

// Any loaded object lifts the scripts' block of the modal activities; a raid node also offers its
// raid.
void activity_spawn(script_node* const* args) {
  object* o = action_object(args, 0);
  if (!o) return;
  script_activity_services& s = script_activity_services_get();
  s.unblock_modal(SCRIPT_ACTIVITY_BLOCK_BIT);
  if (raid_node_from_object(o)) s.raid_spawn_activity(o->handle);
}

void enable_house_arrest_node(object* o, void*) {
  if (object_house_arrest_node* node = house_arrest_node_from_object(o)) node->disabled = false;
}

void activity_enable_specific(script_node* const* args) {
  action_for_each_listed(args, 0, enable_house_arrest_node, nullptr);
}

void release_squad_to_manager(script_node* const* args) {
  if (object* o = action_object(args, 0)) script_activity_services_get().release_squad(o->handle);
}

// ---- restorable objects ----

struct restore_list {
  const uint32_t* handles;
  int count;
};

// The spawn object's entry, then the same for each child of its own type and theirs in turn (only
// top-level parents are listed by the scripts). A refused entry leaves the others to try.
void register_restorable_tree(object* spawn, const restore_list& list) {
  restorable_objects_register(spawn->handle, list.handles, list.count);
  for (object* c = spawn->first_child; c; c = object_next_child(spawn, c))
    if (c->type == spawn->type) register_restorable_tree(c, list);
}

// The listed handles (loaded or not) are registered, the first RESTORABLE_LIST_MAX of them; a
// spawn object that is not loaded gets its own entry only.
void restore_object(script_node* const* args) {
  const uint32_t spawn = action_handle(args, 0);
  const uint32_t* handles = action_object_list(args, 1);
  if (spawn == OBJECT_HANDLE_NONE || !handles) return;
  restore_list list{handles, 0};
  while (list.count < RESTORABLE_LIST_MAX && handles[list.count] != OBJECT_HANDLE_NONE) ++list.count;
  if (list.count == 0) return;
  if (object* o = action_object_of(spawn))
    register_restorable_tree(o, list);
  else
    restorable_objects_register(spawn, list.handles, list.count);
}

using namespace script_signature_codes;
constexpr const char* ACTIVITIES = "Activities";

const action_row ROWS[] = {
    {"mission_restore_object",
     restore_object,
     2,
     {O, L},
     ACTIVITIES,
     "[ mission_restore_object ]\nThe objects are put back when the mission of the spawn object is reset.\n"
     "OBJECT:\tthe spawn object (a top-level parent)\nOBJECT_LIST:\tthe objects (800 at most)"},
    {"activity_restore_object",
     restore_object,
     2,
     {O, L},
     ACTIVITIES,
     "[ activity_restore_object ]\nThe objects are put back when the activity of the spawn object is reset.\n"
     "OBJECT:\tthe spawn object (a top-level parent)\nOBJECT_LIST:\tthe objects (800 at most)"},
    {"activity_spawn",
     activity_spawn,
     1,
     {O},
     ACTIVITIES,
     "[ activity_spawn ]\nModal activities may spawn again; a raid node also offers its raid.\n"
     "OBJECT:\tthe activity spawn object"},
    {"activity_set_spawn",
     activity_set_spawn,
     1,
     {F},
     ACTIVITIES,
     "[ activity_set_spawn ]\nAllows or blocks the ambient modal activities; blocking cancels those "
     "offered or running, but never the timed delivery or the demolitions master.\nFLAG:\ttrue allows"},
    {"activity_disable_diversions",
     activity_disable_diversions,
     1,
     {F},
     ACTIVITIES,
     "[ activity_disable_diversions ]\nBlocks (cancelling them) or allows the free activities; the "
     "continuous attack and the mission vehicle rail are never blocked.\nFLAG:\ttrue blocks"},
    {"release_squad_to_manager",
     release_squad_to_manager,
     1,
     {O},
     ACTIVITIES,
     "[ release_squad_to_manager ]\nThe node's squad goes to the activity that takes it.\n"
     "OBJECT:\tthe squad spawn node"},
    {"activity_enable_specific",
     activity_enable_specific,
     1,
     {L},
     ACTIVITIES,
     "[ activity_enable_specific ]\nThe listed house-arrest nodes are enabled again; other nodes are "
     "skipped.\nOBJECT_LIST:\tthe activity nodes"},
};

constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
script_action_descriptor g_descriptors[ROW_COUNT];

}  // namespace

bool script_register_activity_actions() { return action_rows_register(ROWS, g_descriptors, ROW_COUNT); }
