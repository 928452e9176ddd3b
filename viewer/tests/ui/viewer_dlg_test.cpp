// The main window: start-up, fields, keys and layout, with real widgets.
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextLayout>

#include "winapi/winsock/winsock.h"
#include "winapi/tests/support/local_addresses.h"
#include "tests/ui/support.h"
#include "ui/ip_address_edit.h"
#include "shell/resource.h"

namespace {

QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QLineEdit* Edit(TestDialog& t, int id) { return static_cast<QLineEdit*>(t->GetDlgItem(id)); }
}  // namespace

TEST(ViewerDialog, StartsWithTitleFieldsAndTheTemplatesControls)
{
    TestDialog t;
    EXPECT_EQ(t->windowTitle(), "Orvandis Pro Viewer 1.01  -= Corvalen Software =-");
    EXPECT_EQ(Edit(t, IDC_PORT)->text(), "2000");
    EXPECT_EQ(Edit(t, IDC_SEND_TEXT)->text(), "Hello World");
    EXPECT_FALSE(t->NextButton()->isVisibleTo(t.dlg.get()));
    EXPECT_TRUE(t->ConnectButton()->isVisibleTo(t.dlg.get()));
    EXPECT_FALSE(t->GetDlgItem(IDC_LISTEN)->isVisibleTo(t.dlg.get())) << "hidden, but there";
    EXPECT_EQ(Items(t->DemoModeControl()), QStringList({"Normal", "Prefixed", "Telnet"}));
    EXPECT_EQ(t->DemoModeControl()->currentIndex(), 0);
    EXPECT_EQ(t->Core().DemoMode(), 0);
    const QMenuBar* bar = t->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().value(0)->text(), "&File") << "Alt+F opens it";
    QStringList items;
    for (const QAction* item : bar->actions().value(0)->menu()->actions())
        items << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(items, QStringList({"Save Log to file as...", "-", "Open Log...", "Follow Log", "Reconnect automatically",
                                  "-", "Quit"}))
        << "the original items first, in their order, and Quit last";
    for (int id : {IDC_CONNECT, IDC_SERVER_IP, IDC_PORT, IDC_CLEAR, IDC_CLOSE_CONNECTION, IDC_LISTEN, IDC_SEND_TEXT,
                   IDC_SEND, IDC_SEND_TO, IDC_LOG, IDC_BIND_TO, IDC_DEMO_MODE, IDC_SEARCH_TEXT, IDC_FIND, IDC_NEXT})
        EXPECT_NE(t->GetDlgItem(id), nullptr) << id;
}

TEST(ViewerDialog, LocalAddressesGoToTheLogTheAddressBoxAndTheBindList)
{
    struct Case {
        ws::LocalAddressSource source;
        const char* line;
        QStringList bindTo;
        const char* server;
    };
    for (const Case& c : {Case{&OneAddress, " Local IP = 192.168.2.3\r\n", {"192.168.2.3"}, "192.168.2.3"},
                          Case{&TwoAddresses, " Local IP = 192.168.2.3 + 10.0.0.5\r\n",
                               {"All local IP's", "192.168.2.3", "10.0.0.5"}, "192.168.2.3"},
                          Case{&NoAddress, "Error retrieving Local IP: WSAENETDOWN: Network is down\r\n Local IP = \r\n",
                               {}, ""}}) {
        SCOPED_TRACE(c.line);
        ws::SetLocalAddressSource(c.source);
        TestDialog t;
        ws::SetLocalAddressSource(nullptr);
        EXPECT_EQ(t.startUpText, c.line);
        EXPECT_EQ(Items(t->BindToControl()), c.bindTo);
        EXPECT_EQ(t->BindToControl()->currentIndex(), c.bindTo.isEmpty() ? -1 : 0);
        EXPECT_EQ(t->ServerControl()->text(), c.server);
    }
}

TEST(ViewerDialog, APortThatIsNotANumberStopsTheReadingWithAMessage)
{
    TestDialog t;
    Edit(t, IDC_SEARCH_TEXT)->setText("first");
    EXPECT_TRUE(t->Core().UpdateData(true));
    EXPECT_EQ(t->Core().SearchText(), "first");
    Edit(t, IDC_PORT)->setText("");
    Edit(t, IDC_SEARCH_TEXT)->setText("second");
    EXPECT_FALSE(t->Core().UpdateData(true));
    EXPECT_EQ(t.messages, std::vector<QString>{"Please enter an integer."});
    EXPECT_EQ(t->Core().SearchText(), "first") << "the field after the port keeps its value";
    EXPECT_EQ(t->Core().Port(), 2000);
}

