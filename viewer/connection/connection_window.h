#pragma once
// What the connection logic needs of the window: the log, the title, the fields it reads and the "to:"
// list. The dialog implements it; tests use a recording implementation.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The fields as the commands read them (the previous values where the reading stopped early).
struct ConnectionFields {
    bool complete = true;  // false when the reading stopped at a field the user was asked to correct
    int port = 2000;
    std::string sendText;
    std::uint32_t serverAddress = 0;  // first field in the high byte; 0 when blank
    int bindToIndex = -1;             // -1 when nothing is selected
    std::string bindToText;
    int demoModeIndex = 0;
};

struct SendToEntry {
    std::string text;
    std::uintptr_t socket;  // 0 for "All Clients"
};

class ConnectionWindow {
public:
    virtual ~ConnectionWindow() = default;

    // Any thread: one message, printf-style, queued for the pane.
    virtual void AppendLogV(const char* format, va_list arguments) = 0;
    void AppendLog(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list arguments;
        va_start(arguments, format);
        AppendLogV(format, arguments);
        va_end(arguments);
    }

    // Any thread: one entry of the viewer's own text around bytes received, queued for the pane. The bytes
    // are kept whole and as they are, whatever their size or value: no format and no length limit, only
    // the entry's line-end rules.
    virtual void AppendReceived(std::string_view before, std::string_view bytes, std::string_view after) = 0;

    // Worker thread, before it takes more data from the network: returns once the log has room for it
    // (at once when the window is closing). A window without a bound never waits.
    virtual void WaitForLogRoom() {}

    // Either thread: carried out on the UI thread; returns once it is done.
    virtual void SetTitle(const std::string& title) = 0;

    // UI thread: a connection or a listening socket is about to be opened (every check passed), and once
    // opened, what the pane now shows in a few words ("127.0.0.1:2000"). A window that shows one source
    // at a time ends any other here.
    virtual void SourceOpening() {}
    virtual void SourceOpened(const std::string& /*what*/) {}
    virtual void EmptySendToList() = 0;

    // UI thread only.
    virtual ConnectionFields ReadFields() = 0;
    virtual void SetPortField(int port) = 0;
    virtual void ClearLogPane() = 0;
    virtual std::vector<SendToEntry> SendToList() = 0;
    virtual int SendToSelection() = 0;  // -1 when nothing is selected
    virtual void SetSendToList(const std::vector<SendToEntry>& entries, int selection) = 0;
};
