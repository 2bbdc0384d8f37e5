#pragma once
// Every question the camera asks of the AI: the satellite view has the AI ignore the player. The
// game installs the AI's answers in one place; by default the AI ignores nothing.

struct camera_ai_services {
  // Whether the AI ignores the local player (by default the switch does nothing).
  void (*ai_ignore_player_set)(bool on);
};
camera_ai_services& camera_ai_services_get();
void camera_ai_services_reset();
