/*
 * Keeps the mission flow record and moves parts of it, with the mission table's completed and
 * started flags, to and from a saved game. Loaders read a word, check the file's error state and
 * only then store it, so a short section leaves the state as it was. The mission table must be
 * filled before sections 8 and 19 load, since both work on its rows.
 */
#include "app/mission_flow.h"

#include <strings.h>

#include "base/cfile.h"
#include "base/message.h"
#include "base/text.h"

mission_flow_state mission_flow;

namespace {

// False with a reason naming the section when the reads ran past its bytes.
bool read_ok(cfile* file, const char* section) {
  if (cf_get_error(file) == CF_ERROR_NONE) return true;
  msg_set("saved %s is cut short", section);
  return false;
}

}  // namespace

// Leaves the running mission, checkpoint start and switches alone; mission_flow_reset covers
// those.
void mission_flow_new_game() {
  mission_flow.start_territory = -1;
  mission_flow.start_district = -1;
  mission_flow.resume_mission = -1;
  mission_flow.loaded_completed_missions = 0;
}

void mission_flow_reset() {
  mission_flow = mission_flow_state{};
  mission_runtime_reset();
}

void mission_state_reset_switches() {
  mission_flow.threaten_actions_disabled = false;
  mission_flow.npc_damage_disabled = false;
}

// Has to run before mission_state_load_2, whose selected mission and started byte it would
// otherwise wipe.
void mission_state_on_world_load() {
  mission_flow.running_mission = -1;
  mission_state_reset_switches();
  mission_runtime_reset();
}

bool mission_state_save(cfile* file, bool mission_checkpoint) {
  int32_t resume = mission_checkpoint ? mission_flow.running_mission : -1;
  return cf_write_int(resume, file) && cf_write_int(static_cast<int32_t>(mission_flow.checkpoint_player_start), file);
}

bool mission_state_load(cfile* file) {
  uint32_t start = static_cast<uint32_t>(cf_read_int(file));
  if (!read_ok(file, "mission state")) return false;
  mission_flow.checkpoint_player_start = start;
  return true;
}

bool district_state_save(cfile* file) { return cf_write_int(0, file); }

bool district_state_load(cfile* file) {
  int32_t count = cf_read_int(file);
  if (!read_ok(file, "district state")) return false;
  if (count != 0) {
    msg_set("saved district state holds %d records; none are kept yet", count);
    return false;
  }
  return true;
}

bool mission_progress_save(cfile* file) {
  // Starts from the loaded word so bits beyond the table survive. With 3 rows, only row 0 done and
  // 0x12 loaded, bits 0 to 2 are rewritten and bit 4 stays, giving 0x11.
  uint32_t bits = mission_flow.loaded_completed_missions;
  for (int i = 0; i < mission_count(); ++i) {
    const uint32_t bit = 1u << i;
    bits = mission_is_completed(i) ? bits | bit : bits & ~bit;
  }
  return cf_write_int(static_cast<int32_t>(bits), file);
}

bool mission_progress_load(cfile* file) {
  uint32_t completed = static_cast<uint32_t>(cf_read_int(file));
  if (!read_ok(file, "mission progress")) return false;
  mission_flow.loaded_completed_missions = completed;
  for (int i = 0; i < mission_count(); ++i) {
    mission_record* m = mission_at(i);
    // Only the completed bit changes; the row's other flags, such as unlocked, are kept.
    m->flags =
        static_cast<uint8_t>((completed >> i) & 1u ? m->flags | MISSION_FLAG_DONE : m->flags & ~MISSION_FLAG_DONE);
  }
  return true;
}

bool mission_state_save_2(cfile* file) { return cf_write_int(mission_flow.running_mission, file); }

bool mission_state_load_2(cfile* file) {
  int32_t running = cf_read_int(file);
  if (!read_ok(file, "mission state")) return false;
  if (running < -1 || running >= mission_count()) {
    msg_set("saved running mission %d is not a mission of the table (%d rows)", running, mission_count());
    return false;
  }
  mission_flow.running_mission = running;
  // Clears the other rows too, so at most one is started; -1 matches no row and clears them all.
  for (int i = 0; i < mission_count(); ++i) mission_at(i)->started = i == running ? MISSION_STARTED : 0;
  return true;
}
