// The window's own events: keys that do nothing, placement when shown, layout on resize, closing.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "shell/key_commands.h"
#include "shell/resize_layout.h"
#include "ui/ip_address_edit.h"
#include "ui/log_pane.h"
#include "ui/viewer_dlg.h"

bool CViewerDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own keys (Enter in the search box, Ctrl+F, F3): every other Enter and Escape does
    // nothing, no default button, no closing, no new line in the pane. A shortcut's override is taken too,
    // so that no control's own shortcut comes first; the command runs on the press.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        const ViewerKey viewerKey = key == Qt::Key_Return || key == Qt::Key_Enter ? ViewerKey::kEnter
                                    : key == Qt::Key_Escape                      ? ViewerKey::kEscape
                                    : key == Qt::Key_F                           ? ViewerKey::kF
                                    : key == Qt::Key_F3                          ? ViewerKey::kF3
                                                                                 : ViewerKey::kOther;
        const auto* widget = qobject_cast<QWidget*>(watched);
        const int focused = widget != nullptr ? widget->property("controlId").toInt() : 0;
        const KeyCommand command = CommandForKey(viewerKey, keyEvent->modifiers() & Qt::ControlModifier,
                                                 keyEvent->modifiers() & Qt::ShiftModifier, focused);
        if (command != KeyCommand::kControls) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_core.RunKeyCommand(command);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CViewerDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    OnShowWindow(true);
    // After the show has been handled, as if the user had typed the server in and pressed Connect.
    if (const std::optional<ViewerCore::ServerTarget> target = m_core.TakeConnectWhenShown())
        QMetaObject::invokeMethod(this, [this, to = *target] { m_core.ConnectTo(to); }, Qt::QueuedConnection);
}

void CViewerDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        OnShowWindow(false);
}

void CViewerDlg::OnShowWindow(bool)
{
    // Each show and hide of any viewer raises the shared count.
    if (const std::optional<PlacementOffset> offset = m_core.NextPlacement())
        move(pos() + QPoint(offset->dx, offset->dy));
}

void CViewerDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnSize();
}

void CViewerDlg::OnSize()
{
    if (m_client == nullptr || m_editLog == nullptr)
        return;
    const auto rect = [](const QRect& r) { return LayoutRect{r.x(), r.y(), r.width(), r.height()}; };
    const ResizedLayout to = LayoutForClient(rect(m_paneTemplate), rect(m_clearTemplate), m_clientTemplate.width(),
                                             m_clientTemplate.height(), m_client->width(), m_client->height());
    m_editLog->setGeometry(to.pane.x, to.pane.y, to.pane.width, to.pane.height);
    m_btnClear->move(to.clearX, to.clearY);
    for (const auto& [control, at] : m_belowPaneTemplates)
        control->move(at.x(), at.y() + to.belowDy);
    update();
}

void CViewerDlg::closeEvent(QCloseEvent* event)
{
    OnClose();
    event->accept();
}
