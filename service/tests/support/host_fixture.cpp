#include "support/host_fixture.h"

#include "support/files.h"
#include "service_run/host.h"
#include "log/log.h"
#include "winapi/process/process.h"

HostFixture::HostFixture(const std::string& ini, SupervisionClock* clock)
{
    SetIni(ini);
    Host& host = state;
    host.paths = {sys / "ORVNTService", IniPath(), sys.LogPath()};
    SetLogPath(sys.LogPath());
    host.settings = ReadSettings(IniPath());
    host.supervision.Start(host.settings.procCount, clock);
}

HostFixture::~HostFixture()
{
    state.supervision.Stop();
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
