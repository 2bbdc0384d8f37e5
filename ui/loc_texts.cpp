#include "ui/loc_texts.h"

#include <iterator>

#include "base/hash.h"

namespace {

struct loc_entry {
  const char* id;
  const char16_t* text;
};

// The ids the HUD's notices, the objective and message actions and the demo's mission use.
// "HM_FUEL_CELLS_FOUND" takes the count at its "%d" (inserted, never used as a format).
constexpr loc_entry TEXTS[] = {
    {"HM_NEW_TARGET_AVAILABLE", u"New target available"},
    {"HM_FUEL_CELLS_FOUND", u"Fuel cells found: %d"},
    {"HM_MAP_OBJECTIVE", u"Objective"},
    {"MISS_COMPLETE_MALE", u"Complete"},
    {"MISS_DESTROYED", u"Destroyed"},
    {"MISS_DEFAULT_BUILDING_NAME", u"Building"},
    {"demo_obj_tower", u"Bring down the radio tower"},
    {"demo_obj_house", u"Clear the house by the road"},
    {"demo_obj_survive", u"Stay alive"},
    {"DEMO_MSG_TOWER_DOWN", u"The radio tower is down"},
    {"DEMO_MSG_HOUSE_CLEAR", u"The house is clear"},
    {"DEMO_MSG_REINFORCEMENTS", u"Reinforcements are on their way"},
};

}  // namespace

const char16_t* loc_text_by_hash(uint32_t hash) {
  // The hashes are the ids' case-insensitive name_crc, found once.
  static uint32_t hashes[std::size(TEXTS)] = {};
  static bool hashed = false;
  if (!hashed) {
    for (size_t i = 0; i < std::size(TEXTS); ++i) hashes[i] = name_crc(TEXTS[i].id, 0);
    hashed = true;
  }
  for (size_t i = 0; i < std::size(TEXTS); ++i)
    if (hashes[i] == hash) return TEXTS[i].text;
  return nullptr;
}

const char16_t* loc_text_by_name(const char* id) { return id && *id ? loc_text_by_hash(name_crc(id, 0)) : nullptr; }
