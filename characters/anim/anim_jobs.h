#pragma once
// Animation jobs: the game thread collects one record a player each frame, anim_jobs_run hands the
// records to the job scheduler's workers (priority 3) and runs the records marked for the calling
// thread itself, and anim_jobs_wait runs the records no worker has started yet, waits for the
// workers and empties the batch. A job runs, in
// order, the player's update (0x1), pose (0x2), look controller (0x4) and matrices (0x8).
//
// Between anim_jobs_run and anim_jobs_wait the workers own the submitted players: each touches
// only its player, its linked player (read) and its look controller, and the calls that change an
// owned player (play, set, stop, replace, reset, free, lease) refuse with a reason. A batch holds
// 175 records; later ones come from an overflow list that runs on the calling thread, so every
// player added is posed.

#include <cstdint>

struct anim_look_controller;

constexpr int ANIM_JOB_BATCH = 175;
constexpr int ANIM_JOB_OVERFLOW = 181;  // with the batch, one record for every player
constexpr int ANIM_JOB_PRIORITY = 3;

constexpr uint32_t ANIM_JOB_UPDATE = 0x1;
constexpr uint32_t ANIM_JOB_POSE = 0x2;
constexpr uint32_t ANIM_JOB_LOOK = 0x4;
constexpr uint32_t ANIM_JOB_MATRICES = 0x8;
constexpr uint32_t ANIM_JOB_CALLING_THREAD = 0x10;

struct anim_job {
  anim_look_controller* look = nullptr;  // the owner's controller, run with 0x4
  int player = -1;
  const int32_t* levels = nullptr;  // null: the library's defaults
  int32_t threshold = 0;
  float dt_s = 0.0f;
  uint32_t flags = 0;
};

// A zeroed record of the batch (or, when the batch is full, of the overflow list); null with a
// reason when both are full.
anim_job* anim_job_add();
// The last record added (null when none), marked for the calling thread when the job switch is
// off.
anim_job* anim_job_last();
// Submits the batch and runs the calling thread's records; then the players are owned by the jobs
// until anim_jobs_wait.
void anim_jobs_run();
// Runs the submitted records no worker has started, waits for the others, hands the players back
// and empties the batch.
void anim_jobs_wait();
// Runs one record's steps for its player on the calling thread.
void anim_job_execute(const anim_job& job);
int anim_jobs_count();
// Batches that overflowed their ANIM_JOB_BATCH records onto the calling thread since start-up.
int anim_jobs_overflowed_batches();
// The job switch: off, every record runs on the calling thread.
void anim_jobs_set_enabled(bool on);
bool anim_jobs_enabled();
