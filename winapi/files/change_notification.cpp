#include "winapi/files/change_notification.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "winapi/base/unique_fd.h"
#include "winapi/errors/errors.h"
#include "winapi/kernel/kernel_object.h"

namespace {
// Signalled while the inotify descriptor holds events; FindNextChangeNotification reads them.
class ChangeNotification : public KernelObject {
public:
    ChangeNotification(const char* path, std::uint32_t mask)
    {
        m_fd.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!m_fd.Valid())
            return;
        if (inotify_add_watch(m_fd.Get(), path, mask) < 0) {
            m_error = WinErrorFromErrno(errno);
            m_fd.Reset();
        }
    }
    bool Valid() const { return m_fd.Valid(); }
    DWORD Error() const { return m_error; }

    Acquisition TryAcquire() override
    {
        pollfd p{m_fd.Get(), POLLIN, 0};
        return poll(&p, 1, 0) == 1 ? Acquisition::kAcquired : Acquisition::kNone;
    }
    void AddWakeDescriptors(std::vector<pollfd>& fds) override { fds.push_back({m_fd.Get(), POLLIN, 0}); }

    void Drain()
    {
        alignas(inotify_event) char buffer[4096];
        while (read(m_fd.Get(), buffer, sizeof buffer) > 0) {
        }
    }

private:
    UniqueFd m_fd;
    DWORD m_error = ERROR_PATH_NOT_FOUND;
};

HANDLE Watch(const char* path, std::uint32_t mask)
{
    auto change = std::make_shared<ChangeNotification>(path, mask);
    if (!change->Valid()) {
        SetLastError(change->Error());
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = OpenHandle(std::move(change));
    return handle != nullptr ? handle : INVALID_HANDLE_VALUE;
}
}  // namespace

HANDLE FindFirstChangeNotificationA(const char* folder, BOOL, DWORD filter)
{
    std::uint32_t mask = IN_ONLYDIR;
    if (filter & FILE_NOTIFY_CHANGE_FILE_NAME)
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    return Watch(folder, mask);
}

HANDLE FindFirstFileChangeNotification(const char* path) { return Watch(path, IN_MODIFY | IN_ATTRIB); }

BOOL FindNextChangeNotification(HANDLE change)
{
    const std::shared_ptr<ChangeNotification> object = ObjectOf<ChangeNotification>(change);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Drain();
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE change)
{
    if (!CloseHandleOf<ChangeNotification>(change)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
