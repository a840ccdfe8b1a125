#pragma once
// Not built: the layering check's own test (see Turret.h).
#include "game/enemies/Turret.h"
