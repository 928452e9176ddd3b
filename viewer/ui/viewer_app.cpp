#include "ui/viewer_app.h"

#include "ui/skin/skin_manager.h"
#include "ui/viewer_dlg.h"

bool CViewerApp::InitInstance(const std::optional<ServerArgument>& server)
{
    CViewerDlg dlg;  // loads the skin as its last step of construction
    if (server)
        dlg.ConnectWhenShown(server->address, server->port);
    dlg.DoModal();
    return false;
}
