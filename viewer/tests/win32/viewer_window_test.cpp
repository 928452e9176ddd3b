// The Win32 window driven in-process, as a user drives it, against real loopback peers: commands are
// the messages the controls send, and the pane is read from its store.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/resource.h"
#include "shell/start_counter.h"
#include "win32/log_pane_window.h"
#include "win32/skin_colours.h"
#include "win32/viewer_window.h"
#include "winapi/tests/support/loopback.h"

namespace {
// Serves the window's messages until the condition holds (true) or the bound has passed (false).
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the peer saw the connection end (an orderly close or a reset) within the bound.
bool PeerSeesTheEnd(int fd)
{
    pollfd p{};
    p.fd = static_cast<decltype(p.fd)>(fd);
    p.events = POLLIN;
    if (poll(&p, 1, 20000) <= 0)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, 0) <= 0;
}

class Win32Viewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr)));
        window.SetMessageShower([this](const std::string& text, MessageKind kind) {
            messages.push_back(text);
            kinds.push_back(kind);
        });
        ShowWindow(window.Handle(), SW_SHOWNOACTIVATE);
    }

    void Press(int id) { SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Runs act with Ctrl and Shift held as asked (the thread's key state, which the window reads).
    template <typename Act>
    auto WithKeysHeld(bool control, bool shift, Act act)
    {
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_CONTROL] = control ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
        const auto result = act();
        state[VK_CONTROL] = state[VK_SHIFT] = 0;
        SetKeyboardState(state);
        return result;
    }
    // A key pressed in the pane, with Shift held or not.
    void PaneKey(WPARAM vk, bool shift)
    {
        WithKeysHeld(false, shift, [&] { return SendMessageW(window.Control(IDC_LOG), WM_KEYDOWN, vk, 0); });
    }
    void Type(int id, const std::string& text) { SetDlgItemTextA(window.Handle(), id, text.c_str()); }
    void ConnectTo(std::uint16_t port)
    {
        SendDlgItemMessageW(window.Handle(), IDC_SERVER_IP, IPM_SETADDRESS, 0, MAKEIPADDRESS(127, 0, 0, 1));
        Type(IDC_PORT, std::to_string(port));
        Press(IDC_CONNECT);
    }
    std::string Pane() const { return window.LogControl()->Store().Text(); }
    bool PaneShows(const std::string& text)
    {
        return PumpUntil([&] { return Pane().find(text) != std::string::npos; });
    }

    ViewerWindow window;
    std::vector<std::string> messages;
    std::vector<MessageKind> kinds;  // each message's
};
}  // namespace

TEST_F(Win32Viewer, ConnectShowsWhatTheServerSendsAndFindSelectsIt)
{
    PosixListener server;
    ConnectTo(server.Port());
    const int peer = server.Accept();
    ASSERT_TRUE(PaneShows("Connecting to Server (127.0.0.1)"));
    SendAll(peer, "engine line one\r\nengine line two\r\n");
    ASSERT_TRUE(PaneShows("engine line two"));
    EXPECT_EQ(Pane().find(" Local IP = "), 0u) << "the window's first line names the local addresses";

    Type(IDC_SEARCH_TEXT, "line two");
    Press(IDC_FIND);
    const std::uint64_t at = Pane().find("line two");
    EXPECT_EQ(window.Core().FoundPosition(), static_cast<std::int64_t>(at));
    EXPECT_EQ(window.LogControl()->SelectedBytes(), "line two");
    EXPECT_TRUE(IsWindowVisible(window.Control(IDC_NEXT)));
    Press(IDC_NEXT);  // no further match: the position stays, Next goes
    EXPECT_EQ(window.Core().FoundPosition(), static_cast<std::int64_t>(at));
    EXPECT_FALSE(IsWindowVisible(window.Control(IDC_NEXT)));

    Type(IDC_SEARCH_TEXT, "line");
    Press(IDC_FIND);
    Type(IDC_SEARCH_TEXT, "engine");
    Press(IDC_NEXT);  // the box changed: its new text, from the start
    EXPECT_EQ(window.Core().FoundPosition(), static_cast<std::int64_t>(Pane().find("engine")));
    EXPECT_EQ(window.LogControl()->SelectedBytes(), "engine");

    ClosePeer(peer);
}

