#include "win32/viewer_window.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <vector>

#include "connection/receive_framing.h"
#include "shell/dialog_template.h"
#include "shell/resize_layout.h"
#include "shell/resource.h"
#include "win32/dialog_memory.h"
#include "win32/log_pane_window.h"
#include "shell/file_menu.h"
#include "win32/user_settings.h"

namespace {

void DefaultMessage(HWND owner, const std::string& text, MessageKind kind)
{
    const UINT icon = kind == MessageKind::kError     ? MB_ICONERROR
                      : kind == MessageKind::kWarning ? MB_ICONWARNING
                                                      : MB_ICONINFORMATION;
    MessageBoxA(owner, text.c_str(), "OrvandisEnterpriseViewer", MB_OK | icon);
}
}  // namespace

ViewerWindow::ViewerWindow()
{
    m_showMessage = [this](const std::string& text, MessageKind kind) { DefaultMessage(m_window, text, kind); };
    m_core.SetReconnect(RememberedReconnect());
    // Loading the skin is the last step of construction, before the window exists.
    m_skin.Load(SkinSchemePath());
}

void ViewerWindow::WakeUiThread()
{
    if (HWND target = m_wakeTarget.load())
        PostMessageW(target, kRunUiCallsMessage, 0, 0);
}

void ViewerWindow::RequestFlush()
{
    if (HWND target = m_wakeTarget.load())
        PostMessageW(target, kFlushLogMessage, 0, 0);
}

bool ViewerWindow::Create(HINSTANCE instance)
{
    // The address box is a common control.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_INTERNET_CLASSES};
    if (!InitCommonControlsEx(&controls) || !LogPaneWindow::Register(instance))
        return false;
    const std::vector<WORD> memory = BuildDialogMemory(ViewerDialogTemplate());
    HWND window = CreateDialogIndirectParamW(instance, reinterpret_cast<const DLGTEMPLATE*>(memory.data()), nullptr,
                                             &ViewerWindow::DialogProc, reinterpret_cast<LPARAM>(this));
    return window != nullptr;
}

INT_PTR CALLBACK ViewerWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* self = reinterpret_cast<ViewerWindow*>(lParam);
        self->m_window = window;
        self->m_wakeTarget = window;
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<ViewerWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr)
        return FALSE;
    if (message == WM_NCDESTROY) {
        self->m_wakeTarget = nullptr;
        self->m_window = nullptr;
        SetWindowLongPtrW(window, DWLP_USER, 0);
        return FALSE;
    }
    return self->Handle(message, wParam, lParam);
}

INT_PTR ViewerWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_TIMER:
        OnTimer(wParam);
        return TRUE;
    case WM_SIZE:
        OnSize();
        return TRUE;
    case WM_NOTIFY:
        OnNotify(reinterpret_cast<NMHDR*>(lParam));
        return FALSE;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_SHOWWINDOW:
        if (wParam)
            OnShowWindow();
        return FALSE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return TRUE;
    case kRunUiCallsMessage:
        m_core.UiCalls().RunPending();
        return TRUE;
    case kFlushLogMessage:
        m_core.FlushLog();
        return TRUE;
    case kAutoConnectMessage:
        if (m_autoConnect)
            m_core.ConnectTo(*m_autoConnect);
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        return reinterpret_cast<INT_PTR>(OnColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message));
    default:
        return FALSE;
    }
}

void ViewerWindow::OnCommand(int id, int notification)
{
    switch (id) {
    case IDC_CLEAR:
        m_core.OnClear();
        break;
    case IDC_FIND:
        m_core.OnFind();
        break;
    case IDC_NEXT:
        m_core.OnNext();
        break;
    case IDC_PREVIOUS:
        m_core.OnPrevious();
        break;
    case IDC_CONNECT:
        m_core.OnConnect();
        break;
    case IDC_CLOSE_CONNECTION:
        m_core.OnCloseConnection();
        break;
    case IDC_LISTEN:
        m_core.OnListen();
        break;
    case IDC_SEND:
        m_core.OnSend();
        break;
    case IDC_FILTER_TEXT:
        if (notification == EN_CHANGE)
            m_core.OnFilterChanged();
        break;
    case IDC_MATCH_CASE:
        if (notification == BN_CLICKED)
            m_core.OnMatchCaseChanged();
        break;
    case IDC_DEMO_MODE:
        if (notification == CBN_SELCHANGE)
            m_core.OnSelchangeDemoMode();
        break;
    default:
        m_core.OnMenuCommand(id);  // IDOK and IDCANCEL (Enter and Escape) are none and do nothing
        break;
    }
}

