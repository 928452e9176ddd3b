#pragma once
// The viewer's one window on Win32: the dialog built from the template, its File menu and the refresh
// timer, holding the state and behaviour both windows share (ViewerCore), for which it is the window
// (ViewerWindowPort), as the Qt window is.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "shell/message_kind.h"
#include "shell/viewer_core.h"
#include "win32/skin_colours.h"

class LogPaneWindow;

class ViewerWindow : public ViewerWindowPort {
public:
    ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // The viewer's logic and state, which the window's controls drive.
    ViewerCore& Core() { return m_core; }
    const ViewerCore& Core() const { return m_core; }

    // Creates the dialog (hidden) and runs OnInitDialog; false when Windows refused the window.
    bool Create(HINSTANCE instance);
    HWND Handle() const { return m_window; }
    // The window's own keys (see CommandForKey): run, and true, when msg was one of them for the window;
    // false when it is the controls'.
    bool FilterKey(const MSG& msg);
    // The window has been closed (File, Quit or the close box) and destroyed.
    bool Closed() const { return m_window == nullptr; }



    void OnTimer(UINT_PTR timerId);
    void OnClose();
    void OnQuitCommand() override { OnClose(); }
    void RememberReconnectChoice(bool on) override;

    void ShowTitle(const std::string& title) override;
    void EmptySendToList() override;
    ConnectionFields ReadFields() override;
    std::vector<SendToEntry> SendToList() override;
    int SendToSelection() override;
    void SetSendToList(const std::vector<SendToEntry>& entries, int selection) override;

    // What the user is shown and asked, replaceable so that tests need no one to click.
    void SetMessageShower(std::function<void(const std::string& text, MessageKind kind)> show) { m_showMessage = std::move(show); }
    void SetSaveFileChooser(std::function<std::string()> choose) { m_chooseSaveFile = std::move(choose); }
    void SetOpenFileChooser(std::function<std::string()> choose) { m_chooseOpenFile = std::move(choose); }

    // What tests look at or drive.
    HWND Control(int id) const { return GetDlgItem(m_window, id); }
    LogPaneWindow* LogControl() const { return m_editLog; }

private:
    // Posted to the window: the worker queued a call for the UI thread, the log should be shown now,
    // the window has been shown with a server to connect to.
    static constexpr UINT kRunUiCallsMessage = WM_APP + 1;
    static constexpr UINT kFlushLogMessage = WM_APP + 2;
    static constexpr UINT kAutoConnectMessage = WM_APP + 3;

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnInitDialog();
    void SetProgramIcon();
    void OnNotify(NMHDR* header);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void BuildMenu();
    void OnCommand(int id, int notification);
    void OnSize();
    void OnShowWindow();
    HBRUSH OnColor(HDC dc, HWND control, UINT message);
    void OnDpiChanged(int dpi, const RECT& suggested);
    int WindowDpi() const;
    std::string ItemText(int id) const;

    void ShowLogText(std::string_view text) override;
    void WakeUiThread() override;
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

    HWND m_window = nullptr;
    struct FontDeleter {
        void operator()(HFONT font) const { DeleteObject(font); }
    };
    // The dialog's font made at a DPI change: the controls use it, so it goes after the dialog.
    std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> m_font;
    // Destroys the dialog, if it still stands, once the core has stopped the network (it goes first).
    struct DialogCloser {
        HWND& window;
        ~DialogCloser()
        {
            if (window != nullptr)
                DestroyWindow(window);
        }
    } m_closer{m_window};
    HMENU m_menu = nullptr;
    int m_dpi = 96;  // the DPI the controls are laid out for
    int m_dpiAtCreation = 0;  // the DPI the dialog's units were measured at
    SkinColours m_skin;
    std::function<void(const std::string& text, MessageKind kind)> m_showMessage;
    std::function<std::string()> m_chooseSaveFile;  // empty when cancelled
    std::function<std::string()> m_chooseOpenFile;

    LogPaneWindow* m_editLog = nullptr;
    std::atomic<HWND> m_wakeTarget{nullptr};  // where the worker posts its wake-ups; null once the window is gone
    RECT m_paneTemplate{}, m_clearTemplate{};  // client pixels at the template's size
    std::vector<std::pair<int, RECT>> m_belowPaneTemplates;
    SIZE m_clientTemplate{};
    bool m_shownOnce = false;
    std::optional<ViewerCore::ServerTarget> m_autoConnect;  // taken at the first show, connected to once it is handled
    ViewerCore m_core{*this};  // the last member, so the first to go: see ViewerCore
};
