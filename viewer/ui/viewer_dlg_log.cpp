// The Server Log pane's commands: showing the pending text, clearing, searching, saving, closing.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

#include "shell/save_log.h"
#include "ui/log_pane.h"
#include "ui/viewer_dlg.h"

namespace {
QString ChooseSaveFile()
{
    // No owner window: the viewer stays usable while the file dialog is open. A new name is allowed;
    // an existing file is overwritten only after the user agreed.
    QFileDialog dialog(nullptr, "Save txt log file");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"*.txt (*.txt)", "All Files *.* (*)"});
    dialog.setDefaultSuffix("txt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
}  // namespace

void CViewerDlg::ShowLogText(const std::string& text) { m_editLog->AppendSystemText(text); }

void CViewerDlg::RequestFlush()
{
    // A queued call for a window that is gone by then is dropped by Qt.
    QMetaObject::invokeMethod(this, [this] { FlushLog(); }, Qt::QueuedConnection);
}

void CViewerDlg::OnClear() { m_editLog->ClearText(); }

void CViewerDlg::OnFind()
{
    m_btnNext->hide();
    UpdateData(true);
    m_editLog->RemoveSelection();
    if (const std::optional<LogMatch> match = m_search.First(m_editLog->Store(), m_strSearch)) {
        m_editLog->SelectSystemRange(match->start, match->end);
        m_btnNext->show();
    }
}

void CViewerDlg::OnNext()
{
    m_btnNext->hide();
    if (!m_search.HasMatch())
        return;
    m_strSearch = m_editSearch->text().toStdString();  // what the box holds now, not at Find
    m_editLog->RemoveSelection();
    if (const std::optional<LogMatch> match = m_search.Next(m_editLog->Store(), m_strSearch)) {
        m_editLog->SelectSystemRange(match->start, match->end);
        m_btnNext->show();
    }
}

void CViewerDlg::OnSaveLog()
{
    if (UpdateData(true))
        UpdateData(false);
    const QString path = m_chooseSaveFile ? m_chooseSaveFile() : ChooseSaveFile();
    if (path.isEmpty())
        return;
    if (const int error = SaveLogFile(QFile::encodeName(path).toStdString(), m_editLog->Store()); error != 0) {
        m_showMessage(QString("The log could not be saved to %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
                      MessageKind::kError);
        return;
    }
    m_showMessage("Saved. ok", MessageKind::kInformation);
}

void CViewerDlg::OnClose()
{
    m_quit = 1;
    m_pendingLog.Release();  // a worker waiting for the log to have room sees the quit at once
    m_engine.CloseAll();  // nothing open gives an error, which does not matter here
    done(1);              // IDOK
}

void CViewerDlg::OnQuit() { OnClose(); }