TEST_F(Win32Viewer, PreviousMatchCaseAndTheCountWorkAsInTheOtherWindow)
{
    PosixListener server;
    ConnectTo(server.Port());
    const int peer = server.Accept();
    SendAll(peer, "Error error ERROR\r\n");
    ASSERT_TRUE(PaneShows("ERROR"));
    const std::string pane = Pane();
    auto countText = [&] {
        char text[64] = {};
        GetDlgItemTextA(window.Handle(), IDC_MATCH_COUNT, text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(IsDlgButtonChecked(window.Handle(), IDC_MATCH_CASE), BST_CHECKED) << "the case matches unless told otherwise";
    EXPECT_FALSE(IsWindowVisible(window.Control(IDC_PREVIOUS)));

    CheckDlgButton(window.Handle(), IDC_MATCH_CASE, BST_UNCHECKED);
    Type(IDC_SEARCH_TEXT, "error");
    Press(IDC_FIND);
    EXPECT_EQ(window.Core().FoundPosition(), static_cast<std::int64_t>(pane.find("Error")));
    window.Core().ShowMatchCount();
    EXPECT_EQ(countText(), "1 of 3");
    Press(IDC_NEXT);
    Press(IDC_NEXT);
    EXPECT_EQ(window.LogControl()->SelectedBytes(), "ERROR");
    EXPECT_EQ(countText(), "3 of 3");
    EXPECT_TRUE(IsWindowVisible(window.Control(IDC_PREVIOUS)));
    Press(IDC_PREVIOUS);
    EXPECT_EQ(window.Core().FoundPosition(), static_cast<std::int64_t>(pane.find("error")));
    EXPECT_EQ(countText(), "2 of 3");

    CheckDlgButton(window.Handle(), IDC_MATCH_CASE, BST_CHECKED);
    Press(IDC_FIND);
    window.Core().ShowMatchCount();
    EXPECT_EQ(countText(), "1 of 1");
    ClosePeer(peer);
}

TEST_F(Win32Viewer, TheFilterShowsTheMatchingLinesNewOnesTooAndClearedAllAgain)
{
    PosixListener server;
    ConnectTo(server.Port());
    const int peer = server.Accept();
    SendAll(peer, "one ok\r\ntwo ERROR\r\nthree ok\r\n");
    ASSERT_TRUE(PaneShows("three ok"));
    Type(IDC_FILTER_TEXT, "ERROR");  // EN_CHANGE: applied once typing pauses
    ASSERT_TRUE(PumpUntil([&] { return Pane() == "two ERROR\r\n"; })) << Pane();
    SendAll(peer, "four ok\r\nfive ERROR\r\n");
    ASSERT_TRUE(PaneShows("five ERROR"));
    EXPECT_EQ(Pane(), "two ERROR\r\nfive ERROR\r\n");
    char text[64] = {};
    SendMessageA(window.Control(IDC_LOG), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "two ERROR\r\nfive ERROR\r\n") << "what an edit control would give: what is shown";
    Type(IDC_FILTER_TEXT, "");
    ASSERT_TRUE(PumpUntil([&] { return Pane().find("four ok") != std::string::npos; }));
    ClosePeer(peer);
}

TEST_F(Win32Viewer, OpenLogShowsTheFileAndFollowLogShowsWhatComesAcrossARename)
{
    const auto folder = std::filesystem::temp_directory_path() / ("orvnt-follow-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "app.out").string();
    auto append = [](const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::app) << text;
    };
    append(path, "first\r\nsecond\r\n");
    window.SetOpenFileChooser([&] { return path; });
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_OPEN_LOG, 0), 0);
    EXPECT_EQ(Pane(), "first\r\nsecond\r\n") << "the file alone, as it is";
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_FOLLOW_LOG, 0), 0);
    EXPECT_TRUE(window.Core().FollowingLog());
    EXPECT_TRUE(GetMenuState(GetMenu(window.Handle()), ID_FILE_FOLLOW_LOG, MF_BYCOMMAND) & MF_CHECKED);
    append(path, "third\r\n");
    ASSERT_TRUE(PaneShows("third"));
    std::filesystem::rename(path, path + ".1");  // as rotation does: the follower holds it open, shared
    append(path, "fourth\r\n");
    ASSERT_TRUE(PaneShows("fourth"));
    const std::string pane = Pane();
    EXPECT_EQ(pane.find("first"), 0u);
    EXPECT_EQ(pane.find("third"), pane.rfind("third")) << "each line once";
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_FOLLOW_LOG, 0), 0);
    EXPECT_FALSE(window.Core().FollowingLog());
    std::filesystem::remove_all(folder);
}

