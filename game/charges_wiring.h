#pragma once
// Installs the constraint objects' kit constraints and what they tell a stuck projectile when
// they go.

bool charges_wiring_install();