TEST(ViewerDialog, AnAddressFieldTypedPastItsLimitIsRefusedWithAMessage)
{
    TestDialog t;
    auto* address = static_cast<IpAddressEdit*>(t->GetDlgItem(IDC_SERVER_IP));
    address->setText("");
    address->insert("10.300.0.1");  // as typed: the box takes three digits a field
    EXPECT_EQ(address->text(), "10.300.0.1");
    EXPECT_FALSE(t->ReadFields().complete);
    EXPECT_EQ(t.messages, std::vector<QString>{"300 is not a valid entry. Please specify a value between 0 and 255."});
    EXPECT_EQ(t.kinds, std::vector<MessageKind>{MessageKind::kWarning});
    EXPECT_EQ(address->text(), "10.255.0.1") << "set to the limit, as the user was told";
    t.messages.clear();
    const ConnectionFields fields = t->ReadFields();
    EXPECT_TRUE(fields.complete);
    EXPECT_EQ(fields.serverAddress, 0x0AFF0001u);
    EXPECT_TRUE(t.messages.empty());
}

TEST(ViewerDialog, EnterAndEscapeDoNothingButEnterInTheSearchBoxFinds)
{
    TestDialog t;
    t->show();
    bool connected = false;
    QObject::connect(t->ConnectButton(), &QPushButton::clicked, [&] { connected = true; });
    t.ShowInPane("findme");
    Edit(t, IDC_SEARCH_TEXT)->setText("findme");
    for (QWidget* target : {static_cast<QWidget*>(t->LogControl()), static_cast<QWidget*>(t.dlg.get()),
                            t->GetDlgItem(IDC_PORT), t->GetDlgItem(IDC_SEARCH_TEXT)})
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            if (key != Qt::Key_Escape && target == t->GetDlgItem(IDC_SEARCH_TEXT))
                continue;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        }
    EXPECT_FALSE(connected) << "Enter pressed no default button";
    EXPECT_TRUE(t->isVisible()) << "Escape did not close the window";
    EXPECT_EQ(t.PaneText(), "findme\r\n") << "no new line in the pane";
    EXPECT_EQ(t->Core().FoundPosition(), -1) << "Enter elsewhere did not search";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(t->GetDlgItem(IDC_SEARCH_TEXT), &enter);
    EXPECT_EQ(t->Core().FoundPosition(), 0) << "Enter in the search box runs Find";
    EXPECT_FALSE(connected);
    t->hide();
}

TEST(ViewerDialog, CtrlFGoesToTheSearchBoxAndF3AndShiftF3StepThroughTheMatches)
{
    TestDialog t;
    t->show();
    t.ShowInPane("one x");
    t.ShowInPane("two x");
    t.ShowInPane("three x");
    Edit(t, IDC_SEARCH_TEXT)->setText("x");
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(t->LogControl(), &ctrlF);
    EXPECT_EQ(Edit(t, IDC_SEARCH_TEXT)->selectedText(), "x") << "the search box is focused with its text selected";
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(t->LogControl(), &event);
        return t->Core().FoundPosition();
    };
    EXPECT_EQ(press(Qt::Key_F3, Qt::NoModifier), 4) << "F3 without a match finds the first";
    EXPECT_EQ(press(Qt::Key_F3, Qt::NoModifier), 11);
    EXPECT_EQ(press(Qt::Key_F3, Qt::NoModifier), 20);
    EXPECT_EQ(press(Qt::Key_F3, Qt::ShiftModifier), 11) << "Shift+F3 goes back";
    t->hide();
}

TEST(ViewerDialog, ResizingMovesOnlyThePaneAndClear)
{
    TestDialog t;
    t->show();
    const QRect pane = t->LogControl()->geometry();
    const QRect clear = t->ClearButton()->geometry();
    const QRect find = t->GetDlgItem(IDC_FIND)->geometry();
    t->resize(t->size() + QSize(100, 100));
    EXPECT_EQ(t->LogControl()->geometry(), pane.adjusted(0, 0, 100, 100));
    EXPECT_EQ(t->ClearButton()->geometry(), clear.translated(100, 100));
    EXPECT_EQ(t->GetDlgItem(IDC_FIND)->geometry(), find);
    t->hide();
}

