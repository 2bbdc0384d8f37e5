/*
 * Turns nearby corpses, turrets, vehicles, projectiles and buildings into scored facts in one
 * NPC's awareness, and describes heavy falling or thrown objects as threats. The scan functions
 * walk the world's type lists or the projectile pool and hand candidates to the note and assess
 * functions, which filter by range and state, build flags and write an entry. Projectile and
 * building scans first copy what they need from the old facts, then clear the kind and rebuild it,
 * so that order matters. Urgent hazards, stuck projectiles and unsafe buildings also ask the
 * planner to replan. Discovery marks live on the corpse itself and are shared by its finders.
 */
#include "ai/perception/perception.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/perception/ai_budgets.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/planner.h"
#include "ai/records/npc_ai_fields.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/stimuli.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "destruction/object_mover.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "services/activity_services.h"
#include "weapons/projectile.h"
#include "weapons/shot_record.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/alert_notes.h"
#include "world/explosion_info.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
// The _SQ ranges are compared with squared distances, so 400 means 20 m and 2500 means 50 m; the
// other ranges are plain metres, and YOUNG_CHARGE_MS is in milliseconds.
constexpr float CORPSE_RANGE_SQ = 400.0f;
constexpr float TURRET_RANGE_SQ = 2500.0f;
constexpr float MIN_ESTIMATE_SPEED = 0.1f;
constexpr float LAUNCHER_SEEN_RANGE = 10.0f;
constexpr float REST_SEEN_RANGE = 5.0f;
constexpr float KEEP_UNSEEN_RANGE = 40.0f;
constexpr float FAST_PROJECTILE = 50.0f;
constexpr uint32_t EVADE_REASON = 0x10;
constexpr int32_t YOUNG_CHARGE_MS = 2500;
constexpr int BUILDING_CANDIDATES = 20;
constexpr float BUILDING_QUERY_RANGE = 40.0f;
constexpr float ON_GROUND_MARGIN = 1.25f;

human* human_of_object(object* o) { return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr; }

float dist_sq(const vector3& a, const vector3& b) { return vector3_distance_squared(a, b); }

void replan(ai_awareness* a) {
  if (a->owner) ai_planner_request_replan(&a->owner->planner);
}

bool is_local_player(const human* h) {
  const player* p = local_player_get();
  return h && p && h->handle == p->handle;
}

int team_attitude(int a, int b) {
  // Checks both indices before the attitude lookup, so a character or object with no valid team,
  // such as -1, yields ATTITUDE_NONE.
  if (a < 0 || a >= TEAM_COUNT || b < 0 || b >= TEAM_COUNT) return ATTITUDE_NONE;
  return team_get_attitude(a, b);
}

// The flag of an occupant's or operator's attitude: 0x80 hostile, 0x100 friendly or allied, else 0x200.
uint32_t attitude_bit(int attitude) {
  if (attitude == ATTITUDE_HOSTILE) return AI_PF_HOSTILE;
  if (attitude == ATTITUDE_FRIENDLY || attitude == ATTITUDE_ALLIED) return AI_PF_FRIENDLY;
  return AI_PF_OTHER;
}

// Half the diagonal of the object's local box.
float half_diagonal(object* o) {
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  return vector3_length(hi - lo) * 0.5f;
}

// Position after free fall without drag, where 4.9 is half of gravity's 9.8 m/s². Something moving
// up at 10 m/s is 20 - 19.6 = 0.4 m above its start after 2 s.
vector3 fall(const vector3& from, const vector3& velocity, float seconds) {
  return from + velocity * seconds - vector3{0.0f, 4.9f * seconds * seconds, 0.0f};
}

int weapon_class_of(const weapon_info* info) { return info ? info->weapon_class : -1; }

ai_corpse_shout_log g_corpse_shouts;

bool ai_raid_targets_building(object* building) { return activity_services_get().raid_targets_building(building); }

}  // namespace

// ---- corpses ----

bool ai_notice_corpse(ai_awareness* a, human* c) {
  // Missing arguments count as handled and give true; false is returned only for a corpse more
  // than 20 m away.
  if (!a || !a->npc || !c) return true;
  human* n = a->npc;
  if (dist_sq(n->position, c->position) > CORPSE_RANGE_SQ) return false;
  if (c != n) {
    const int attitude = team_attitude(n->team, c->team);
    if (attitude == ATTITUDE_HOSTILE) {
      // The mark sits on the corpse, so once one enemy has seen it the sight test is skipped for
      // the others. A hostile corpse stops here: it gives no corpse fact, no suspicion and no
      // shout.
      if (!(c->ai_marks.flags & HUMAN_AI_CORPSE_SEEN_BY_ENEMY) && ai_can_see_object(a, c))
        c->ai_marks.flags |= HUMAN_AI_CORPSE_SEEN_BY_ENEMY;
      return true;
    }
    if (attitude != ATTITUDE_FRIENDLY && attitude != ATTITUDE_ALLIED) return true;
  }
  // The fact is written before the discovery test, so an NPC in range remembers a friendly corpse
  // even if it cannot see it or another has already found it. Only the first to see it goes on to
  // speak, suspect and shout, because the discovered mark is set once on the corpse.
  ai_note_corpse(a, c);
  if ((c->ai_marks.flags & HUMAN_AI_CORPSE_DISCOVERED) || !ai_can_see_object(a, c)) return true;
  c->ai_marks.flags |= HUMAN_AI_CORPSE_DISCOVERED;
  if (!ai_awareness_head(a, AI_AW_ENEMY_LOCATION) && ai_awareness_head(a, AI_AW_CLOSEST_ALLY))
    ai_say(n, "amb_rep_ally_body");
  // Without a recorded attacker the local player is blamed. A recorded attacker whose handle no
  // longer gives a human does not fall back to the player: killer stays null and the reaction ends
  // with the discovery.
  const object_handle blamed = c->status.last_attacker;
  const player* p = local_player_get();
  human* killer =
      blamed != OBJECT_HANDLE_NONE ? human_from_handle(blamed) : (p ? human_from_handle(p->handle) : nullptr);
  if (!killer || !objects_are_hostile(killer, n)) return true;
  ai_suspect_enemy(a, killer, c->position, 5.0f, true);
  ai_post_corpse_shout(n, c, killer);
  return true;
}

