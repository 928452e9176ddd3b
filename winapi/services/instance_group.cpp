#include "winapi/services/instance_group.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "winapi/errors/errors.h"
#include "winapi/files/file_io.h"
#include "winapi/jobs/control_group.h"

namespace {
constexpr int kEndWaitMs = 10000;

std::string RecordPath(const std::string& instanceDir) { return instanceDir + ".job"; }

// The group a record names: an absolute path below the hierarchy's mount, nothing else.
std::string RecordedGroup(const std::string& instanceDir)
{
    std::string group;
    if (ReadSmallFile(RecordPath(instanceDir), group, 4096) != ERROR_SUCCESS)
        return "";
    while (!group.empty() && (group.back() == '\n' || group.back() == '\r'))
        group.pop_back();
    const std::string mount = ControlGroupMount();
    if (mount.empty() || group.compare(0, mount.size() + 1, mount + "/") != 0 || group.find("/..") != std::string::npos)
        return "";
    return group;
}

DWORD Delegate(const std::string& group, uid_t uid, gid_t gid)
{
    for (const char* name : {"", "/cgroup.procs", "/cgroup.subtree_control", "/cgroup.threads"}) {
        // The group was made by root a moment ago in root's folder: nothing else can have put a link here.
        if (chown((group + name).c_str(), uid, gid) != 0 && !(errno == ENOENT && *name != '\0'))
            return WinErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
}
}  // namespace

std::string InstanceHostGroup(const std::string& group) { return group + "/host"; }

namespace {
// Whether the starter's own group was delegated to it by systemd (Delegate=yes marks the group with
// this attribute): the unit then holds the instance, so that systemd sees the service's processes as
// its own and ends them with it.
bool DelegatedToUs(const std::string& group)
{
    for (const char* name : {"trusted.delegate", "user.delegate"}) {
        char value[8] = {};
        const ssize_t n = getxattr(group.c_str(), name, value, sizeof value - 1);
        if (n > 0 && value[0] == '1')
            return true;
    }
    return false;
}
}  // namespace

std::string InstanceGroupBase()
{
    const std::string own = OwnControlGroup();
    return (!own.empty() && DelegatedToUs(own) ? own : ControlGroupMount()) + "/orvnt.services";
}

DWORD CreateInstanceGroup(const std::string& instanceDir, bool delegate, uid_t uid, gid_t gid, std::string& group)
{
    group.clear();
    if (!ControlGroupsUsable())
        return ERROR_SUCCESS;
    const std::string base = InstanceGroupBase();
    const std::string path = base + "/" + instanceDir.substr(instanceDir.rfind('/') + 1);
    for (const std::string& folder : {base, path, InstanceHostGroup(path)})
        if (DWORD rc = MakeControlGroup(folder))
            return rc;
    if (delegate)
        if (DWORD rc = Delegate(path, uid, gid))
            return rc;
    if (DWORD rc = ReplaceFileContent(RecordPath(instanceDir), path + "\n"))
        return rc;
    group = path;
    return ERROR_SUCCESS;
}

int EndInstanceGroup(const std::string& instanceDir)
{
    const std::string group = RecordedGroup(instanceDir);
    if (group.empty())
        return 0;
    const int ended = KillControlGroup(group, kEndWaitMs);
    if (RemoveControlGroup(group) == ERROR_SUCCESS)
        unlink(RecordPath(instanceDir).c_str());
    return ended < 0 ? 0 : ended;
}

int InstanceGroupProcessCount(const std::string& instanceDir)
{
    const std::string group = RecordedGroup(instanceDir);
    if (group.empty())
        return -1;
    return static_cast<int>(ControlGroupProcesses(group).size());
}
