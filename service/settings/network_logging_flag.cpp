#include "settings/network_logging_flag.h"

#include <atomic>

namespace {
std::atomic<bool> g_networkLogging{false};
}

void SetNetworkLoggingFlag() { g_networkLogging.store(true); }
bool NetworkLoggingFlag() { return g_networkLogging.load(); }
