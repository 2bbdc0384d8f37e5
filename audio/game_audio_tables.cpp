/*
 * Turns the parsed game audio table into a game_audio_table, resolving foley and category names to
 * numbers through the look-ups the caller passes in. One reader object travels through the helpers
 * and carries the label, the look-ups, the collected number problems and the unknown names already
 * reported. The scalar settings are read first, then the crossovers, then the sounds by kind; a
 * pool that is too small ends the read at the crossovers. Absent elements leave the output as it
 * was, so the caller has to pass a freshly constructed table to get the defaults.
 */
#include "audio/game_audio_tables.h"

#include <cstdio>
#include <new>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "services/audio_services.h"
#include "world/table_fields.h"

namespace {

// Opens this reader's own messages and is handed to table_problems, so that they all name the
// table's kind alike.
constexpr const char* GAME_TABLE_KIND = "game audio table";

// A kind's place in the table below is its number, and game_audio_table::sounds is indexed by the
// same number. Inserting or moving an entry therefore renumbers the kinds behind it for every user
// of a kind number; the trailing numbers are comments only and the compiler does not check them.
struct kind_entry {
  const char* group;
  const char* name;
};

// The kinds by number: each is the element `name` of the group `group` of "UI_Sounds".
constexpr kind_entry KINDS[GAME_AUDIO_SOUND_KINDS] = {
    {"UI_Navigation", "Move_Down"},                                   // 0
    {"UI_Navigation", "Move_Up"},                                     // 1
    {"UI_Navigation", "Slider_Add"},                                  // 2
    {"UI_Navigation", "Slider_Subtract"},                             // 3
    {"UI_Navigation", "Press_Select"},                                // 4
    {"UI_Navigation", "Press_Abort"},                                 // 5
    {"UI_Navigation", "Press_Misc"},                                  // 6
    {"UI_Navigation", "Scroll_Left"},                                 // 7
    {"UI_Navigation", "Scroll_Right"},                                // 8
    {"UI_Navigation", "Bumper_Left"},                                 // 9
    {"UI_Navigation", "Bumper_Right"},                                // 10
    {"UI_Navigation", "Invalid"},                                     // 11
    {"Audio_Menu", "User_Ambience_Adjust"},                           // 12
    {"Audio_Menu", "User_Music_Adjust"},                              // 13
    {"Audio_Menu", "User_SFX_Adjust"},                                // 14
    {"Audio_Menu", "User_Voice_Adjust"},                              // 15
    {"Audio_Menu", "User_Overall_Adjust"},                            // 16
    {"Jetpack", "Boost_Fail_PC"},                                     // 17
    {"Jetpack", "Start_PC"},                                          // 18
    {"Jetpack", "Loop_PC"},                                           // 19
    {"Jetpack", "Release_PC"},                                        // 20
    {"Jetpack", "Boost_Fail_NPC"},                                    // 21
    {"Jetpack", "Start_NPC"},                                         // 22
    {"Jetpack", "Loop_NPC"},                                          // 23
    {"Jetpack", "Release_NPC"},                                       // 24
    {"Jetpack", "Boost_Fail_Walker"},                                 // 25
    {"Jetpack", "Start_Walker"},                                      // 26
    {"Jetpack", "Loop_Walker"},                                       // 27
    {"Jetpack", "Release_Walker"},                                    // 28
    {"Radio_Projected", "Player_Radio_Start"},                        // 29
    {"Radio_Projected", "Radio_Start"},                               // 30
    {"Radio_Projected", "Radio_Stop"},                                // 31
    {"Radio_Projected", "Projected_Start"},                           // 32
    {"Misc", "Heartbeat"},                                            // 33
    {"Misc", "Radiation_start"},                                      // 34
    {"Misc", "Radiation_loop"},                                       // 35
    {"Misc", "Radiation_kill"},                                       // 36
    {"Misc", "Bftp_pickup_tag"},                                      // 37
    {"Misc", "Bftp_arm_bomb"},                                        // 38
    {"Weapon_Cabinet", "Weapon_cabinet_scroll_up"},                   // 39
    {"Weapon_Cabinet", "Weapon_cabinet_scroll_down"},                 // 40
    {"Weapon_Cabinet", "Weapon_cabinet_open"},                        // 41
    {"Weapon_Cabinet", "Weapon_cabinet_close"},                       // 42
    {"Weapon_Upgrade", "Weapon_upgrade_menu_open"},                   // 43
    {"Weapon_Upgrade", "Weapon_upgrade_menu_closed"},                 // 44
    {"Weapon_Upgrade", "Weapon_upgrade_purchase"},                    // 45
    {"Weapon_Upgrade", "Weapon_upgrade_no_purchase"},                 // 46
    {"Timers", "Clock_appears"},                                      // 47
    {"Timers", "One_minute_remains"},                                 // 48
    {"Timers", "Ten_seconds_remains"},                                // 49
    {"Timers", "Final_seconds_remain"},                               // 50
    {"Wrecking_crew", "Weapon_fired"},                                // 51
    {"Wrecking_crew", "Red_barrel_destroyed"},                        // 52
    {"Wrecking_crew", "Blue_barrel_destroyed"},                       // 53
    {"Wrecking_crew", "Countdown_number"},                            // 54
    {"Wrecking_crew", "Countdown_go"},                                // 55
    {"Wrecking_crew", "Match_won"},                                   // 56
    {"Wrecking_crew", "Round_won_stamp"},                             // 57
    {"Wrecking_crew", "Round_over"},                                  // 58
    {"General_sounds", "Alert_changed"},                              // 59
    {"General_sounds", "Alert_changed_to_red"},                       // 60
    {"General_sounds", "Player_dies"},                                // 61
    {"General_sounds", "Handbook_entry_pop_up"},                      // 62
    {"General_sounds", "New_mission_pop_up"},                         // 63
    {"General_sounds", "Other_pop_ups"},                              // 64
    {"General_sounds", "Tooltip_pop_ups"},                            // 65
    {"General_sounds", "Pause_menu_open"},                            // 66
    {"Map_sounds", "Map_scroll"},                                     // 67
    {"Map_sounds", "Select_poi"},                                     // 68
    {"Map_sounds", "Gps_placed"},                                     // 69
    {"Map_sounds", "Gps_removed"},                                    // 70
    {"Map_sounds", "Zoom_in"},                                        // 71
    {"Map_sounds", "Zoom_out"},                                       // 72
    {"Map_sounds", "Map_open"},                                       // 73
    {"Map_sounds", "Map_close"},                                      // 74
    {"Map_sounds", "Activity_lock"},                                  // 75
    {"Minimap_sounds", "Zoom_in"},                                    // 76
    {"Minimap_sounds", "Zoom_out"},                                   // 77
    {"Mission_sounds", "Mission_briefing_intro"},                     // 78
    {"Mission_sounds", "Mission_briefing_outro"},                     // 79
    {"Mission_sounds", "Mission_heading"},                            // 80
    {"Mission_sounds", "Mission_text"},                               // 81
    {"Mission_sounds", "Mission_complete"},                           // 82
    {"Mission_sounds", "Mission_fail"},                               // 83
    {"Mission_sounds", "Mission_point_tally_alr"},                    // 84
    {"Mission_sounds", "Mission_complete_text_hit"},                  // 85
    {"Ants_vs_magnifying_glass_sounds", "AVMG_target_enemy"},         // 86
    {"Ants_vs_magnifying_glass_sounds", "AVMG_zoom_to_convoy"},       // 87
    {"Ants_vs_magnifying_glass_sounds", "AVMG_stop_zoom_to_convoy"},  // 88
    {"Activity_sounds", "Activity_complete"},                         // 89
    {"Activity_sounds", "Activity_failed"},                           // 90
    {"Misc", "District_liberated"},                                   // 91
    {"Misc", "Liberation_countdown_loop"},                            // 92
    {"Misc", "Liberation_countdown_done"},                            // 93
    {"Misc", "Unlock_popup"},                                         // 94
    {"Misc", "Unlock_slam"},                                          // 95
    {"Misc", "Target_destroyed"},                                     // 96
    {"Misc", "Rocket_lockon"},                                        // 97
    {"Popup_sounds", "Killing_spree"},                                // 98
    {"Popup_sounds", "Propeganda"},                                   // 99
    {"Popup_sounds", "Mayhem_started"},                               // 100
    {"Morale_sounds", "Moral_meter_appears"},                         // 101
    {"Morale_sounds", "Moral_meter_lowers"},                          // 102
    {"Morale_sounds", "Moral_meter_raises"},                          // 103
    {"Morale_sounds", "Control_meter_appears"},                       // 104
    {"Morale_sounds", "Control_meter_lowers"},                        // 105
    {"Morale_sounds", "Control_meter_mission_unlocks"},               // 106
    {"Morale_sounds", "Control_meter_mission_complete"},              // 107
    {"Multiplayer_sounds", "Select_Start"},                           // 108
    {"Multiplayer_sounds", "Camera_switch"},                          // 109
    {"Multiplayer_sounds", "Player_death"},                           // 110
    {"Multiplayer_sounds", "Player_hits_player"},                     // 111
    {"Multiplayer_sounds", "Player_kills_player"},                    // 112
    {"Multiplayer_sounds", "Player_respawns"},                        // 113
    {"Multiplayer_sounds", "Target_repair"},                          // 114
    {"Multiplayer_sounds", "Target_destroyed"},                       // 115
    {"Multiplayer_sounds", "Target_unlocked"},                        // 116
    {"Multiplayer_sounds", "Engineer_killed"},                        // 117
    {"Multiplayer_sounds", "Player_became_engineer"},                 // 118
    {"Multiplayer_sounds", "Engineer_passed_to_other_player"},        // 119
    {"Multiplayer_sounds", "Destruction_point_scored"},               // 120
    {"Multiplayer_sounds", "Flag_dropped"},                           // 121
    {"Multiplayer_sounds", "Flag_taken"},                             // 122
    {"Multiplayer_sounds", "Flag_captured"},                          // 123
    {"Multiplayer_sounds", "Flag_returned"},                          // 124
    {"Multiplayer_sounds", "Bag_picked_up"},                          // 125
    {"Multiplayer_sounds", "Bag_dropped"},                            // 126
    {"Multiplayer_sounds", "Bag_team_picked_up"},                     // 127
    {"Multiplayer_sounds", "Bag_team_dropped"},                       // 128
    {"Multiplayer_sounds", "Xp_gain"},                                // 129
};

// The limits are inclusive, and a value already inside them comes back unchanged: with 1 and 20,
// 0.5 gives 1, 4 gives 4 and 25 gives 20.
float table_clamped(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// The names met unknown in one read, so that each is said once.
struct unknown_names {
  // Limits the memory of one read to 64 names. When it is full a further new name is not stored,
  // so first_time returns true for it at each meeting and its message can repeat.
  static constexpr int KEPT = 64;
  uint32_t crcs[KEPT] = {};
  int count = 0;

  bool first_time(const char* name) {
    // Names are compared by checksum alone, which spares keeping their text; two names with the
    // same checksum count as one, and the second goes unreported.
    const uint32_t crc = crc_string(name, 0);
    for (int i = 0; i < count; ++i)
      if (crcs[i] == crc) return false;
    if (count < KEPT) crcs[count++] = crc;
    return true;
  }
};

// The state of one read. It holds references to the caller's look-ups and to the problems object,
// so it must not outlive game_audio_table_read, which builds it on the stack. The unknown names
// start empty with it, which makes "once" mean once per read.
struct reader {
  const char* label;
  const game_audio_names& names;
  table_problems& problems;
  unknown_names unknown;

  // The foley's id; an unknown name gives -1 and is said the first time it is met.
  foley_id foley(const char* name, const char* what) {
    // Without a look-up every name counts as unknown. The result -1 goes back to the caller as a
    // value, not as an error: the sounds store it, while the crossovers drop their entry.
    const int id = names.foley ? names.foley(name) : -1;
    if (id != -1) return id;
    if (unknown.first_time(name))
      debug_printf("The %s \"%s\": the foley \"%s\" of %s can't be found\n", GAME_TABLE_KIND, label, name, what);
    return -1;
  }
};

// The table holds percents and the game fractions, so the value is divided by 100 before it is
// clamped, and `low` and `high` are fractions too. With limits 0.1 and 0.9, 65 gives 0.65, while 5
// becomes 0.05 and then 0.1. When no number is had, `out` keeps its default.
void read_percent(float* out, const xml_node* group, const char* key, float low, float high, reader& r) {
  float percent = 0.0f;
  if (table_optional_float(&percent, group, key, r.problems)) *out = table_clamped(percent / 100.0f, low, high);
}

// Like read_percent but without the division: the limits are in the table's own unit, and `out` is
// left alone when no number is had.
void read_clamped(float* out, const xml_node* group, const char* key, float low, float high, reader& r) {
  float value = 0.0f;
  if (table_optional_float(&value, group, key, r.problems)) *out = table_clamped(value, low, high);
}

void read_low_health(const xml_node* group, reader& r, game_audio_low_health* out) {
  // A table without the group keeps every default, including an empty category list.
  if (!group) return;
  read_percent(&out->below, group, "Adjustment_Below_Health", 0.1f, 0.9f, r);
  // The default of this field, 0, lies below the range allowed here, so it survives only when the
  // table leaves the element out; a table that gives 0 ends up with 0.1.
  read_percent(&out->above, group, "Adjustment_Above_Health", 0.1f, 0.9f, r);
  read_clamped(&out->max_low_pass, group, "Max_Low_Pass", 0.0f, 1.0f, r);
  read_percent(&out->min_volume, group, "Min_Vol_Level", 0.1f, 1.0f, r);
  read_clamped(&out->fade_rate, group, "Fade_Rate", 0.01f, 100.0f, r);
  const xml_node* list = xtbl_find(group, "Categories");
  // Starts the list over, so reading into a table that was filled before replaces its categories
  // instead of adding to them.
  out->category_count = 0;
  // The limit counts the categories that resolved, not the elements seen. With 12 elements of
  // which 3 are unknown, all 9 known ones are kept; with 12 known ones the loop ends after the
  // tenth, before the array would overflow.
  for (const xml_node* c = xml_find_child(list, "Category"); c && out->category_count < GAME_AUDIO_FILTER_CATEGORIES;
       c = xml_find_next(list, c, "Category")) {
    const char* name = xml_get_text(c);
    // Without a category look-up each element is passed over, so the count stays 0 and nothing is
    // reported.
    if (!name || !name[0] || !r.names.category) continue;
    const int index = r.names.category(name);
    // An unknown category is dropped without a message, unlike an unknown foley.
    if (index >= 0) out->categories[out->category_count++] = index;
  }
}

// Found from the entity in one place: "two_d_three_d" is the element that holds the entries, and
// "Crossover" only wraps it.
const xml_node* crossover_entries(const xml_node* entity) {
  return xtbl_find(xtbl_find(entity, "Crossover"), "two_d_three_d");
}

// The pairs whose two names both resolve, from the pool (counted only without one).
bool read_crossovers(const xml_node* entity, reader& r, mempool_base* pool, game_audio_table* out) {
  const xml_node* entries = crossover_entries(entity);
  // The upper bound for the pairs, as it also counts entries that are later skipped. The block has
  // to be sized before any name is resolved, so 5 entries with one unknown name take room for 5
  // pairs and give a crossover_count of 4.
  const int capacity = xml_count_children(entries, "Entry");
  out->crossovers = nullptr;
  out->crossover_count = 0;
  // Having no entries is a valid table: the pointer stays null, the count stays 0 and the pool is
  // not asked for an empty block.
  if (capacity == 0) return true;
  if (pool) {
    void* block =
        pool->allocate(sizeof(game_audio_crossover) * static_cast<size_t>(capacity), alignof(game_audio_crossover));
    // The only failure of this function. Pointer and count were cleared above, so the output then
    // describes an empty list.
    if (!block) {
      msg_set("The %s \"%s\": %d crossovers do not fit the audio pool", GAME_TABLE_KIND, r.label, capacity);
      return false;
    }
    out->crossovers = static_cast<game_audio_crossover*>(block);
  }
  for (const xml_node* e = xml_find_child(entries, "Entry"); e; e = xml_find_next(entries, e, "Entry")) {
    const char* two = table_text(e, "Two");
    const char* three = table_text(e, "Three");
    if (!two || !three) continue;
    // Both names are looked up before either result is tested, so an entry with two unknown names
    // reports both in the same read.
    const foley_id two_d = r.foley(two, "a crossover");
    const foley_id three_d = r.foley(three, "a crossover");
    if (two_d == -1 || three_d == -1) continue;
    // The pool gives raw memory, so each pair is constructed in place. Kept pairs are packed from
    // the front without gaps. With a null pool the pointer is null and only the count grows, so a
    // count above 0 does not prove that there are pairs to read.
    if (out->crossovers) new (&out->crossovers[out->crossover_count]) game_audio_crossover{two_d, three_d};
    ++out->crossover_count;
  }
  return true;
}

void read_sounds(const xml_node* sounds, reader& r, game_audio_table* out) {
  if (!sounds) return;
  for (int kind = 0; kind < GAME_AUDIO_SOUND_KINDS; ++kind) {
    const char* name = table_text(xtbl_find(sounds, KINDS[kind].group), KINDS[kind].name);
    // A kind the file does not name keeps its earlier value, 0 in a fresh table, which tells it
    // apart from the -1 of a name that did not resolve.
    if (!name) continue;
    // Tells the reader of an unknown-foley message where the name stood, for example
    // "Jetpack/Loop_PC". As a name is normally said once, only the first kind using it is shown.
    char what[96];
    snprintf(what, sizeof what, "%s/%s", KINDS[kind].group, KINDS[kind].name);
    out->sounds[kind] = r.foley(name, what);
  }
}

}  // namespace

// The range is checked before the array is indexed, so a kind of -1 or 130 gives null instead of
// reading outside the table.
const char* game_audio_kind_group(int kind) {
  return kind >= 0 && kind < GAME_AUDIO_SOUND_KINDS ? KINDS[kind].group : nullptr;
}

// An element name alone does not identify a kind: "Zoom_in" is both 71 and 76, "Zoom_out" both 72
// and 77, and "Target_destroyed" both 96 and 115. A search by name has to add the group or accept
// the first match.
const char* game_audio_kind_name(int kind) {
  return kind >= 0 && kind < GAME_AUDIO_SOUND_KINDS ? KINDS[kind].name : nullptr;
}

bool game_audio_table_read(const xml_node* table, const char* label, const game_audio_names& names, mempool_base* pool,
                           game_audio_table* out) {
  // The label goes into "%s" formats, so a null one is replaced by an empty string before anything
  // can print it.
  const char* text = label ? label : "";
  table_problems problems{GAME_TABLE_KIND, text};
  reader r{text, names, problems, {}};
  const xml_node* entity = xtbl_find(table, "NewEntity");
  read_clamped(&out->radio_distance, entity, "Clear_or_Radio_distance", 1.0f, 20.0f, r);
  read_low_health(xtbl_find(entity, "Low_Health_Settings"), r, &out->low_health);
  // Ends the read with the reason the pool failure has set. By then the radio distance and the
  // low-health settings are already written, while the sounds are untouched, so a false result can
  // leave `out` partly filled.
  if (!read_crossovers(entity, r, pool, out)) return false;
  const xml_node* sounds = xtbl_find(entity, "UI_Sounds");
  // The group inside the entity wins; the one beside it is looked at only when the entity has
  // none, and the two are never merged.
  read_sounds(sounds ? sounds : xtbl_find(table, "UI_Sounds"), r, out);
  // Number problems are gathered over the whole read and decide the result here. Unknown foley
  // names are not among them: they are only printed, so a table with missing foleys still reads as
  // good.
  return problems.report();
}

// Runs the game's own reader into a table that is thrown away, so the check accepts exactly the
// numbers the game accepts. The null pool means crossovers are counted and never fail for space.
// No category look-up is set, so category names are not checked.
bool game_audio_table_check(const xml_node* table, const char* label) {
  game_audio_names names;
  names.foley = audio_services_get().foley_find;
  game_audio_table read;
  return game_audio_table_read(table, label, names, nullptr, &read);
}
