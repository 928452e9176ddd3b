#include "output/output_capture.h"

#include <cstring>

#include "log/log.h"
#include "winapi/errors/errors.h"
#include "log/text_format.h"

struct OutputCapture::Stream {
    std::int32_t slot;
    std::string path;
    std::int64_t maxBytes;
    std::int32_t keep;
    std::shared_ptr<OutputFile> file;
    std::string held;  // the start of a line not yet ended, while other streams write the same file
    bool skipping = false;  // the start of the line now being written was lost: the rest of it goes too
};

namespace {
// How much of an unended line a stream holds back from a shared file at most; past it the line is
// written as it stands (a program writing without line ends must not grow the service's memory).
constexpr size_t kHeldLineBound = 64 * 1024;
}  // namespace

void PreparedOutput::SetUp(STARTUPINFOA& startup) const
{
    const PipeEnd* output = m_output.pipe.write.Valid() ? &m_output.pipe.write : nullptr;
    const PipeEnd* error = m_errorWithOutput ? output : m_error.pipe.write.Valid() ? &m_error.pipe.write : nullptr;
    if (output || error)
        GiveChildStreams(startup, output, error);
}

void PreparedOutput::Created()
{
    m_output.pipe.write = PipeEnd();
    m_error.pipe.write = PipeEnd();
    if (m_startsApart.owns_lock())
        m_startsApart.unlock();
}

void PreparedOutput::Started()
{
    if (m_capture == nullptr)
        return;
    m_capture->Take(m_slot, m_output, m_maxBytes, m_keep);
    m_capture->Take(m_slot, m_error, m_maxBytes, m_keep);
}

OutputCapture::OutputCapture() : m_reader(*this) {}

OutputCapture::~OutputCapture() { Stop(); }

DWORD OutputCapture::Start() { return m_reader.Start(); }

void OutputCapture::Stop() { m_reader.Stop(); }

PreparedOutput OutputCapture::Prepare(std::int32_t n, const OutputSettings& settings)
{
    PreparedOutput prepared;
    prepared.m_startsApart = KeepStartsApart();
    // Without the reader (a program that never ran the service), a pipe would only break.
    if (!settings.Captures() || !m_reader.Accepting())
        return prepared;
    prepared.m_capture = this;
    prepared.m_slot = n;
    prepared.m_maxBytes = settings.maxBytes;
    prepared.m_keep = settings.keep;
    prepared.m_errorWithOutput = settings.ErrorWithOutput();
    auto make = [n](PreparedOutput::Stream& stream, const std::string& path) {
        if (path.empty())
            return;
        stream.path = path;
        if (DWORD rc = CreateOutputPipe(stream.pipe)) {
            Log(Format("Output of process %d lost: error code = %d, %s, file: '%s'\n", n, static_cast<int>(rc),
                       SystemMessageText(rc).c_str(), path.c_str()));
            stream.pipe = OutputPipe{};
        }
    };
    make(prepared.m_output, settings.outputFile);
    if (!prepared.m_errorWithOutput)
        make(prepared.m_error, settings.errorFile);
    return prepared;
}

void OutputCapture::Take(std::int32_t n, PreparedOutput::Stream& stream, std::int64_t maxBytes, std::int32_t keep)
{
    stream.pipe.write = PipeEnd();  // the program holds its own copy
    if (!stream.pipe.read.Valid())
        return;
    auto* s = new Stream{n, stream.path, maxBytes, keep, nullptr, {}};
    if (!m_reader.Add(s, std::move(stream.pipe.read)))
        delete s;
}

void OutputCapture::OnAdded(void* stream)
{
    auto* s = static_cast<Stream*>(stream);
    std::shared_ptr<OutputFile>& file = s->file;
    file = m_files[s->path].lock();
    if (!file) {
        file = std::make_shared<OutputFile>(s->path, s->maxBytes, s->keep);
        m_files[s->path] = file;
    }
    if (DWORD rc = file->Ready())
        NoteLoss(*s, rc, 0, false);
}

void OutputCapture::OnData(void* stream, const char* data, size_t size)
{
    auto* s = static_cast<Stream*>(stream);
    // A file that other streams write too (two slots naming one file, a restarted process beside the
    // one it replaces) gets whole lines from each: the start of a line waits for its end.
    if (s->file.use_count() <= 1 && s->held.empty()) {
        WriteToFile(s, data, size);
        return;
    }
    s->held.append(data, size);
    const size_t lastEnd = s->held.rfind('\n');
    size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    if (s->file.use_count() <= 1 || s->held.size() - whole > kHeldLineBound)
        whole = s->held.size();
    // Another stream's line is still open in the file (it began before the file was shared): this
    // stream's lines wait until that line has ended.
    if (s->file->EndsMidLine() && s->file->LastWriter() != s && s->file.use_count() > 1 &&
        s->held.size() <= kHeldLineBound)
        whole = 0;
    if (whole == 0)
        return;
    const std::string lines = s->held.substr(0, whole);
    s->held.erase(0, whole);
    WriteToFile(s, lines.data(), lines.size());
}