void ai_note_corpse(ai_awareness* a, human* c) {
  if (!a || !a->npc || !c || !c->is_dead()) return;
  const float value = ai_score_distance_sq(dist_sq(c->position, a->npc->position), 20.0f, 20.0f);
  // Living humans were turned away above, so callers need not test for death themselves. A score
  // of 10 or less also earns the near flag.
  ai_awareness_note_object(a, c, AI_AW_CORPSE, value, value <= 10.0f ? AI_AW_F_NEAR : 0u, AI_AW_WRITE);
}

// The hearer's side of the shout posted by ai_notice_corpse: it records the corpse and suspects
// the same human at the corpse's position, with the same 5.0 and without looking. Hostility to the
// suspect is not tested again here.
void ai_react_corpse_shout(ai_awareness* a, human* corpse, human* suspect) {
  if (!a || !corpse || !suspect) return;
  ai_note_corpse(a, corpse);
  ai_suspect_enemy(a, suspect, corpse->position, 5.0f, true);
}

void ai_scan_corpses(ai_awareness* a) {
  if (!a || !a->npc) return;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  // The type list holds indices into w.objects, not pointers, so the object array is tested in the
  // loop condition and a slot may still be empty.
  for (int i = 0; w.objects && i < list.count; ++i) {
    human* h = human_of_object(w.objects[list.items[i]]);
    if (h && h->is_dead()) ai_notice_corpse(a, h);
  }
}

// ---- turrets and vehicles ----

bool ai_note_turret(ai_awareness* a, object* o) {
  turret* t = turret_from_object(o);
  if (!a || !a->npc || !t) return false;
  human* n = a->npc;
  // missing: the world model's "script suppressed" flag; a streamed-in turret is live.
  if (!t->is_streamed_in() || t->is_dead() || !turret_is_usable(t, false)) return false;
  // Turrets mounted on a vehicle get no fact of their own here.
  if (t->flags & TURRET_F_ON_VEHICLE) return false;
  const float d2 = dist_sq(n->position, t->position);
  if (d2 > TURRET_RANGE_SQ) return false;
  uint32_t flags = 0;
  // Operating the turret itself takes precedence over any attitude flag; a turret whose operator
  // handle gives no human keeps no attitude flag at all.
  if (t->operator_handle == n->handle) {
    flags = AI_PF_OWN;
  } else if (human* op = human_from_handle(t->operator_handle)) {
    flags = attitude_bit(human_get_attitude(n, op));
  }
  const float value = ai_score_linear(std::sqrt(d2), 20.0f, 50.0f);
  if (value <= 10.0f) flags |= AI_AW_F_NEAR;
  return ai_awareness_note_object(a, t, AI_AW_TURRET, value, flags, AI_AW_WRITE) != nullptr;
}