TEST_F(Win32Viewer, ALargeLogIsShownInPlaceFollowedPastItAndNotSavedOver)
{
    const auto folder = std::filesystem::temp_directory_path() / ("orvnt-large-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "large.log").string();
    {
        std::ofstream out(path, std::ios::binary);
        const std::string line(99, 'x');
        for (int i = 0; i < 400000; ++i)
            out << line << "\r\n";  // 40 MB
        out << "the last line\r\n";
    }
    const auto size = std::filesystem::file_size(path);
    window.SetOpenFileChooser([&] { return path; });
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_OPEN_LOG, 0), 0);
    const LogBytes& store = window.LogControl()->Store();
    ASSERT_EQ(store.Size(), size);
    EXPECT_EQ(store.Bytes(size - 15, size), "the last line\r\n");
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_FOLLOW_LOG, 0), 0);
    std::ofstream(path, std::ios::binary | std::ios::app) << "appended\r\n";
    ASSERT_TRUE(PaneShows("appended"));
    EXPECT_EQ(store.Size(), size + 10) << "read on from where the mapped part and the read rest end";

    window.SetSaveFileChooser([&] { return path; });
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_LOG, 0), 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("cannot be saved over it"), std::string::npos) << messages.back();
    EXPECT_EQ(std::filesystem::file_size(path), size + 10);
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_FOLLOW_LOG, 0), 0);
    Press(IDC_CLEAR);  // the mapping goes with the text, so the file can be removed
    std::filesystem::remove_all(folder);
}

TEST_F(Win32Viewer, ReconnectAutomaticallyConnectsAgainAndCloseConnectionStopsIt)
{
    PosixListener server;
    Press(ID_FILE_RECONNECT);
    EXPECT_TRUE(window.Core().Reconnects());
    EXPECT_TRUE(GetMenuState(GetMenu(window.Handle()), ID_FILE_RECONNECT, MF_BYCOMMAND) & MF_CHECKED);
    ConnectTo(server.Port());
    int peer = server.Accept();
    SendAll(peer, "before the gap\r\n");
    ASSERT_TRUE(PaneShows("before the gap"));
    ClosePeer(peer);
    const std::string tries = "Reconnecting to 127.0.0.1 on Port " + std::to_string(server.Port()) + " in 1 s";
    ASSERT_TRUE(PaneShows(tries));
    // The try connects (the listener takes it before it is accepted), then the server sends again.
    ASSERT_TRUE(PumpUntil([&] {
        const std::string pane = Pane();
        return pane.find("Connecting to Server", pane.find(tries)) != std::string::npos;
    }));
    peer = server.Accept();
    SendAll(peer, "after the gap\r\n");
    ASSERT_TRUE(PaneShows("after the gap"));
    ClosePeer(peer);
    ASSERT_TRUE(PumpUntil([&] {
        const std::string pane = Pane();
        return pane.find(tries, pane.find("after the gap")) != std::string::npos;
    })) << "connected again, the back-off starts over";
    Press(IDC_CLOSE_CONNECTION);
    ASSERT_TRUE(PaneShows("Reconnecting stopped."));
    EXPECT_FALSE(window.Core().ReconnectPending());
    Press(ID_FILE_RECONNECT);
    EXPECT_FALSE(window.Core().Reconnects());
    EXPECT_FALSE(GetMenuState(GetMenu(window.Handle()), ID_FILE_RECONNECT, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(Win32Viewer, SaveWritesANewFileClearEmptiesThePaneAndAFailedSaveIsReported)
{
    PosixListener server;
    ConnectTo(server.Port());
    const int peer = server.Accept();
    SendAll(peer, "saved line\r\n");
    ASSERT_TRUE(PaneShows("saved line"));
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));  // the last tick's text is in

    const auto folder = std::filesystem::temp_directory_path() / ("orvnt-save-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "new log.txt";
    window.SetSaveFileChooser([&] { return file.string(); });
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_LOG, 0), 0);
    EXPECT_EQ(ReadAll(file), Pane() + "\r\n");
    EXPECT_EQ(messages, std::vector<std::string>{"Saved. ok"});

    window.SetSaveFileChooser([&] { return (folder / "missing" / "log.txt").string(); });
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_LOG, 0), 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("The log could not be saved to ", 0), 0u) << messages[1];
    EXPECT_EQ(kinds, (std::vector<MessageKind>{MessageKind::kInformation, MessageKind::kError}));

    Press(IDC_CLEAR);
    EXPECT_EQ(Pane(), "");
    std::filesystem::remove_all(folder);
    ClosePeer(peer);
}

