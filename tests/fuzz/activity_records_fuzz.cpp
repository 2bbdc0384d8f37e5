// The activity data, the district lists and the delivery records: the text read as each table,
// base and package, the package given back, then every name of the text looked up; the kept
// records must hold within their capacities and ranges.
#include <cstdlib>
#include <string>

#include "activities/activity_records.h"
#include "activities/activity_types.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/districts.h"

namespace {

void check_lists() {
  for (int i = 0; i < DISTRICT_ACTIVITY_LISTS; ++i) {
    const district_activity_list* list = district_activity_list_at(i);
    // Checked before the entries are walked, since a bad count would send the loop past the array.
    if (list->count < 0 || list->count > DISTRICT_ACTIVITY_ENTRIES) abort();
    // A list without a district must be empty.
    if (list->district == DISTRICT_NONE && list->count != 0) abort();
    for (int e = 0; e < list->count; ++e) {
      const district_activity_entry& entry = list->entries[e];
      if (entry.type < 0 || entry.type >= ACTIVITY_TYPE_COUNT) abort();
      // Written as a negated range so that a NaN threshold fails too; with NaN, testing for below
      // 0 or above 1 would let it through.
      if (!(entry.threshold >= 0.0f && entry.threshold <= 1.0f)) abort();
    }
  }
}

void check_name(const char* name) {
  if (const activity_data* r = activity_data_find(name)) {
    // The alert caps must come out in order even when the text gives them reversed, as the red
    // minimum and green maximum of the last seed do.
    if (r->max_alert_cap < r->min_alert_cap || r->script_group_count > ACTIVITY_DATA_SCRIPT_GROUPS) abort();
    // Name to index to record must lead back to the same record.
    if (activity_data_at(activity_data_index(name)) != r) abort();
  }
  if (const delivery_record* d = delivery_record_find(name)) {
    // The times are kept in milliseconds, so a huge number of seconds must not wrap to a negative
    // value.
    if (d->par_time_ms < 0 || d->time_to_complete_ms < 0 || d->time_to_fail_ms < 0) abort();
    // A delivery holds its activity both as an index and as a pointer. Names are checked after the
    // package is unloaded, so a pointer left behind by moved records would show here.
    if (d->activity && activity_data_at(d->record.activity) != d->activity) abort();
  }
}

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  // The copy adds the terminator the parser needs; a zero byte within the input ends the text
  // early.
  const std::string text(reinterpret_cast<const char*>(data), size);
  district_stand_in_clear();
  // Two known districts let the activity lists find a match; the last seed names demo_hills.
  district_stand_in_add(0x20, "demo_harbour", true);
  district_stand_in_add(0x21, "demo_hills", false);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    // -1 marks the base tables and 3, further down, a package.
    activity_tables_read_from(table, -1, "fuzz");
    delivery_tables_read_from(table, -1, "fuzz");
    activity_spawn_table_read_from(table, "fuzz");
    check_lists();
    // A package's records on top, then given back: the base records must be found again.
    const int base_records = activity_data_count();
    const int base_deliveries = delivery_record_count();
    activity_tables_read_from(table, 3, "fuzz");
    delivery_tables_read_from(table, 3, "fuzz");
    activity_tables_unload_dlc();
    delivery_tables_unload_dlc();
    if (activity_data_count() != base_records || delivery_record_count() != base_deliveries) abort();
    // Each element's name is tried against both tables, whatever kind of element it is.
    for (const xml_node* e = table->child; e; e = e->next) {
      char name[96];
      if (xtbl_try_read_string(name, sizeof name, e, "Name")) check_name(name);
    }
    xtbl_close(table);
  }
  // The tables outlive a run, so they are emptied even when the text did not parse; otherwise one
  // input would affect the next.
  activity_tables_clear_records();
  delivery_tables_clear();
  activity_spawn_table_clear();
  district_stand_in_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/activity.xtbl"));
  out.push_back(fuzz_source_file("content/activity_spawn.xtbl"));
  out.push_back(fuzz_source_file("content/activity_timed_delivery.xtbl"));
  // Each part aims at a check above: a control level of 1.5 lies beyond the threshold's range, the
  // times are far too large for 32-bit milliseconds, and the delivery names activity b so that the
  // index and pointer are both in use.
  out.push_back(fuzz_bytes(
      "<root><Table><base_activity><Name>a</Name><disabled>no</disabled><control_limit>x</control_limit>"
      "<korrid_reinforcement>yes</korrid_reinforcement><restoration_time>At Start</restoration_time>"
      "<min_alert_cap>red</min_alert_cap><max_alert_cap>green</max_alert_cap>"
      "<script_groups><script_group_name>g</script_group_name></script_groups>"
      "<reservation_info><vehicle_group>v</vehicle_group></reservation_info>"
      "<voice_info><voice_type>p</voice_type></voice_info><music_info><music_intensity>Light</music_intensity>"
      "<special_score>s</special_score></music_info></base_activity>"
      "<base_activity><Name>b</Name><disabled>no</disabled><control_limit>2</control_limit>"
      "<korrid_reinforcement>no</korrid_reinforcement><restoration_time>x</restoration_time></base_activity>"
      "<activity_spawn_info><Name>demo_hills</Name><activity_list><activity_info><activity_name>Mayhem"
      "</activity_name><control_level>1.5</control_level></activity_info><activity_info><activity_name>Courier"
      "</activity_name><control_level>0.2</control_level></activity_info></activity_list></activity_spawn_info>"
      "<Timed_Delivery><Name>b</Name><Par_Time>99999999999</Par_Time><Time_To_Fail>1e30</Time_To_Fail>"
      "<base_activity_data>b</base_activity_data><Vehicle_Overrides><Vehicle_Hit_Points>-5</Vehicle_Hit_Points>"
      "</Vehicle_Overrides></Timed_Delivery></Table></root>"));
}

}  // namespace

// The last argument is an optional set-up function; none is needed, as each run builds and clears
// its own state.
ZVK_FUZZ_TARGET(activity_records, seeds, run, nullptr);
