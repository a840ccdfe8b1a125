// Physics reaching into audio on its own floor: the floors check must refuse it.
#include "platform/physics/physics.h"
#include "platform/audio/audio.h"
