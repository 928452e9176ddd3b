#pragma once
// Starts made one after another (the service's start, a bounce of all, a supervision pass): the status
// file is written and the restart watcher woken once for the lot, not once per start, which made a
// start of N slots cost the square of N. A pause between two starts is no part of the batch: what
// happens during it is published as it happens.
#include "host.h"

class StartBatch {
public:
    explicit StartBatch(Host& host);
    ~StartBatch();
    StartBatch(const StartBatch&) = delete;
    StartBatch& operator=(const StartBatch&) = delete;

    // Runs wait outside the batch this thread is in, if any.
    template <typename Wait>
    static auto Outside(Wait wait)
    {
        StartBatch* batch = Current();
        if (batch)
            batch->Release();
        auto result = wait();
        if (batch)
            batch->Hold();
        return result;
    }

private:
    static StartBatch*& Current();
    void Hold();
    void Release();

    Host& m_host;
    StartBatch* m_outer;
};
