/*
 * Clears the caller's struct before looking for the block, so a record without one yields zeros
 * instead of values from an earlier read.
 */
#include "world/level_objects/standard_rewards.h"

#include "base/xtbl.h"

bool standard_rewards_read(const xml_node* record, standard_rewards* out) {
  *out = standard_rewards{};
  const xml_node* block = xtbl_find(record, "Standard_Rewards");
  if (!block) return false;
  xtbl_try_read_float(&out->viz_control_reduction, block, "VIZ_Control_Reduction");
  xtbl_try_read_float(&out->morale_increase, block, "Morale_Increase");
  xtbl_try_read_int(&out->salvage, block, "Salvage_Reward");
  return true;
}
