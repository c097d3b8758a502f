#pragma once

// How many threads the program's work may run on at once: the CPUs the calling thread may run on
// (its affinity mask, as `taskset` or a container sets it, which threads started later inherit),
// within any limit set on the parallel algorithms' threads; at least 1. Every pool and every
// choice between a one-thread and a many-thread road asks here, so that a program kept to one CPU
// takes its one-thread roads instead of crowding that CPU with threads.
int parallelThreadLimit();
