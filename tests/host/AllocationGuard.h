#pragma once

/** Counts heap allocations made on the calling thread while a guard is alive. Built only
    without sanitizers (they bring their own allocator). */
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    /** Allocations seen on this thread since the guard was made. */
    long count() const;

    /** Whether the counting allocator is part of this build. */
    static bool isAvailable();
};
