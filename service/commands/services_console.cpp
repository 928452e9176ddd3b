#include "commands/services_console.h"

#include <string>
#include <vector>

#include "log/log.h"
#include "log/text_format.h"

namespace {
constexpr int kMostRestarts = 100;
}  // namespace

void SetServicesConsoleFields(SC_HANDLE service, const Settings& settings)
{
    std::string description = settings.description;
    SERVICE_DESCRIPTIONA text{description.data()};
    if (!ChangeServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, &text))
        LogCallFailure("ChangeServiceConfig2 (the description)", GetLastError());

    // A new service starts without delay: only a delay needs the call.
    SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
    if (settings.delayedAutoStart && !ChangeServiceConfig2A(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed))
        LogCallFailure("ChangeServiceConfig2 (delayed automatic start)", GetLastError());

    // The restarts, then nothing: Windows repeats the last action for every later failure.
    std::int32_t restarts = settings.recoveryRestarts;
    if (restarts > kMostRestarts) {
        Log(Format("RecoveryRestarts %d is more than the %d restarts a service's recovery is given; %d are set\n",
                   static_cast<int>(restarts), kMostRestarts, kMostRestarts));
        restarts = kMostRestarts;
    }
    std::vector<SC_ACTION> actions;
    for (std::int32_t i = 0; i < restarts; ++i)
        actions.push_back({SC_ACTION_RESTART, static_cast<DWORD>(settings.recoveryDelaySeconds) * 1000});
    if (!actions.empty())
        actions.push_back({SC_ACTION_NONE, 0});
    SERVICE_FAILURE_ACTIONSA failure{static_cast<DWORD>(settings.recoveryResetSeconds), nullptr, nullptr,
                                     static_cast<DWORD>(actions.size()), actions.empty() ? nullptr : actions.data()};
    if (!ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure))
        LogCallFailure("ChangeServiceConfig2 (the recovery actions)", GetLastError());
}
