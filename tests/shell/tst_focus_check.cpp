// Typing after whatever the user just did never lands in "Network address"
// unless the user put the focus there: on every destination, after each
// menu choice, each name editor, each card's preset dialog, the page change
// itself and the window's return, in the window as the entry builds it.
#include "app/controls/card/input_label_field.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/card/labeled_card_button.h"
#include "app/controls/common/app_button.h"
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/shell/network_connection_section.h"
#include "app/shell/my_home_page.h"
#include "app/shell/nav_rail.h"
#include "app/shell/page_destinations.h"
#include "app/system/setup/licences_page.h"

#include "tests/support/pointer_input.h"
#include "tests/support/posted_events.h"
#include "tests/support/shell_window.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace velto;

namespace {

QList<RailDestination*> railInOrder(QWidget* home)
{
    QList<RailDestination*> rail = home->findChildren<RailDestination*>();
    std::sort(rail.begin(), rail.end(), [home](QWidget* a, QWidget* b) {
        return a->mapTo(home, QPoint()).y() < b->mapTo(home, QPoint()).y();
    });
    return rail;
}

void click(QWidget* w, QPoint at = {})
{
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

QDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

} // namespace

class FocusCheckTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ShellWindow> m_window;
    NetworkConnectionSection* m_field = nullptr;
    QStringList m_faults;
    int m_checks = 0;

    // Types a key where the keyboard's input goes now, as the window
    // delivers it: to the focus widget, or to the window when none has it.
    void typeAfter(const QString& what)
    {
        // What the last step posted runs, as it does before a user's next
        // key: focus moves on such events.
        QVERIFY(test::runPosted());
        const QString before = m_field->text();
        const bool focused = m_field->lineEdit()->hasFocus();
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != m_window->root.window())
            target = m_window->root.window();
        QTest::keyClick(target, Qt::Key_Z);
        ++m_checks;
        if (focused || m_field->text() != before) {
            m_faults << QStringLiteral("%1: the field %2 (\"%3\" -> \"%4\")")
                            .arg(what, focused ? QStringLiteral("has the focus") : QStringLiteral("changed"),
                                 before, m_field->text());
        }
        // Whatever took the key, the next step starts from no focus.
        if (QWidget* fw = QApplication::focusWidget(); fw && fw != m_field->lineEdit())
            fw->clearFocus();
        if (m_field->lineEdit()->hasFocus())
            m_field->lineEdit()->clearFocus();
    }

    void reactivate()
    {
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_window->root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_window->root));
    }

    QWidget* showDestination(int index)
    {
        const QList<RailDestination*> rail = railInOrder(m_window->home);
        if (rail.size() != int(pageDestinations().size()))
            return nullptr;
        click(rail[index]);
        // What the click posted runs, as it does before the user's next key.
        if (!test::runPosted())
            return nullptr;
        return m_window->home->selectedIndex() == index ? m_window->page(index) : nullptr;
    }

