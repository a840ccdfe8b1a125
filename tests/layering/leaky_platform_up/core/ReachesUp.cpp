// A core source that asks the engine above it: the floors check must refuse it.
#include "platform/core/scene.h"
#include "platform/engine/engine.h"
