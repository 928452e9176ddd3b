#include "winapi/registry/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "winapi/base/unique_fd.h"
#include "winapi/errors/errors.h"
#include "winapi/registry/system_root.h"

struct RegistryKey {
    std::string folder;     // the key's folder: its subkeys' files and folders are in it
    std::string file;       // the key's own file of values (may not exist: a key with no values)
    bool mayWrite = false;  // opened with KEY_SET_VALUE
};

namespace {
const char* RootName(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// The entry of folder whose name equals wanted without regard to case, or "" when none.
std::string FindNoCase(const std::string& folder, const std::string& wanted)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return "";
    std::string found;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, wanted.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::vector<std::string> SplitKeyPath(const char* subKey)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = subKey; *p; ++p) {
        if (*p == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    parts.push_back(part);
    return parts;
}

bool IsValidPart(const std::string& part)
{
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

struct Value {
    std::string name;
    std::string data;
};

std::vector<Value> ReadValues(const std::string& file)
{
    std::vector<Value> values;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            values.push_back({"", line});
        else
            values.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return values;
}
}  // namespace

LONG RegOpenKeyA(HKEY key, const char* subKey, HKEY* result)
{
    if (result == nullptr || key == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string folder;
    if (const char* root = RootName(key))
        folder = SystemRoot() + "/registry/" + root;
    else
        folder = key->folder;
    std::string file;
    if (subKey != nullptr && *subKey != '\0') {
        std::vector<std::string> parts = SplitKeyPath(subKey);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!IsValidPart(parts[i]))
                return ERROR_INVALID_NAME;
            std::string asFolder = FindNoCase(folder, parts[i]);
            std::string asFile = FindNoCase(folder, parts[i] + ".key");
            if (asFolder.empty() && asFile.empty())
                return ERROR_FILE_NOT_FOUND;
            std::string next = folder + "/" + (asFolder.empty() ? parts[i] : asFolder);
            file = asFile.empty() ? next + ".key" : folder + "/" + asFile;
            folder = next;
        }
    }
    *result = new RegistryKey{folder, file};
    return ERROR_SUCCESS;
}

namespace {
constexpr DWORD kViews = KEY_WOW64_32KEY | KEY_WOW64_64KEY;

bool ValidAccess(DWORD access)
{
    return (access & ~(KEY_READ | KEY_WRITE | kViews)) == 0 && (access & kViews) != kViews;
}

std::string ParentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Whether the caller may change the key whose folder is folder: write the folder that holds it (its
// value file is replaced there) and the folder itself (its subkeys are made there).
bool MayChange(const std::string& folder)
{
    for (const std::string& f : {ParentOf(folder), folder})
        if (faccessat(AT_FDCWD, f.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno != ENOENT)
            return false;
    return true;
}

// Makes folder, readable by everyone whatever the umask; true when it is there.
bool MakeFolder(const std::string& folder, bool& made)
{
    made = false;
    if (mkdir(folder.c_str(), 0755) == 0) {
        made = true;
        chmod(folder.c_str(), 0755);
        return true;
    }
    return errno == EEXIST;
}

LONG ErrorOfErrno(int err)
{
    return err == EACCES || err == EPERM || err == EROFS ? ERROR_ACCESS_DENIED : static_cast<LONG>(WinErrorFromErrno(err));
}

// The folder that holds key, locked against other writers for as long as it lives.
class KeyLock {
public:
    explicit KeyLock(const std::string& folder)
        : m_fd(open(ParentOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd.Valid() && flock(m_fd.Get(), LOCK_EX) != 0)
            m_fd.Reset();
    }
    bool Held() const { return m_fd.Valid(); }

private:
    UniqueFd m_fd;
};

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The value's name of a line of a key's file, as ReadValues reads it; false for a line that is no value.
bool LineValueName(std::string line, std::string& name)
{
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty() || line.front() == '#')
        return false;
    const size_t eq = line.find('=');
    name = eq == std::string::npos ? "" : line.substr(0, eq);
    return true;
}

// The key's file with value name set to data; every other line kept as it was.
std::string FileWithValue(const std::string& file, const std::string& name, const std::string& data)
{
    std::ifstream in(file, std::ios::binary);
    std::string text, line, lineName;
    bool set = false;
    while (std::getline(in, line)) {
        if (!set && LineValueName(line, lineName) && strcasecmp(lineName.c_str(), name.c_str()) == 0) {
            text += lineName + "=" + data + "\n";  // the name keeps the case it was made with
            set = true;
        } else {
            text += line + "\n";
        }
    }
    if (!set)
        text += name + "=" + data + "\n";
    return text;
}

// Replaces file with text: written beside it and renamed into place, so that a reader sees the old
// values or the new, never half of them.
LONG ReplaceFile(const std::string& file, const std::string& text)
{
    const std::string temp = file + "." + std::to_string(getpid()) + ".new";
    UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.Valid())
        return ErrorOfErrno(errno);
    fchmod(fd.Get(), 0644);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            unlink(temp.c_str());
            return ErrorOfErrno(err);
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd.Get()) != 0 || rename(temp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return ErrorOfErrno(err);
    }
    return ERROR_SUCCESS;
}
}  // namespace

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result)
{
    if (options != 0 || !ValidAccess(access))
        return result != nullptr ? (*result = nullptr, ERROR_INVALID_PARAMETER) : ERROR_INVALID_PARAMETER;
    const LONG rc = RegOpenKeyA(key, subKey, result);
    if (rc != ERROR_SUCCESS || (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) == 0)
        return rc;
    if (!MayChange((*result)->folder)) {
        RegCloseKey(*result);
        *result = nullptr;
        return ERROR_ACCESS_DENIED;
    }
    (*result)->mayWrite = true;
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char* keyClass, DWORD options, DWORD access, void* security,
                     HKEY* result, DWORD* disposition)
{
    if (result == nullptr || key == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != REG_OPTION_NON_VOLATILE || !ValidAccess(access) || (keyClass != nullptr && *keyClass != '\0') ||
        security != nullptr)
        return ERROR_INVALID_PARAMETER;
    std::string folder;
    bool made = false;
    if (const char* root = RootName(key)) {
        // The machine's keys are always there on Windows: their folders are made with the first key.
        for (const std::string& f : {SystemRoot(), SystemRoot() + "/registry", SystemRoot() + "/registry/" + root})
            if (!MakeFolder(f, made))
                return ErrorOfErrno(errno);
        folder = SystemRoot() + "/registry/" + root;
    } else {
        folder = key->folder;
    }
    if (subKey != nullptr && *subKey != '\0') {
        for (const std::string& part : SplitKeyPath(subKey)) {
            if (!IsValidPart(part))
                return ERROR_INVALID_NAME;
            std::string asFolder = FindNoCase(folder, part);
            const std::string asFile = FindNoCase(folder, part + ".key");
            if (asFolder.empty())
                asFolder = asFile.empty() ? part : asFile.substr(0, asFile.size() - 4);
            folder += "/" + asFolder;
            if (!MakeFolder(folder, made))
                return ErrorOfErrno(errno);
            made = made && asFile.empty();  // a key with values and no subkeys yet was there already
        }
    }
    const std::string name = folder.substr(folder.rfind('/') + 1);
    const std::string asFile = FindNoCase(ParentOf(folder), name + ".key");
    const bool mayWrite = (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
    if (mayWrite && !MayChange(folder))
        return ERROR_ACCESS_DENIED;
    *result = new RegistryKey{folder, ParentOf(folder) + "/" + (asFile.empty() ? name + ".key" : asFile), mayWrite};
    if (disposition != nullptr)
        *disposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const unsigned char* data, DWORD size)
{
    if (key == nullptr || RootName(key) != nullptr)
        return ERROR_INVALID_HANDLE;
    if (!key->mayWrite)
        return ERROR_ACCESS_DENIED;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || (data == nullptr && size != 0))
        return ERROR_INVALID_PARAMETER;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    const std::string valueName = name != nullptr ? name : "";
    if (HasLineBreak(valueName) || valueName.find('=') != std::string::npos || HasLineBreak(text) ||
        text.find('\0') != std::string::npos || valueName.find('\0') != std::string::npos)
        return ERROR_INVALID_PARAMETER;
    KeyLock lock(key->folder);
    if (!lock.Held())
        return ErrorOfErrno(errno);
    return ReplaceFile(key->file, FileWithValue(key->file, valueName, text));
}

