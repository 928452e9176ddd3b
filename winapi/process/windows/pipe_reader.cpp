#include "winapi/process/pipe_reader.h"

#include <chrono>
#include <map>
#include <mutex>

#include "winapi/base/handle.h"
#include "winapi/kernel/thread.h"

namespace {
constexpr DWORD kReadSize = 64 * 1024;
// How long a stop waits for writers that have not closed their end (a process's descendant that
// outlived it, which Windows does not end with it).
constexpr auto kStopDrainLimit = std::chrono::seconds(3);
// Completion keys of the posted packets; a read's completion carries its entry.
constexpr ULONG_PTR kAddedKey = 1;
constexpr ULONG_PTR kStopKey = 2;

struct Entry {
    OVERLAPPED overlapped{};
    void* stream = nullptr;
    UniqueHandle pipe;
    bool reading = false;
    // Not initialised: an idle pipe's buffer costs no memory until data arrives.
    std::unique_ptr<char[]> buffer{new char[kReadSize]};
};
}  // namespace

struct PipeReader::Impl {
    explicit Impl(PipeReaderEvents& e) : events(e) {}

    PipeReaderEvents& events;
    UniqueHandle port;
    std::mutex lock;
    std::map<Entry*, std::unique_ptr<Entry>> entries;
    bool stopping = false;
    Thread thread;

    // False when the pipe has no writer left.
    bool Read(Entry* e)
    {
        if (ReadFile(e->pipe.Get(), e->buffer.get(), kReadSize, nullptr, &e->overlapped) ||
            GetLastError() == ERROR_IO_PENDING) {
            e->reading = true;  // the completion comes either way
            return true;
        }
        return false;
    }

    void End(Entry* e)
    {
        e->pipe.Reset();
        events.OnEnd(e->stream);
        std::lock_guard<std::mutex> hold(lock);
        entries.erase(e);
    }

    bool NoneLeft()
    {
        std::lock_guard<std::mutex> hold(lock);
        return entries.empty();
    }

    void Run()
    {
        bool stopRequested = false;
        auto deadline = std::chrono::steady_clock::time_point::max();
        for (;;) {
            DWORD timeout = INFINITE;
            if (stopRequested) {
                if (NoneLeft())
                    return;
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    break;
                timeout = static_cast<DWORD>(left.count());
            }
            DWORD bytes = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* overlapped = nullptr;
            const BOOL ok = GetQueuedCompletionStatus(port.Get(), &bytes, &key, &overlapped, timeout);
            if (overlapped == nullptr && key != kStopKey) {
                if (!ok && GetLastError() == WAIT_TIMEOUT)
                    continue;
                if (!ok)
                    break;
            }
            if (key == kStopKey) {
                stopRequested = true;
                deadline = std::chrono::steady_clock::now() + kStopDrainLimit;
                continue;
            }
            if (key == kAddedKey) {
                Entry* e = reinterpret_cast<Entry*>(overlapped);
                events.OnAdded(e->stream);
                if (!e->pipe.Valid() || !Read(e))
                    End(e);
                continue;
            }
            Entry* e = reinterpret_cast<Entry*>(key);
            e->reading = false;
            if (ok && bytes > 0)
                events.OnData(e->stream, e->buffer.get(), bytes);
            if (!ok && GetLastError() != ERROR_MORE_DATA) {
                End(e);  // no writer left, or the read was cancelled
                continue;
            }
            if (!Read(e))
                End(e);
        }
        CancelTheRest();
    }

    // The reads still pending are cancelled, and their buffers kept until the cancellation completes.
    void CancelTheRest()
    {
        std::map<Entry*, std::unique_ptr<Entry>> rest;
        {
            std::lock_guard<std::mutex> hold(lock);
            rest.swap(entries);
        }
        for (auto& [e, owned] : rest)
            if (e->reading)
                CancelIoEx(e->pipe.Get(), &e->overlapped);
        for (auto& [e, owned] : rest) {
            DWORD bytes = 0;
            while (e->reading && GetOverlappedResult(e->pipe.Get(), &e->overlapped, &bytes, TRUE) == FALSE &&
                   GetLastError() == ERROR_IO_INCOMPLETE) {
            }
            e->reading = false;
            e->pipe.Reset();
            events.OnEnd(e->stream);
        }
    }

    static void Body(void* self) { static_cast<Impl*>(self)->Run(); }
};

PipeReader::PipeReader(PipeReaderEvents& events) : m(new Impl(events)) {}

PipeReader::~PipeReader() { Stop(); }

DWORD PipeReader::Start()
{
    m->port = UniqueHandle(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    if (!m->port.Valid())
        return GetLastError();
    return m->thread.Start(&Impl::Body, m.get());
}

bool PipeReader::Add(void* stream, PipeEnd readEnd)
{
    std::lock_guard<std::mutex> hold(m->lock);
    if (!m->thread.Running() || m->stopping)
        return false;
    auto entry = std::make_unique<Entry>();
    Entry* e = entry.get();
    e->stream = stream;
    e->pipe = std::move(readEnd);
    if (CreateIoCompletionPort(e->pipe.Get(), m->port.Get(), reinterpret_cast<ULONG_PTR>(e), 0) == nullptr)
        e->pipe.Reset();  // its data is dropped; the stream still gets its two calls
    m->entries.emplace(e, std::move(entry));
    PostQueuedCompletionStatus(m->port.Get(), 0, kAddedKey, reinterpret_cast<OVERLAPPED*>(e));
    return true;
}

bool PipeReader::Accepting() const
{
    std::lock_guard<std::mutex> hold(m->lock);
    return m->thread.Running() && !m->stopping;
}

void PipeReader::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m->lock);
        if (!m->thread.Running() || m->stopping)
            return;
        m->stopping = true;
        PostQueuedCompletionStatus(m->port.Get(), 0, kStopKey, nullptr);
    }
    m->thread.Join();
}
