#include "ui/viewer_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "connection/receive_framing.h"
#include "ui/skin/skin_manager.h"
#include "shell/dialog_template.h"
#include "ui/ip_address_edit.h"
#include "ui/log_pane.h"
#include "pane/log_text.h"
#include "shell/resize_layout.h"
#include "shell/file_menu.h"
#include "shell/resource.h"

namespace {
// Dialog units to pixels by the dialog font's base units, rounded as Windows rounds them.
struct DialogUnits {
    explicit DialogUnits(const QFont& font)
    {
        QFontMetrics m(font);
        baseX = (m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
        baseY = m.height();
    }
    int X(int dlu) const { return (dlu * baseX + 2) / 4; }
    int Y(int dlu) const { return (dlu * baseY + 4) / 8; }
    QRect Rect(const ControlTemplate& c) const { return QRect(X(c.x), Y(c.y), X(c.width), Y(c.height)); }
    int baseX, baseY;
};

void DefaultMessage(const QString& text, MessageKind kind)
{
    switch (kind) {
    case MessageKind::kInformation:
        QMessageBox::information(nullptr, QApplication::applicationName(), text);
        break;
    case MessageKind::kWarning:
        QMessageBox::warning(nullptr, QApplication::applicationName(), text);
        break;
    case MessageKind::kError:
        QMessageBox::critical(nullptr, QApplication::applicationName(), text);
        break;
    }
}
}  // namespace

CViewerDlg::CViewerDlg(QWidget* parent) : QDialog(parent)
{
    m_showMessage = &DefaultMessage;
    m_core.SetReconnect(RememberedReconnect());
    // Loading the skin is the last step of construction, before the window exists.
    XTPSkinManager()->LoadSkin("Vista.cjstyles", "NormalBlack2.ini");
}


namespace {
// The user's settings: $XDG_CONFIG_HOME (~/.config)/Corvalen Software/Orvandis Pro Viewer.conf.
QSettings UserSettings() { return QSettings("Corvalen Software", "Orvandis Pro Viewer"); }
constexpr const char* kReconnectKey = "ReconnectAutomatically";
constexpr const char* kServerLogFolderKey = "ServerLogFolder";
}  // namespace

bool CViewerDlg::RememberedReconnect() { return UserSettings().value(kReconnectKey, false).toBool(); }

void CViewerDlg::RememberReconnectChoice(bool on)
{
    QSettings settings = UserSettings();
    settings.setValue(kReconnectKey, on);
}

void CViewerDlg::ShowFollowChecked(bool on)
{
    if (m_followAction != nullptr)
        m_followAction->setChecked(on);
}

void CViewerDlg::ShowReconnectChecked(bool on)
{
    if (m_reconnectAction != nullptr)
        m_reconnectAction->setChecked(on);
}

void CViewerDlg::Create()
{
    if (m_created)
        return;
    m_created = true;
    BuildFromTemplate();
    BuildMenu();
    OnInitDialog();
}

int CViewerDlg::DoModal()
{
    Create();
    return exec();
}

void CViewerDlg::BuildFromTemplate()
{
    const DialogTemplate& t = ViewerDialogTemplate();
    QFont font(t.fontFamily);
    font.setPointSize(t.fontPoints);
    setFont(font);
    setWindowTitle(t.caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    const DialogUnits du(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_client = new QWidget(this);
    layout->addWidget(m_client);
    m_clientTemplate = QSize(du.X(t.width), du.Y(t.height));
    const DialogSize least = ViewerMinimumClient();
    m_client->setMinimumSize(du.X(least.width), du.Y(least.height));  // below it controls would overlap

    QWidget* previous = nullptr;
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(c.text);
        switch (c.kind) {
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* b = new QPushButton(text, m_client);
            b->setDefault(c.kind == ControlKind::DefaultButton);
            b->setAutoDefault(false);
            w = b;
            break;
        }
        case ControlKind::Label:
            w = new QLabel(text, m_client);
            break;
        case ControlKind::WrappingLabel: {
            const std::u16string shown = ShownText(c);
            auto* label = new QLabel(QString::fromStdU16String(shown), m_client);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setToolTip(text);  // whole, should a larger skin font need more than its lines
            w = label;
            break;
        }
        case ControlKind::Edit:
        case ControlKind::NumberEdit: {
            auto* e = new QLineEdit(text, m_client);
            if (c.kind == ControlKind::NumberEdit)
                e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
            w = e;
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, m_client);
            box->setChecked(true);
            w = box;
            break;
        }
        case ControlKind::MultiLineEdit:
            w = new LogPane(m_client);
            w->setObjectName("ServerLog");
            break;
        case ControlKind::IpAddress:
            w = new IpAddressEdit(m_client);
            break;
        case ControlKind::DropDownList:
        case ControlKind::SortedComboBox: {
            auto* cb = new QComboBox(m_client);
            if (c.kind == ControlKind::SortedComboBox) {
                cb->setEditable(true);
                cb->setInsertPolicy(QComboBox::InsertAlphabetically);
                // The template's initial items; sorted, they keep these indices.
                for (const char* name : kFramingNames)
                    cb->addItem(name);
            }
            w = cb;
            break;
        }
        }
        // A drop-down's template height includes its open list; the closed box is one line high.
        QRect r = du.Rect(c);
        if (c.kind == ControlKind::DropDownList || c.kind == ControlKind::SortedComboBox)
            r.setHeight(du.Y(14));
        w->setGeometry(r);
        w->setProperty("controlId", c.id);
        if (const char* label = FieldLabel(c.id))
            w->setAccessibleName(label);
        w->setVisible(c.shown);
        if (c.kind == ControlKind::Label || c.kind == ControlKind::WrappingLabel) {
            w->setFocusPolicy(Qt::NoFocus);
            continue;
        }
        w->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    m_btnNext = static_cast<QPushButton*>(GetDlgItem(IDC_NEXT));
    m_btnCloseConnection = static_cast<QPushButton*>(GetDlgItem(IDC_CLOSE_CONNECTION));
    m_btnClear = static_cast<QPushButton*>(GetDlgItem(IDC_CLEAR));
    m_btnConnect = static_cast<QPushButton*>(GetDlgItem(IDC_CONNECT));
    m_cbDemoMode = static_cast<QComboBox*>(GetDlgItem(IDC_DEMO_MODE));
    m_cbBindTo = static_cast<QComboBox*>(GetDlgItem(IDC_BIND_TO));
    m_editLog = static_cast<LogPane*>(GetDlgItem(IDC_LOG));
    m_cbSendTo = static_cast<QComboBox*>(GetDlgItem(IDC_SEND_TO));
    m_ipServer = static_cast<IpAddressEdit*>(GetDlgItem(IDC_SERVER_IP));
    m_editSendText = static_cast<QLineEdit*>(GetDlgItem(IDC_SEND_TEXT));
    m_editPort = static_cast<QLineEdit*>(GetDlgItem(IDC_PORT));
    m_editSearch = static_cast<QLineEdit*>(GetDlgItem(IDC_SEARCH_TEXT));
    m_paneTemplate = m_editLog->geometry();
    m_clearTemplate = m_btnClear->geometry();
    for (int id : kBelowPaneControls)
        m_belowPaneTemplates.emplace_back(GetDlgItem(id), GetDlgItem(id)->pos());
    connect(static_cast<QLineEdit*>(GetDlgItem(IDC_FILTER_TEXT)), &QLineEdit::textChanged, this, [this] { m_core.OnFilterChanged(); });
    connect(static_cast<QCheckBox*>(GetDlgItem(IDC_MATCH_CASE)), &QCheckBox::toggled, this, [this] { m_core.OnMatchCaseChanged(); });

    connect(m_btnClear, &QPushButton::clicked, this, [this] { m_core.OnClear(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_FIND)), &QPushButton::clicked, this, [this] { m_core.OnFind(); });
    connect(m_btnNext, &QPushButton::clicked, this, [this] { m_core.OnNext(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_PREVIOUS)), &QPushButton::clicked, this, [this] { m_core.OnPrevious(); });
    connect(m_btnConnect, &QPushButton::clicked, this, [this] { m_core.OnConnect(); });
    connect(m_btnCloseConnection, &QPushButton::clicked, this, [this] { m_core.OnCloseConnection(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_LISTEN)), &QPushButton::clicked, this, [this] { m_core.OnListen(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_SEND)), &QPushButton::clicked, this, [this] { m_core.OnSend(); });
    connect(m_cbDemoMode, &QComboBox::activated, this, [this] { m_core.OnSelchangeDemoMode(); });

    // Enter and Escape are filtered for every control as for the window itself.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CViewerDlg::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("&File");  // Alt+F opens it
    std::size_t count = 0;
    const MenuItem* items = FileMenuItems(count);
    for (std::size_t i = 0; i < count; ++i) {
        const MenuItem& item = items[i];
        if (item.id == 0) {
            file->addSeparator();
            continue;
        }
        QAction* action = file->addAction(item.text);
        action->setStatusTip(item.statusTip);
        action->setCheckable(item.checkable);
        action->setChecked(m_core.MenuChecked(item.id));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { m_core.OnMenuCommand(id); });
        if (id == ID_FILE_FOLLOW_LOG)
            m_followAction = action;
        if (id == ID_FILE_RECONNECT)
            m_reconnectAction = action;
    }
    layout()->setMenuBar(bar);
    resize(m_clientTemplate.width(), m_clientTemplate.height() + bar->sizeHint().height());
}

