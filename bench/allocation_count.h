#pragma once
// Allocations made so far by the calling thread. Counted by the replacement operator new in
// settings_bench.cpp, which every allocation of the program goes through.
long allocationCount();
