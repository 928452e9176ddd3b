// Where the Server Log's text is kept (on disk, else in memory), and the lines that say when that
// changes or when text could not be kept.
#include <chrono>
#include <string>
#include <utility>

#include "net/network_texts.h"
#include "pane/log_text.h"
#include "shell/server_log_folder.h"
#include "shell/viewer_core.h"

void ViewerCore::KeepLogOnDisk(const std::string& setting)
{
    const std::string folder = ServerLogFolder(setting);
    m_logFolder = folder;
    if (folder.empty()) {
        AppendLog("The Server Log is kept in memory: the user has no cache folder (HOME is not set).");
        return;
    }
    if (const DWORD rc = m_window.LogView().KeepOnDisk(folder))
        AppendLog("The Server Log is kept in memory: no file can be made in '%s': %s", folder.c_str(),
                  GetErrorText(rc).c_str());
}

void ViewerCore::ShowStoreNotices()
{
    // A notice waits for the line the log ends in to end, so that it never splits a line of the
    // server's in two; a line that does not end within kNoticeWait is broken for it.
    constexpr auto kNoticeWait = std::chrono::seconds(5);
    for (StoreNotice& notice : m_window.LogView().TakeStoreNotices()) {
        if (m_notices.empty())
            m_noticeSince = std::chrono::steady_clock::now();
        m_notices.push_back(notice);
    }
    if (m_notices.empty())
        return;
    if (m_window.LogView().EndsInsideLine() && std::chrono::steady_clock::now() - m_noticeSince < kNoticeWait)
        return;
    // A notice's own line can raise another (its bytes lost too, or taken by the disk): a few rounds at most.
    for (int round = 0; round < 4; ++round) {
        std::vector<StoreNotice> notices = std::exchange(m_notices, {});
        for (StoreNotice& notice : m_window.LogView().TakeStoreNotices())
            notices.push_back(notice);
        if (notices.empty())
            return;
        std::string lines = m_window.LogView().EndsInsideLine() ? "\r\n" : "";
        for (const StoreNotice& notice : notices) {
            std::string text;
            const std::string& folder = m_logFolder;
            switch (notice.kind) {
            case StoreNotice::Kind::kDiskRefused:
                text = "The Server Log is kept in memory until there is room on disk in '" + folder +
                       "': " + GetErrorText(notice.code);
                break;
            case StoreNotice::Kind::kDiskAgain:
                text = "The Server Log is kept on disk in '" + folder + "' again.";
                break;
            case StoreNotice::Kind::kLost:
                text = std::to_string(notice.bytes) + " bytes of the Server Log were lost here: " +
                       GetErrorText(notice.code);
                break;
            }
            lines += NormaliseLogEntry(text);
        }
        m_window.ShowLogText(lines);
    }
}
