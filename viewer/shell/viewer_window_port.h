#pragma once
// What a window must do for the viewer's logic (ViewerCore), whichever toolkit draws it: the pane, the
// fields' controls, the menu's marks, asking and telling the user, and waking its UI thread. Every call
// but WakeUiThread and RequestFlush comes on the UI thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "connection/connection_window.h"
#include "pane/pane_view.h"
#include "shell/message_kind.h"

class ViewerWindowPort {
public:
    virtual ~ViewerWindowPort() = default;

    virtual void ShowLogText(std::string_view text) = 0;     // at the pane's end
    virtual void ShowTitle(const std::string& title) = 0;
    virtual void WakeUiThread() = 0;                         // any thread: run the queued calls soon
    virtual void RequestFlush() = 0;                         // any thread: show the log text soon
    virtual void SetServerField(std::uint32_t address) = 0;  // first field in the high byte
    virtual void AddBindToItem(const std::string& text) = 0;
    virtual void SelectFirstChoices() = 0;                   // "bind to" and the framing at their first items
    virtual PaneView& LogView() = 0;
    virtual void ShowNextButton(bool shown) = 0;
    virtual void ShowPreviousButton(bool shown) = 0;
    virtual void ShowReconnectChecked(bool on) = 0;  // the menu item's mark
    virtual void ShowFollowChecked(bool on) = 0;
    virtual void RememberReconnectChoice(bool on) = 0;  // the user's, for the next start
    virtual void OnQuitCommand() = 0;                   // File > Quit: as the window's close
    virtual std::string ChooseOpenFileName() = 0;       // empty when cancelled
    virtual bool IsChecked(int id) = 0;                 // a check box
    virtual std::string SearchBoxText() = 0;
    virtual std::string ChooseSaveFileName() = 0;  // in the system's code page; empty when cancelled
    virtual void ShowMessage(const std::string& text, MessageKind kind) = 0;
    // A text field's text, set, and focused with its text selected.
    virtual std::string FieldText(int id) = 0;
    virtual void SetFieldText(int id, const std::string& text) = 0;
    virtual void FocusField(int id) = 0;

    // The connection logic's part (see ConnectionWindow).
    virtual void EmptySendToList() = 0;
    virtual ConnectionFields ReadFields() = 0;
    virtual std::vector<SendToEntry> SendToList() = 0;
    virtual int SendToSelection() = 0;
    virtual void SetSendToList(const std::vector<SendToEntry>& entries, int selection) = 0;
};
