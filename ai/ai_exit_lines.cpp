/*
 * Prints the AI's end-of-level summary to standard output, one function per subject, from counters
 * that other modules keep. The functions only read, hold no state of their own and can run in any
 * order, but the characters and counters must still exist when they are called. Apart from
 * ai_exit_line, each first tests a count or a sum of counts and stays silent at zero.
 */
#include "ai/ai_exit_lines.h"

#include <cstdio>

#include "ai/behaviours/captives.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/despawn.h"
#include "ai/behaviours/terrorize.h"
#include "ai/combat/cover_search.h"
#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_obstacles.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/perception/los_table.h"
#include "ai/planner/ai_run_counts.h"
#include "ai/reactions/investigation.h"
#include "ai/reactions/reactions.h"
#include "ai/records/crew_state.h"
#include "ai/search/search_groups.h"
#include "ai/vehicle_actions/chase.h"
#include "ai/vehicle_actions/crews.h"
#include "ai/vehicle_actions/hidden_targets.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "effects/explosions.h"
#include "weapons/weapon_counts.h"

namespace {

// The mean distance of the civilians that fled (and still live) from the last blast; -1 without a
// blast or such a civilian.
float fled_mean_distance_from_blast(const ai_behaviour_counts& b) {
  vector3 blast;
  if (!explosion_last_applied_position(&blast)) return -1.0f;
  float sum = 0.0f;
  int count = 0;
  for (int i = 0; i < b.fled_listed; ++i)
    if (const npc* n = npc_from_handle(b.fled[i])) {
      // Handles that no longer resolve drop out of both the sum and the count: of three listed
      // civilians with one gone and the others at 10 m and 30 m, the mean is 20 m.
      sum += vector3_distance(n->position, blast);
      ++count;
    }
  // The count is tested first because the list may hold no living civilian, which would divide by
  // zero.
  return count ? sum / static_cast<float>(count) : -1.0f;
}

}  // namespace

// What the planning AI and the navigation did over the level, and the characters as it went: those
// with an AI record and those in cover.
void ai_exit_line() {
  struct tally {
    int with_record = 0, in_cover = 0;
  } t;
  // The lambda captures nothing, so the tally reaches it through the user pointer and is cast back
  // inside.
  npcs_for_each(
      [](npc* n, void* user) {
        auto* out = static_cast<tally*>(user);
        // Characters without an AI record are left out of both numbers, so the cover count is
        // always a part of the record count.
        if (!n->ai_info) return;
        ++out->with_record;
        if (human_is_in_cover(n)) ++out->in_cover;
      },
      &t);
  const ai_run_counts c = ai_run_counts_get();
  const search_stats& search = search_stats_get();
  char plans[512] = "";
  size_t used = 0;
  // snprintf returns the length it wanted to write, so used can pass the buffer's size. At 505 of
  // 512 a piece of 12 characters is cut to 6 plus the terminator and used becomes 517. The loop
  // must then stop, or the unsigned size left would wrap to a huge value.
  for (int i = 0; i < c.goal_count && used < sizeof plans; ++i) {
    const int n =
        snprintf(plans + used, sizeof plans - used, "%s%s %d", i ? ", " : "", c.goals[i].name, c.goals[i].plans);
    // A negative result is an output error and has to be caught before the cast to size_t turns it
    // into a huge offset.
    if (n < 0) break;
    used += static_cast<size_t>(n);
  }
  // The casts to long long match %lld whatever 64-bit type the counters have. Arguments must stay
  // in the order of the format, since varargs are matched by position. Live obstacles are the
  // pool's size less its free slots.
  printf(
      "zvk: ai: %d characters with an AI record, %d in cover at exit; %lld replans granted, at most %d in a frame; "
      "plans adopted: %s; %lld path requests granted, %lld paths found, %lld failed; %lld awareness facts written, "
      "%lld line-of-sight rays cast; %d obstacles and %d detour groups live; %d searches started, %d points "
      "searched, at most %d searchers at once; %d investigations started, %d finished\n",
      t.with_record, t.in_cover, static_cast<long long>(c.replans_granted), c.replans_most_in_frame,
      c.goal_count ? plans : "none", static_cast<long long>(c.path_requests), static_cast<long long>(c.paths_found),
      static_cast<long long>(c.paths_failed), static_cast<long long>(c.facts_written),
      static_cast<long long>(ai_los_rays_cast()), NAV_OBSTACLES_MAX - nav_obstacles().free_count(),
      nav_detour_groups_in_use(), search.searches_started, search.points_visited, search.most_participants,
      investigations_started(), investigations_finished());
}

