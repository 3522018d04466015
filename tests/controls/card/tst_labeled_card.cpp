// The card itself, without a device: its title line and content, the preset
// buttons, the scope of its presets, the two dialogs and the queued message
// bars.
#include "app/controls/layout/grid_provider.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/card/labeled_card_button.h"
#include "app/controls/card/labeled_card_dialogs.h"
#include "app/controls/card/labeled_card_message_bar.h"
#include "app/controls/dialogs/bottom_bar_host.h"
#include "app/controls/text/optical_text.h"
#include "app/link/osc_path_segment.h"
#include "app/link/osc_registry.h"
#include "tests/support/manual_bar_timer.h"
#include "tests/support/posted_events.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace velto;

namespace {


// A page at u = 12 holding one card, laid out at 800 wide.
struct Page {
    // Holds the whole widget tree as a plain member, so the page and its window go when the test
    // function returns.
    GridProvider provider;
    LabeledCard* card = nullptr;

    // Builds the tree around the card, shows it and lets the layout run once, so a test can read
    // geometry straight after construction. An empty segment list puts the card directly into the
    // column.
    explicit Page(LabeledCard* c, QStringList segments = {})
        : card(c)
    {
        // 1200 gives u = 12, the same hundred-to-one relation that titleLineAndContentFollowU
        // uses; the pixel values in the tests below rest on it.
        provider.setTokens(GridTokens(1200));
        QWidget* top = c;
        // Wraps from the inside out, hence the reverse walk: for {"return", "adc"} the card first
        // goes into "adc" and that into "return", which leaves "return" outermost and the path
        // reading /return/adc.
        for (auto it = segments.crbegin(); it != segments.crend(); ++it)
            top = new OscPathSegment(*it, top);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(top);
        // The stretch takes the spare height of the 600, so the card keeps the height its content
        // asks for.
        column->addStretch(1);
        provider.setChild(content);
        provider.resize(800, 600);
        provider.show();
        // Geometry is only valid once the pending show and layout events have been handled.
        QCoreApplication::processEvents();
    }
};

QWidget* block(int w, int h)
{
    auto* b = new QWidget;
    b->setMinimumSize(w, h);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}

// Looks once, without running the event loop, so it finds just those dialogs that are already up.
// Hidden ones are skipped because a dialog that was closed may still be a child of the window.
// Returns null if there is none.
template <class Dialog>
Dialog* visibleDialog(QWidget* window)
{
    for (Dialog* d : window->findChildren<Dialog*>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

} // namespace

// Each test builds its own page or window and drives the widgets directly. The state they share is
// the registry singleton, which init() empties before every test function and every data row, so
// addresses from one row can't affect the next.
class LabeledCardTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }

    void scope_data();
    void scope();
    void noSnapshotPathNoButtons();
    void buttonsSitBeforeTrailing();
    void titleLineAndContentFollowU();
    void expandFillsTheGivenHeight();
    void borderIsDrawnAndLetsTapsThrough();
    void nameDialog_data();
    void nameDialog();
    void listDialogGivesTheChosenName();
    void messagesQueueForTwoSecondsEach();
    void closingTheCardClosesItsDialog();
};

// Each row gives the segments above the card from the outside in, the card's own snapshot path,
// and the scope expected from joining them. A path with a leading slash is taken as it stands,
// whatever lies above.
void LabeledCardTest::scope_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("scope");
    QTest::newRow("shape under send/2") << QStringList{"send/2"} << "shape" << "/send/2/shape";
    QTest::newRow("texture under send/3") << QStringList{"send/3"} << "texture" << "/send/3/texture";
    QTest::newRow("two segments above") << QStringList{"return", "adc"} << "color" << "/return/adc/color";
    QTest::newRow("no segment above") << QStringList{} << "shape" << "/shape";
    QTest::newRow("absolute path unchanged") << QStringList{"send/1"} << "/mixer/ab" << "/mixer/ab";
    // A lone slash is also an absolute path: it must come back as "/" and not pick up /send/1.
    QTest::newRow("whole system") << QStringList{"send/1"} << "/" << "/";
}

void LabeledCardTest::scope()
{
    QFETCH(QStringList, segments);
    QFETCH(QString, path);
    QFETCH(QString, scope);
    Page page(new LabeledCard("Shape", new QWidget, {.snapshotPath = path}), segments);
    QCOMPARE(page.card->resolveSnapPath(), scope);
}