TEST_F(Win32Viewer, ListenTakesTwoClientsAndShowsWhatEachSends)
{
    const std::uint16_t port = ClosedPort();
    Type(IDC_PORT, std::to_string(port));
    Press(IDC_LISTEN);
    ASSERT_TRUE(PaneShows("Listening"));
    const int first = PosixConnect(port), second = PosixConnect(port);
    SendAll(first, "from the first client\r\n");
    SendAll(second, "from the second client\r\n");
    EXPECT_TRUE(PaneShows("from the first client"));
    EXPECT_TRUE(PaneShows("from the second client"));
    // The "to:" list: every client and all of them, once the timer has rebuilt it.
    EXPECT_TRUE(PumpUntil([&] { return window.SendToList().size() == 3; })) << window.SendToList().size();
    ClosePeer(first);
    ClosePeer(second);
}

TEST_F(Win32Viewer, ClosingWhileConnectedEndsTheConnectionAndTheWorker)
{
    PosixListener server;
    ConnectTo(server.Port());
    const int peer = server.Accept();
    ASSERT_TRUE(PaneShows("Connecting to Server (127.0.0.1)"));
    SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(window.Closed());
    EXPECT_FALSE(window.Core().Worker().Running());
    EXPECT_TRUE(PeerSeesTheEnd(peer));
    ClosePeer(peer);
}

TEST_F(Win32Viewer, EnterAndEscapeDoNothingAnywhereInTheWindow)
{
    for (int id : {IDC_PORT, IDC_SEARCH_TEXT, IDC_LOG, IDC_CONNECT}) {
        for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
            MSG msg{window.Control(id), WM_KEYDOWN, key, 0, 0, {}};
            EXPECT_TRUE(window.FilterKey(msg)) << id << " " << key;
        }
    }
    MSG letter{window.Control(IDC_PORT), WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_FALSE(window.FilterKey(letter));
    // What a dialog makes of them, had they passed: neither closes nor connects.
    Press(IDOK);
    Press(IDCANCEL);
    EXPECT_FALSE(window.Closed());
    EXPECT_EQ(Pane().find("Connect"), std::string::npos);
}

