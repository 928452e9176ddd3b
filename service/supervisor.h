#pragma once
// Supervision of the configured processes.

// The supervision thread's body; returns once StopProcessCheckThread has been called.
void ProcessCheckThread(void* unused);
void StopProcessCheckThread();