// Without a snapshot path the buttons are not even created, and the three preset calls must return
// without starting an action or opening a dialog.
void LabeledCardTest::noSnapshotPathNoButtons()
{
    Page page(new LabeledCard("About", block(100, 40), {.cardColor = QColor(0xFF2B2B2F)}));
    QVERIFY(!page.card->saveButton());
    QVERIFY(!page.card->loadButton());
    QVERIFY(!page.card->resetButton());
    QVERIFY(page.card->findChildren<LabeledCardButton*>().isEmpty());
    QCOMPARE(page.card->color(), QColor(0xFF2B2B2F));
    page.card->savePreset();
    page.card->loadPreset();
    page.card->resetPreset();
    QVERIFY(!page.card->presetActionRunning());
    QVERIFY(!visibleDialog<PresetNameDialog>(page.card->window()));
}

void LabeledCardTest::buttonsSitBeforeTrailing()
{
    auto* trailing = block(30, 12);
    // Fixed in both directions, so the title line can't stretch the widget and shift the edges
    // measured below.
    trailing->setFixedSize(30, 12);
    Page page(new LabeledCard("Shape", block(100, 40), {.trailing = trailing, .snapshotPath = "shape"}));
    LabeledCard* card = page.card;
    QCOMPARE(card->color(), QColor(0xFF323236));
    const QList<QWidget*> order{card->titleText(), card->saveButton(), card->loadButton(), card->resetButton(),
                                trailing};
    // QRect::right() is left + width - 1, so adding 1 gives the first free column. Equality
    // therefore means that neighbours touch with no gap and no overlap, in exactly this order.
    for (qsizetype i = 1; i < order.size(); ++i)
        QCOMPARE(order[i]->geometry().left(), order[i - 1]->geometry().right() + 1);
    // 3u from the card's right edge, every item centred on the line.
    QCOMPARE(card->mapFromGlobal(trailing->mapToGlobal(QPoint(trailing->width(), 0))).x(), card->width() - 36);
    // Centres are whole pixels, and items of odd and even height round differently, hence the
    // tolerance of one pixel.
    const int centre = card->titleText()->geometry().center().y();
    for (QWidget* w : order)
        QVERIFY2(std::abs(w->geometry().center().y() - centre) <= 1, qPrintable(w->metaObject()->className()));
    QCOMPARE(card->saveButton()->size(), QSize(21, 21));
    QCOMPARE(card->saveButton()->toolTip(), QStringLiteral("Save preset…"));
    QCOMPARE(card->loadButton()->toolTip(), QStringLiteral("Load preset…"));
    QCOMPARE(card->resetButton()->toolTip(), QStringLiteral("Reset to defaults"));
    QCOMPARE(card->saveButton()->icon(), Icon::presetSave);
    QCOMPARE(card->loadButton()->icon(), Icon::presetHistory);
    QCOMPARE(card->resetButton()->icon(), Icon::presetRestart);
}

void LabeledCardTest::titleLineAndContentFollowU()
{
    auto* body = block(100, 50);
    Page page(new LabeledCard("Color", body, {.snapshotPath = "color"}));
    LabeledCard* card = page.card;
    // The second pass changes u on a card that is already shown, so it checks that the card
    // follows new tokens and not just those it was built with.
    for (qreal u : {12.0, 8.0}) {
        page.provider.setTokens(GridTokens(u * 100));
        QCoreApplication::processEvents();
        const TextStyle title = GridTokens(u * 100).textTitle().withHeight(1.0);
        QCOMPARE(card->titleText()->sizeHint(), OpticalLeftText("Color", title).sizeHint());
        // The title is placed by its capitals, not by its box: the expected top starts at 3u and
        // moves up by the inset above the capitals and by 0.183 of the font size.
        const qreal top = 3 * u - CapCenteredText::capTopInset(title) - 0.183 * title.fontSize();
        const QRect t = card->titleText()->geometry();
        // The body sits deeper in the tree than the card, so its origin goes through global
        // coordinates to be comparable with the title's.
        const QRect c(card->mapFromGlobal(body->mapToGlobal(QPoint(0, 0))), body->size());
        const QString at = QStringLiteral("u %1: title %2, content %3, card height %4")
                               .arg(u).arg(t.top()).arg(c.top()).arg(card->height());
        QVERIFY2(std::abs(t.top() - top) <= 1, qPrintable(at));
        QCOMPARE(t.left(), int(std::lround(3 * u)));
        QCOMPARE(c.left(), int(std::lround(2 * u)));
        QCOMPARE(c.width(), card->width() - 2 * int(std::lround(2 * u)));
        // The gap from title to content is 1.5u, 18 px at u = 12 and 12 px at u = 8. Fractional
        // text metrics make the vertical checks allow one pixel.
        QVERIFY2(std::abs(c.top() - (t.bottom() + 1 + 1.5 * u)) <= 1, qPrintable(at));
        QVERIFY2(std::abs(card->height() - (c.bottom() + 1 + 2 * u)) <= 1, qPrintable(at));
    }
}

