#pragma once
// Two services of the character controller: the overlap listener of every character phantom
// (thrown items hit the character, loose keyframed props come alive when walked into) and the
// cast jobs that run the proxies' shape casts of a frame between their begin and finish steps.
//
// The kit's casts share Bullet's dispatcher pools and the world's query counter and are not safe on
// two threads at once, so every cast job runs on the thread that integrates the proxies (the main
// thread), never on the job scheduler's workers, whether there are workers or not. Each job writes
// only its own proxy's collectors.

#include <cstdint>

#include "platform/physics/kit_phantom.h"

struct character_controller;
class kit_character_collector;

constexpr int CHARACTER_CAST_JOB_CAPACITY = 100;

class phantom_overlap_listener : public kit_phantom_listener {
 public:
  bool collidable_added(kit_object_id phantom, kit_object_id other) override;
  void collidable_removed(kit_object_id phantom, kit_object_id other) override {}
};

// The program's one listener, added to every character phantom.
phantom_overlap_listener* character_phantom_overlap_listener();

struct character_cast_job {
  character_controller* owner = nullptr;
  int first = 0;
  int count = -1;  // all of the proxy's gathered collidables
  int kind = 8;
  kit_character_collector* collector = nullptr;
  kit_character_collector* start_collector = nullptr;
  bool ok = false;
};

// A new frame of cast jobs: the pool's records are free again.
void character_cast_jobs_frame_start();
// Takes the next record and runs the controller's casts at once on the calling thread. Beyond the
// 100 records of a frame the cast still runs (on a record of its own) rather than being dropped (a
// dropped cast would leave the collectors empty and the character would walk through what it
// touches).
bool character_cast_job_submit(character_controller* controller);
void character_cast_job_run(character_cast_job* job);
// Every job of the frame is done (they all ran when submitted: nothing to wait for).
void character_cast_jobs_wait();
// Records taken this frame, and casts run beyond the pool.
int character_cast_jobs_used();
int character_cast_jobs_inline();
