#pragma once
// The mission flow: starts a mission of the table and ends it. The start blocks the modal
// activities, locks the spawn types to the row's spawn resource and waits until they are loaded,
// keeps the allied reinforcements away, activates the row's script groups, marks the mission
// started and runs the scripts once. While it runs the flow hears the scripts' mission success and
// failure events and ends the mission in the next frame; it also takes the scripts' requests (end,
// checkpoint save). The end undoes the start, books a success, asks the interface for the result
// screen and, once that has run, the clean-up moves the player to the end warp object. Main thread.

#include <cstdint>

enum mission_outcome : int {
  MISSION_OUTCOME_NONE = 0,
  MISSION_OUTCOME_SUCCESS = 1,
  MISSION_OUTCOME_FAILURE = 2,
};

// Starts the mission of that name; `from_checkpoint` activates the row's checkpoint group in place
// of its start group (a checkpoint saved during the mission reloads into it). False with the reason
// for a name without a row and while a mission runs.
bool mission_start_by_name(const char* name, bool from_checkpoint);
// Once a frame before the scripts: finishes a start waiting for its spawn types, ends the mission
// whose scripts raised success or failure (or asked for the end), saves a requested checkpoint.
void mission_flow_update();
// Ends the running mission with the outcome now; false when none runs.
bool mission_end(int outcome);
// The clean-up once the result screen has run: the player to the end warp object, the requests and
// the unique data cleared.
void mission_end_cleanup();
// The player to the object when it is loaded, as the end warp moves him (a video's warp object).
void mission_player_warp_to(uint32_t object);
// The running mission given up: it ends as failed.
void mission_cancel();
// The outcome the scripts raised for the running mission (MISSION_OUTCOME_NONE before), and the
// failure's explanation text ("" none).
int mission_flow_outcome();
const char* mission_flow_failure_text();
// The mission waits for its spawn types before its start completes.
bool mission_flow_starting();
// A saved game loaded into a running mission: the flow takes it up again (the start's locks and
// switches, the checkpoint group, the outcome listeners); nothing when none runs.
void mission_flow_resume_saved();
// Back to no mission, nothing waiting (a world load, a test).
void mission_flow_clear();

// The run's figures for the scripts' exit line.
struct mission_flow_figures {
  int started = 0, succeeded = 0, failed = 0;
};
const mission_flow_figures& mission_flow_figures_get();
void mission_flow_figures_clear();

// The console's "mission_start NAME" and "mission_end success|failure".
bool mission_flow_console_register();