void ViewerWindow::ShowFollowChecked(bool on)
{
    if (m_menu != nullptr)
        CheckMenuItem(m_menu, ID_FILE_FOLLOW_LOG, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void ViewerWindow::ShowReconnectChecked(bool on)
{
    if (m_menu != nullptr)
        CheckMenuItem(m_menu, ID_FILE_RECONNECT, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void ViewerWindow::BuildMenu()
{
    m_menu = CreateMenu();
    HMENU file = CreatePopupMenu();
    std::size_t count = 0;
    const MenuItem* items = FileMenuItems(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i].id == 0)
            AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(file, MF_STRING | (m_core.MenuChecked(items[i].id) ? MF_CHECKED : MF_UNCHECKED),
                        static_cast<UINT_PTR>(items[i].id), items[i].text);
    }
    AppendMenuA(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");  // Alt+F opens it
    // The menu bar takes its room from the client area: the window grows by it, so the controls keep
    // the template's room.
    RECT before{};
    GetClientRect(m_window, &before);
    SetMenu(m_window, m_menu);
    RECT outer{};
    GetWindowRect(m_window, &outer);
    RECT after{};
    GetClientRect(m_window, &after);
    SetWindowPos(m_window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + (before.bottom - after.bottom),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ViewerWindow::OnInitDialog()
{
    m_editLog = LogPaneWindow::Of(Control(IDC_LOG));
    m_editLog->SetColours(&m_skin);
    // The framing choice's items; sorted, they keep these indices.
    for (const char* mode : kFramingNames)
        SendDlgItemMessageA(m_window, IDC_DEMO_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
    auto childRect = [this](int id) {
        RECT r{};
        GetWindowRect(Control(id), &r);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    m_paneTemplate = childRect(IDC_LOG);
    m_clearTemplate = childRect(IDC_CLEAR);
    for (int id : kBelowPaneControls)
        m_belowPaneTemplates.emplace_back(id, childRect(id));
    RECT client{};
    GetClientRect(m_window, &client);
    m_clientTemplate = {client.right, client.bottom};
    m_dpi = m_dpiAtCreation = WindowDpi();
    BuildMenu();

    m_core.UpdateData(false);
    SetWindowTextA(m_window, kViewerTitle);
    SetProgramIcon();
    ShowWindow(Control(IDC_NEXT), SW_HIDE);
    ShowWindow(Control(IDC_PREVIOUS), SW_HIDE);
    for (const ControlTemplate& c : ViewerDialogTemplate().controls)
        if (c.kind == ControlKind::CheckBox)
            CheckDlgButton(m_window, c.id, BST_CHECKED);

    m_core.KeepLogOnDisk(ServerLogFolderSetting());
    m_core.ListLocalAddresses();
    SetTimer(m_window, kRefreshTimerId, kRefreshTimerMs, nullptr);
    return TRUE;
}

std::string ViewerWindow::ItemText(int id) const
{
    HWND item = Control(id);
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(item)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string ViewerWindow::FieldText(int id) { return ItemText(id); }

void ViewerWindow::SetFieldText(int id, const std::string& text) { SetDlgItemTextA(m_window, id, text.c_str()); }

void ViewerWindow::FocusField(int id)
{
    SetFocus(Control(id));
    SendDlgItemMessageW(m_window, id, EM_SETSEL, 0, -1);
}

void ViewerWindow::OnTimer(UINT_PTR timerId)
{
    if (timerId == kRefreshTimerId)
        m_core.OnRefreshTick();
}

void ViewerWindow::SetServerField(std::uint32_t address)
{
    SendDlgItemMessageW(m_window, IDC_SERVER_IP, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void ViewerWindow::AddBindToItem(const std::string& text)
{
    SendDlgItemMessageA(m_window, IDC_BIND_TO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ViewerWindow::SelectFirstChoices()
{
    SendDlgItemMessageW(m_window, IDC_BIND_TO, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(m_window, IDC_DEMO_MODE, CB_SETCURSEL, 0, 0);
}

bool ViewerWindow::FilterKey(const MSG& msg)
{
    if (m_window == nullptr || (msg.hwnd != m_window && !IsChild(m_window, msg.hwnd)))
        return false;
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_CHAR)
        return false;
    // The character a key makes: taken with its key when the key was the window's.
    if (msg.message == WM_CHAR)
        return msg.wParam == '\r' || msg.wParam == 27 || msg.wParam == 6;  // Enter, Escape, Ctrl+F
    const WPARAM key = msg.wParam;
    const ViewerKey viewerKey = key == VK_RETURN ? ViewerKey::kEnter
                                : key == VK_ESCAPE ? ViewerKey::kEscape
                                : key == 'F'       ? ViewerKey::kF
                                : key == VK_F3     ? ViewerKey::kF3
                                                   : ViewerKey::kOther;
    const KeyCommand command = CommandForKey(viewerKey, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0,
                                             GetDlgCtrlID(msg.hwnd));
    if (command == KeyCommand::kControls)
        return false;
    if (msg.message == WM_KEYDOWN)
        m_core.RunKeyCommand(command);
    return true;
}

