// Not built: the layering check's own test. Game code that reaches into the scene's bookkeeping.
#include "platform/scene_internal.h"
