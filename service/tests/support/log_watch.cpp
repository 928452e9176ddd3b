#include "support/log_watch.h"

#include "support/wait_until.h"

bool LogWatch::WaitFor(const std::string& part)
{
    return WaitUntil([&] { return Count(part) > 0; });
}

size_t LogWatch::Count(const std::string& part)
{
    for (std::string& m : m_svc.NewMessages())
        m_messages.push_back(std::move(m));
    size_t n = 0;
    for (const std::string& m : m_messages)
        n += m.find(part) != std::string::npos;
    return n;
}