bool ai_note_vehicle(ai_awareness* a, object* v) {
  if (!a || !a->npc || !v || v->type != OBJECT_TYPE_VEHICLE) return false;
  human* n = a->npc;
  const character_vehicle_services& vs = character_vehicle_services_get();
  const int vclass = vs.vehicle_class(v);
  // Heavy vehicles are noticed from farther off, near within 60 m and up to 120 m instead of 20 m
  // and 50 m. They also get the movement flags below, but no run-over estimate.
  const bool heavy = v->subtype == VEHICLE_SUBTYPE_WALKER || vclass == 3 || vclass == 4;
  const float near_d = heavy ? 60.0f : 20.0f, far_d = heavy ? 120.0f : 50.0f;
  const float d2 = dist_sq(n->position, v->position);
  if (d2 > far_d * far_d) return false;
  const bool on_foot = n->vehicle_handle == OBJECT_HANDLE_NONE;
  const bool estimate = on_foot && !heavy;
  uint32_t flags = 0;
  // At least one seat is asked, even when the service reports none.
  const int seats = std::max(vs.vehicle_seat_count(v), 1);
  for (int seat = 0; seat < seats; ++seat) {
    human* rider = vs.vehicle_get_occupant(v, seat);
    if (!rider) continue;
    if (rider == n) {
      flags |= AI_PF_OWN | AI_PF_OCCUPIED;
      continue;
    }
    // Flags add up over the riders, so a mixed crew can carry hostile and friendly bits together,
    // and the NPC's own seat adds AI_PF_OWN beside them.
    flags |= AI_PF_OCCUPIED | attitude_bit(team_attitude(n->team, rider->team));
  }
  if (heavy) {
    flags |= AI_PF_HEAVY;
    const vector3 velocity = vs.vehicle_velocity(v);
    const float speed = vector3_length(velocity);
    if (speed <= 0.5f) flags |= AI_PF_STILL;
    const vector3 toward = vector3_normalized_safe(n->position - v->position);
    // Oncoming means the velocity points within 60 degrees of the direction to the NPC (cosine
    // above 0.5). The speed test comes first to avoid dividing by zero; a vehicle creeping at 0.4
    // m/s can be both still and oncoming.
    if (speed > 0.0f && vector3_dot(toward, velocity * (1.0f / speed)) > 0.5f) flags |= AI_PF_ONCOMING;
  }
  if (d2 <= near_d * near_d) flags |= AI_AW_F_NEAR;
  float d = std::sqrt(d2);
  // Only an NPC on foot facing a light vehicle considers being run over. The hazard is noted when
  // a hit is predicted and the NPC has reason to notice: a player it is friendly to has a player
  // rider aboard, the vehicle is within 10 m, or it is in sight.
  if (estimate) {
    ai_threat_estimate e;
    threat_estimate(v, n, &e);
    bool rider_player = false;
    for (int seat = 0; seat < seats && !rider_player; ++seat) {
      human* rider = vs.vehicle_get_occupant(v, seat);
      rider_player = rider && rider->is_player;
    }
    const player* p = local_player_get();
    const bool warn = (rider_player && p && objects_are_friendly(n, p)) || d2 <= 100.0f || ai_can_see_object(a, v);
    if (e.will_hit && warn) ai_note_hazard(a, v, e.time * e.miss);
    // From here the score uses the estimate's distance, while the near flag above was decided from
    // the distance between positions, so the two can disagree.
    d = e.distance;
  }
  // missing: the vehicles' "unperceived" marks; every vehicle is perceived.
  const float value = d <= near_d ? 10.0f * d / near_d : 10.0f + 10.0f * (d - near_d) / (far_d - near_d);
  return ai_awareness_note_object(a, v, AI_AW_VEHICLE, value, flags, AI_AW_WRITE) != nullptr;
}

void ai_scan_vehicles(ai_awareness* a) {
  if (!a || !a->npc) return;
  world& w = world_main();
  for (uint8_t type : {OBJECT_TYPE_TURRET, OBJECT_TYPE_VEHICLE}) {
    const world_object_list& list = w.type_lists[type];
    for (int i = 0; w.objects && i < list.count; ++i) {
      object* o = w.objects[list.items[i]];
      if (!o) continue;
      if (type == OBJECT_TYPE_TURRET)
        ai_note_turret(a, o);
      else
        ai_note_vehicle(a, o);
    }
  }
}

// ---- hazards ----

ai_awareness_entry* ai_note_hazard(ai_awareness* a, object* o, float urgency) {
  if (!a || !o) return nullptr;
  // The head must be read before the new entry is written, or the hazard could be compared with
  // itself. Lower values are more urgent, and the margin of 1 stops small changes from causing
  // replans: against a head of 6, an urgency of 5.5 does not replan but 4.5 does.
  const ai_awareness_entry* head = ai_awareness_head(a, AI_AW_HAZARD);
  if (!head || urgency < head->value - 1.0f) replan(a);
  const bool is_projectile = o->type == OBJECT_TYPE_ITEM && o->subtype == OBJECT_SUBTYPE_PROJECTILE;
  return ai_awareness_note_object(a, o, AI_AW_HAZARD, urgency, is_projectile ? AI_PF_PROJECTILE_HAZARD : 0u,
                                  AI_AW_WRITE);
}

// ---- projectiles ----

namespace {

// The evade reaction to a new most urgent projectile hazard.
void evade_reaction(ai_awareness* a, const ai_awareness_entry* hazard, bool damaging, int rel) {
  npc_ai_info* info = a->owner;
  if (!info) return;
  // The combat timer is extended before the early return, so a further threat prolongs combat even
  // while an evade is pending or a hazard is already the current target.
  ai_combat_timer_extend(damaging ? 4.0f : 7.0f, info);
  const ai_awareness_entry* target = ai_awareness_current_entry(a);
  if (ai_reaction_pending(info, EVADE_REASON) || (target && target->kind == AI_AW_HAZARD)) return;
  replan(a);
  const int band = ai_combat_band(info);
  const ai_evade_reaction_row& row = AI_EVADE_REACTION_TABLE[band];
  const int32_t delay = random_int_range(row.delay_min_ms, row.delay_max_ms);
  int level = ai_evade_level_draw(band, damaging);
  // A level 1 evade is dropped when the relation to the thrower is above zero; higher levels are
  // kept. Level 0 is still stored in evade_level but requests no reaction.
  if (level == 1 && rel > 0) level = 0;
  info->evade_level = level;
  if (level != 0) ai_request_reaction_to_entry(hazard->handle, AI_AW_HAZARD, delay, info, EVADE_REASON);
}

float projectile_danger_radius(const ai_awareness* a, const projectile* p, int cls) {
  const explosion_info* blast = p->winfo ? p->winfo->explosion : nullptr;
  if (cls == WEAPON_CLASS_THROWN_CHARGE && blast) {
    // A charge whose timer started less than 2.5 s ago gives civilians the knockdown radius; other
    // teams, and civilians later on, get the blast radius less 1 m. An unset timer counts as not
    // young. The final 0 means the projectile has no danger radius.
    const bool young = timestamp_valid(p->age_timer) && timestamp_time_since(p->age_timer) < YOUNG_CHARGE_MS;
    return a->npc->team == TEAM_CIVILIAN && young ? blast->knockdown_radius : blast->radius - 1.0f;
  }
  if (cls == WEAPON_CLASS_THROWN_MINE) return g_weapon_tweaks.proxy_mine_radius;
  if (cls == WEAPON_CLASS_SINGULARITY_BOMB && blast) return blast->knockdown_radius;
  return 0.0f;
}

// A pain stimulus from the NPC, blamed on the thrower, with the projectile's weapon.
void post_pain(human* n, human* thrower, const weapon_info* info) {
  npc_sound_info_pain pain;
  pain.source = n->handle;
  pain.attacker = thrower ? thrower->handle : OBJECT_HANDLE_NONE;
  pain.info = info;
  npc_sound_info_pain_queue(pain);
}

}  // namespace

