// The attribute list of an extended start: the job a process starts in.
#include "winapi/errors/errors.h"
#include "winapi/process/process.h"
#include "winapi/process/start_request.h"

BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags, std::size_t* size)
{
    if (size == nullptr || flags != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    if (list == nullptr || *size < sizeof(PROC_THREAD_ATTRIBUTE_LIST)) {
        *size = sizeof(PROC_THREAD_ATTRIBUTE_LIST);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    *list = PROC_THREAD_ATTRIBUTE_LIST{count, 0, {}};
    return 1;
}

BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, std::uintptr_t attribute, void* value,
                               std::size_t size, void*, std::size_t*)
{
    if (list == nullptr || flags != 0 || value == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (attribute != PROC_THREAD_ATTRIBUTE_JOB_LIST)
        return Fail(ERROR_NOT_SUPPORTED);
    if (size != sizeof(HANDLE))  // a control group holds a process once: one job
        return Fail(ERROR_NOT_SUPPORTED);
    list->jobCount = 1;
    list->jobs[0] = *static_cast<HANDLE*>(value);
    return 1;
}

void DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list)
{
    if (list != nullptr)
        list->jobCount = 0;
}
