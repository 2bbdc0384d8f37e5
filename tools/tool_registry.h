#pragma once
// What the data tool needs of the folders' registrations: the table checks and tweak variables by
// which `zvktool xtbl check` reads a table as the game does (and the rest those folders register).
// zvktool_run calls it; a second call registers nothing again.

// False with a reason when a registration was refused.
bool tool_register();
