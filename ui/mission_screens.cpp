/*
 * Starts a mission from its start node and delays the clean-up after a mission's end. A request
 * fills the single record and arms its countdown; the per-frame call lowers it and finally runs
 * the clean-up.
 */
#include "ui/mission_screens.h"

#include "app/missions.h"
#include "base/message.h"
#include "base/say_once.h"
#include "base/text.h"
#include "script/mission_flow.h"
#include "world/level_objects/start_nodes.h"

namespace {

mission_result_seen g_result;

}  // namespace

void mission_briefing_open(object* start_node) {
  const object_mission_start_node* node = mission_start_node_from_object(start_node);
  const mission_record* row = node ? mission_at(node->mission) : nullptr;
  if (!row) return;
  if (!mission_start_by_name(row->name, false)) say_once_like("missions", "%s\n", thread_scratch_text());
}

bool mission_result_request(const mission_end_record& record) {
  if (g_result.pending) return false;
  str_ncopy(g_result.mission, record.mission ? record.mission : "", sizeof g_result.mission);
  g_result.succeeded = record.succeeded;
  g_result.pending = true;
  g_result.frames_left = MISSION_RESULT_FRAMES;
  ++g_result.requests;
  return true;
}

void mission_result_frame() {
  // From 3, the calls leave 2, 1 and 0, so the third one goes on to the clean-up.
  if (!g_result.pending || --g_result.frames_left > 0) return;
  // Cleared first, so a request made during the clean-up is not refused as a second one.
  g_result.pending = false;
  mission_end_cleanup();
}

const mission_result_seen& mission_result_last() { return g_result; }
void mission_result_clear() { g_result = mission_result_seen{}; }
