#pragma once
// The viewer's one window on Linux (Qt): the controls built from the dialog template, holding the state
// and behaviour both windows share (ViewerCore), for which it is the window (ViewerWindowPort).
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QPoint>

#include "shell/message_kind.h"
#include "shell/viewer_core.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class IpAddressEdit;
class LogPane;

class CViewerDlg : public QDialog, public ViewerWindowPort {
public:
    explicit CViewerDlg(QWidget* parent = nullptr);
    CViewerDlg(const CViewerDlg&) = delete;
    CViewerDlg& operator=(const CViewerDlg&) = delete;

    // The viewer's logic and state, which the window's controls drive.
    ViewerCore& Core() { return m_core; }
    const ViewerCore& Core() const { return m_core; }

    // Builds the window from the template and runs OnInitDialog; DoModal does it when it has not been done.
    void Create();
    int DoModal();

    // Reads the fields into the members (true) or writes the members into the fields (false). Reading
    // stops at a port that is not an integer, with a message and the focus in the port box.


    bool OnInitDialog();
    void OnTimer(int timerId);
    void OnClose();
    void OnQuit();
    void OnQuitCommand() override { OnQuit(); }
    void OnOK() {}

    // The window as the connection logic sees it.
    void ShowTitle(const std::string& title) override;
    void EmptySendToList() override;
    ConnectionFields ReadFields() override;
    std::vector<SendToEntry> SendToList() override;
    int SendToSelection() override;
    void SetSendToList(const std::vector<SendToEntry>& entries, int selection) override;

    // The control with a template id (null for a label or an unknown id).
    QWidget* GetDlgItem(int id) const;

    // What the user is shown and asked, replaceable so that tests need no one to click.
    // The user's "Reconnect automatically", kept in QSettings for the next start.
    static bool RememberedReconnect();
    void RememberReconnectChoice(bool on) override;
    void SetMessageShower(std::function<void(const QString& text, MessageKind kind)> show) { m_showMessage = std::move(show); }
    void SetSaveFileChooser(std::function<QString()> choose) { m_chooseSaveFile = std::move(choose); }
    void SetOpenFileChooser(std::function<QString()> choose) { m_chooseOpenFile = std::move(choose); }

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

    void ShowLogText(std::string_view text) override;
    void WakeUiThread() override {}  // the timer's ticks serve the worker's calls
    void RequestFlush() override;
    void SetServerField(std::uint32_t address) override;
    void AddBindToItem(const std::string& text) override;
    void SelectFirstChoices() override;
    PaneView& LogView() override;
    void ShowNextButton(bool shown) override;
    void ShowPreviousButton(bool shown) override;
    void ShowReconnectChecked(bool on) override;
    void ShowFollowChecked(bool on) override;
    std::string ChooseOpenFileName() override;
    bool IsChecked(int id) override;
    std::string SearchBoxText() override;
    std::string ChooseSaveFileName() override;
    void ShowMessage(const std::string& text, MessageKind kind) override;
    std::string FieldText(int id) override;
    void SetFieldText(int id, const std::string& text) override;
    void FocusField(int id) override;

    std::function<void(const QString& text, MessageKind kind)> m_showMessage;
    std::function<QString()> m_chooseSaveFile;  // empty when cancelled
    std::function<QString()> m_chooseOpenFile;

    std::vector<std::pair<QWidget*, QPoint>> m_belowPaneTemplates;  // where the template put them
    QAction* m_reconnectAction = nullptr;
    QAction* m_followAction = nullptr;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnCloseConnection = nullptr;
    QPushButton* m_btnClear = nullptr;
    QPushButton* m_btnConnect = nullptr;
    QComboBox* m_cbDemoMode = nullptr;
    QComboBox* m_cbBindTo = nullptr;
    LogPane* m_editLog = nullptr;
    QComboBox* m_cbSendTo = nullptr;
    IpAddressEdit* m_ipServer = nullptr;
    QWidget* m_client = nullptr;   // the client area below the menu bar
    QLineEdit* m_editPort = nullptr;
    QLineEdit* m_editSendText = nullptr;
    QLineEdit* m_editSearch = nullptr;
    QRect m_paneTemplate, m_clearTemplate;  // pixels, at the template's client size
    QSize m_clientTemplate;
    bool m_created = false;
    int m_timer = 0;
    ViewerCore m_core{*this};  // the last member, so the first to go: see ViewerCore
};