#if !defined(_WIN32)
long OutputCapture::MoveDirect(void* stream, int pipe)
{
    auto* s = static_cast<Stream*>(stream);
    // A shared file needs its lines looked at, and a file that is not ready is the read path's to report.
    // A stream going on after a loss looks for its next line's start in what it reads.
    if (!s->file || s->file.use_count() > 1 || !s->held.empty() || s->skipping || s->file->Ready() != ERROR_SUCCESS)
        return kReadInstead;
    const size_t room = s->file->DirectRoom();
    if (room == 0)
        return kReadInstead;
    AppendFile::SpliceLoss loss;
    const long moved = s->file->SpliceFrom(pipe, room, loss);
    if (moved > 0) {
        s->file->NoteWriter(s);
        NoteWritten(*s);
    } else if (moved < 0 && loss.bytes > 0) {
        NoteLoss(*s, WinErrorFromErrno(errno), loss.bytes, loss.endsMidLine);
        return kReadInstead;  // what follows is read, and written when the file takes it again
    }
    return moved;
}
#endif

void OutputCapture::WriteToFile(Stream* s, const char* data, size_t size)
{
    if (s->skipping) {
        const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
        const size_t dropped = end ? static_cast<size_t>(end - data) + 1 : size;
        m_losing[{s->slot, s->path}] += dropped;
        data += dropped;
        size -= dropped;
        s->skipping = end == nullptr;
        if (size == 0)
            return;
    }
    DWORD rc = s->file->Ready();
    const std::uint64_t before = s->file->Written();
    if (rc == ERROR_SUCCESS)
        rc = s->file->Write(data, size);
    if (rc != ERROR_SUCCESS) {
        // A write kept whole lines before a rotation at most; the rest is lost.
        const std::uint64_t kept = s->file->Written() - before;
        NoteLoss(*s, rc, size - kept, size > 0 && data[size - 1] != '\n');
        return;
    }
    s->file->NoteWriter(s);
    NoteWritten(*s);
    const auto key = std::make_pair(s->slot, s->path);
    if (DWORD failure = s->file->RotationFailure()) {
        if (m_unrotated.insert(key).second)
            Log(Format("Output file '%s' of process %d cannot be rotated, error code = %d, %s\n", s->path.c_str(),
                       s->slot, static_cast<int>(failure), SystemMessageText(failure).c_str()));
    } else {
        m_unrotated.erase(key);
    }
}

void OutputCapture::OnEnd(void* stream)
{
    auto* s = static_cast<Stream*>(stream);
    if (!s->held.empty() && s->file)
        WriteToFile(s, s->held.data(), s->held.size());  // the program's last words, ended or not
    const std::string path = s->path;
    delete s;
    auto it = m_files.find(path);
    if (it != m_files.end() && it->second.expired())
        m_files.erase(it);  // closed with its last stream
}

void OutputCapture::NoteLoss(Stream& s, DWORD code, std::uint64_t bytes, bool endsMidLine)
{
    if (bytes > 0)
        s.skipping = endsMidLine;
    const auto key = std::make_pair(s.slot, s.path);
    const bool first = m_losing.find(key) == m_losing.end();
    m_losing[key] += bytes;
    if (!first)
        return;
    if (s.file && !s.file->Refusal().empty())
        Log(Format("Output file '%s' of process %d refused: %s\n", s.path.c_str(), s.slot, s.file->Refusal().c_str()));
    Log(Format("Output of process %d lost: error code = %d, %s, file: '%s'\n", s.slot, static_cast<int>(code),
               SystemMessageText(code).c_str(), s.path.c_str()));
}

void OutputCapture::NoteWritten(const Stream& s)
{
    const auto lost = m_losing.find({s.slot, s.path});
    if (lost == m_losing.end())
        return;
    if (lost->second > 0)
        Log(Format("Output of process %d: %llu bytes were lost in all, file: '%s'\n", s.slot,
                   static_cast<unsigned long long>(lost->second), s.path.c_str()));
    m_losing.erase(lost);
    Log(Format("Output of process %d is written to '%s' again\n", s.slot, s.path.c_str()));
}
