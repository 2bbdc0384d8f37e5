#pragma once
// What the vehicle damage asks of the walker, without the walker's class.

class object;

// The attack the walker is playing (1 for its first melee, 3 for its third, as
// `walker_current_attack`); 0 for any other object or no attack.
int walker_attack_of(object* obj);
