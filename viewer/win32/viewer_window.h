#pragma once
// The viewer's one window on Win32: the dialog built from the template, its File menu, the refresh
// timer, and the holder of the viewer's state (the socket engine, the flags shared with the network
// worker, the log text waiting to be shown, the address lists). The connection logic drives it through
// the ConnectionWindow interface, as it drives the Qt window.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "connection/connection_control.h"
#include "connection/connection_window.h"
#include "connection/network_thread.h"
#include "net/socket_address_list.h"
#include "net/socket_engine.h"
#include "pane/pending_log.h"
#include "shell/log_search.h"
#include "shell/ui_call_queue.h"
#include "win32/skin_colours.h"

class LogPaneWindow;

class ViewerWindow : public ConnectionWindow {
public:
    ViewerWindow();
    ~ViewerWindow() override;
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Creates the dialog (hidden) and runs OnInitDialog; false when Windows refused the window.
    bool Create(HINSTANCE instance);
    HWND Handle() const { return m_window; }
    // Once the window is first shown: the server's address and port into their fields, then Connect.
    void ConnectWhenShown(std::uint32_t address, int port);
    // Enter and Escape do nothing anywhere in the window; true when msg was such a key for it.
    bool FilterKey(const MSG& msg) const;
    // The window has been closed (File, Quit or the close box) and destroyed.
    bool Closed() const { return m_window == nullptr; }

    using ConnectionWindow::AppendLog;
    void AppendLogV(const char* format, va_list arguments) override;
    void FlushLog();
    void WaitForLogRoom() override;
    bool UpdateData(bool saveAndValidate = true);

    void OnTimer(UINT_PTR timerId);
    void OnClear();
    void OnFind();
    void OnNext();
    void OnSaveLog();
    void OnClose();
    void OnConnect() { m_connection.OnConnect(); }
    void OnListen() { m_connection.OnListen(); }
    void OnCloseConnection() { m_connection.OnCloseConnection(); }
    void OnSend() { m_connection.OnSend(); }
    void OnSelchangeDemoMode() { m_connection.OnSelchangeDemoMode(); }

    void SetTitle(const std::string& title) override;
    void EmptySendToList() override;
    ConnectionFields ReadFields() override;
    void SetPortField(int port) override;
    void ClearLogPane() override;
    std::vector<SendToEntry> SendToList() override;
    int SendToSelection() override;
    void SetSendToList(const std::vector<SendToEntry>& entries, int selection) override;

    // What the user is shown and asked, replaceable so that tests need no one to click.
    void SetMessageShower(std::function<void(const std::string& text)> show) { m_showMessage = std::move(show); }
    void SetSaveFileChooser(std::function<std::string()> choose) { m_chooseSaveFile = std::move(choose); }

    // What tests look at or drive.
    HWND Control(int id) const { return GetDlgItem(m_window, id); }
    LogPaneWindow* LogControl() const { return m_editLog; }
    std::int64_t FoundPosition() const { return m_search.Position(); }
    bool Quitting() const { return m_quit.load() != 0; }
    CSocketEngine& Engine() { return m_engine; }
    NetworkThread& Worker() { return m_networkThread; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnInitDialog();
    void BuildMenu();
    void OnCommand(int id, int notification);
    void OnSize();
    void OnShowWindow();
    HBRUSH OnColor(HDC dc, HWND control, UINT message);
    void WaitForNetworkThread();
    std::string ItemText(int id) const;

    HWND m_window = nullptr;
    HMENU m_menu = nullptr;
    SkinColours m_skin;
    std::function<void(const std::string& text)> m_showMessage;
    std::function<std::string()> m_chooseSaveFile;  // empty when cancelled

    LogSearch m_search;  // Find's current match
    LogPaneWindow* m_editLog = nullptr;
    std::string m_strSendText = "Hello World";
    int m_nPort = 2000;
    std::string m_strSearch;
    CSocketEngine m_engine;
    std::atomic<int> m_quit{0};
    std::atomic<int> m_clientsChanged{0};
    PendingLog m_pendingLog;
    std::string m_flushBuffer;
    NetworkThread m_networkThread;
    std::atomic<int> m_nDemoMode{0};
    SocketAddressList m_localAddresses{40};
    SocketAddressList m_connectedSockets{256};
    ConnectionControl m_connection{{m_engine, m_quit, m_clientsChanged, m_nDemoMode, m_connectedSockets,
                                    m_localAddresses, m_networkThread, *this}};
    std::atomic<HWND> m_wakeTarget{nullptr};  // where the worker's calls post their wake-up
    UiCallQueue m_uiCalls;
    RECT m_paneTemplate{}, m_clearTemplate{};  // client pixels at the template's size
    SIZE m_clientTemplate{};
    bool m_shownOnce = false;
    bool m_connectWhenShown = false;
    std::uint32_t m_autoAddress = 0;
    int m_autoPort = 0;
};
