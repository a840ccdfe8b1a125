// Box2D times each world step and every island it solves with the wall clock, for a profile
// the game never reads: in a crowded fight that is hundreds of clock reads a step, over a tenth
// of the frame. These definitions take the place of the library's timer. A shared Box2D calls
// its timer through the dynamic linker, which finds the program's definitions first; a static
// Box2D (the phone build) never links its own timer object, since these already define it.
#include <box2d/b2_timer.h>

// The timer's fields are the library's, per system (none in a browser).
#if defined(_WIN32)
b2Timer::b2Timer() : m_start(0) {}
#elif defined(__linux__) || defined(__APPLE__)
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
#else
b2Timer::b2Timer() {}
#endif

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const { return 0.0f; }
