// The vehicle tables: the defaults, groups, vehicles, cover and wheel surface effects as five texts
// in one input, read in the game's order into records and pools of the harness's own.
#include <memory>
#include <string>

#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_defaults.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_parse_set.h"
#include "vehicles/tables/wheel_surface_effects.h"

namespace {

// One input is split into five texts, and a text's position picks its reader: 0 defaults, 1 cover,
// 2 groups, 3 vehicles, 4 wheel surface effects. All of them fill one fuzz_tables, whose context
// is handed on to the vehicle reader, so the order of the parts matters. A text that does not open
// is skipped and the later ones are still read.
constexpr int PARTS = 5;

struct fuzz_tables : vehicle_parse_set {
  vehicle_info vehicle;
  vehicle_cover_pool covers;
  vehicle_wheel_surface_effects surface;
};

// Every vehicle is parsed into the same record, so its rig is released before the next parse
// reuses it.
void read_vehicles(fuzz_tables& t, const xml_node* table) {
  for (const xml_node* vehicle = xml_find_child(table, "Vehicle"); vehicle;
       vehicle = xml_find_next(table, vehicle, "Vehicle")) {
    vehicle_info_parse(&t.vehicle, vehicle, false, true, t.context);
    vehicle_info_release_rig(&t.vehicle);
  }
}

void run(const uint8_t* data, size_t size) {
  auto t = std::make_unique<fuzz_tables>();
  // The pool lives in the same object as the context, so the pointer holds for as long as the
  // context does.
  t->context.covers = &t->covers;
  const std::vector<fuzz_input> parts = fuzz_split(data, size, PARTS);
  for (int i = 0; i < PARTS && i < static_cast<int>(parts.size()); ++i) {
    const std::string text(parts[i].begin(), parts[i].end());
    xml_node* table = xtbl_open_text(text.c_str());
    if (!table) continue;
    if (i == 0) vehicle_defaults_read(&t->defaults, table, nullptr);
    if (i == 1) vehicle_cover_table_read(table, -1, &t->covers, &t->names, nullptr);
    // The test of i is in the loop condition: for the other parts the loop ends before its first
    // pass.
    for (const xml_node* group = xml_find_child(table, "Vehicle_Group"); i == 2 && group;
         group = xml_find_next(table, group, "Vehicle_Group"))
      t->add_group(group);
    if (i == 3) read_vehicles(*t, table);
    if (i == 4) vehicle_surface_effects_read(&t->surface, table);
    xtbl_close(table);
  }
}

void seeds(fuzz_seed_list& out) {
  out.push_back(
      fuzz_join({fuzz_source_file("content/vehicle_defaults.xtbl"), fuzz_source_file("content/vehicle_cover.xtbl"),
                 fuzz_source_file("content/vehicle_groups.xtbl"), fuzz_source_file("content/vehicles.xtbl"),
                 fuzz_source_file("content/vehicle_wheel_surface_effects.xtbl")}));
}

}  // namespace

ZVK_FUZZ_TARGET(vehicle_tables, seeds, run, nullptr);
