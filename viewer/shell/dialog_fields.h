#pragma once
// The values of the window's fields as the shared logic reads them: the window puts what the user typed
// here (reading its controls) and shows them from here.
#include <string>
#include <utility>

class DialogFields {
public:
    const std::string& SendText() const { return m_sendText; }
    int Port() const { return m_port; }
    const std::string& Search() const { return m_search; }
    void SetSendText(std::string text) { m_sendText = std::move(text); }
    void SetPort(int port) { m_port = port; }
    void SetSearch(std::string text) { m_search = std::move(text); }

private:
    std::string m_sendText = "Hello World";
    int m_port = 2000;
    std::string m_search;
};
