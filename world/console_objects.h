#pragma once
// Console arguments that name world objects.

class object;

// The object a console argument names: a handle in C form (0x...), or "player" for the local
// player; null when the argument is missing or names no object.
object* console_arg_object(int index);