TEST_F(Win32Viewer, EnterInTheSearchBoxFindsCtrlFGoesThereAndF3AndShiftF3StepThroughTheMatches)
{
    window.Core().AppendLog("one x");
    window.Core().AppendLog("two x");
    window.Core().AppendLog("three x");
    window.Core().FlushLog();
    Type(IDC_SEARCH_TEXT, "x");
    auto key = [&](int id, WPARAM k, bool control, bool shift) {
        const MSG msg{window.Control(id), WM_KEYDOWN, k, 0, 0, {}};
        return WithKeysHeld(control, shift, [&] { return window.FilterKey(msg); });
    };
    const auto first = static_cast<std::int64_t>(Pane().find("one x") + 4);
    const auto second = static_cast<std::int64_t>(Pane().find("two x") + 4);
    EXPECT_TRUE(key(IDC_SEARCH_TEXT, VK_RETURN, false, false));
    EXPECT_EQ(window.Core().FoundPosition(), first) << "Enter in the search box runs Find";
    EXPECT_TRUE(key(IDC_LOG, VK_F3, false, false));
    EXPECT_EQ(window.Core().FoundPosition(), second);
    EXPECT_TRUE(key(IDC_LOG, VK_F3, false, true));
    EXPECT_EQ(window.Core().FoundPosition(), first) << "Shift+F3 goes back";
    EXPECT_TRUE(key(IDC_LOG, 'F', true, false));
    DWORD from = 1, to = 0;
    SendDlgItemMessageW(window.Handle(), IDC_SEARCH_TEXT, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                        reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 1u) << "Ctrl+F: the search box with its text selected";
    EXPECT_FALSE(key(IDC_SEARCH_TEXT, 'F', false, false)) << "a plain F is typed";
}