bool ai_assess_projectile(ai_awareness* a, object* o, const ai_projectile_memory* known_list, int known_count) {
  projectile* p = projectile_from_object(o);
  if (!a || !a->npc || !p) return false;
  human* n = a->npc;
  const weapon_info* info = p->winfo;
  // missing: the marks of projectiles the AI ignores; none is marked.
  if (info && info->start_speed > FAST_PROJECTILE) return false;
  const int cls = weapon_class_of(info);
  // Stuck means attached to this very NPC. Such a projectile skips the player exemption below and
  // counts as seen without a look.
  const bool stuck = p->parent_handle == n->handle;
  human* thrower = human_from_handle(p->owner);
  if (!stuck && thrower && is_local_player(thrower) && team_attitude(n->team, TEAM_KORID) == ATTITUDE_ALLIED) {
    // missing: the player's mine upgrade test here; mines are not ignored.
    if (cls == WEAPON_CLASS_THROWN_CHARGE) return false;
  }
  const bool damaging = weapon_info_can_damage_structures(info);
  ai_threat_estimate e;
  const bool attached = p->attach != nullptr;
  // Something attached has no flight to predict, so only the distance from the NPC's centre is
  // filled in and no threat estimate is run.
  if (attached || stuck) {
    vector3 centre;
    human_get_center_point(n, &centre);
    e.distance = vector3_distance(centre, p->position);
  } else {
    threat_estimate(p, n, &e);
  }
  const bool at_rest = attached || e.speed < MIN_ESTIMATE_SPEED;
  // A projectile that cannot damage structures matters only while it flies toward a hit. A
  // damaging one goes on even at rest or on a miss, since it may still be dangerous where it lies.
  if (!damaging && (at_rest || stuck || !e.will_hit)) return false;
  uint32_t old_flags = 0;
  bool known = false;
  // The memory was copied before the projectile facts were cleared, so it is the only source for
  // the flags of the previous scan. They drive the near margin, the lasting hazard flag and the
  // one-time reaction to being stuck.
  for (int i = 0; i < known_count && known_list; ++i) {
    if (known_list[i].handle != p->handle) continue;
    known = true;
    old_flags = known_list[i].flags;
  }
  // A launched round close by is seen without a look while it flies; one lying at rest only within
  // 5 m and by sight.
  bool seen;
  if (stuck || (!at_rest && cls == WEAPON_CLASS_LAUNCHER && e.distance < LAUNCHER_SEEN_RANGE))
    seen = true;
  else if (!at_rest)
    seen = ai_can_see_object(a, p);
  else
    seen = e.distance <= REST_SEEN_RANGE && ai_can_see_object(a, p);
  // A projectile remembered from the last scan is kept without sight up to 40 m, so briefly losing
  // view of it does not erase it; an unknown one must be seen.
  if (!seen && !(known && e.distance <= KEEP_UNSEEN_RANGE)) return false;
  // missing: the projectiles' "noticed by a friend of the army" mark; nothing reads it.
  int rel = ATTITUDE_NONE;
  // The NPC's own throw ranks as ATTITUDE_ALLIED, and the evade test below asks for less than
  // that, so its own projectile does not make it evade.
  if (thrower) rel = thrower == n ? ATTITUDE_ALLIED : team_attitude(n->team, thrower->team);
  if (stuck && thrower && is_local_player(thrower)) {
    // A projectile the local player sticks to the NPC counts toward its friendly-fire tally; once
    // the limit is reached the player is treated as hostile for the rest of this assessment.
    ai_awareness_ff_add(a, n, thrower, -1.0f);
    if (ai_awareness_ff_reached(a)) rel = ATTITUDE_HOSTILE;
  }
  // Taken before ai_note_hazard writes, so that the evade test can tell a hazard that has just
  // become the head from one that already was.
  ai_awareness_entry* head_before = ai_awareness_head(a, AI_AW_HAZARD);
  ai_awareness_entry* hazard = e.will_hit ? ai_note_hazard(a, p, e.time * e.miss) : nullptr;
  if (rel == ATTITUDE_HOSTILE && thrower) {
    // A hostile projectile lying about gives only a suspicion around the place where it lies, and
    // only if no enemy is known. One in flight or stuck to the NPC points to the thrower, who may
    // become a target.
    if (at_rest && !stuck) {
      if (!ai_awareness_head(a, AI_AW_ENEMY_EXISTS)) ai_suspect_enemy(a, thrower, p->position, 15.0f, true);
    } else if (ai_see_enemy(a, thrower, 1.0f, true)) {
      const float d2 = dist_sq(n->position, thrower->position);
      if (ai_awareness_note_object(a, thrower, AI_AW_SHOULD_ENGAGE_ENEMY, d2, 0u, AI_AW_WRITE))
        ai_consider_target(a, thrower);
    }
  }
  if (hazard) {
    // Evading needs a projectile not remembered from the last scan, a relation below allied, and a
    // hazard that has newly taken the head of the list. A lesser hazard behind a more urgent one
    // is recorded without an evade.
    if (!known && rel < ATTITUDE_ALLIED && hazard != head_before && ai_awareness_head(a, AI_AW_HAZARD) == hazard) {
      evade_reaction(a, hazard, damaging, rel);
      if (cls == WEAPON_CLASS_THROWN_CHARGE && thrower && thrower->is_player)
        alert_note_event_position(thrower->position);
    }
  } else if (known) {
    float radius = 1.0f;
    const explosion_info* blast = info ? info->explosion : nullptr;
    if (damaging && blast && blast->knockdown_radius >= 1.0f) radius = blast->knockdown_radius;
    // A remembered projectile no longer predicted to hit loses its hazard only once it is farther
    // than 1 m, or than the knockdown radius if it is damaging and that radius is larger.
    if (e.distance > radius) ai_awareness_remove_handle(a, AI_AW_HAZARD, p->handle);
  }
  float radius = projectile_danger_radius(a, p, cls);
  bool in_radius = false;
  if (radius > 0.0f) {
    // A projectile already marked near must get 1 m farther away to lose the mark. With a radius
    // of 5 m it becomes near below 5 m and stays so until 6 m, which stops flicker at the edge.
    if (old_flags & AI_AW_F_NEAR) radius += 1.0f;
    in_radius = e.distance < radius;
  }
  uint32_t flags = seen ? AI_PF_SEEN : AI_PF_UNSEEN;
  if (at_rest) flags |= AI_PF_STILL;
  if (damaging) flags |= AI_PF_DAMAGING;
  if (stuck) flags |= AI_PF_OWN;
  if (hazard || (old_flags & AI_PF_WAS_HAZARD)) flags |= AI_PF_WAS_HAZARD;
  if (in_radius) flags |= AI_AW_F_NEAR;
  // The score is 10 at 40 m, and 10 is added for what is neither a hazard nor stuck. At 20 m a
  // hazard scores 5 and a harmless projectile 15.
  const float value = 10.0f * e.distance / 40.0f + (!hazard && !stuck ? 10.0f : 0.0f);
  const ai_awareness_entry* recorded = ai_awareness_note_object(a, p, AI_AW_PROJECTILE, value, flags, AI_AW_WRITE);
  // Replanning and the pain stimulus happen only when the own flag is new, so a projectile that
  // stays stuck does not repeat them every scan.
  if (recorded && (flags & AI_PF_OWN) && !(old_flags & AI_PF_OWN)) {
    replan(a);
    post_pain(n, thrower, info);
  }
  // ai_scan_projectiles relies on this result: false makes it remove the projectile's hazard
  // entry.
  return hazard != nullptr;
}

