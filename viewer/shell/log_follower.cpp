#include "shell/log_follower.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "winapi/errors/errors.h"
#include "winapi/files/change_notification.h"
#include "winapi/kernel/synchronization.h"
#include "winapi/kernel/wait_objects.h"
#endif

#include <chrono>

namespace {
constexpr std::size_t kReadStep = 1u << 20;
}  // namespace

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

bool LogFollower::Start(FollowedFile file, Sink sink)
{
    Stop();
    m_file = std::move(file);
    m_sink = std::move(sink);
    m_change = FindFirstChangeNotificationA(FolderOf(m_file.Path()).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (m_change == INVALID_HANDLE_VALUE || !WatchFile()) {
        if (m_change == INVALID_HANDLE_VALUE)
            m_change = nullptr;
        Stop();
        m_sink.note("The folder of '" + m_file.Path() + "' cannot be watched: the log is not followed.");
        return false;
    }
    m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_ended = false;
    m_thread = std::thread([this] {
        Run();
        m_ended = true;
    });
    return true;
}

void LogFollower::Stop(const std::function<void()>& whileWaiting)
{
    if (m_thread.joinable()) {
        SetEvent(m_stop);
        while (!m_ended.load()) {
            if (whileWaiting)
                whileWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_thread.join();
    }
    if (m_change != nullptr)
        FindCloseChangeNotification(m_change);
    if (m_writes != nullptr)
        FindCloseChangeNotification(m_writes);
    if (m_stop != nullptr)
        CloseHandle(m_stop);
    m_change = m_writes = m_stop = nullptr;
    m_file.Close();  // the file and its folder are the writer's again (Windows removes neither while open)
}

bool LogFollower::WatchFile()
{
    if (m_writes != nullptr)
        FindCloseChangeNotification(m_writes);
    m_writes = m_file.WatchWrites();
    if (m_writes != INVALID_HANDLE_VALUE)
        return true;
    m_writes = nullptr;
    return false;
}

void LogFollower::Run()
{
    // What was appended between the first read and the watch's start is read at once.
    ReadAppended();
    for (;;) {
        const HANDLE waits[] = {m_stop, m_change, m_writes};
        const DWORD woke = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (woke != WAIT_OBJECT_0 + 1 && woke != WAIT_OBJECT_0 + 2)
            return;  // stopped, or the wait failed
        // Both re-armed before reading, so a change during the read wakes the next wait.
        FindNextChangeNotification(m_change);
        FindNextChangeNotification(m_writes);
        ReadAppended();
    }
}

bool LogFollower::HandOnAppended(std::string& bytes)
{
    for (;;) {
        m_sink.waitForRoom();
        if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0)
            return false;
        bytes.clear();
        if (m_file.ReadMore(bytes, kReadStep) != ERROR_SUCCESS || bytes.empty())
            return true;
        m_sink.bytes(bytes);
    }
}

void LogFollower::ReadAppended()
{
    std::string bytes;
    for (;;) {
        if (!HandOnAppended(bytes))
            return;
        const FollowedFile::Change change = m_file.WhatChanged();
        if (change == FollowedFile::Change::kNone)
            return;
        if (change == FollowedFile::Change::kCut) {
            m_sink.note("'" + m_file.Path() + "' was cut shorter: following it again from its start.");
            m_file.Rewind();
            continue;
        }
        // Renamed away (its last bytes read above) or gone: the file now at the name, from its start.
        // None there yet: the old file stays open for what its writer still adds to it.
        FollowedFile next;
        if (next.Open(m_file.Path()) != ERROR_SUCCESS)
            return;
        // What the writer added to the old file meanwhile comes before the new file's start.
        if (!HandOnAppended(bytes))
            return;
        m_sink.note("'" + m_file.Path() + "' was replaced: following the new file from its start.");
        m_file = std::move(next);
        if (!WatchFile()) {
            m_sink.note("'" + m_file.Path() + "' cannot be watched: the log is no longer followed.");
            SetEvent(m_stop);
            return;
        }
    }
}
