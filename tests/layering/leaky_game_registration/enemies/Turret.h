#pragma once
// Not built: the layering check's own test. A behaviour header that carries the registration
// macros, included by another header (Gunner.h): every unit including Gunner.h gets them.
#include "platform/core/registration.h"