void ai_scan_projectiles(ai_awareness* a) {
  if (!a || !a->npc) return;
  // Handles and flags are copied because clearing the kind gives up the entries themselves. At
  // most AI_PROJECTILE_MEMORY are kept; projectiles beyond that are assessed as unknown.
  ai_projectile_memory known[AI_PROJECTILE_MEMORY];
  int count = 0;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_PROJECTILE); e && count < AI_PROJECTILE_MEMORY;
       e = ai_awareness_next_entry(a, e)) {
    if (projectile_from_handle(e->handle)) known[count++] = {e->handle, e->flags};
  }
  ai_awareness_clear_kind(a, AI_AW_PROJECTILE);
  projectile* const* live = projectiles_live();
  // Empty slots can lie between live projectiles, so the whole pool is walked instead of stopping
  // at the first null.
  for (int i = 0; live && i < PROJECTILE_POOL_SIZE; ++i) {
    projectile* p = live[i];
    if (!p || p->is_being_destroyed()) continue;
    if (!ai_assess_projectile(a, p, known, count)) ai_awareness_remove_handle(a, AI_AW_HAZARD, p->handle);
  }
}

// ---- the threat descriptors ----

bool ai_heavy_threat_init(ai_heavy_threat* out, object* o) {
  if (!out || !o || o->body == BODY_NONE || !physkit_body_is_valid(o->body)) return false;
  // An intact building mover is no falling threat. The later gates ask for an active body, at
  // least 450 mass and at least 2 m/s (4 squared); out is written only after all have passed.
  if (o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_BUILDING_MOVER && ai_building_state(o) == 0)
    return false;
  if (!physkit_body_is_active(o->body)) return false;
  vector3 com;
  float mass = 0.0f;
  matrix33 inertia;
  if (!physkit_body_get_mass_properties(o->body, &com, &mass, &inertia) || mass < 450.0f) return false;
  vector3 position;
  matrix33 orientation;
  if (!physkit_body_get_transform(o->body, &position, &orientation)) return false;
  // The mass centre comes in body space, so it is turned by the orientation before the position is
  // added. The velocity is then taken at that point, which includes what the body's spin
  // contributes there.
  const vector3 centre = position + orientation.right * com.x + orientation.up * com.y + orientation.forward * com.z;
  const vector3 velocity = physkit_body_get_point_velocity(o->body, centre);
  if (vector3_length_squared(velocity) < 4.0f) return false;
  vector3 lo, hi;
  o->get_world_bbox(&lo, &hi);
  // Picks the box side farther from the centre on each axis, so the radius reaches the farthest
  // corner and the sphere encloses the box. With the centre at x = 1 in a box from 0 to 4, the
  // distances are 1 and 3 and x = 4 is chosen.
  const vector3 corner{std::fabs(centre.x - lo.x) > std::fabs(hi.x - centre.x) ? lo.x : hi.x,
                       std::fabs(centre.y - lo.y) > std::fabs(hi.y - centre.y) ? lo.y : hi.y,
                       std::fabs(centre.z - lo.z) > std::fabs(hi.z - centre.z) ? lo.z : hi.z};
  out->obj = o;
  out->centre = out->now = centre;
  out->velocity = velocity;
  out->radius = vector3_distance(centre, corner);
  out->large = mass > 900.0f && out->radius > 3.0f;
  out->after_1s = fall(centre, velocity, 1.0f);
  out->after_2s = fall(centre, velocity, 2.0f);
  return true;
}

