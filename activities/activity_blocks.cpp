// The block and hold calls of missions, scripts, the camera and the activities themselves.
#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "app/match_state.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr int BLOCK_BITS = 32;
constexpr uint8_t SQUAD_OBJECT_TYPE = 11;

// Every activity of the table that `pick` accepts, none in a multiplayer match.
template <typename pick, typename visit>
void each_picked(pick&& accept, visit&& f) {
  if (multi_match_active()) return;
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_table_entry(type);
    if (a && accept(a)) f(a);
  }
}

// Cancels the activity when it is unblocked, then sets the bit in its block mask.
void cancel_and_block(activity_base* a, int bit) {
  if (a->unblocked()) a->cancel();
  a->s.block_mask |= 1u << bit;
}

bool is_modal(const activity_base* a) { return a->modal(); }
bool is_free(const activity_base* a) { return !a->modal(); }

}  // namespace

void activity_block_modal_for_mission() {
  each_picked(is_modal, [](activity_base* a) { cancel_and_block(a, ACTIVITY_BLOCK_MISSION); });
}

void activity_unblock_modal(int bit) {
  each_picked(is_modal, [bit](activity_base* a) { a->clear_block_bit(bit); });
}

void activity_block_ambient_modal() {
  each_picked(
      [](const activity_base* a) {
        return a->modal() && a->type() != ACTIVITY_DELIVERY && a->type() != ACTIVITY_DEMOLITIONS_MASTER;
      },
      [](activity_base* a) { cancel_and_block(a, ACTIVITY_BLOCK_AMBIENT); });
}

void activity_block_diversions(int bit) {
  if (bit < 0 || bit > ACTIVITY_BLOCK_ALL) return;
  each_picked(
      [](const activity_base* a) {
        return !a->modal() && a->type() != ACTIVITY_CONT_ATTACK && a->type() != ACTIVITY_MISSION_VRAIL;
      },
      [bit](activity_base* a) { cancel_and_block(a, bit); });
}

void activity_unblock_diversions(int bit) {
  each_picked(is_free, [bit](activity_base* a) { a->clear_block_bit(bit); });
}

void mayhem_hold(int bit) {
  if (bit < 0 || bit >= BLOCK_BITS) return;
  each_picked([](const activity_base* a) { return a->type() == ACTIVITY_MAYHEM; },
              [bit](activity_base* a) {
                if (a->unblocked()) a->cancel();
                a->s.hold_mask |= 1u << bit;
              });
}

void mayhem_release_hold(int bit) {
  if (bit < 0 || bit >= BLOCK_BITS) return;
  each_picked([](const activity_base* a) { return a->type() == ACTIVITY_MAYHEM; },
              [bit](activity_base* a) { a->s.hold_mask &= ~(1u << bit); });
}

void activity_cancel_others(int type) {
  each_picked([type](const activity_base* a) { return a->type() != type && a->s.state != ACTIVITY_STATE_WAIT; },
              [](activity_base* a) { a->cancel(); });
}

void activity_mission_completed() {
  each_picked([](const activity_base*) { return true; },
              [](activity_base* a) { a->s.hold_mask &= ~(1u << ACTIVITY_HOLD_MISSION); });
  if (activity_all_districts_liberated()) activity_unblock_modal(ACTIVITY_BLOCK_ALL);
}

// The camera's reasons are bits of the block mask of every activity; a resume clears its own bit
// only (clear_block_bit (6) would clear the mission's and the scripts' bits too).
void activities_suspend(int reason) {
  if (reason < 0 || reason > ACTIVITY_BLOCK_ALL) return;
  each_picked([](const activity_base*) { return true; }, [reason](activity_base* a) { cancel_and_block(a, reason); });
}

void activities_resume(int reason) {
  if (reason < 0 || reason > ACTIVITY_BLOCK_ALL) return;
  each_picked([](const activity_base*) { return true; },
              [reason](activity_base* a) { a->s.block_mask &= ~(1u << reason); });
}

void activity_release_squad(object_handle squad_node) {
  if (multi_match_active()) return;
  object_squad_spawn_node* node = squad_spawn_node_from_handle(squad_node);
  object* squad = node ? object_from_handle(node->squad) : nullptr;
  if (!squad || squad->type != SQUAD_OBJECT_TYPE) return;
  // MINIMAL: the activities subsystem: the activity-held mark that the raids put on a squad; no
  // squad carries one yet, so there is none to clear.
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_table_entry(type);
    if (a && (a->is_active() || a->is_current()) && a->raid_query(squad)) return;
  }
}
