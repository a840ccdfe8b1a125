// Not built: the layering check's own test. Game code that reaches into the scene's bookkeeping.
#include "platform/core/scene_internal.h"