bool ai_thrown_threat_init(ai_thrown_threat* out, object* o) {
  weapon* w = weapon_from_object(o);
  if (!out || !w || !w->winfo || !(w->winfo->flags & WEAPON_NON_INVENTORY)) return false;
  // A weapon still attached to its human owner is being held, not thrown.
  if (w->is_owned() && human_from_handle(w->owner) && w->parent_handle == w->owner) return false;
  if (w->body == BODY_NONE || !physkit_body_is_valid(w->body)) return false;
  object_handle thrower = OBJECT_HANDLE_NONE;
  const int32_t left = ai_weapon_refire_time_left(w);
  // The owner counts as the thrower only while a valid refire time below 6 s is left; -1, for no
  // weapon data or no known shot, fails the test. Without a thrower the weapon must move at 5 m/s
  // instead of 2 m/s.
  if (w->owner != OBJECT_HANDLE_NONE && left >= 0 && left <= 5999) thrower = w->owner;
  const vector3 velocity = physkit_body_get_linear_velocity(w->body);
  const float threshold_sq = thrower != OBJECT_HANDLE_NONE ? 4.0f : 25.0f;
  if (vector3_length_squared(velocity) < threshold_sq) return false;
  const explosion_info* blast = w->winfo->explosion;
  out->obj = w;
  out->velocity = velocity;
  out->radius = blast ? blast->knockdown_radius : half_diagonal(w);
  out->thrower = thrower;
  out->now = w->position;
  out->after_1s = fall(w->position, velocity, 1.0f);
  out->after_2s = fall(w->position, velocity, 2.0f);
  return true;
}

// ---- buildings ----

namespace {

object_mover* building_of(object* o) {
  if (!o || o->type != OBJECT_TYPE_MOVER || o->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return nullptr;
  return static_cast<object_mover*>(o);
}

// The nearest ancestor that is a whole building.
object* whole_building(object* part) {
  // Starts at the parent, so the part passed in is never its own answer; null means no ancestor is
  // a whole building.
  for (object* o = object_from_handle(part->parent_handle); o; o = object_from_handle(o->parent_handle))
    if (building_of(o) && (ai_building_flags(o) & AI_BUILDING_WHOLE)) return o;
  return nullptr;
}

// The navpoint attached to the building nearest to the point (squared distance), -1 none.
float nearest_attached_navpoint(object* building, const vector3& point) {
  float best = -1.0f;
  for (object* c = building->first_child; c; c = object_next_child(building, c)) {
    if (c->type != OBJECT_TYPE_NAVPOINT) continue;
    const float d2 = dist_sq(c->position, point);
    // Squared distances cannot be negative, so a negative best safely means that no navpoint has
    // been found yet.
    if (best < 0.0f || d2 < best) best = d2;
  }
  return best;
}

int collect_buildings(human* n, object_handle* out) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  int count = 0;
  // Stops after 20 accepted buildings in list order, which need not be the nearest 20. The box
  // test uses the squared 40 m range before the scan filter applies its own limits.
  for (int i = 0; w.objects && i < list.count && count < BUILDING_CANDIDATES; ++i) {
    object* o = w.objects[list.items[i]];
    if (!building_of(o)) continue;
    if (ai_building_box_distance(o, n->position) > BUILDING_QUERY_RANGE * BUILDING_QUERY_RANGE) continue;
    if (ai_building_scan_filter(o, nullptr, n)) out[count++] = o->handle;
  }
  return count;
}

// Standing on a navigation cell at ground level: outdoors.
bool on_ground_cell(human* n) {
  const nav_cell_handle& h = n->path.current_cell;
  if (!h.valid()) return false;
  // Joins two words into one handle, the first as the low 32 bits. Going through uint32_t keeps a
  // negative word from spreading its sign bits into the other half.
  const nav_handle handle = static_cast<nav_handle>(static_cast<uint32_t>(h.words[0])) |
                            (static_cast<nav_handle>(static_cast<uint32_t>(h.words[1])) << 32);
  const nav_cell* cell = nav_cell_from_handle(handle);
  if (!cell || (cell->flags & NAV_CELL_BLOCKED) || !nav_cell_contains_point(cell, n->position)) return false;
  float height = 0.0f;
  if (!terrain_height_at(n->position.x, n->position.z, false, &height, nullptr)) return false;
  // Feet more than 1.25 m above the terrain, as on an upper floor, do not count as outdoors even
  // when the navigation cell contains them.
  return n->position.y <= height + ON_GROUND_MARGIN;
}

}  // namespace

