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

void mission_flow_new_game() {
  mission_flow.start_territory = -1;
  mission_flow.start_district = -1;
  mission_flow.resume_mission = -1;
}

void mission_flow_reset() { mission_flow = mission_flow_state{}; }

void mission_state_reset_switches() {
  mission_flow.threaten_actions_disabled = false;
  mission_flow.npc_damage_disabled = false;
}

// MINIMAL: the mission scripts subsystem: the mission runtime's world-load resets; only the
// switches are cleared.
void mission_state_on_world_load() { mission_state_reset_switches(); }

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
  return cf_write_int(static_cast<int32_t>(mission_flow.completed_missions), file);
}

bool mission_progress_load(cfile* file) {
  uint32_t completed = static_cast<uint32_t>(cf_read_int(file));
  if (!read_ok(file, "mission progress")) return false;
  mission_flow.completed_missions = completed;
  return true;
}

bool mission_state_save_2(cfile* file) { return cf_write_int(mission_flow.running_mission, file); }

bool mission_state_load_2(cfile* file) {
  int32_t running = cf_read_int(file);
  if (!read_ok(file, "mission state")) return false;
  if (running < -1) {
    msg_set("saved running mission %d is not a mission", running);
    return false;
  }
  mission_flow.running_mission = running;
  // A saved game resumes its mission past its start.
  mission_flow.mission_started = running >= 0;
  return true;
}
