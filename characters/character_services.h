#pragma once
// What the characters ask of the subsystems above them: the mission scripts, vehicles, audio, the
// AI and the multiplayer modes. The game installs each; the defaults give the neutral answers the
// callers rely on (nothing raised, no seat, no sound, no team mode, nobody told).

#include <cstdint>

class human;

struct character_services {
  // Raises a mission-script event with up to two handles.
  void (*script_raise_event)(int event, uint32_t handle_a, uint32_t handle_b);
  // MINIMAL: the vehicles subsystem gives back the seat the human holds.
  void (*human_release_vehicle_seat)(human* h);
  // MINIMAL: the audio subsystem stops a playing sound by its handle.
  void (*sound_stop)(int32_t sound);
  // Whether the multiplayer match's mode is played in teams.
  bool (*multi_mode_is_team_mode)();
  // Tells the non-player characters that a team's attitudes changed.
  void (*npcs_team_attitude_changed)(int team);
};
character_services& character_services_get();
void character_services_reset();
