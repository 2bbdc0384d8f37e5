#pragma once

// Makes this file's recording stand-ins the defaults of the multiplayer slots they answer, until
// those subsystems land (called from the folder's registration).
void camera_multiplayer_stand_ins_register();
