#pragma once
// The four teams (Korid, VIZ, Civilian, Vururedo), their names and display ids, the symmetric 4 x 4
// table of attitudes between them with its defaults, and the attitude queries between teams,
// humans and world objects. Attitudes run from 0 (hostile) to 4 (allied); 2 is neutral and the
// answer for any unknown team.

#include <cstdint>

#include "base/hash.h"
#include "world/team.h"

class human;
class object;

constexpr int TEAM_COUNT = 4;
constexpr int TEAM_KORID = 0;
constexpr int TEAM_VIZ = 1;
constexpr int TEAM_CIVILIAN = 2;
constexpr int TEAM_VURUREDO = 3;

constexpr int ATTITUDE_HOSTILE = 0;
constexpr int ATTITUDE_UNFRIENDLY = 1;
constexpr int ATTITUDE_NONE = 2;
constexpr int ATTITUDE_FRIENDLY = 3;
constexpr int ATTITUDE_ALLIED = 4;

struct team_info {
  const char* name;
  checksum_stri name_checksum;
  const char* display_id;
  checksum_stri display_checksum;
};
// The record of a team, null outside 0..3.
const team_info* team_info_get(int team);

// 2 when either team is outside 0..3; 0 for every pair in a match whose mode has no teams; else
// the table's entry.
int team_get_attitude(int team_a, int team_b);
// Writes both cells and tells the non-player characters of team a, then of team b; nothing for a
// team outside 0..3, the same team twice or a value above 4.
void team_set_attitude(int team_a, int attitude, int team_b);
// The defaults again; every team is told, 0 to 3 in order.
void team_attitudes_reset();

// "None" outside 0..3; in a match "Neutral" for 2 and "SPECTATOR" for 3; else the team's name.
const char* team_get_name(int team);
// The team's display string id, null outside 0..3.
const char* team_get_display_id(int team);
// The team's localized name: "None" outside 0..3; in a match the text of "MENU_NEUTRAL" for 2;
// else the text of the display id looked up by its checksum; "!!Null team name" without text.
const char16_t* team_get_display_name(int team);

// The team an object belongs to by its kind; -1 for none.
int object_get_team(const object* obj);

int human_get_attitude_to_team(const human* h, int team);
int human_get_attitude(const human* h, const human* other);
bool human_is_neutral(const human* h);
// The predicates over two objects: a null or identical pair is allied and friendly, never
// unfriendly or hostile; other pairs compare the attitude of their teams.
bool objects_are_allied(const object* a, const object* b);
bool objects_are_friendly(const object* a, const object* b);
// How much wider than its row a holder shoots: 1 for the local player's friends, the difficulty's
// enemy spread for anyone else.
float teams_spread_factor(const object* holder);
bool objects_are_unfriendly(const object* a, const object* b);
bool objects_are_hostile(const object* a, const object* b);
bool human_team_attitude_is_allied(const human* h, int team);
bool human_team_attitude_is_friendly(const human* h, int team);
bool human_team_attitude_is_unfriendly(const human* h, int team);
bool human_team_attitude_is_hostile(const human* h, int team);
