// One source at a time in the Server Log: a server, the clients of a listening socket, or a file; the
// title says which.
#include <string>

#include "connection/viewer_title.h"
#include "shell/viewer_core.h"

namespace {
std::string TitleWith(const std::string& source, const std::string& title)
{
    return source.empty() ? title : source + " - " + title;
}
}  // namespace

void ViewerCore::SetTitle(const std::string& title)
{
    // m_source is the UI thread's: read there, when the worker asks.
    m_uiCalls.RunAndWait([this, title] {
        m_baseTitle = title;
        m_window.ShowTitle(TitleWith(m_source, title));
    });
}

void ViewerCore::SourceOpening()
{
    if (!m_follower.Running())
        return;
    const std::string file = m_openedLog;
    FollowLog(false);
    AppendLog("Following the log file '%s' stopped: what follows comes from the network.", file.c_str());
}

void ViewerCore::SourceOpened(const std::string& what) { ShowSource(what); }

void ViewerCore::ShowSource(const std::string& what)
{
    m_source = what;
    if (m_baseTitle.empty())
        m_baseTitle = kViewerTitle;
    m_window.ShowTitle(TitleWith(m_source, m_baseTitle));
}
