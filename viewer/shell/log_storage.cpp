// Where the Server Log's text is kept (on disk, else in memory), and the lines that say when that
// changes or when text could not be kept.
#include <string>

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
    // A notice's own line can raise another (its bytes lost too, or taken by the disk): a few rounds at most.
    for (int round = 0; round < 4; ++round) {
        const std::vector<StoreNotice> notices = m_window.LogView().TakeStoreNotices();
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
