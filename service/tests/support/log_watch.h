#pragma once
// The service's log messages as a test sees them come, from the watch's start on.
#include <string>
#include <vector>

#include "support/service_fixture.h"

class LogWatch {
public:
    explicit LogWatch(ServiceFixture& svc) : m_svc(svc) { m_svc.NewMessages(); }
    // Waits until a message holding part has come; whether it did.
    bool WaitFor(const std::string& part);
    // How many messages so far hold part, those that came meanwhile included.
    size_t Count(const std::string& part);

private:
    ServiceFixture& m_svc;
    std::vector<std::string> m_messages;
};
