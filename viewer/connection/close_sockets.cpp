// Closing every socket, from either thread.
#include "connection/connection_control.h"

void ConnectionControl::CloseSockets()
{
    if (m.engine.GetSocketCount() == 0)
        return;
    // The line goes first: closing wakes the worker, whose closing line must come after it.
    m_window.AppendLog("Socket(s) closed.");
    m.engine.CloseAll();
    m_window.EmptySendToList();
}
