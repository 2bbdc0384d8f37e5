#pragma once
// The living characters in a sphere: the stand-in of the AI's and the match's sphere queries that
// the weapons' services tables answer with until those subsystems land.

class object;
struct vector3;

// Living characters (only players when `players_only`) of the world's list whose position lies in
// the sphere, at most `max`; the count. The stand-in of the AI's and the match's sphere queries.
int weapon_characters_in_sphere(const vector3& centre, float radius, object** out, int max, bool players_only);
