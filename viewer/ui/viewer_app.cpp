#include "ui/viewer_app.h"

#include "ui/skin/skin_manager.h"
#include "ui/viewer_dlg.h"

bool CViewerApp::InitInstance(const ViewerArguments& arguments)
{
    CViewerDlg dlg;  // loads the skin as its last step of construction
    if (arguments.server)
        dlg.Core().ConnectWhenShown(arguments.server->address, arguments.server->port);
    if (arguments.reconnect)
        dlg.Core().SetReconnect(true);  // for this run: the remembered setting stays as it is
    if (!arguments.open.empty()) {
        dlg.Create();
        dlg.Core().OpenLog(arguments.open, arguments.follow);
    }
    dlg.DoModal();
    return false;
}