TEST_F(Win32Viewer, APortThatIsNotANumberStopsTheReadingWithAMessage)
{
    Type(IDC_SEARCH_TEXT, "first");
    EXPECT_TRUE(window.Core().UpdateData(true));
    Type(IDC_PORT, "");
    Type(IDC_SEARCH_TEXT, "second");
    EXPECT_FALSE(window.Core().UpdateData(true));
    EXPECT_EQ(messages, std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(window.Core().SearchText(), "first") << "the field after the port keeps its value";
    EXPECT_EQ(window.Core().Port(), 2000);
    EXPECT_EQ(GetFocus(), window.Control(IDC_PORT));
}

TEST_F(Win32Viewer, AnAddressFieldTypedPastItsLimitIsToldNotChangedSilently)
{
    // What the address control sends when a field is left holding 300.
    NMIPADDRESS change{};
    change.hdr.hwndFrom = window.Control(IDC_SERVER_IP);
    change.hdr.idFrom = IDC_SERVER_IP;
    change.hdr.code = IPN_FIELDCHANGED;
    change.iField = 1;
    change.iValue = 300;
    SendMessageW(window.Handle(), WM_NOTIFY, IDC_SERVER_IP, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(change.iValue, 255);
    EXPECT_EQ(messages, std::vector<std::string>{"300 is not a valid entry. Please specify a value between 0 and 255."});
    EXPECT_EQ(kinds, std::vector<MessageKind>{MessageKind::kWarning});
    change.iValue = 200;
    SendMessageW(window.Handle(), WM_NOTIFY, IDC_SERVER_IP, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(change.iValue, 200);
    EXPECT_EQ(messages.size(), 1u) << "a value in range is taken silently";
}

TEST_F(Win32Viewer, ThePaneFollowsTheEndOnlyWhileItIsAtTheEnd)
{
    LogPaneWindow* pane = window.LogControl();
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(pane->AppendSystemText(many));
    EXPECT_TRUE(pane->AtEnd());
    EXPECT_GT(pane->FirstVisibleLine(), 400u);
    pane->SelectSystemRange(0, 4);  // scrolls to the top
    EXPECT_EQ(pane->FirstVisibleLine(), 0u);
    ASSERT_TRUE(pane->AppendSystemText("one more\r\n"));
    EXPECT_EQ(pane->FirstVisibleLine(), 0u) << "scrolled away, the view stays";
    EXPECT_EQ(pane->SelectedBytes(), "line");
}

TEST_F(Win32Viewer, ThePaneAnswersTextQueriesAsAnEditControlDoesWithEveryByteTheServerSent)
{
    PosixListener server;
    ConnectTo(server.Port());
    const int peer = server.Accept();
    ASSERT_TRUE(PaneShows("Connecting to Server (127.0.0.1)"));
    std::string sent;
    for (int i = 0; i < 5; ++i)
        sent += "before-0" + std::to_string(i) + "\n";
    sent += std::string("bad\0x\n", 6);
    for (int i = 0; i < 20; ++i)
        sent += "after-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
    SendAll(peer, sent);  // one send: "Normal" shows it as one receive
    ASSERT_TRUE(PaneShows("after-19"));

    HWND pane = window.Control(IDC_LOG);
    const auto length = static_cast<std::size_t>(SendMessageW(pane, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    ASSERT_EQ(static_cast<std::size_t>(SendMessageW(pane, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))),
              length);
    text.resize(length);
    std::wstring expected;
    for (char c : sent)
        expected += c == '\n' ? std::wstring(L"\r\n") : c == '\0' ? std::wstring(1, L'\xfffd') : std::wstring(1, c);
    EXPECT_NE(text.find(expected), std::wstring::npos) << "what the server sent, every byte, as the pane shows it";
    char small[8] = {};
    EXPECT_EQ(SendMessageA(pane, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 7) << "cut to the buffer";

    // The selection in the text's units, both ways.
    const auto at = static_cast<int>(text.find(L"x\r\nafter-00"));
    SendMessageW(pane, EM_SETSEL, at, at + 1);
    EXPECT_EQ(window.LogControl()->SelectedBytes(), "x");
    DWORD from = 0, to = 0;
    SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, static_cast<DWORD>(at));
    EXPECT_EQ(to, static_cast<DWORD>(at + 1));
    SendMessageW(pane, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(window.LogControl()->SelectedBytes(), "");
    ClosePeer(peer);
}

TEST_F(Win32Viewer, ShiftWithTheCaretKeysSelectsAndASmallerWindowKeepsFollowingTheEnd)
{
    LogPaneWindow* pane = window.LogControl();
    HWND paneWindow = window.Control(IDC_LOG);
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(pane->AppendSystemText(many));
    RECT r{};
    GetWindowRect(window.Handle(), &r);
    SetWindowPos(window.Handle(), nullptr, 0, 0, r.right - r.left, (r.bottom - r.top) * 2 / 3, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(pane->AppendSystemText("line 300\r\n"));
    EXPECT_TRUE(pane->AtEnd()) << "made smaller while at the end, it still follows";
    EXPECT_EQ(GetClassLongPtrW(paneWindow, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW), static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW))
        << "a new size repaints the whole pane";
    wchar_t menu[16] = {};
    GetMenuStringW(GetMenu(window.Handle()), 0, menu, 16, MF_BYPOSITION);
    HMENU file = GetSubMenu(GetMenu(window.Handle()), 0);
    std::vector<std::string> items;
    for (int at = 0; at < GetMenuItemCount(file); ++at) {
        char text[64] = {};
        GetMenuStringA(file, static_cast<UINT>(at), text, sizeof text, MF_BYPOSITION);
        items.push_back(GetMenuItemID(file, at) == 0 ? "-" : text);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Save Log to file as...", "-", "Open Log...", "Follow Log",
                                               "Reconnect automatically", "-", "Quit"}))
        << "the original items first, in their order, and Quit last: the same menu as the other window";
    EXPECT_STREQ(menu, L"&File") << "Alt+F opens it";

    const auto key = [&](WPARAM vk, bool shift) { PaneKey(vk, shift); };
    key(VK_UP, false);  // the caret was at the end: to the start of the empty last line's one above
    key(VK_HOME, false);
    key(VK_RIGHT, true);
    key(VK_RIGHT, true);
    EXPECT_EQ(pane->SelectedBytes(), "li");
    key(VK_END, true);
    EXPECT_EQ(pane->SelectedBytes(), "line 300");
    key(VK_RIGHT, true);
    EXPECT_EQ(pane->SelectedBytes(), "line 300\r\n") << "a CR LF is one step";
    key(VK_LEFT, false);
    EXPECT_EQ(pane->SelectedBytes(), "");
}

// A line of megabytes is laid out in cells of one byte, as in the other window: the keys, Find and
// painting work across it.
TEST_F(Win32Viewer, ALongLineWorksWithTheKeysFindAndPainting)
{
    LogPaneWindow* pane = window.LogControl();
    HWND paneWindow = window.Control(IDC_LOG);
    std::string line(2u << 20, 'w');
    line.replace(line.size() - 40, 6, "NEEDLE");
    line.replace(line.size() - 3, 2, "\xC3\xA4");
    window.Core().ClearLogPane();
    ASSERT_TRUE(pane->AppendSystemText(line + "\r\nafter\r\n"));
    ASSERT_TRUE(pane->Text().LaidOutInCells(0));
    const auto key = [&](WPARAM vk, bool shift) { PaneKey(vk, shift); };
    pane->SelectSystemRange(0, 0);
    key(VK_END, false);
    EXPECT_EQ(pane->Caret(), line.size());
    key(VK_LEFT, false);
    key(VK_LEFT, true);
    EXPECT_EQ(pane->SelectedBytes(), "\xC3\xA4") << "a character is one step, whatever its bytes";
    key(VK_DOWN, false);
    EXPECT_EQ(pane->Store().LineOf(pane->Caret()), 1u);
    Type(IDC_SEARCH_TEXT, "NEEDLE");
    Press(IDC_FIND);
    EXPECT_EQ(pane->SelectedBytes(), "NEEDLE");
    UpdateWindow(paneWindow);  // painted from where the view is, without the rest of the line
    RedrawWindow(paneWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TEST_F(Win32Viewer, AtItsSmallestNoControlOverlapsAnotherOrIsCutAndTheNoteShowsWhole)
{
    MINMAXINFO info{};
    SendMessageW(window.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_GT(info.ptMinTrackSize.x, 0);
    SetWindowPos(window.Handle(), nullptr, 0, 0, info.ptMinTrackSize.x, info.ptMinTrackSize.y, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(window.Handle(), &client);
    const auto rectOf = [&](HWND child) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window.Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    std::vector<HWND> shown;
    for (HWND child = GetWindow(window.Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) || child == window.Control(IDC_NEXT) || child == window.Control(IDC_PREVIOUS))
            shown.push_back(child);
    for (HWND w : shown) {
        const RECT r = rectOf(w);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
            << GetDlgCtrlID(w) << " cut off";
        for (HWND other : shown) {
            RECT both{}, o = rectOf(other);
            if (other != w) {
                EXPECT_FALSE(IntersectRect(&both, &r, &o)) << GetDlgCtrlID(w) << " overlaps " << GetDlgCtrlID(other);
            }
        }
        char text[128] = {};
        GetWindowTextA(w, text, sizeof text);
        if (std::string(text).rfind("note:", 0) == 0) {
            HDC dc = GetDC(w);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
            RECT needed{0, 0, r.right - r.left, 0};
            DrawTextA(dc, text, -1, &needed, DT_WORDBREAK | DT_CALCRECT);
            SelectObject(dc, old);
            ReleaseDC(w, dc);
            EXPECT_LE(needed.bottom, r.bottom - r.top) << "the note's lines fit its height";
            EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & SS_TYPEMASK, SS_LEFT) << "a label that wraps";
        }
    }
}

TEST(Win32ViewerStart, TheServerNamedAtStartIsConnectedToOnceTheWindowShows)
{
    PosixListener server;
    ViewerWindow window;
    ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr)));
    window.Core().ConnectWhenShown(0x7F000001, server.Port());
    ShowWindow(window.Handle(), SW_SHOWNOACTIVATE);
    const auto paneHas = [&](const std::string& text) {
        return PumpUntil([&] { return window.LogControl()->Store().Text().find(text) != std::string::npos; });
    };
    ASSERT_TRUE(paneHas("Connecting to Server (127.0.0.1)"));
    const int peer = server.Accept();
    EXPECT_EQ(window.Core().Port(), server.Port()) << "the port field holds it, as if typed";
    SendAll(peer, "hello from the start\r\n");
    EXPECT_TRUE(paneHas("hello from the start"));
    ClosePeer(peer);
}

TEST(Win32StartCounter, TheNamedSemaphoreCountsEveryRaiseOfTheProcess)
{
    std::uint32_t first = 0, second = 0;
    ASSERT_TRUE(RaiseViewerStartCounter(&first));
    ASSERT_TRUE(RaiseViewerStartCounter(&second));
    EXPECT_EQ(second, first + 1);
    // The same counter is reachable by name from any other viewer.
    HANDLE other = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, "CorvalenSoftwaret_OrvandisProViewer");
    ASSERT_NE(other, nullptr);
    LONG before = 0;
    EXPECT_TRUE(ReleaseSemaphore(other, 1, &before));
    EXPECT_EQ(static_cast<std::uint32_t>(before), second + 1);
    CloseHandle(other);
}

TEST(Win32Skin, TheSchemesColoursGoToLabelsEditBoxesAndThePaneAndAMissingSchemeLeavesTheSystems)
{
    const auto path = std::filesystem::temp_directory_path() / ("orvnt-skin-" + std::to_string(GetCurrentProcessId()) + ".ini");
    std::ofstream(path) << "[Colors]\r\nWindow=#2b2b2b\r\nWindowText=#e6e6e6\r\nBase=#1c1c1c\r\nText=#d8d8d8\r\n";
    SkinColours skin;
    ASSERT_TRUE(skin.Load(path.string()));
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(skin.ForControl(dc, WM_CTLCOLORSTATIC), nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0xe6, 0xe6, 0xe6));
    EXPECT_EQ(GetBkColor(dc), RGB(0x2b, 0x2b, 0x2b));
    EXPECT_NE(skin.ForControl(dc, WM_CTLCOLOREDIT), nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0xd8, 0xd8, 0xd8));
    EXPECT_EQ(skin.PaneBackground(), RGB(0x1c, 0x1c, 0x1c));
    EXPECT_EQ(skin.SelectionBackground(), GetSysColor(COLOR_HIGHLIGHT)) << "a colour the scheme leaves out";
    DeleteDC(dc);
    std::filesystem::remove(path);

    SkinColours none;
    EXPECT_FALSE(none.Load((path.parent_path() / "no-such-scheme.ini").string()));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(none.ForControl(other, WM_CTLCOLORSTATIC), nullptr);
    DeleteDC(other);
}