int ai_building_state(object* o) {
  // missing: the building movers' state value; a dead building counts as broken (2), a damaged one
  // as damaged (1), any other as intact (0).
  object_mover* m = building_of(o);
  if (!m) return 0;
  if (m->is_dead()) return 2;
  return m->get_damage_percent() > 0.0f ? 1 : 0;
}

uint32_t ai_building_flags(object* o) {
  // missing: the building movers' AI flag word; a building mover hanging from another is a part,
  // any other a whole building; none is noticed from afar, stress-only or composite.
  if (!building_of(o)) return 0;
  return building_of(object_from_handle(o->parent_handle)) ? AI_BUILDING_PART : AI_BUILDING_WHOLE;
}

float ai_building_box_distance(object* o, const vector3& point) {
  if (!o) return INF;
  if (!(ai_building_flags(o) & AI_BUILDING_COMPOSITE)) return object_box_distance_squared(point, o);
  float best = INF;
  for (object* c = o->first_child; c; c = object_next_child(o, c))
    if (building_of(c)) best = std::min(best, object_box_distance_squared(point, c));
  return best;
}

bool ai_building_scan_filter(object* b, void*, human* n) {
  if (!b || !n) return false;
  const uint32_t flags = ai_building_flags(b);
  if ((flags & AI_BUILDING_STRESS_ONLY) || !(flags & AI_BUILDING_WHOLE)) return false;
  if (flags & AI_BUILDING_FAR) return true;
  // Without the far flag the building's position must lie within 20 m; the distance to its box
  // does not count here.
  return dist_sq(b->position, n->position) <= 400.0f;
}

bool ai_note_building(ai_awareness* a, object* b) {
  if (!a || !a->npc || !building_of(b)) return false;
  human* n = a->npc;
  const uint32_t bflags = ai_building_flags(b);
  if ((bflags & AI_BUILDING_PART) && (bflags & AI_BUILDING_STRESS_ONLY)) return false;
  // Facts are kept for whole buildings, so a part is credited to its nearest whole ancestor, and a
  // part without one gives no fact.
  object* subject = (bflags & AI_BUILDING_PART) ? whole_building(b) : b;
  const float d2 = ai_building_box_distance(subject ? subject : b, n->position);
  if (d2 > ((bflags & AI_BUILDING_FAR) ? 1600.0f : 400.0f)) return false;
  if (!subject) return false;
  if ((bflags & AI_BUILDING_STRESS_ONLY) && !ai_awareness_find_object(a, subject, AI_AW_BUILDING_STRESS)) return false;
  ai_awareness_entry* existing = ai_awareness_find_object(a, subject, AI_AW_BUILDING);
  // Starting from the existing flags lets several notes on one building in the same scan add up
  // instead of replacing each other.
  uint32_t flags = existing ? existing->flags : 0u;
  if (d2 <= 100.0f) {
    flags |= AI_AW_F_NEAR;
    // A box distance of zero puts the NPC inside the box; ai_scan_buildings looks for this flag
    // when it decides which building the NPC is in.
    if (d2 <= 0.0f) flags |= AI_PF_OWN;
  }
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_EXISTS); e; e = ai_awareness_next_entry(a, e)) {
    // Enemies are tested against the object that was passed in, not its whole building, with a
    // margin of 1 m around the box.
    if (object_box_distance_squared(e->position, b) <= 1.0f) {
      flags |= AI_PF_HOSTILE;
      break;
    }
  }
  const object_mover* m = building_of(subject);
  if (m && m->team >= 0 && n->team >= 0 && teams_are_unfriendly(n->team, m->team)) flags |= AI_PF_UNFRIENDLY_TEAM;
  if (ai_awareness_find_object(a, subject, AI_AW_BUILDING_STRESS) || ai_raid_targets_building(subject))
    flags |= AI_AW_F_BUILDING_UNSAFE;
  const float value = std::max(ai_score_linear(std::sqrt(std::max(d2, 0.0f)), 10.0f, 40.0f), 0.1f);
  if (!existing) return ai_awareness_note_object(a, subject, AI_AW_BUILDING, value, flags, AI_AW_WRITE) != nullptr;
  // The nearest value wins: an existing score of 4 stays when a part scores 7 and only the flags
  // are merged, while a part scoring 2 lowers the entry to 2.
  if (existing->value <= value) {
    existing->flags = flags;
    return true;
  }
  return ai_awareness_update_entry(a, existing, existing->position, value, flags, AI_AW_WRITE);
}

