#pragma once
// What the connection logic works on, owned by the viewer and handed to ConnectionControl as one object:
// the socket engine, the flags shared with the network worker, the address lists and the worker. Only
// the connection logic and the viewer's own start and close change it; the windows never do.
#include <atomic>

#include "connection/network_thread.h"
#include "connection/reconnect_schedule.h"
#include "net/socket_address_list.h"
#include "net/socket_engine.h"

struct ConnectionState {
    CSocketEngine engine;
    std::atomic<int> quit{0};            // the window is closing: the worker touches nothing of it
    std::atomic<int> clientsChanged{0};  // connections came, went or failed since the last rebuild
    std::atomic<int> demoMode{0};
    SocketAddressList connectedSockets{256};
    SocketAddressList localAddresses{40};
    ReconnectSchedule reconnect;
    NetworkThread thread;
};
