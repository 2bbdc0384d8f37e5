// A weapon's saved properties (a zone state or saved game record: u16 record count, then the
// records) read into a weapon over a table of two rows, then written back.
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/weapon.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

void init() {
  weapon_rows_load(weapon_record("rifle", 2) +
                   weapon_record("knife", 3, "<Ammo_Type>melee</Ammo_Type><Weapon_Class>melee</Weapon_Class>"));
}

void run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  uint16_t count;
  std::memcpy(&count, data, 2);
  // A copy of exactly the records' size, so that a read past them is caught.
  std::vector<uint8_t> bytes(data + 2, data + size);
  prop_block view;
  if (!prop_block_view(&view, bytes.data(), bytes.size(), count)) return;
  weapon w;
  w.handle = 0x4000;
  if (!w.serialize_prop_block(&view, true)) return;
  prop_block out;
  w.serialize_prop_block(&out, false);
}

fuzz_input block_input(const prop_block& block) {
  return fuzz_prefixed({static_cast<uint8_t>(block.count), static_cast<uint8_t>(block.count >> 8)}, block.data,
                       block.used);
}

void seeds(fuzz_seed_list& out) {
  for (const char* name : {"rifle", "knife"}) {
    prop_block block;
    weapon_create_props_init(&block, {1, 2, 3}, matrix33(), weapon_info_find(name));
    const int32_t magazine = 7, reserve = 12, left = 300;
    const uint8_t flags = WEAPON_TRIGGER_WAS_HELD | WEAPON_SHOT_RECORDED;
    const float credit = 0.25f;
    prop_block_set_value(&block, pk_wep_mag_rnds.hash, &magazine, 4);
    prop_block_set_value(&block, pk_wep_res_rnds.hash, &reserve, 4);
    prop_block_set_value(&block, pk_wep_flags.hash, &flags, 1);
    prop_block_set_value(&block, pk_wep_refire_delay.hash, &credit, 4);
    prop_block_set_value(&block, pk_wep_reload_delay.hash, &left, 4);
    out.push_back(block_input(block));
  }
  prop_block by_name;
  prop_block_make_transform({}, &by_name, matrix33(), nullptr);
  prop_block_add_string("knife", &by_name, pk_weapon_type);
  out.push_back(block_input(by_name));
  out.push_back({0, 0});
}

}  // namespace

ZVK_FUZZ_TARGET(weapon_props, seeds, run, init);
