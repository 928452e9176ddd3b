#include "winapi/files/user_read_access.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "winapi/errors/errors.h"

namespace {
constexpr const char* kAccessAcl = "system.posix_acl_access";
// The kernel's xattr form of an ACL: a version, then entries sorted by tag (and by id for named ones).
constexpr std::uint32_t kVersion = 2;
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

void Put(std::vector<unsigned char>& out, const void* p, size_t n)
{
    const auto* bytes = static_cast<const unsigned char*>(p);
    out.insert(out.end(), bytes, bytes + n);
}

void Entry(std::vector<unsigned char>& out, std::uint16_t tag, std::uint16_t perm, std::uint32_t id)
{
    // Little-endian on every architecture Linux keeps ACLs for: the kernel's xattr form is __le16/__le32.
    const unsigned char e[8] = {static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8),
                                static_cast<unsigned char>(perm), static_cast<unsigned char>(perm >> 8),
                                static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    Put(out, e, sizeof e);
}

bool Unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }
}  // namespace

DWORD GrantUserRead(int fd, const struct stat& st, uid_t uid)
{
    if (fgetxattr(fd, kAccessAcl, nullptr, 0) >= 0)
        return ERROR_NOT_SUPPORTED;  // an ACL someone set: theirs to change
    if (!Unsupported(errno) && errno != ENODATA)
        return WinErrorFromErrno(errno);
    if (Unsupported(errno))
        return ERROR_NOT_SUPPORTED;
    const std::uint16_t owner = (st.st_mode >> 6) & 7, group = (st.st_mode >> 3) & 7, other = st.st_mode & 7;
    std::vector<unsigned char> acl;
    const unsigned char version[4] = {kVersion, 0, 0, 0};
    Put(acl, version, sizeof version);
    Entry(acl, kUserObj, owner, kNoId);
    Entry(acl, kUser, 4, static_cast<std::uint32_t>(uid));
    Entry(acl, kGroupObj, group, kNoId);
    Entry(acl, kMask, static_cast<std::uint16_t>(group | 4), kNoId);
    Entry(acl, kOther, other, kNoId);
    if (fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) != 0)
        return Unsupported(errno) ? ERROR_NOT_SUPPORTED : WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD CopyAccessList(int from, int to)
{
    char buffer[4096];
    const ssize_t n = fgetxattr(from, kAccessAcl, buffer, sizeof buffer);
    if (n < 0)
        return errno == ENODATA || Unsupported(errno) ? ERROR_SUCCESS : WinErrorFromErrno(errno);
    if (fsetxattr(to, kAccessAcl, buffer, static_cast<size_t>(n), 0) != 0)
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}
