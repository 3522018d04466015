// Every dialog of the program, opened the way the user opens it in the
// window as the entry builds it: modal to the window (the rail and the
// opener are out of reach), centred on it, Enter takes its default action
// and Escape cancels it.
#include "app/controls/card/labeled_card.h"
#include "app/controls/card/labeled_card_button.h"
#include "app/controls/common/app_button.h"
#include "app/controls/layout/grid_tokens.h"
#include "app/link/request_queue.h"
#include "app/shell/network_connection_section.h"
#include "app/shell/my_home_page.h"
#include "app/shell/nav_rail.h"
#include "app/shell/page_destinations.h"
#include "app/system/firmware/firmware_update_section.h"
#include "app/system/firmware/firmware_update_view.h"

#include "tests/support/fake_file_dialogs.h"
#include "tests/support/pointer_input.h"
#include "tests/support/posted_events.h"
#include "tests/support/registry_push.h"
#include "tests/support/shell_window.h"
#include "tests/support/socket_wait.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace velto;

namespace {

QDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

int openDialogs()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<QDialog*>(w) && w->isVisible() ? 1 : 0;
    return n;
}

// A click as the window system delivers it, which a modal dialog blocks.
void windowClick(QWidget* w)
{
    QWidget* window = w->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window, w->rect().center()));
}

AppButton* buttonLabelled(QWidget* in, const QString& label)
{
    for (AppButton* b : in->findChildren<AppButton*>()) {
        if (b->options().label == label)
            return b;
    }
    return nullptr;
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ShellWindow> m_window;
    std::unique_ptr<test::FakeFileDialogs> m_files;
    QTemporaryDir m_dir;

    // Opens the dialog named `which` as the user does; the widget whose
    // click opened it, null when it did not open.
    QWidget* open(const QString& which)
    {
        MyHomePage* home = m_window->home;
        if (which == QLatin1String("Confirm Restore")) {
            home->select(kSetupIndex);
            AppButton* b = buttonLabelled(home->page(kSetupIndex), QStringLiteral("Restore to Defaults"));
            if (!b)
                return nullptr;
            test::scrollIntoView(b);
            QTest::mouseClick(b, Qt::LeftButton);
            return b;
        }
        if (which == QLatin1String("Error")) {
            auto* field = m_window->root.findChild<NetworkConnectionSection*>();
            QLineEdit* edit = field->lineEdit();
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("[]"));
            QTest::keyClick(edit, Qt::Key_Return);
            return edit;
        }
        if (which == QLatin1String("Firmware Update Error")) {
            home->select(kSetupIndex);
            auto* card = home->page(kSetupIndex)->findChild<FirmwareUpdateSection*>();
            if (!card)
                return nullptr;
            const QString path = m_dir.filePath(QStringLiteral("not-firmware.bin"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return nullptr;
            f.write(QByteArray(2500, 'x'));
            f.close();
            m_files->answerOpen(path);
            QWidget* b = card->view()->button();
            test::scrollIntoView(b);
            QTest::mouseClick(b, Qt::LeftButton);
            return b;
        }
        if (which == QLatin1String("Save preset")) {
            home->select(1);
            for (LabeledCard* card : home->page(1)->findChildren<LabeledCard*>()) {
                if (LabeledCardButton* save = card->saveButton()) {
                    test::scrollIntoView(save);
                    QTest::mouseClick(save, Qt::LeftButton);
                    return save;
                }
            }
            return nullptr;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_files = std::make_unique<test::FakeFileDialogs>();
        m_window = std::make_unique<test::ShellWindow>();
        QVERIFY(m_window->show(0));
        QVERIFY(m_window->connect());
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_files.reset();
    }

    // A row that failed leaves no dialog for the next.
    void cleanup()
    {
        for (int i = 0; i < 10 && openDialog(); ++i) {
            QPointer<QDialog> dialog = openDialog();
            dialog->reject();
            QVERIFY(QTest::qWaitFor([&dialog] { return !dialog || !dialog->isVisible(); }));
        }
    }

    void eachDialog_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        for (const char* which : {"Confirm Restore", "Error", "Firmware Update Error", "Save preset"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Enter").arg(QLatin1String(which))))
                << QString::fromLatin1(which) << int(Qt::Key_Return) << int(QDialog::Accepted);
            QTest::newRow(qPrintable(QStringLiteral("%1, Escape").arg(QLatin1String(which))))
                << QString::fromLatin1(which) << int(Qt::Key_Escape) << int(QDialog::Rejected);
        }
    }

    void eachDialog()
    {
        QFETCH(QString, which);
        QFETCH(int, key);
        QFETCH(int, result);
        QWidget* window = m_window->root.window();
        QWidget* opener = open(which);
        QVERIFY(opener);
        QTRY_VERIFY(openDialog());
        QPointer<QDialog> dialog = openDialog();
        QTRY_VERIFY(dialog->isActiveWindow());
        if (which != QLatin1String("Save preset"))
            QVERIFY2(dialog->windowTitle().startsWith(which), qPrintable(dialog->windowTitle()));
        int finished = -1;
        connect(dialog, &QDialog::finished, this, [&finished](int r) { finished = r; });

        QVERIFY(dialog->parentWidget());
        QCOMPARE(dialog->parentWidget()->window(), window);
        QVERIFY(dialog->windowModality() != Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), dialog.data());
        const QPoint off = dialog->frameGeometry().center() - window->frameGeometry().center();
        QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2 from the window's centre")
                                                            .arg(off.x())
                                                            .arg(off.y())));
        // Every text in it draws in the bundled face, as the window's do.
        QStringList faces;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)
                                     || qobject_cast<QLineEdit*>(w)))
                continue;
            const QString family = QFontInfo(w->font()).family();
            if (family != GridTokens::kFamily)
                faces << QStringLiteral("%1: %2").arg(QLatin1String(w->metaObject()->className()), family);
        }
        QVERIFY2(faces.isEmpty(), qPrintable(faces.join(QStringLiteral(", "))));

        // The window under it takes no click: not the rail, not the opener.
        const int shown = m_window->home->selectedIndex();
        const QList<RailDestination*> rail = m_window->home->findChildren<RailDestination*>();
        RailDestination* other = rail.value(shown == 0 ? 1 : 0);
        windowClick(other);
        windowClick(opener);
        // A click that got through would have acted by the time what it
        // posted has run.
        QVERIFY(test::runPosted());
        QCOMPARE(m_window->home->selectedIndex(), shown);
        QCOMPARE(openDialogs(), 1);

        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == dialog ? focus : dialog.data(), Qt::Key(key));
        QTRY_COMPARE(finished, result);
        QTRY_COMPARE(openDialogs(), 0);
        // What Enter confirmed may be asking the device; once its requests
        // are done and the link's traffic has gone both ways, the answer is
        // in, and no dialog came with it.
        QVERIFY(test::waitOnSocket([] { return RequestQueue::instance().isIdle(); }));
        QVERIFY(test::roundTrip(m_window->sim, m_window->network));
        QCOMPARE(openDialogs(), 0);
    }
};

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