void LabeledCardTest::expandFillsTheGivenHeight()
{
    auto* body = block(100, 50);
    // Placed straight under the provider, with no stretch beside it as in Page, so the card is
    // handed the full 500.
    auto* card = new LabeledCard("Files", body, {.expand = true});
    GridProvider provider;
    provider.setTokens(GridTokens(1200));
    provider.setChild(card);
    provider.resize(800, 500);
    provider.show();
    QCoreApplication::processEvents();
    QCOMPARE(card->height(), 500);
    const QRect c(card->mapFromGlobal(body->mapToGlobal(QPoint(0, 0))), body->size());
    // The body must end 2u above the card's bottom edge: 2 * 12 = 24, so at 476. Its own minimum
    // height is just 50, which shows that expand passes the extra height on to the content.
    QCOMPARE(c.bottom() + 1, 500 - 24);
}

void LabeledCardTest::borderIsDrawnAndLetsTapsThrough()
{
    // Two cards that differ in nothing but the border, so any difference between the two images
    // comes from the overlay.
    Page plain(new LabeledCard("Input Source", block(100, 40)));
    Page bordered(new LabeledCard("Input Source", block(100, 40), {.borderColor = QColor(255, 255, 255, 128)}));
    QVERIFY(!plain.card->borderOverlay());
    QWidget* border = bordered.card->borderOverlay();
    QVERIFY(border);
    // The overlay covers the whole card. Without this attribute it would take the clicks meant for
    // the controls beneath it.
    QVERIFY(border->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(border->geometry(), bordered.card->rect());
    const QImage a = plain.card->grab().toImage();
    const QImage b = bordered.card->grab().toImage();
    const int y = a.height() / 2;
    // The line lies in the second pixel column from the edge, inside the card.
    QVERIFY(qGray(b.pixel(1, y)) > qGray(a.pixel(1, y)) + 20);
    // In the middle both images must agree, so the overlay draws its line and leaves the inside
    // untinted.
    QCOMPARE(b.pixel(a.width() / 2, y), a.pixel(a.width() / 2, y));
}

// The field column holds the raw text after typing, the result column what the caller gets; they
// differ where trimming applies. An invalid QVariant stands for no name, while QVariant("") is
// valid and stands for an empty one.
void LabeledCardTest::nameDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");  // "enter", "save", "cancel", "escape"
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("result");  // invalid: no name
    const QString long40 = QString(40, QLatin1Char('x'));
    QTest::newRow("Enter trims") << "  Close up  " << "enter" << "  Close up  " << QVariant("Close up");
    QTest::newRow("Save trims") << " Warm" << "save" << " Warm" << QVariant("Warm");
    QTest::newRow("no 32nd character") << long40 << "enter" << QString(31, QLatin1Char('x'))
                                       << QVariant(QString(31, QLatin1Char('x')));
    QTest::newRow("Cancel gives nothing") << "Warm" << "cancel" << "Warm" << QVariant();
    QTest::newRow("Escape gives nothing") << "Warm" << "escape" << "Warm" << QVariant();
    QTest::newRow("spaces only give the empty name") << "   " << "enter" << "   " << QVariant("");
}

