#include "start_batch.h"

StartBatch::StartBatch(Host& host) : m_host(host), m_outer(Current())
{
    Current() = this;
    Hold();
}

StartBatch::~StartBatch()
{
    Release();
    Current() = m_outer;
}

StartBatch*& StartBatch::Current()
{
    thread_local StartBatch* current = nullptr;
    return current;
}

void StartBatch::Hold()
{
    m_host.status.HoldPublication();
    m_host.restarts.HoldWakes();
}

void StartBatch::Release()
{
    m_host.restarts.ReleaseWakes();
    m_host.status.ReleasePublication();
}
