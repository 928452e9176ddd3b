#include "health_probes.h"

#include "health_check.h"
#include "log/log.h"
#include "settings/settings.h"
#include "slot_context.h"
#include "log/text_format.h"
#include "winapi/errors/errors.h"

void HealthProbes::Watch(std::int32_t n, const IniSnapshot& ini)
{
    HealthWatch& health = m_sup.slot(n).health;
    health.settings = ParseHealthSettings(n, ProcessKey(ini, n, "HealthCheck", ""), ProcessKey(ini, n, "HealthInterval", ""),
                                          ProcessKey(ini, n, "HealthTimeout", ""), ProcessKey(ini, n, "HealthRetries", ""));
    health.settings.workingDir = ProcessKey(ini, n, "WorkingDir", "");
    if (!health.settings.check.empty())
        health.dueMs = m_sup.clock().NowMs() + health.settings.intervalMs;
}

void HealthProbes::Probe(std::int32_t n)
{
    JoinFinished();
    Slot& slot = m_sup.slot(n);
    auto task = std::make_unique<Task>();
    task->owner = this;
    task->slot = n;
    task->generation = slot.health.generation;
    task->check = slot.health.settings.check;
    task->workingDir = slot.health.settings.workingDir;
    task->timeoutMs = slot.health.settings.timeoutMs;
    slot.health.probing = true;
    if (DWORD rc = task->thread.Start(&HealthProbes::RunTask, task.get())) {
        // Without a thread there is no answer: the probe counts as not made, and is tried again.
        LogCallFailure("_beginthread", rc);
        slot.health.probing = false;
        slot.health.dueMs = m_sup.clock().NowMs() + slot.health.settings.intervalMs;
        return;
    }
    m_tasks.push_back(std::move(task));
}

void HealthProbes::RunTask(void* raw)
{
    auto* task = static_cast<Task*>(raw);
    std::string answer;
    const bool healthy = ProbeHealth(task->check, task->workingDir, task->timeoutMs, answer);
    task->owner->m_sup.PostHealthAnswer(task->slot, task->generation, healthy, answer);
    task->finished = true;
}

void HealthProbes::Answered(std::int32_t n, std::uint64_t generation, bool healthy, const std::string& answer)
{
    JoinFinished();
    if (!m_sup.Has(n))
        return;
    Slot& slot = m_sup.slot(n);
    HealthWatch& health = slot.health;
    if (generation != health.generation)
        return;  // about a process that has ended or been replaced since
    health.probing = false;
    health.lastAnswer = answer;
    health.failures = healthy ? 0 : health.failures + 1;
    m_sup.board().Health(n, healthy ? "healthy" : Format("unhealthy:%d", static_cast<int>(health.failures)));
    if (health.failures < health.settings.retries) {
        health.dueMs = m_sup.clock().NowMs() + health.settings.intervalMs;
        return;
    }
    Log(Format("Process %d failed its health check '%s' %d times in a row (last answer: %s); it is restarted\n", n,
               health.settings.check.c_str(), static_cast<int>(health.failures), answer.c_str()));
    health.dueMs = -1;
    m_sup.QueueBounce(n);
}

void HealthProbes::JoinFinished()
{
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if ((*it)->finished) {
            (*it)->thread.Join();
            it = m_tasks.erase(it);
        } else {
            ++it;
        }
    }
}

void HealthProbes::JoinAll()
{
    for (auto& task : m_tasks)
        task->thread.Join();
    m_tasks.clear();
}