void LabeledCardTest::nameDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, field);
    QFETCH(QVariant, result);
    QWidget window;
    window.resize(400, 300);
    window.show();
    // A QCoro task runs at once up to its first suspension, so the dialog is already visible when
    // the call returns and needs no wait.
    auto task = askPresetName(&window, "Shape");
    auto* dialog = visibleDialog<PresetNameDialog>(&window);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Shape preset"));
    QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("preset name"));
    QCOMPARE(dialog->counter()->text(), QStringLiteral("0/31"));
    QTest::keyClicks(dialog->field(), typed);
    QCOMPARE(dialog->field()->text(), field);
    // The counter follows the untrimmed text: "  Close up  " counts as 12, though the name
    // returned has 8 characters.
    QCOMPARE(dialog->counter()->text(), QStringLiteral("%1/31").arg(field.size()));
    if (how == QLatin1String("enter"))
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog->field(), Qt::Key_Escape);
    else if (how == QLatin1String("save"))
        dialog->saveButton()->click();
    else
        dialog->cancelButton()->click();
    // Runs the event loop until the dialog's outcome has resumed the coroutine.
    const std::optional<QString> name = QCoro::waitFor(task);
    QCOMPARE(name.has_value(), result.isValid());
    if (name)
        QCOMPARE(*name, result.toString());
}

void LabeledCardTest::listDialogGivesTheChosenName()
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    auto task = askPresetChoice(&window, "Color", {"Warm", "Cold", "Night"});
    auto* dialog = visibleDialog<PresetListDialog>(&window);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Load Color preset"));
    QCOMPARE(dialog->list()->count(), 3);
    QCOMPARE(dialog->list()->item(2)->text(), QStringLiteral("Night"));
    QListWidgetItem* item = dialog->list()->item(1);
    // An item view gets its mouse events through the viewport, and visualItemRect() is in viewport
    // coordinates. One click is enough to choose.
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, dialog->list()->visualItemRect(item).center());
    QCOMPARE(QCoro::waitFor(task), std::optional<QString>("Cold"));

    // Asks again on the same window. The first dialog must be hidden by now, or visibleDialog
    // could return it instead.
    auto closed = askPresetChoice(&window, "Color", {"Warm"});
    dialog = visibleDialog<PresetListDialog>(&window);
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(closed), std::nullopt);
}

void LabeledCardTest::messagesQueueForTwoSecondsEach()
{
    QWidget window;
    window.resize(800, 600);
    auto* context = new QWidget(&window);
    window.show();
    BottomBarHost* bars = BottomBarHost::of(context);
    // Installed before the first message, so both bars start on the manual timer and the test
    // never sits out two real seconds.
    auto log = test::ManualBarTimer::install(bars);

    showCardMessage(context, "Shape: saved \"A\"");
    showCardMessage(context, "Color: save failed (-99)", AppAlertTone::error);
    QVERIFY(bars->currentBar());
    QCOMPARE(bars->currentBar()->message(), QStringLiteral("Shape: saved \"A\""));
    // waiting() leaves out the bar on show: of two messages, one is up and one waits. Just one
    // timer has started so far.
    QCOMPARE(bars->waiting(), 1);
    QCOMPARE(log->starts, QList<int>{2000});
    QVERIFY(bars->currentBar()->geometry().bottom() < window.height());

    QVERIFY(test::expire(*log));
    QCOMPARE(bars->currentBar()->message(), QStringLiteral("Color: save failed (-99)"));
    QCOMPARE(bars->currentBar()->tone(), AppAlertTone::error);
    // The second 2000 starts when its own bar comes up, so a queued message gets its full time
    // however long it waited.
    QCOMPARE(log->starts, (QList<int>{2000, 2000}));
    QVERIFY(test::expire(*log));
    QVERIFY(!bars->currentBar());
    QCOMPARE(bars->waiting(), 0);
}

void LabeledCardTest::closingTheCardClosesItsDialog()
{
    Page page(new LabeledCard("Shape", block(100, 40), {.snapshotPath = "shape"}));
    // Guarded pointers here and for the dialog, since the test has to see both objects go.
    QPointer<LabeledCard> card = page.card;
    card->savePreset();
    QPointer<PresetNameDialog> dialog = visibleDialog<PresetNameDialog>(card->window());
    QVERIFY(dialog);
    delete card.data();
    // Retried, because the dialog may be destroyed on a later turn of the loop than the card.
    QTRY_VERIFY(!dialog);
    // Looked up from the provider, as the card that would have shown the message no longer exists.
    auto* bars = BottomBarHost::of(&page.provider);
    // The save's wait ends on a later turn of the loop; no bar comes of it.
    QVERIFY(test::runPosted());
    QVERIFY(!bars->currentBar());
}

QTEST_MAIN(LabeledCardTest)
#include "tst_labeled_card.moc"
