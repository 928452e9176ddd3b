// The window as the connection logic sees it: fields, title and the "to:" list.
#include <QComboBox>
#include <QLineEdit>

#include "shell/field_messages.h"
#include "ui/ip_address_edit.h"
#include "ui/log_pane.h"
#include "ui/viewer_dlg.h"

void CViewerDlg::ShowTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void CViewerDlg::EmptySendToList()
{
    m_core.UiCalls().RunAndWait([this] { m_cbSendTo->clear(); });
}

ConnectionFields CViewerDlg::ReadFields()
{
    ConnectionFields fields;
    fields.complete = m_core.UpdateData(true);  // where it stops, the members keep their values
    if (const long typed = m_ipServer->TakeOutOfRange(); typed >= 0 && fields.complete) {
        m_showMessage(QString::fromStdString(OctetOutOfRange(typed)), MessageKind::kWarning);
        m_ipServer->setFocus();
        fields.complete = false;
    }
    fields.port = m_core.Fields().Port();
    fields.sendText = m_core.Fields().SendText();
    if (!m_ipServer->GetAddress(&fields.serverAddress))
        fields.serverAddress = 0;
    fields.bindToIndex = m_cbBindTo->currentIndex();
    fields.bindToText = m_cbBindTo->currentText().toStdString();
    fields.demoModeIndex = m_cbDemoMode->currentIndex();
    return fields;
}

std::vector<SendToEntry> CViewerDlg::SendToList()
{
    std::vector<SendToEntry> entries;
    for (int i = 0; i < m_cbSendTo->count(); ++i)
        entries.push_back({m_cbSendTo->itemText(i).toStdString(), m_cbSendTo->itemData(i).value<quintptr>()});
    return entries;
}

int CViewerDlg::SendToSelection() { return m_cbSendTo->currentIndex(); }

void CViewerDlg::SetSendToList(const std::vector<SendToEntry>& entries, int selection)
{
    m_cbSendTo->clear();
    for (const SendToEntry& e : entries)
        m_cbSendTo->addItem(QString::fromStdString(e.text), QVariant::fromValue<quintptr>(e.socket));
    m_cbSendTo->setCurrentIndex(selection);
}
