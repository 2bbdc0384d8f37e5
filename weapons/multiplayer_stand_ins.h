#pragma once

// Makes this file's recording stand-ins the defaults of the multiplayer slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void weapons_multiplayer_stand_ins(bool reset);
