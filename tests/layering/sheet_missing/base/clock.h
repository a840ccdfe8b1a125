#pragma once
// A clock that lists none of its calls at its top: the cheat-sheet check must fail here.
namespace clock {
double now();
}  // namespace clock
