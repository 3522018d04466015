// The licences page as the user reaches it: the Setup destination shown in
// the shell beside its rail, a tap on the About card's "Third-Party
// Licences", then the page over the window with the program's name, version
// and legal text and the full licence of everything the program ships with.
#include "app/controls/common/app_button.h"
#include "app/link/osc_registry.h"
#include "app/shell/my_home_page.h"
#include "app/shell/page_destinations.h"
#include "app/system/setup/about_section.h"
#include "app/system/setup/licences_page.h"
#include "tests/support/paint_count.h"
#include "tests/support/pointer_input.h"
#include "tests/support/simulated_device.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using namespace velto;

namespace {

struct Shell {
    test::SimulatedDevice device;
    MyHomePage* home = nullptr;

    bool start(QSize size)
    {
        home = new MyHomePage(&device.root);
        device.root.setContent(home);
        device.root.resize(size);
        device.root.show();
        if (!QTest::qWaitForWindowExposed(&device.root) || !device.connect())
            return false;
        home->select(kSetupIndex);
        QCoreApplication::processEvents();
        return true;
    }

    AboutSection* about() const { return home->page(kSetupIndex)->findChild<AboutSection*>(); }

    // Taps the About card's button the way a user does and waits for the page.
    LicencesPage* openFromSetup()
    {
        AppButton* button = about()->licencesButton();
        if (!button->isVisible())
            return nullptr;
        test::tap(button, QRectF(button->rect()).center());
        const auto opened = [this] {
            LicencesPage* page = device.root.findChild<LicencesPage*>();
            return page && page->isVisible() ? page : nullptr;
        };
        (void)QTest::qWaitFor([&] { return opened() != nullptr; }, 5000);
        return opened();
    }
};

bool covers(const QWidget* page, const QWidget* window)
{
    return page->isVisible() && page->mapTo(window, QPoint(0, 0)) == QPoint(0, 0) && page->size() == window->size();
}

} // namespace

class LicencesPageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void opensFromTheSetupPage_data();
    void opensFromTheSetupPage();
    void everyShippedLicenceReadsInFull_data();
    void everyShippedLicenceReadsInFull();
    void closes_data();
    void closes();
};

void LicencesPageTest::opensFromTheSetupPage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1200 x 800") << QSize(1200, 800);
    QTest::newRow("1400 x 1000") << QSize(1400, 1000);
}

void LicencesPageTest::opensFromTheSetupPage()
{
    QFETCH(QSize, size);
    Shell shell;
    QVERIFY(shell.start(size));
    LicencesPage* page = shell.openFromSetup();
    QVERIFY(page);
    QVERIFY(covers(page, &shell.device.root));
    QCOMPARE(page->appName(), QStringLiteral("VELTO Controller"));
    QCOMPARE(page->version(), versionLabelFrom(QStringLiteral(VELTO_VERSION)));
    QCOMPARE(page->legalText(), AboutSection::legalText());
    // Nothing on the page is cut: each entry has the width its name needs.
    QVERIFY(!page->entryButtons().isEmpty());
    for (AppButton* entry : page->entryButtons()) {
        QVERIFY2(entry->isVisible(), qPrintable(entry->objectName()));
        QVERIFY2(entry->width() >= entry->sizeHint().width(), qPrintable(entry->objectName()));
    }
    QVERIFY(page->textView()->isVisible());
    QVERIFY(page->textView()->width() > size.width() / 2);

    // The window grows: the page follows it.
    shell.device.root.resize(size + QSize(100, 60));
    QTRY_VERIFY(covers(page, &shell.device.root));
}

void LicencesPageTest::everyShippedLicenceReadsInFull_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("passages");
    QTest::newRow("Qt under the LGPL 3") << "Qt 6" << "libqt6core6"
                                         << QStringList{"The Qt Company", "GNU LESSER GENERAL PUBLIC LICENSE",
                                                        "Version 3, 29 June 2007"};
    QTest::newRow("QCoro") << "QCoro" << "libqcoro6core0" << QStringList{"Daniel Vr\u00E1til", "License: MIT"};
    QTest::newRow("zlib") << "zlib" << "zlib1g" << QStringList{"Jean-loup Gailly", "Mark Adler"};
    QTest::newRow("Avahi client under the LGPL 2.1")
        << "Avahi client library" << "libavahi-client3"
        << QStringList{"Lennart Poettering", "GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1, February 1999"};
    QTest::newRow("bundled faces under Apache 2.0")
        << "Roboto, the bundled DINPro faces" << "fonts-roboto-unhinted"
        << QStringList{"Google", "Apache License", "Version 2.0, January 2004"};
    QTest::newRow("ICU") << "ICU" << "libicu72" << QStringList{"Unicode"};
    QTest::newRow("GCC runtime") << "GCC runtime libraries" << "libstdc++6"
                                 << QStringList{"GCC RUNTIME LIBRARY EXCEPTION"};
}

void LicencesPageTest::everyShippedLicenceReadsInFull()
{
    QFETCH(QString, name);
    QFETCH(QString, package);
    QFETCH(QStringList, passages);
    Shell shell;
    QVERIFY(shell.start({1200, 800}));
    LicencesPage* page = shell.openFromSetup();
    QVERIFY(page);
    AppButton* entry = page->findChild<AppButton*>(package);
    QVERIFY(entry);
    QCOMPARE(entry->options().label.value_or(QString()), name);
    test::PaintCount textPaints(page->textView()->viewport());
    test::tap(entry, QRectF(entry->rect()).center());
    QTRY_VERIFY(entry->options().selected);
    QCOMPARE(page->currentEntry(), int(page->entryButtons().indexOf(entry)));
    QVERIFY(page->textHeading().contains(name));
    QVERIFY(page->textHeading().contains(package));
    const QString text = page->textView()->toPlainText();
    for (const QString& passage : passages)
        QVERIFY2(text.contains(passage), qPrintable(passage));
    for (AppButton* other : page->entryButtons())
        QCOMPARE(other->options().selected, other == entry);
    // Read as plain text: the copyright file's angle brackets stay as written.
    QVERIFY(page->textView()->document()->toPlainText() == text);
    // A text longer than the view scrolls, starting from its top.
    QScrollBar* bar = page->textView()->verticalScrollBar();
    // The view lays out what it shows as it paints it, and sets its range
    // from that: once it has painted the text, the range is the text's.
    QTRY_VERIFY(textPaints.paints > 0);
    if (bar->maximum() == 0) {
        // A short licence fits the view whole.
        QVERIFY(page->textView()->document()->size().height() <= page->textView()->viewport()->height() + 1);
        return;
    }
    QCOMPARE(bar->value(), 0);
    bar->setValue(bar->maximum());
    QCOMPARE(bar->value(), bar->maximum());
}

void LicencesPageTest::closes_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Back") << false;
    QTest::newRow("Escape") << true;
}

void LicencesPageTest::closes()
{
    QFETCH(bool, byKey);
    Shell shell;
    QVERIFY(shell.start({1200, 800}));
    QPointer<LicencesPage> page = shell.openFromSetup();
    QVERIFY(page);
    if (byKey)
        QTest::keyClick(page.data(), Qt::Key_Escape);
    else
        test::tap(page->backButton(), QRectF(page->backButton()->rect()).center());
    QTRY_VERIFY(!page);
    // The Setup page is there again, and the button opens a fresh page.
    QVERIFY(shell.about()->isVisible());
    QVERIFY(shell.openFromSetup());
    QCOMPARE(shell.device.root.findChildren<LicencesPage*>().size(), 1);
}

QTEST_MAIN(LicencesPageTest)
#include "tst_licences_page.moc"
