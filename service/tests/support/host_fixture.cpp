#include "support/host_fixture.h"

#include "support/files.h"
#include "host.h"
#include "log.h"
#include "winapi/process/process.h"

HostFixture::HostFixture(const std::string& ini)
{
    SetIni(ini);
    Host& host = state;
    host.paths = {sys / "ORVNTService", IniPath(), sys.LogPath()};
    SetLogPath(sys.LogPath());
    host.settings = ReadSettings(IniPath());
    host.table.Create(host.settings.procCount);
}

HostFixture::~HostFixture()
{
    Host& host = state;
    for (int n = 0; n < host.table.Count(); ++n)
        if (host.table.Slot(n).hProcess)
            TerminateProcess(host.table.Slot(n).hProcess, 0);
    host.table.Release();
    TerminateOrphans();
}

std::string HostFixture::Log() const { return FileExists(sys.LogPath()) ? sys.Log() : ""; }
std::string HostFixture::IniPath() const { return sys / "ORVNTService.ini"; }
void HostFixture::SetIni(const std::string& ini) const
{
    std::string text = ini;
    for (size_t p = text.find("$ROOT"); p != std::string::npos; p = text.find("$ROOT", p))
        text.replace(p, 5, sys.root().path());
    WriteFile(IniPath(), text);
}
