#include <cerrno>

#include <algorithm>
#include <cstring>

#include "winapi/winsock/socket_state.h"
#include "winapi/kernel/kernel_object.h"
#include "winapi/winsock/winsock.h"

namespace ws {
namespace {
using detail::LayerLock;
using detail::SocketEvent;

int Fail(int code)
{
    WSASetLastError(code);
    return SOCKET_ERROR;
}
}  // namespace

WSAEVENT WSACreateEvent()
{
    WSAEVENT event = OpenNewObject<SocketEvent>();
    if (event == nullptr)
        WSASetLastError(WSA_NOT_ENOUGH_MEMORY);
    return event;
}

BOOL WSACloseEvent(WSAEVENT event)
{
    if (!CloseHandleOf<SocketEvent>(event)) {
        WSASetLastError(WSA_INVALID_HANDLE);
        return 0;
    }
    return 1;
}

// Winsock's last error is the thread's last error, and WSA_INVALID_HANDLE is ERROR_INVALID_HANDLE.
BOOL WSASetEvent(WSAEVENT event) { return ChangeEvent<SocketEvent>(event, true); }

BOOL WSAResetEvent(WSAEVENT event) { return ChangeEvent<SocketEvent>(event, false); }

int WSAEventSelect(SOCKET s, WSAEVENT event, long networkEvents)
{
    // Taken before the layer's lock, which the event's end takes.
    const std::shared_ptr<SocketEvent> e = event != nullptr ? ObjectOf<SocketEvent>(event) : nullptr;
    std::lock_guard<std::mutex> hold(LayerLock());
    auto state = detail::Find(s);
    if (!state)
        return Fail(WSAENOTSOCK);
    if (event != nullptr && !e)
        return Fail(WSA_INVALID_HANDLE);
    state->nonBlocking = true;  // stays so even when the selection is cleared
    if (state->event) {
        auto& list = state->event->sockets;
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
    }
    state->event = networkEvents != 0 ? e.get() : nullptr;
    if (state->event)
        state->event->sockets.push_back(s);
    state->selected = state->event ? networkEvents : 0;
    state->recorded = 0;
    std::memset(state->errors, 0, sizeof state->errors);
    // A new selection starts with every event enabled again, so that conditions that already hold
    // (data waiting, a connection pending, room to send) are recorded at once.
    state->readEnabled = true;
    state->acceptEnabled = true;
    state->writeEnabled = state->established && !state->writeShut;
    detail::UpdateEvents(*state);
    return 0;
}

int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, WSANETWORKEVENTS* networkEvents)
{
    const std::shared_ptr<SocketEvent> e = event != nullptr ? ObjectOf<SocketEvent>(event) : nullptr;
    std::lock_guard<std::mutex> hold(LayerLock());
    auto state = detail::Find(s);
    if (!state)
        return Fail(WSAENOTSOCK);
    if (networkEvents == nullptr)
        return Fail(WSAEFAULT);
    if (event != nullptr && !e)
        return Fail(WSA_INVALID_HANDLE);
    detail::UpdateEvents(*state);
    networkEvents->lNetworkEvents = state->recorded;
    for (int bit = 0; bit < FD_MAX_EVENTS; ++bit)
        networkEvents->iErrorCode[bit] = (state->recorded & (1L << bit)) ? state->errors[bit] : 0;
    state->recorded = 0;
    std::memset(state->errors, 0, sizeof state->errors);
    if (e)
        e->Reset();
    return 0;
}

DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeoutMs, BOOL)
{
    if (count == 0 || count > WSA_MAXIMUM_WAIT_EVENTS || events == nullptr || waitAll) {
        WSASetLastError(WSA_INVALID_PARAMETER);
        return WSA_WAIT_FAILED;
    }
    DWORD rc = WaitForMultipleObjects(count, events, FALSE, timeoutMs);
    if (rc == WAIT_FAILED)
        WSASetLastError(static_cast<int>(::GetLastError()));
    return rc;
}

}  // namespace ws
