#pragma once
// The viewer's state and the behaviour both windows share, whatever draws them: the connection's state
// (the socket engine, the flags shared with the network worker, the address lists, the worker) with its
// logic, the log text waiting to be shown, the calls the worker queues for the UI thread, and the
// fields' values. A window holds one as a member and gives it what only a window can do
// (ViewerWindowPort: the pane, the fields' controls, waking its UI thread); it hands its events to the
// core's commands and never touches the connection's state, which is private here.
#include <atomic>
#include <cstdint>
#include <memory>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "connection/connection_control.h"
#include "connection/connection_state.h"
#include "connection/connection_window.h"
#include "pane/match_counter.h"
#include "pane/pane_view.h"
#include "pane/pending_log.h"
#include "shell/dialog_fields.h"
#include "shell/key_commands.h"
#include "shell/log_follower.h"
#include "shell/log_search.h"
#include "shell/message_kind.h"
#include "shell/ui_call_queue.h"
#include "shell/viewer_window_port.h"
#include "shell/window_placement.h"

class ViewerCore : public ConnectionWindow {
public:
    // The window holds its core as its last member: the core goes first, stopping the network while
    // every control of the window still stands, so no window has anything to do at its end.
    explicit ViewerCore(ViewerWindowPort& window);
    ~ViewerCore() override;
    ViewerCore(const ViewerCore&) = delete;
    ViewerCore& operator=(const ViewerCore&) = delete;

    // AppendLog (any thread): one message, formatted printf-style, made a log entry and queued for the
    // next tick.
    using ConnectionWindow::AppendLog;
    void AppendLogV(const char* format, va_list arguments) override;
    void AppendReceived(std::string_view before, std::string_view bytes, std::string_view after) override;
    // Shows the text waiting, on the UI thread, and then what the store has to say (see ShowStoreNotices).
    void FlushLog();
    void WaitForLogRoom() override;

    void OnConnect() { m_connection.OnConnect(); }
    // One source at a time: the title names what the pane shows ("<source> - <title>"); opening a
    // connection or a listening socket stops following a file first, with a line saying so.
    void SetTitle(const std::string& title) final;
    void SourceOpening() override;
    void SourceOpened(const std::string& what) override;
    const std::string& ShownSource() const { return m_source; }
    // "Reconnect automatically" (File menu): when the server closes or refuses, connect again after
    // 1 s, doubling to 30 s; Close Connection stops it. The menu's mark follows.
    void SetReconnect(bool on);
    bool Reconnects() const { return m_state.reconnect.Enabled(); }
    bool ReconnectPending() const { return m_state.reconnect.Pending(); }
    // File > Open Log...: the file's bytes into the pane, as they are, instead of what it held; any
    // connection is closed first. follow: what is appended to it afterwards is shown as it comes, across
    // renames (File > Follow Log). False, with the reason in the log, when it cannot be read.
    bool OpenLog(const std::string& path, bool follow);
    void OnOpenLog();
    // Starts or stops following the log file last opened.
    void FollowLog(bool on);
    // A File menu item chosen (see FileMenuItems); false for an id that is none of them. Whether a
    // checkable item is checked now.
    bool OnMenuCommand(int id);
    bool MenuChecked(int id) const;
    bool FollowingLog() const { return m_follower.Running(); }
    const std::string& OpenedLog() const { return m_openedLog; }
    void OnListen() { m_connection.OnListen(); }
    void OnCloseConnection() { m_connection.OnCloseConnection(); }
    void OnSend() { m_connection.OnSend(); }
    void OnSelchangeDemoMode() { m_connection.OnSelchangeDemoMode(); }

    // The Server Log's commands: Clear; Find from the start, Next and Previous from the match (the search
    // box's text and "Match case" as they are now), selecting it, showing "Previous" and "Next" while there
    // is one and its number among all matches ("3 of 1,204") once they are counted, a step at each tick;
    // Save to a chosen file.
    void OnClear();
    void OnFind();
    void OnNext();
    void OnPrevious();
    // A key the window answers itself (see CommandForKey); false when it is the controls'.
    bool RunKeyCommand(KeyCommand command);
    // The filter field changed: it is applied once typing has paused (a tick after kFilterPause), so
    // that a large log is not filtered anew at every key.
    void OnFilterChanged();
    void ApplyFilterNow();
    // "Match case" changed: the filter (which follows it, as Find does) is applied again.
    void OnMatchCaseChanged();
    // The count's step of each tick, and the current match's number among all ("3 of 1,204", "3 of ..."
    // while counting, empty without a match).
    void ShowMatchCount();
    void OnSaveLog();
    void ClearLogPane() override;
    void SetPortField(int port) override;
    // Once the window is first shown: the server's address and port into their fields, then Connect.
    void ConnectWhenShown(std::uint32_t address, int port);
    // The fields into their values (saveAndValidate; reading stops at a port that is not an integer,
    // with a message and the port selected, and is then false) or the values into the fields.
    bool UpdateData(bool saveAndValidate = true);

