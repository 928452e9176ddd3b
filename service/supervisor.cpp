#include "supervisor.h"

void ProcessCheckThread(void*) {}
void StopProcessCheckThread() {}