TEST(ViewerDialog, AtItsSmallestNoControlOverlapsAnotherOrIsCutAndTheNoteShowsWhole)
{
    TestDialog t;
    t->show();
    t->resize(320, 240);
    QApplication::processEvents();
    QWidget* client = t->LogControl()->parentWidget();
    std::vector<QWidget*> shown;
    for (QWidget* w : client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(t.dlg.get()) && w != t->NextButton() && w != t->GetDlgItem(IDC_PREVIOUS))
            shown.push_back(w);
    // Shown after a match, where they belong.
    shown.push_back(t->NextButton());
    shown.push_back(t->GetDlgItem(IDC_PREVIOUS));
    for (QWidget* w : shown) {
        EXPECT_TRUE(client->rect().contains(w->geometry())) << w->metaObject()->className() << " cut off";
        for (QWidget* other : shown) {
            if (other != w) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << w->metaObject()->className() << " overlaps " << other->metaObject()->className();
            }
        }
    }
    for (QLabel* label : client->findChildren<QLabel*>()) {
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
        EXPECT_TRUE(fits) << label->text().toStdString() << " is cut";
    }
    t->hide();
}

TEST(ViewerDialog, ClosingSetsTheQuitFlagAndEndsTheDialog)
{
    TestDialog t;
    t->show();
    ASSERT_EQ(t->Core().Engine().Listen(htonl(INADDR_LOOPBACK), 0, INFINITE, 300), 0u);
    t->close();
    EXPECT_EQ(t->Core().Quitting(), 1);
    EXPECT_EQ(t->Core().Engine().GetSocketCount(), 0u) << "every socket closed";
    EXPECT_EQ(t->result(), 1);
}

TEST(ViewerDialog, DestructionWaitsForAWorkerThatIsWaitingOnTheWindow)
{
    auto t = std::make_unique<TestDialog>();
    CViewerDlg* dlg = t->dlg.get();
    std::atomic<bool> titled{false};
    ASSERT_TRUE(dlg->Core().Worker().Start([dlg, &titled] {
        while (!dlg->Core().Quitting())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A window update the worker makes at its end, waiting for the UI thread to carry it out.
        dlg->Core().SetTitle("ended");
        titled = true;
    }));
    t.reset();  // sets the quit flag, then serves the worker's call until it has gone
    EXPECT_TRUE(titled.load());
}

namespace {
// WCAG's contrast ratio of two colours (1 to 21); 3 is the least for a control's parts.
double Contrast(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The skin as the viewer loads it (from the folder it ships in), undone after the test.
struct LoadedSkin {
    QString before = QDir::currentPath();
    LoadedSkin() { QDir::setCurrent(ORVNT_SKIN_FOLDER); }
    ~LoadedSkin()
    {
        QDir::setCurrent(before);
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};
}  // namespace

// Unchecked, the box must stand out from the window as much as a control's edge must (3:1), not only
// its label.
TEST(ViewerDialog, MatchCaseUncheckedIsReadableInTheSkin)
{
    LoadedSkin skin;
    TestDialog t;
    auto* box = static_cast<QCheckBox*>(t->GetDlgItem(IDC_MATCH_CASE));
    ASSERT_NE(box, nullptr);
    box->setChecked(false);
    t->show();
    QApplication::processEvents();
    const QImage image = box->grab().toImage();
    const QColor window = t->palette().color(QPalette::Window);
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < std::min(image.width(), 12); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), window));
    EXPECT_GE(best, 3.0) << "the unchecked box's edge against the window";
    t->hide();
}

// The note wraps where a reader expects: its example command stays whole on its line.
TEST(ViewerDialog, TheNotesExampleStaysWholeOnItsLine)
{
    TestDialog t;
    t->show();
    QApplication::processEvents();
    QLabel* note = nullptr;
    for (QLabel* label : t->findChildren<QLabel*>())
        if (label->text().startsWith("note:"))
            note = label;
    ASSERT_NE(note, nullptr);
    QTextLayout layout(note->text(), note->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(note->contentsRect().width());
        lines << note->text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().endsWith(QString::fromUtf16(u"telnet\u00A0192.168.2.3\u00A02000"))) << lines.join("|").toStdString();
    for (const QString& line : lines)
        EXPECT_NE(line, "2000") << "no word alone on a line";
    EXPECT_EQ(note->text().replace(QChar(0x00A0), ' '), "note: you can use telnet from any machine e.g. telnet 192.168.2.3 2000");
    t->hide();
}
