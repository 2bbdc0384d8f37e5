#pragma once
// The console forms of the scripts' patrol pause, until the mission scripts exist:
// "patrol_pause SQUAD" and "patrol_unpause SQUAD" set and clear the paused flag of the patrol the
// squad's orders name (a patrol may be named itself). A squad or patrol is named by its object
// name or its handle number.

class object;
class object_patrol;

// The patrol a console word names: the patrol itself, or the patrol of a squad on patrol orders.
object_patrol* patrol_console_patrol(const char* word);
// Registers the commands (a second call does nothing).
bool patrol_console_register();
