#pragma once
// The standard rewards an activity pays ("Standard_Rewards"): the VIZ control it takes from the
// district, the morale it gives and the salvage it pays. The activity tables of the level objects
// and those of the activities read the same block, so its reader sits here, below both; the
// payment is the activities' (activities/standard_rewards.h).

#include <cstdint>

struct xml_node;

struct standard_rewards {
  float viz_control_reduction = 0.0f;  // "VIZ_Control_Reduction"
  float morale_increase = 0.0f;        // "Morale_Increase"
  int32_t salvage = 0;                 // "Salvage_Reward"
};

// Reads the "Standard_Rewards" child of a record into *out. The block is optional and so is each
// of its fields: what is missing stays 0. A field whose text does not parse also stays 0, and the
// table reader's watch is told of it (base/xtbl.h). True when the record has the block.
bool standard_rewards_read(const xml_node* record, standard_rewards* out);