// Per-monitor DPI (the viewer's manifest says so, which the release check reads): a new monitor's DPI
// scales the window's font and controls, as Windows sends it when the window moves to a monitor of twice
// the DPI.
TEST_F(Win32Viewer, ANewMonitorDpiScalesTheFontAndTheControls)
{
    RECT pane{}, outer{};
    GetWindowRect(window.Control(IDC_LOG), &pane);
    GetWindowRect(window.Handle(), &outer);
    LOGFONTW before{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window.Control(IDC_LOG), WM_GETFONT, 0, 0)), sizeof before, &before);
    const int dpi = 96 * 3 / 2;  // one and a half: the grown window still fits the test's screen
    RECT suggested{outer.left, outer.top, outer.left + 3 * (outer.right - outer.left) / 2,
                   outer.top + 3 * (outer.bottom - outer.top) / 2};
    SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(window.Handle(), &now);
    EXPECT_EQ(now.right - now.left, suggested.right - suggested.left) << "the size Windows suggests";
    LOGFONTW after{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window.Control(IDC_LOG), WM_GETFONT, 0, 0)), sizeof after, &after);
    EXPECT_EQ(after.lfHeight, MulDiv(before.lfHeight, 3, 2)) << "the font at the new DPI";
    RECT paneNow{};
    GetWindowRect(window.Control(IDC_LOG), &paneNow);
    EXPECT_GT(paneNow.right - paneNow.left, 5 * (pane.right - pane.left) / 4) << "the pane grows with the window";
}
