#pragma once
// The viewer's one window and the holder of its state: the controls built from the dialog template,
// the socket engine, the flags shared with the network worker, the log text waiting to be shown and
// the address lists.
#include <QDialog>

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

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class IpAddressEdit;
class LogPane;

class CViewerDlg : public QDialog, public ConnectionWindow {
public:
    explicit CViewerDlg(QWidget* parent = nullptr);
    ~CViewerDlg() override;

    // Once the window is first shown: the server's address and port into their fields, then Connect.
    void ConnectWhenShown(std::uint32_t address, int port);

    // Builds the window from the template and runs OnInitDialog; DoModal does it when it has not been done.
    void Create();
    int DoModal();

    // AppendLog (any thread): one message, formatted printf-style, made a log entry and queued for the
    // next tick.
    using ConnectionWindow::AppendLog;
    void AppendLogV(const char* format, va_list arguments) override;
    void FlushLog();
    void WaitForLogRoom() override;

    // Reads the fields into the members (true) or writes the members into the fields (false). Reading
    // stops at a port that is not an integer, with a message and the focus in the port box.
    bool UpdateData(bool saveAndValidate = true);

    bool OnInitDialog();
    void OnTimer(int timerId);
    void OnClear();
    void OnFind();
    void OnNext();
    void OnSaveLog();
    void OnClose();
    void OnQuit();
    void OnOK() {}
    void OnConnect() { m_connection.OnConnect(); }
    void OnListen() { m_connection.OnListen(); }
    void OnCloseConnection() { m_connection.OnCloseConnection(); }
    void OnSend() { m_connection.OnSend(); }
    void OnSelchangeDemoMode() { m_connection.OnSelchangeDemoMode(); }

    // The window as the connection logic sees it.
    void SetTitle(const std::string& title) override;
    void EmptySendToList() override;
    ConnectionFields ReadFields() override;
    void SetPortField(int port) override;
    void ClearLogPane() override;
    std::vector<SendToEntry> SendToList() override;
    int SendToSelection() override;
    void SetSendToList(const std::vector<SendToEntry>& entries, int selection) override;

    // The control with a template id (null for a label or an unknown id).
    QWidget* GetDlgItem(int id) const;

    // What the user is shown and asked, replaceable so that tests need no one to click.
    void SetMessageShower(std::function<void(const QString& text)> show) { m_showMessage = std::move(show); }
    void SetSaveFileChooser(std::function<QString()> choose) { m_chooseSaveFile = std::move(choose); }

    // What tests and benchmarks look at or drive.
    LogPane* LogControl() const { return m_editLog; }
    QComboBox* SendToControl() const { return m_cbSendTo; }
    QComboBox* DemoModeControl() const { return m_cbDemoMode; }
    QComboBox* BindToControl() const { return m_cbBindTo; }
    IpAddressEdit* ServerControl() const { return m_ipServer; }
    QPushButton* ConnectButton() const { return m_btnConnect; }
    QPushButton* CloseConnectionButton() const { return m_btnCloseConnection; }
    QPushButton* ClearButton() const { return m_btnClear; }
    QPushButton* NextButton() const { return m_btnNext; }
    std::int64_t FoundPosition() const { return m_search.Position(); }
    const std::string& SearchText() const { return m_strSearch; }
    int Port() const { return m_nPort; }
    std::size_t PendingLogBytes() { return m_pendingLog.Size(); }
    int DemoMode() const { return m_nDemoMode.load(); }
    void SetDemoMode(int mode) { m_nDemoMode = mode; }
    bool Quitting() const { return m_quit.load() != 0; }
    CSocketEngine& Engine() { return m_engine; }
    NetworkThread& Worker() { return m_networkThread; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void accept() override { OnOK(); }

private:
    void BuildFromTemplate();
    void BuildMenu();
    void OnSize();
    void OnShowWindow(bool show);
    // Waits for a running network worker, serving the calls it queues to this window meanwhile.
    void WaitForNetworkThread();

    std::function<void(const QString& text)> m_showMessage;
    std::function<QString()> m_chooseSaveFile;  // empty when cancelled

    LogSearch m_search;  // Find's current match
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnCloseConnection = nullptr;
    QPushButton* m_btnClear = nullptr;
    QPushButton* m_btnConnect = nullptr;
    QComboBox* m_cbDemoMode = nullptr;
    QComboBox* m_cbBindTo = nullptr;
    LogPane* m_editLog = nullptr;
    QComboBox* m_cbSendTo = nullptr;
    IpAddressEdit* m_ipServer = nullptr;
    std::string m_strSendText = "Hello World";
    int m_nPort = 2000;
    std::string m_strSearch;
    CSocketEngine m_engine;
    std::atomic<int> m_quit{0};  // the window is closing: the worker touches nothing of it
    std::atomic<int> m_clientsChanged{0};
    PendingLog m_pendingLog;  // the pending text with its own lock
    std::string m_flushBuffer;  // UI thread: what the last tick took, kept for its memory
    NetworkThread m_networkThread;
    std::atomic<int> m_nDemoMode{0};
    SocketAddressList m_localAddresses{40};
    SocketAddressList m_connectedSockets{256};
    ConnectionControl m_connection{{m_engine, m_quit, m_clientsChanged, m_nDemoMode, m_connectedSockets,
                                    m_localAddresses, m_networkThread, *this}};
    QWidget* m_client = nullptr;   // the client area below the menu bar
    QLineEdit* m_editPort = nullptr;
    QLineEdit* m_editSendText = nullptr;
    QLineEdit* m_editSearch = nullptr;
    QRect m_paneTemplate, m_clearTemplate;  // pixels, at the template's client size
    QSize m_clientTemplate;
    UiCallQueue m_uiCalls{std::this_thread::get_id()};  // the worker's window updates
    bool m_created = false;
    bool m_connectWhenShown = false;
    std::uint32_t m_autoAddress = 0;
    int m_autoPort = 0;
    int m_timer = 0;
};