LONG RegDeleteTreeA(HKEY key, const char* subKey)
{
    if (subKey == nullptr || *subKey == '\0')
        return ERROR_INVALID_PARAMETER;  // the key itself, not only what is below it: not needed here
    HKEY found = nullptr;
    const LONG rc = RegOpenKeyA(key, subKey, &found);
    if (rc != ERROR_SUCCESS)
        return rc;
    const RegistryKey target = *found;
    RegCloseKey(found);
    if (!MayChange(target.folder))
        return ERROR_ACCESS_DENIED;
    KeyLock lock(target.folder);
    std::error_code error;
    std::filesystem::remove_all(target.folder, error);  // links inside are removed, never followed
    if (!error && unlink(target.file.c_str()) != 0 && errno != ENOENT)
        error.assign(errno, std::generic_category());
    return error ? ErrorOfErrno(error.value()) : ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD*, DWORD* type, unsigned char* data,
                   DWORD* dataLength)
{
    if (key == nullptr || RootName(key) != nullptr || name == nullptr || nameLength == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<Value> values = key->file.empty() ? std::vector<Value>{} : ReadValues(key->file);
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = values[index];
    if (v.name.size() + 1 > *nameLength)
        return ERROR_MORE_DATA;
    if (data != nullptr && (dataLength == nullptr || v.data.size() + 1 > *dataLength))
        return ERROR_MORE_DATA;
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameLength = static_cast<DWORD>(v.name.size());
    if (data != nullptr)
        std::memcpy(data, v.data.c_str(), v.data.size() + 1);
    if (dataLength != nullptr)
        *dataLength = static_cast<DWORD>(v.data.size() + 1);
    if (type != nullptr)
        *type = REG_SZ;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (key == nullptr || RootName(key) != nullptr)
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
