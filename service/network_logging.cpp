#include "network_logging.h"

void SwitchNetworkLogging(const std::string&, LoggingTarget) {}
