/*
 * Pays the VIZ control, morale and salvage parts in turn and counts one payment in the activity
 * totals, however many parts were paid.
 */
#include "activities/standard_rewards.h"

#include <algorithm>

#include "activities/activity_manager.h"
#include "ai/campaign/morale_control.h"
#include "app/match_state.h"
#include "characters/player.h"
#include "services/interface_services.h"

namespace {

constexpr const char* SALVAGE_ICON = "ui_hud_icon_salvage";

// The salvage added to the local player's, limited to 0..PLAYER_SALVAGE_MAX; false without a player.
bool pay_salvage(int32_t reward) {
  player_meta_data* meta = player_get_salvage_record();
  if (!meta) return false;
  // Summed in 64 bits so that a large reward cannot overflow before the clamp; a negative sum ends
  // at 0. The icon gets the reward as asked, even when the clamp cut it.
  const int64_t total = static_cast<int64_t>(meta->salvage) + reward;
  meta->salvage = static_cast<int32_t>(std::clamp<int64_t>(total, 0, PLAYER_SALVAGE_MAX));
  interface_services_get().pickup_icon(SALVAGE_ICON, reward, meta->salvage, false);
  return true;
}

}  // namespace

bool standard_rewards_apply(uint32_t district, const standard_rewards& rewards) {
  if (multi_match_active()) return false;
  bool paid = false;
  if (rewards.viz_control_reduction != 0.0f) {
    viz_control_change(-rewards.viz_control_reduction, district, nullptr, nullptr);
    paid = true;
  }
  if (rewards.morale_increase != 0.0f) {
    morale_change(rewards.morale_increase, district, nullptr, nullptr);
    paid = true;
  }
  // The call stands left of the || so that salvage is still paid when an earlier part already set
  // paid.
  if (rewards.salvage != 0) paid = pay_salvage(rewards.salvage) || paid;
  if (paid) ++activity_totals_get().rewards_paid;
  return paid;
}
