#include "winapi/process/pipe_reader.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "winapi/errors/errors.h"
#include "winapi/kernel/thread.h"
#include "winapi/base/unique_fd.h"

namespace {
// A pipe starts with the system's 64 KiB; one that fills up grows to kBusyPipeSize, so that a program
// writing fast is not switched against the reader every 64 KiB. Only busy pipes grow: the pages of
// every pipe of a user count against one limit.
constexpr size_t kReadSize = 1024 * 1024;
constexpr int kBusyPipeSize = 1024 * 1024;
// How long a stop waits for writers that have not closed their end (a process the stop could not end).
constexpr auto kStopDrainLimit = std::chrono::seconds(3);

struct Entry {
    void* stream;
    UniqueFd fd;
    bool grown = false;
    bool direct = true;  // the stream may move its bytes itself, until its file refuses that
};
}  // namespace

struct PipeReader::Impl {
    explicit Impl(PipeReaderEvents& e) : events(e) {}

    PipeReaderEvents& events;
    UniqueFd epoll, wake;
    std::mutex lock;
    // Owned here; added under the lock by any thread, removed only on the reader's thread.
    std::map<Entry*, std::unique_ptr<Entry>> entries;
    std::vector<Entry*> added;  // waiting for OnAdded
    bool stopping = false;
    Thread thread;
    std::unique_ptr<char[]> buffer{new char[kReadSize]};  // touched only as far as reads fill it

    void TakeAdded()
    {
        std::vector<Entry*> now;
        {
            std::lock_guard<std::mutex> hold(lock);
            now.swap(added);
        }
        for (Entry* e : now) {
            events.OnAdded(e->stream);
            if (!e->fd.Valid())
                End(e);
        }
    }

    void End(Entry* e)
    {
        if (e->fd.Valid())
            epoll_ctl(epoll.Get(), EPOLL_CTL_DEL, e->fd.Get(), nullptr);
        e->fd.Reset();
        events.OnEnd(e->stream);
        std::lock_guard<std::mutex> hold(lock);
        entries.erase(e);
    }

    void Grow(Entry* e)
    {
        if (!e->grown) {
            e->grown = true;
            fcntl(e->fd.Get(), F_SETPIPE_SZ, kBusyPipeSize);  // a failure leaves it as it was
        }
    }

    // One read. False when the entry ended; wouldBlock tells that the pipe is empty for now.
    bool ReadOnce(Entry* e, bool& wouldBlock)
    {
        wouldBlock = false;
        const long moved = e->direct ? events.MoveDirect(e->stream, e->fd.Get()) : PipeReaderEvents::kReadInstead;
        if (moved != PipeReaderEvents::kReadInstead) {
            if (moved >= 64 * 1024)
                Grow(e);
            if (moved > 0 || (moved < 0 && errno == EINTR))
                return true;
            if (moved == 0) {
                End(e);
                return false;
            }
            if (errno == EAGAIN) {
                wouldBlock = true;
                return true;
            }
            // The file takes no splice, or the move failed: these bytes are read, and the read's
            // write reports a failure as any write does.
            if (errno == EINVAL)
                e->direct = false;
        }
        ssize_t n = read(e->fd.Get(), buffer.get(), kReadSize);
        if (n >= 64 * 1024)
            Grow(e);
        if (n > 0) {
            events.OnData(e->stream, buffer.get(), static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            return true;
        if (n < 0 && errno == EAGAIN) {
            wouldBlock = true;
            return true;
        }
        End(e);
        return false;
    }

    void Drain()
    {
        const auto deadline = std::chrono::steady_clock::now() + kStopDrainLimit;
        std::uint64_t value;
        (void)!read(wake.Get(), &value, sizeof value);  // else the waits below would return at once
        TakeAdded();
        epoll_event ready[64];
        for (;;) {
            std::vector<Entry*> open;
            {
                std::lock_guard<std::mutex> hold(lock);
                for (auto& [key, entry] : entries)
                    open.push_back(key);
            }
            for (Entry* e : open) {
                bool wouldBlock = false;
                while (ReadOnce(e, wouldBlock) && !wouldBlock) {
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (open.empty() || left.count() <= 0)
                break;
            epoll_wait(epoll.Get(), ready, 64, static_cast<int>(left.count()));
        }
        std::vector<Entry*> rest;
        {
            std::lock_guard<std::mutex> hold(lock);
            for (auto& [key, entry] : entries)
                rest.push_back(key);
        }
        for (Entry* e : rest)
            End(e);
    }

    void Run()
    {
        epoll_event ready[64];
        for (;;) {
            int count = epoll_wait(epoll.Get(), ready, 64, -1);
            if (count < 0 && errno != EINTR)
                break;
            TakeAdded();
            {
                std::lock_guard<std::mutex> hold(lock);
                if (stopping)
                    break;
            }
            for (int i = 0; i < count; ++i) {
                if (ready[i].data.ptr == nullptr) {
                    std::uint64_t value;
                    (void)!read(wake.Get(), &value, sizeof value);
                    continue;
                }
                bool wouldBlock = false;
                // One read per pipe and round, so that a busy pipe does not starve the others.
                ReadOnce(static_cast<Entry*>(ready[i].data.ptr), wouldBlock);
            }
        }
        Drain();
    }

    static void Body(void* self) { static_cast<Impl*>(self)->Run(); }
};

PipeReader::PipeReader(PipeReaderEvents& events) : m(new Impl(events)) {}

PipeReader::~PipeReader() { Stop(); }

DWORD PipeReader::Start()
{
    m->epoll.Reset(epoll_create1(EPOLL_CLOEXEC));
    m->wake.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m->epoll.Valid() || !m->wake.Valid())
        return WinErrorFromErrno(errno);
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.ptr = nullptr;
    if (epoll_ctl(m->epoll.Get(), EPOLL_CTL_ADD, m->wake.Get(), &wakeEvent) != 0)
        return WinErrorFromErrno(errno);
    return m->thread.Start(&Impl::Body, m.get());
}

bool PipeReader::Add(void* stream, PipeEnd readEnd)
{
    std::lock_guard<std::mutex> hold(m->lock);
    if (!m->thread.Running() || m->stopping)
        return false;
    auto entry = std::make_unique<Entry>(Entry{stream, std::move(readEnd)});
    Entry* e = entry.get();
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = e;
    if (epoll_ctl(m->epoll.Get(), EPOLL_CTL_ADD, e->fd.Get(), &event) != 0)
        e->fd.Reset();  // its data is dropped; the stream still gets its two calls
    m->entries.emplace(e, std::move(entry));
    m->added.push_back(e);
    std::uint64_t one = 1;
    (void)!write(m->wake.Get(), &one, sizeof one);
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
        if (!m->thread.Running())
            return;
        m->stopping = true;
        std::uint64_t one = 1;
        (void)!write(m->wake.Get(), &one, sizeof one);
    }
    m->thread.Join();
}
