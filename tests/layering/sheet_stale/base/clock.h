#pragma once
// A clock whose list of calls names one it no longer has: the cheat-sheet check must fail here.
//
//   clock::now()                             seconds since start
//   clock::reset()                           back to 0 (gone from the declarations below)
namespace clock {
double now();
}  // namespace clock
