#pragma once
// One thread that reads the pipes of every captured stream as their data arrives: no thread per pipe,
// no polling, and no wake-up while the pipes are idle (Linux: one epoll set; Windows: one completion
// port, which has no limit of 64 objects).
#include <cstddef>
#include <memory>

#include "winapi/process/output_pipe.h"
#include "winapi/base/win_types.h"

// Called on the reader's thread, one call at a time.
class PipeReaderEvents {
public:
    virtual void OnAdded(void* stream) = 0;
    virtual void OnData(void* stream, const char* data, size_t size) = 0;
    // Every writer has closed the pipe (or the reader stops); the read end is closed. No more calls
    // for stream follow.
    virtual void OnEnd(void* stream) = 0;
    // Offered before each read on Linux: the stream may move the pipe's bytes on itself (splice(2) to
    // its file, so that they never pass through this process). Returns what splice returns (bytes
    // moved, 0 at the pipe's end, -1 with errno), or kReadInstead to have them read and given to OnData.
    static constexpr long kReadInstead = -2;
    virtual long MoveDirect(void* stream, int pipe)
    {
        (void)stream;
        (void)pipe;
        return kReadInstead;
    }

protected:
    ~PipeReaderEvents() = default;
};

class PipeReader {
public:
    explicit PipeReader(PipeReaderEvents& events);
    ~PipeReader();
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    DWORD Start();
    // Whether Add would take a pipe now.
    bool Accepting() const;
    // Takes the read end over; the stream's events follow on the reader's thread, OnAdded first, OnEnd
    // last (at once when the pipe cannot be watched: its data is dropped). False, with no event, when
    // the reader is not running or stops.
    bool Add(void* stream, PipeEnd readEnd);
    // Reads what the pipes hold once their writers are gone (at most a few seconds for a writer that
    // is not), ends every stream and joins the thread.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
