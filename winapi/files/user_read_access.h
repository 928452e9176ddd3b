#pragma once
// Read access for one user to a file, by a POSIX ACL entry (system.posix_acl_access), so that no one
// else who shares a group with that user gains it.
#include <sys/stat.h>
#include <sys/types.h>

#include "winapi/base/win_types.h"

// Adds "user:uid:r--" to the open file, whose mode bits stay what they give everyone else (the ACL's
// mask lets the named user read and no more than the group had). ERROR_NOT_SUPPORTED where the file
// system keeps no ACLs or the file already has one (it is not rewritten here); else 0 or the failure.
DWORD GrantUserRead(int fd, const struct stat& st, uid_t uid);

// Carries the ACL of from (if any) over to to, which replaces it. 0 when it has none.
DWORD CopyAccessList(int from, int to);