private slots:
    void initTestCase()
    {
        m_window = std::make_unique<test::ShellWindow>();
        QVERIFY(m_window->show(0));
        QVERIFY(QTest::qWaitForWindowActive(&m_window->root));
        m_field = m_window->root.findChild<NetworkConnectionSection*>();
        QVERIFY(m_field);
        // Until the device answers the overlay covers the pages, and its way
        // into demo mode is one more place where the focus may go astray.
        typeAfter(QStringLiteral("the window first shown"));
        QWidget* demo = m_window->root.findChild<QWidget*>(QStringLiteral("demoMode"));
        QVERIFY(demo && demo->isVisible());
        click(demo);
        typeAfter(QStringLiteral("entering demo mode"));
        QVERIFY(m_window->connect());
        QVERIFY(m_faults.isEmpty() ? true : (qWarning() << m_faults, false));
    }

    void cleanupTestCase() { m_window.reset(); }

    void init()
    {
        m_faults.clear();
        m_checks = 0;
    }

    void destinations_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(pageDestinations().size()); ++i)
            QTest::newRow(qPrintable(pageDestinations()[size_t(i)].label)) << i;
    }

    void destinations()
    {
        QFETCH(int, index);
        // Reached from another destination, by a click on the rail.
        QVERIFY(showDestination(index == 0 ? 1 : 0));
        QWidget* page = showDestination(index);
        QVERIFY(page);
        typeAfter(QStringLiteral("the page change"));

        for (NeumorphicDropdownBase* dropdown : page->findChildren<NeumorphicDropdownBase*>()) {
            if (!dropdown->isVisible() || !dropdown->isEnabled())
                continue;
            test::scrollIntoView(dropdown);
            click(dropdown->button());
            NeumorphicMenu* menu = dropdown->menu();
            QVERIFY(menu);
            // The second row in sight as the list opened (the first when
            // only one shows).
            QList<int> inSight;
            for (int r = 0; r < menu->rowCount(); ++r) {
                if (menu->menuGeometry().contains(menu->rowGeometry(r)))
                    inSight << r;
            }
            QVERIFY(!inSight.isEmpty());
            const int row = inSight.value(1, inSight.front());
            const QPoint at = menu->rowGeometry(row).center();
            QWidget* target = menu->childAt(at);
            QVERIFY(target);
            click(target, target->mapFrom(menu, at));
            typeAfter(QStringLiteral("choosing \"%1\"").arg(dropdown->valueText()));

            click(dropdown->button());
            QVERIFY(dropdown->menu());
            QTest::keyClick(dropdown->menu(), Qt::Key_Escape);
            typeAfter(QStringLiteral("closing the menu of \"%1\" with Escape").arg(dropdown->valueText()));
        }

        for (InputLabelField* name : page->findChildren<InputLabelField*>()) {
            if (!name->isVisible())
                continue;
            test::scrollIntoView(name);
            click(name);
            QVERIFY(name->editor()->hasFocus());
            QTest::keyClicks(name->editor(), QStringLiteral("Cam"));
            QTest::keyClick(name->editor(), Qt::Key_Return);
            typeAfter(QStringLiteral("Enter in the name of input %1").arg(name->input()));
        }

        for (LabeledCard* card : page->findChildren<LabeledCard*>()) {
            LabeledCardButton* save = card->saveButton();
            if (!save || !save->isVisible() || !save->isEnabled())
                continue;
            test::scrollIntoView(save);
            click(save);
            QTRY_VERIFY(openDialog());
            QDialog* dialog = openDialog();
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == dialog ? focus : dialog, Qt::Key_Escape);
            QTRY_VERIFY(!openDialog());
            // The desktop hands the activation back to the window the
            // dialog belonged to.
            m_window->root.activateWindow();
            QTRY_VERIFY(QApplication::activeWindow() == m_window->root.window());
            typeAfter(QStringLiteral("cancelling \"Save %1 preset\"").arg(card->title()));
        }

        if (index == kSetupIndex) {
            auto* open = page->findChild<AppButton*>();
            for (AppButton* b : page->findChildren<AppButton*>()) {
                if (b->options().label == LicencesPage::kTitle)
                    open = b;
            }
            QVERIFY(open && open->options().label == LicencesPage::kTitle);
            test::scrollIntoView(open);
            click(open);
            QTRY_VERIFY(m_window->root.window()->findChild<LicencesPage*>());
            auto* licences = m_window->root.window()->findChild<LicencesPage*>();
            click(licences->backButton());
            QTRY_VERIFY(!licences->isVisible());
            typeAfter(QStringLiteral("leaving the licences page"));
        }

        reactivate();
        typeAfter(QStringLiteral("the window's return"));

        qDebug() << m_checks << "checks";
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
    }

    // The check sees a focus the user gave: a click on the field, and the
    // key goes in.
    void userFocusCounts()
    {
        QVERIFY(showDestination(0));
        const QString before = m_field->text();
        click(m_field->lineEdit());
        QVERIFY(m_field->lineEdit()->hasFocus());
        QTest::keyClick(m_field->lineEdit(), Qt::Key_End);
        QTest::keyClick(m_field->lineEdit(), Qt::Key_Z);
        QCOMPARE(m_field->text(), before + QLatin1Char('z'));
        QTest::keyClick(m_field->lineEdit(), Qt::Key_Backspace);
        m_field->lineEdit()->clearFocus();
    }
};

QTEST_MAIN(FocusCheckTest)
#include "tst_focus_check.moc"