    // What tests and benchmarks look at or drive.
    std::int64_t FoundPosition() const { return m_search.Position(); }
    bool CountingMatches() const { return m_counter.Counting(); }
    const std::string& SearchText() const { return m_fields.Search(); }
    int Port() const { return m_fields.Port(); }
    std::size_t PendingLogBytes() { return m_pendingLog.Size(); }
    int DemoMode() const { return m_state.demoMode.load(); }
    void SetDemoMode(int mode) { m_state.demoMode = mode; }
    bool Quitting() const { return m_state.quit.load() != 0; }
    CSocketEngine& Engine() { return m_state.engine; }
    NetworkThread& Worker() { return m_state.thread; }

    // Once the pane exists: its text kept on disk in the folder of the user's setting (empty: the default
    // of ServerLogFolder), or a line saying why it stays in memory.
    void KeepLogOnDisk(const std::string& setting);
    // Lines for what the store noted: blocks kept in memory for want of disk, on disk again, bytes lost;
    // each waits until the log's last line has ended (5 s at most), so it never splits one.
    void ShowStoreNotices();
    // The window's part of the refresh timer (103): the worker's queued calls, the "to:" list, the log.
    void OnRefreshTick();
    // The local addresses into the server field and the "bind to" list, and their line in the log.
    void ListLocalAddresses();
    // What a window does when shown: the server to connect to once, if one was given (taken, so only
    // once), connecting to it as if typed in, and where to move a new window (none when the count of
    // viewers cannot be had).
    struct ServerTarget {
        std::uint32_t address;
        int port;
    };
    std::optional<ServerTarget> TakeConnectWhenShown();
    void ConnectTo(const ServerTarget& target);
    std::optional<PlacementOffset> NextPlacement();
    // The window is closing: the worker is told, its wait for room ends and the sockets close.
    void BeginClose();
    // BeginClose, then the worker is waited for while the calls it queues are served.
    void StopNetwork();
    // Returns once the worker's loop has ended, serving its calls (and with takeLog taking the log's
    // text, for a worker that may wait for room) meanwhile.
    void WaitForWorkerEnd(bool takeLog);

    // What the window shares with the logic: the fields' values and the queue of the worker's calls.
    DialogFields& Fields() { return m_fields; }
    UiCallQueue& UiCalls() { return m_uiCalls; }
    ViewerWindowPort& Window() { return m_window; }

    // The connection logic's window: what only the window does goes to it.
    void EmptySendToList() override { m_window.EmptySendToList(); }
    ConnectionFields ReadFields() override { return m_window.ReadFields(); }
    std::vector<SendToEntry> SendToList() override { return m_window.SendToList(); }
    int SendToSelection() override { return m_window.SendToSelection(); }
    void SetSendToList(const std::vector<SendToEntry>& entries, int selection) override
    {
        m_window.SetSendToList(entries, selection);
    }

private:
    ViewerWindowPort& m_window;
    DialogFields m_fields;
    UiCallQueue m_uiCalls;  // the worker's window updates

    void StartFollowing(FollowedFile file);
    void ShowSource(const std::string& what);  // UI thread: what the pane shows now, into the title
    // Shows a large file's first whole blocks from a mapping of it; the mapping, or none.
    std::weak_ptr<const FileMapping> MapLogStart(FollowedFile& file);
    void ShowMatch(const std::optional<LogMatch>& match, bool back);
    void Step(bool back);  // Next or Previous
    void StartCount();
    std::optional<std::chrono::steady_clock::time_point> m_filterChanged;
    LogFollower m_follower;
    std::string m_openedLog;  // the file last opened, empty before
    std::string m_logFolder;  // where the Server Log is kept on disk
    std::vector<StoreNotice> m_notices;  // UI thread: waiting for the log's last line to end
    std::chrono::steady_clock::time_point m_noticeSince;  // since the first of them
    std::string m_source;     // UI thread: what the pane shows, for the title; empty before any
    std::string m_baseTitle;  // UI thread: the title without it
    std::weak_ptr<const FileMapping> m_mappedLog;  // what the pane shows of it in place, while it does
    LogSearch m_search;  // Find's current match
    MatchCounter m_counter;  // every match of the current one's text
    std::string m_countShown;  // what the count's label says
    PendingLog m_pendingLog;  // the pending text with its own lock
    std::string m_flushBuffer;  // UI thread: what the last tick took, kept for its memory
    std::optional<ServerTarget> m_connectWhenShown;
    ConnectionState m_state;
    ConnectionControl m_connection{m_state, *this};
};