// What the combat and civilian behaviours did, when any of them did something.
void ai_combat_behaviour_exit_line() {
  const ai_behaviour_counts b = ai_behaviour_counts_get();
  const weapon_counts& w = weapon_counts_get();
  // Only these seven counts decide whether the line appears; rounds fired, detonations and shouts
  // heard are printed with it but do not bring it out by themselves.
  if (b.bursts_started + b.civilians_fled + b.shouts_posted + b.ambient_cars + b.director_scenes + b.army_events +
          w.grenades_thrown ==
      0)
    return;
  // The average distance reads -1.00 when there was no blast or no living civilian who fled, so a
  // negative figure means no value.
  printf(
      "zvk: combat behaviour: %d bursts started by NPCs, %d rounds fired by them; %d grenades thrown, %d "
      "detonated; %d civilians fled, %.2f m from the last blast at exit on average; %d ambient cars drove %.2f m; "
      "%d shouts posted, %d heard; %d director scenes and %d army events started\n",
      b.bursts_started, w.npc_rounds_fired, w.grenades_thrown, w.grenades_detonated, b.civilians_fled,
      static_cast<double>(fled_mean_distance_from_blast(b)), b.ambient_cars, static_cast<double>(b.ambient_distance),
      b.shouts_posted, b.shouts_heard, b.director_scenes, b.army_events);
}

void ai_cover_search_exit_line() {
  const ai_cover_search_stats& cover = ai_cover_search_stats_get();
  // The other figures only describe searches, so the number of searches alone decides.
  if (cover.searches > 0)
    printf("zvk: cover searches: %lld searches, at most %d in a frame, %lld frames at the limit of %d\n",
           static_cast<long long>(cover.searches), cover.most_in_frame, static_cast<long long>(cover.frames_at_limit),
           COVER_SEARCHES_PER_FRAME);
}

void ai_vehicle_steps_exit_line() {
  const vehicle_step_stats& steps = vehicle_step_stats_get();
  // One count above zero is enough: a single exit prints the line with the other four as 0.
  if (steps.boardings_walked + steps.boardings_instant + steps.exits + steps.drives_finished + steps.drives_failed > 0)
    printf("zvk: ai vehicle steps: %d boardings walked, %d at once, %d exits, %d drives finished, %d failed\n",
           steps.boardings_walked, steps.boardings_instant, steps.exits, steps.drives_finished, steps.drives_failed);
}

void ai_reactions_exit_line() {
  const int32_t* reacted = reaction_counts_get().started;
  int32_t reactions = 0;
  // The sum runs over every kind, while the format below names its kinds one by one. A new kind
  // would bring the line out through this loop but needs its own words and argument to be seen.
  for (int k = 0; k < REACTION_KINDS; ++k) reactions += reacted[k];
  if (reactions > 0)
    printf(
        "zvk: ai reactions: %d caught their breath, %d to enemies, %d watched, %d pointed out, %d battle cries, %d to "
        "kills, %d to vehicles, %d to taunts, %d at raids' end\n",
        reacted[REACTION_CATCH_BREATH], reacted[REACTION_ENEMY], reacted[REACTION_WATCH], reacted[REACTION_POINT_OUT],
        reacted[REACTION_BATTLE_CRY], reacted[REACTION_KILL], reacted[REACTION_VEHICLE], reacted[REACTION_TAUNT],
        reacted[REACTION_RAID_END]);
}

void ai_chases_exit_line() {
  const chase_stats& chases = chase_stats_get();
  // The index is the kind of chase, and the print below relies on that order: 0 in vehicle, 1
  // holding position, 2 fixed gun, 3 manned gun, 4 flying.
  const int32_t chase_runs = chases.runs[0] + chases.runs[1] + chases.runs[2] + chases.runs[3] + chases.runs[4];
  // Shelled buildings are counted apart from the chase records, so they can bring out the line
  // with no chase run.
  if (chase_runs + chases.speaker_lines + pwn_buildings_shelled() > 0)
    printf(
        "zvk: ai chases: %d in vehicle, %d holding position, %d fixed gun, %d manned gun, %d flying; %d "
        "loudspeaker lines; %d buildings shelled\n",
        chases.runs[0], chases.runs[1], chases.runs[2], chases.runs[3], chases.runs[4], chases.speaker_lines,
        pwn_buildings_shelled());
}

void ai_vehicle_crews_exit_line() {
  const vehicle_crew_stats& crews = vehicle_crew_stats_get();
  // The four counts are independent, so a crew that only dropped someone off still gets its line.
  if (crews.turret_shifts + crews.flyer_takeoffs + crews.drop_offs + crews.recoveries > 0)
    printf("zvk: ai vehicle crews: %d turret shifts, %d flyer take-offs, %d drop-offs, %d recoveries\n",
           crews.turret_shifts, crews.flyer_takeoffs, crews.drop_offs, crews.recoveries);
}

void ai_scripted_behaviour_exit_line() {
  // Each getter is called for the test and again for the print, so they must stay plain reads
  // without side effects.
  if (despawns_on_foot() + despawns_by_vehicle() + custom_behaviour_assignments_made() > 0)
    printf("zvk: scripted behaviour: %d despawned on foot, %d despawned by vehicle, %d custom assignments run\n",
           despawns_on_foot(), despawns_by_vehicle(), custom_behaviour_assignments_made());
}

void ai_captives_exit_line() {
  // Captives and terrorizers share one line, and activity on either side prints both.
  if (captives_freed() + captives_killed() + terrorize_runs() + terrorize_attack_orders() > 0)
    printf("zvk: captives and terrorizers: %d captives freed, %d killed, %d terrorize runs, %d turned to attack\n",
           captives_freed(), captives_killed(), terrorize_runs(), terrorize_attack_orders());
}
