// Opening a log file into the Server Log, and following it as it grows, in both windows.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "net/network_texts.h"
#include "pane/pane_store.h"
#include "shell/viewer_core.h"
#include "winapi/files/followed_file.h"

namespace {
// The pane takes the file in pieces of this size: a large file never needs a second copy of itself.
constexpr std::size_t kOpenStep = 4u << 20;
// From this size on, the file's whole blocks are shown from a mapping of it rather than copied: a copy
// costs fresh memory filled page by page, many times the time of reading the file. Smaller files are
// copied, so that what is shown of them stays as it was read whatever their writer does.
constexpr std::uint64_t kMapFrom = 32u << 20;
}  // namespace

void ViewerCore::OnOpenLog()
{
    const std::string path = m_window.ChooseOpenFileName();
    if (!path.empty())
        OpenLog(path, FollowingLog());
}

bool ViewerCore::OpenLog(const std::string& path, bool follow)
{
    FollowLog(false);
    std::error_code ignored;
    if (std::filesystem::is_directory(std::filesystem::path(path), ignored)) {
        AppendLog("The log file '%s' cannot be opened: it is a folder.", path.c_str());
        return false;
    }
    FollowedFile file;
    if (const DWORD rc = file.Open(path)) {
        AppendLog("The log file '%s' cannot be opened: %s", path.c_str(), GetErrorText(rc).c_str());
        return false;
    }
    // The file is shown on its own: whatever was connected is closed, and its worker has written its
    // last lines, before the pane is cleared for the file.
    m_state.reconnect.Stop();
    m_connection.CloseSockets();
    WaitForWorkerEnd(true);
    FlushLog();
    m_window.LogView().ClearText();
    m_openedLog = path;
    ShowSource(path);
    m_mappedLog = MapLogStart(file);
    const std::unique_ptr<char[]> piece(new char[kOpenStep]);  // not cleared: every read fills what it gives
    for (;;) {
        std::size_t got = 0;
        if (const DWORD rc = file.Read(piece.get(), kOpenStep, got)) {
            AppendLog("The log file '%s' could not be read to its end: %s", path.c_str(), GetErrorText(rc).c_str());
            break;
        }
        if (got == 0)
            break;
        m_window.ShowLogText(std::string_view(piece.get(), got));
        ShowStoreNotices();
    }
    if (follow)
        StartFollowing(std::move(file));
    return true;
}

std::weak_ptr<const FileMapping> ViewerCore::MapLogStart(FollowedFile& file)
{
    std::uint64_t size = 0;
    if (file.Size(size) != 0 || size < kMapFrom)
        return {};
    const std::uint64_t whole = size / PaneStore::kBlockSize * PaneStore::kBlockSize;
    auto mapping = std::make_shared<FileMapping>();
    // Not mapped, the file is read as a smaller one is.
    if (file.MapStart(whole, *mapping) != 0 || !m_window.LogView().AppendBorrowedText(mapping->Data(), mapping->Size(), mapping))
        return {};
    file.Skip(whole);
    return mapping;
}

void ViewerCore::FollowLog(bool on)
{
    if (!on) {
        m_follower.Stop([this] { FlushLog(); });
        m_window.ShowFollowChecked(false);
        return;
    }
    if (m_follower.Running())
        return;
    // The file is read anew, then followed.
    if (m_openedLog.empty() || !OpenLog(m_openedLog, true))
        m_window.ShowFollowChecked(false);
}

void ViewerCore::StartFollowing(FollowedFile file)
{
    LogFollower::Sink sink;
    sink.bytes = [this](const std::string& bytes) {
        m_pendingLog.Append(bytes);
        m_window.RequestFlush();
    };
    sink.note = [this](const std::string& line) { AppendLog("%s", line.c_str()); };
    sink.waitForRoom = [this] { WaitForLogRoom(); };
    m_window.ShowFollowChecked(m_follower.Start(std::move(file), std::move(sink)));
}
