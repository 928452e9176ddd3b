// The Server Log pane as the shared commands use it, and closing: the pending text, the pane, "Next",
// the search box, the save dialog and messages.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "shell/resource.h"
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

QString ChooseOpenFile()
{
    QFileDialog dialog(nullptr, "Open log file");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Logs (*.log *.out *.txt *.log.* *.out.*)", "All Files *.* (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
}  // namespace

void CViewerDlg::ShowLogText(std::string_view text) { m_editLog->AppendSystemText(text); }

void CViewerDlg::RequestFlush()
{
    // A queued call for a window that is gone by then is dropped by Qt.
    QMetaObject::invokeMethod(this, [this] { m_core.FlushLog(); }, Qt::QueuedConnection);
}

PaneView& CViewerDlg::LogView() { return *m_editLog; }

void CViewerDlg::ShowNextButton(bool shown) { m_btnNext->setVisible(shown); }

void CViewerDlg::ShowPreviousButton(bool shown) { GetDlgItem(IDC_PREVIOUS)->setVisible(shown); }

bool CViewerDlg::IsChecked(int id)
{
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id));
    return box != nullptr && box->isChecked();
}

std::string CViewerDlg::SearchBoxText() { return m_editSearch->text().toStdString(); }

std::string CViewerDlg::ChooseSaveFileName()
{
    return QFile::encodeName(m_chooseSaveFile ? m_chooseSaveFile() : ChooseSaveFile()).toStdString();
}

std::string CViewerDlg::ChooseOpenFileName()
{
    return QFile::encodeName(m_chooseOpenFile ? m_chooseOpenFile() : ChooseOpenFile()).toStdString();
}

void CViewerDlg::ShowMessage(const std::string& text, MessageKind kind)
{
    m_showMessage(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())), kind);
}

void CViewerDlg::OnClose()
{
    m_core.BeginClose();
    done(1);              // IDOK
}

void CViewerDlg::OnQuit() { OnClose(); }
