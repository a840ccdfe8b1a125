// The shared vocabulary is header-only; this unit keeps the game library non-empty and checks
// that the headers stand on their own.
#include "game/common/keys.h"
#include "game/common/names.h"