QWidget* CViewerDlg::GetDlgItem(int id) const
{
    if (id == IDC_STATIC || m_client == nullptr)
        return nullptr;
    for (QWidget* w : m_client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("controlId").toInt() == id)
            return w;
    return nullptr;
}

bool CViewerDlg::OnInitDialog()
{
    m_core.UpdateData(false);
    setWindowTitle(kViewerTitle);
    m_btnNext->hide();
    GetDlgItem(IDC_PREVIOUS)->hide();

    m_core.KeepLogOnDisk(UserSettings().value(kServerLogFolderKey).toString().toStdString());
    m_core.ListLocalAddresses();
    m_timer = startTimer(kRefreshTimerMs);
    return true;
}

std::string CViewerDlg::FieldText(int id)
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id));
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

void CViewerDlg::SetFieldText(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
        edit->setText(QString::fromStdString(text));
    else if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
        label->setText(QString::fromStdString(text));
}

void CViewerDlg::FocusField(int id)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        edit->setFocus();
        edit->selectAll();
    }
}

void CViewerDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer)
        OnTimer(kRefreshTimerId);
    else
        QDialog::timerEvent(event);
}

void CViewerDlg::OnTimer(int timerId)
{
    if (timerId == kRefreshTimerId)
        m_core.OnRefreshTick();
}

void CViewerDlg::SetServerField(std::uint32_t address) { m_ipServer->SetAddress(address); }

void CViewerDlg::AddBindToItem(const std::string& text) { m_cbBindTo->addItem(QString::fromStdString(text)); }

void CViewerDlg::SelectFirstChoices()
{
    m_cbBindTo->setCurrentIndex(0);
    m_cbDemoMode->setCurrentIndex(0);
}
