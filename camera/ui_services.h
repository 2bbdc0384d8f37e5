#pragma once
// Every question the camera and the player controls ask of the interface: the user-interface
// system's control mode, modal screens, confirmation box and localised texts, the HUD's inventory
// overlay, key names, overlay mode and highlights, and the front end's cinematics. The game
// installs the interface's answers in one place; the defaults are those of normal play with no
// screen open.

struct camera_track_frame;

struct camera_ui_services {
  // ---- the user-interface system ----
  // The interface's control mode (0, normal play, by default). MINIMAL: no modal screen is open.
  int (*ui_control_mode)();
  int (*modal_screen_count)();
  // A game-pausing confirmation box with two buttons; `result` gets the pressed button's result.
  // False when no box could be opened (the default).
  bool (*confirm_box)(const char* title, const char* text, const char* button0, const char* button1,
                      void (*result)(int));
  // MINIMAL: the localised text of a string id: the id itself stands for its text.
  const char* (*localized)(const char* id);
  // ---- the HUD ----
  // Opens the inventory overlay: 0 its button form, 52 its scroll form.
  void (*inventory_open)(int form);
  // The refresh of the context action's key name (nothing by default).
  void (*context_key_name_refresh)();
  // MINIMAL: the overlay mode and the removal of the highlights, for the satellite view.
  void (*hud_set_overlay_mode)(int mode);
  void (*hud_remove_highlights)();
  // ---- the front end ----
  // MINIMAL: no cinematic plays, and none has a camera frame.
  bool (*cinematic_playing)();
  bool (*cinematic_frame)(camera_track_frame* out);
};
camera_ui_services& camera_ui_services_get();
void camera_ui_services_reset();