bool ai_scan_buildings(ai_awareness* a) {
  if (!a || !a->npc) return true;
  human* n = a->npc;
  object_handle candidates[BUILDING_CANDIDATES];
  int count = 0;
  // A full search runs after moving 8 m (64 squared) or when the random 5 to 10 s timer ends;
  // otherwise the remembered buildings are merely scored again.
  const bool moved = dist_sq(n->position, a->building_scan_position) >= 64.0f;
  if (moved || timestamp_elapsed(a->building_rescan_time)) {
    ai_query_budget* budget = ai_budget(AI_BUDGET_BUILDING_SCAN);
    // Over budget, the scan returns before changing any fact, timer or position, so the old facts
    // stay usable and the next call tries the search again.
    if (budget && ++budget->used > budget->budget) return false;
    timestamp_set(a->building_rescan_time, random_int_range(5000, 10000));
    a->building_scan_position = n->position;
    count = collect_buildings(n, candidates);
  } else {
    for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_BUILDING); e && count < BUILDING_CANDIDATES;
         e = ai_awareness_next_entry(a, e))
      candidates[count++] = e->handle;
  }
  // Must follow the copying of the handles above, since on the cheap path the old facts are the
  // only list of candidates.
  ai_awareness_clear_kind(a, AI_AW_BUILDING);
  for (int i = 0; i < count; ++i) {
    object* b = object_from_handle(candidates[i]);
    if (building_of(b)) ai_note_building(a, b);
  }
  a->inside_building = false;
  if (on_ground_cell(n)) return true;
  // The first fact whose box holds the NPC; among two or more, the one with the nearest attached
  // navpoint (a building without one is passed over).
  ai_awareness_entry* first = nullptr;
  ai_awareness_entry* nearest = nullptr;
  int inside = 0;
  float best = -1.0f;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_BUILDING); e; e = ai_awareness_next_entry(a, e)) {
    if (!(e->flags & AI_PF_OWN)) continue;
    ++inside;
    if (!first) first = e;
    object* b = object_from_handle(e->handle);
    const float d2 = b ? nearest_attached_navpoint(b, n->position) : -1.0f;
    if (d2 >= 0.0f && (best < 0.0f || d2 < best)) {
      best = d2;
      nearest = e;
    }
  }
  // With two or more boxes around the NPC, as when neighbouring boxes overlap, the nearest
  // navpoint decides; if none has a navpoint, the first fact is used.
  ai_awareness_entry* chosen = inside >= 2 && nearest ? nearest : first;
  if (!chosen) return true;
  // Gives the chosen building the 0.1 floor score, passing its position and flags back unchanged.
  // The order matters because ai_building_distance_at reads only the head of this list.
  ai_awareness_update_entry(a, chosen, chosen->position, 0.1f, chosen->flags, AI_AW_WRITE);
  a->inside_building = true;
  return true;
}

void ai_mark_building_unsafe(ai_awareness* a, object* building) {
  ai_awareness_entry* e = a ? ai_awareness_find_object(a, building, AI_AW_BUILDING) : nullptr;
  if (!e) return;
  e->flags |= AI_AW_F_BUILDING_UNSAFE;
  replan(a);
}

// Returns the squared box distance to the building at the head of the list, or -1 with a null
// out_building when there is no such building.
float ai_building_distance_at(const ai_awareness* a, const vector3& point, object** out_building) {
  if (out_building) *out_building = nullptr;
  const ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_BUILDING) : nullptr;
  object* b = e ? object_from_handle(e->handle) : nullptr;
  if (!building_of(b)) return -1.0f;
  if (out_building) *out_building = b;
  return ai_building_box_distance(b, point);
}

float ai_building_distance(const ai_awareness* a) {
  if (!a || !a->npc) return -1.0f;
  const vector3 feet = a->npc->position;
  float d = ai_building_distance_at(a, feet, nullptr);
  // Feet can lie slightly above or below a building's box, so the smallest of three heights is
  // taken. When there is no building d is -1 and stays so, because no valid distance is below it.
  for (const float slack : {AI_BUILDING_FEET_SLACK, -AI_BUILDING_FEET_SLACK}) {
    const float e = ai_building_distance_at(a, feet + vector3{0.0f, slack, 0.0f}, nullptr);
    if (e >= 0.0f && e < d) d = e;
  }
  return d;
}

// ---- small queries ----

int32_t ai_weapon_refire_time_left(const weapon* w) {
  if (!w || !w->winfo) return -1;
  const int32_t since = weapon_time_since_fired(w);
  if (since < 0) return -1;
  // With a delay of 1.5 s and 400 ms since the shot, 1100 ms are left; after 2000 ms the result is
  // 0. That keeps ready (0) apart from unknown (-1).
  return std::max(static_cast<int32_t>(weapon_holder_refire_delay(w) * 1000.0f) - since, 0);
}

int32_t ai_goal_age(const ai_planner_state* planner) {
  if (!planner || !timestamp_valid(planner->goal_start)) return -1;
  // -1 means no goal has a valid start time, which differs from 0 for a goal that has just begun.
  return timestamp_time_since(planner->goal_start);
}

void fire_request_init(shot_record* request, const vector3& origin, const vector3& direction, const weapon_info* info) {
  if (!request) return;
  request->start = origin;
  // The end lies SHOT_LENGTH away only for a direction of unit length. Resetting hit_object below
  // keeps a reused record from carrying over an earlier hit.
  request->end = origin + direction * SHOT_LENGTH;
  request->hit_object = OBJECT_HANDLE_NONE;
  request->info = info;
}

ai_corpse_shout_log& ai_corpse_shouts() { return g_corpse_shouts; }

void ai_post_corpse_shout(human* source, human* corpse, human* suspect) {
  npc* shouter = source && source->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(source) : nullptr;
  if (shouter && corpse && suspect) alert_shout_corpse_post(shouter, corpse->handle, suspect->handle);
  // The log counts the call even when no shout went out because the source is not an NPC or a
  // human is missing; missing humans are logged as OBJECT_HANDLE_NONE.
  ++g_corpse_shouts.posts;
  g_corpse_shouts.last_source = source ? source->handle : OBJECT_HANDLE_NONE;
  g_corpse_shouts.last_corpse = corpse ? corpse->handle : OBJECT_HANDLE_NONE;
  g_corpse_shouts.last_suspect = suspect ? suspect->handle : OBJECT_HANDLE_NONE;
}
