#pragma once
// The capture of what supervised processes write: each captured stream is a pipe whose read end the
// host keeps, read by one thread for every slot and written to the slot's output file. A file that
// cannot be written loses what arrives meanwhile (one log entry when the loss begins, one when writing
// resumes); the program itself never blocks on it, and never gets a broken pipe because of it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "output/output_file.h"
#include "output/output_settings.h"
#include "winapi/process/output_pipe.h"
#include "winapi/process/pipe_reader.h"

class OutputCapture;

// The captured streams of one start, from before the program is created until it is.
class PreparedOutput {
public:
    PreparedOutput(PreparedOutput&&) = default;
    // Gives the program the write ends as its standard output and error.
    void SetUp(STARTUPINFOA& startup) const;
    // The process exists with its own copies of the write ends: this side lets go of its own, and other
    // starts may go on. Its program may still fail to load.
    void Created();
    // The program was started: the capture reads the pipes (and lets go of the write ends, if Created
    // was not called).
    void Started();

private:
    friend class OutputCapture;
    PreparedOutput() = default;
    struct Stream {
        OutputPipe pipe;
        std::string path;
    };
    // Released last: no other start may inherit the write ends while they exist.
    std::unique_lock<std::mutex> m_startsApart;
    OutputCapture* m_capture = nullptr;
    std::int32_t m_slot = 0;
    std::int64_t m_maxBytes = 0;
    std::int32_t m_keep = 0;
    Stream m_output, m_error;
    bool m_errorWithOutput = false;
};

class OutputCapture : private PipeReaderEvents {
public:
    OutputCapture();
    ~OutputCapture();
    DWORD Start();
    // Writes what the pipes still hold and ends every stream (once the processes have ended).
    void Stop();

    // The pipes for slot n's next process, as settings ask. A pipe that cannot be made is logged, and
    // that stream goes where it would go without capture.
    PreparedOutput Prepare(std::int32_t n, const OutputSettings& settings);

private:
    friend class PreparedOutput;
    struct Stream;
    void Take(std::int32_t n, PreparedOutput::Stream& stream, std::int64_t maxBytes, std::int32_t keep);

    void OnAdded(void* stream) override;
    void OnData(void* stream, const char* data, size_t size) override;
    void OnEnd(void* stream) override;
#if !defined(_WIN32)
    long MoveDirect(void* stream, int pipe) override;
#endif
    void WriteToFile(Stream* s, const char* data, size_t size);
    // A failure that lost bytes (their last one not a line end: endsMidLine); the stream then goes on at
    // the next line's start.
    void NoteLoss(Stream& s, DWORD code, std::uint64_t bytes, bool endsMidLine);
    void NoteWritten(const Stream& s);

    // On the reader's thread only: the files that streams are writing to, by path, shared by the
    // streams of one file (output and error of a slot, a restarted process and its predecessor).
    std::map<std::string, std::weak_ptr<OutputFile>> m_files;
    // The slots and files whose output is being lost, with the bytes lost so far, and those whose
    // rotation failed.
    std::map<std::pair<std::int32_t, std::string>, std::uint64_t> m_losing;
    std::set<std::pair<std::int32_t, std::string>> m_unrotated;
    PipeReader m_reader;
};
