// Every destination as the program shows it, at the smallest window and at
// common larger ones, with the simulator's values: no text the kit draws is
// cut, by an ellipsis, by the box it sits in or, wrapped, by the lines its
// box holds, and no menu is too narrow for its items. Only the OSC log's columns and the Files table's long names
// may be cut.
#include "app/controls/inputs/neumorphic_dropdown.h"
#include "app/controls/inputs/neumorphic_menu.h"
#include "app/controls/text/optical_text.h"
#include "app/controls/text/text_elision.h"
#include "app/link/network.h"
#include "app/link/osc_registry.h"
#include "app/link/request_queue.h"
#include "app/pages/osc_log_table.h"
#include "app/send/text/font_dropdown.h"
#include "app/send/shape/shape.h"
#include "app/shell/app_root.h"
#include "app/shell/my_home_page.h"
#include "app/shell/page_destinations.h"
#include "app/pages/asset_files_table.h"
#include "tests/support/device_sim.h"
#include "tests/support/frame_wait.h"
#include "tests/support/pointer_input.h"
#include "tests/support/posted_events.h"
#include "tests/support/registry_push.h"
#include "tests/support/sim_assets.h"
#include "tests/support/sim_device_settings.h"
#include "tests/support/sim_diagnostics.h"
#include "tests/support/sim_firmware.h"
#include "tests/support/sim_flash.h"
#include "tests/support/sim_lut3d.h"
#include "tests/support/sim_sources.h"
#include "tests/support/sim_sprite_catalog.h"
#include "tests/support/sim_sprites.h"
#include "tests/support/simulated_device.h"
#include "tests/support/socket_wait.h"

#include <QCoro/QCoroTask>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace velto;

namespace {

// The simulator with every family the program asks about, as the simulator
// program sets it up, answering a little late.
void installEveryFamily(sim::DeviceSim& sim)
{
    sim::SimFlash* flash = sim::installFlashHandlers(sim);
    sim::installAssetHandlers(sim, flash)->setFontInfoSizes(QStringLiteral("16,24,32,48"));
    sim::installSpriteCatalogHandlers(sim, sim::installSpriteHandlers(sim, flash));
    sim::installLut3dHandlers(sim, flash);
    sim::installFirmwareHandlers(sim);
    sim::installDeviceSettingsHandlers(sim);
    sim::installDiagnosticsHandlers(sim)->setText(QByteArrayLiteral("simulated device\r\n"));
    sim::installSourceHandlers(sim);
    sim.setDelayMs(30);
}

// Where a cut is what the design asks for.
bool mayCut(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const OscLogTable*>(w) || qobject_cast<const AssetFilesTable*>(w))
            return true;
    }
    return false;
}

QString nameOf(const QWidget* w)
{
    QStringList chain;
    for (int depth = 0; w && depth < 4; w = w->parentWidget(), ++depth)
        chain << QString::fromLatin1(w->metaObject()->className()) +
                     (w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName());
    return chain.join(QStringLiteral(" < "));
}

// The text a widget of the kit or a label shows, and how much room it needs
// beyond what it has; empty when it has room.
QString cutOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            return {};
        const QRect room = label->contentsRect();
        const QFontMetricsF fm(label->font());
        if (label->wordWrap()) {
            if (label->heightForWidth(room.width()) > room.height() + 1)
                return QStringLiteral("\"%1\" wraps below its box").arg(label->text());
            return {};
        }
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (fm.horizontalAdvance(line) > room.width() + 0.5)
                return QStringLiteral("\"%1\" needs %2 px, has %3").arg(line).arg(fm.horizontalAdvance(line)).arg(
                    room.width());
        }
        const qreal high = fm.height() + (lines.size() - 1) * fm.lineSpacing();
        if (high > room.height() + 1)
            return QStringLiteral("\"%1\" needs %2 px high, has %3").arg(label->text()).arg(high).arg(room.height());
        return {};
    }
    if (const auto* t = qobject_cast<const CapCenteredText*>(w)) {
        if (!t->text().isEmpty() && (t->width() < t->sizeHint().width() || t->height() < t->sizeHint().height()))
            return QStringLiteral("\"%1\" needs %2 x %3, has %4 x %5")
                .arg(t->text())
                .arg(t->sizeHint().width())
                .arg(t->sizeHint().height())
                .arg(t->width())
                .arg(t->height());
        return {};
    }
    if (const auto* t = qobject_cast<const OpticalLeftText*>(w)) {
        if (!t->text().isEmpty() && t->width() < t->sizeHint().width())
            return QStringLiteral("\"%1\" needs %2 px, has %3").arg(t->text()).arg(t->sizeHint().width()).arg(t->width());
        return {};
    }
    if (const auto* t = qobject_cast<const OpticalCenterText*>(w)) {
        if (!t->text().isEmpty() && t->heightForWidth(t->width()) > t->height() + 1)
            return QStringLiteral("\"%1\" needs %2 px high, has %3")
                .arg(t->text())
                .arg(t->heightForWidth(t->width()))
                .arg(t->height());
        return {};
    }
    return {};
}

// The part of `w` that its parents cut off, up to the scrolled content (a
// scroll area's viewport cuts what is scrolled away, which is no fault).
QString clippedByParents(const QWidget* w, const QWidget* top)
{
    QRect r = w->rect();
    const QWidget* child = w;
    for (const QWidget* p = w->parentWidget(); p && child != top; child = p, p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) || p->isWindow())
            break;
        r.translate(child->pos());
        const QRect inside = r & p->rect();
        if (inside != r)
            return QStringLiteral("%1 cut by %2 (%3 of %4 x %5 shown)")
                .arg(QDebug::toString(r), nameOf(p))
                .arg(QDebug::toString(inside))
                .arg(r.width())
                .arg(r.height());
    }
    return {};
}

bool drawsText(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const CapCenteredText*>(w) ||
           qobject_cast<const OpticalLeftText*>(w) || qobject_cast<const OpticalCenterText*>(w) ||
           qobject_cast<const NeumorphicDropdownBase*>(w) ||
           (w->parentWidget() && qobject_cast<const NeumorphicDropdownBase*>(w->parentWidget()));
}

// Until the shown page has asked all it asks and every answer is in: rounds
// of a marker that the simulator answers behind its late answers, each after
// the page's frame, until two in a row find the link's requests done and
// the simulator heard nothing but the marker and keep-alives meanwhile (what
// the page asks after a paint that came during a round goes out behind that
// round's marker).
bool settle(test::SimulatedDevice& device, const QWidget* page)
{
    const auto heard = [&device] {
        return std::count_if(device.sim.received().cbegin(), device.sim.received().cend(),
                             [](const sim::SimMessage& m) {
                                 return m.address != QLatin1String("/ack") && m.address != QLatin1String("/sync");
                             });
    };
    int quiet = 0;
    for (int round = 0; round < 200 && quiet < 2; ++round) {
        if (!test::runPosted() || !test::waitForFrame(page))
            return false;
        const auto before = heard();
        if (!test::answered(device.sim, device.network))
            return false;
        quiet = heard() == before + 1 && RequestQueue::instance().isIdle() ? quiet + 1 : 0;
    }
    return quiet == 2;
}

} // namespace

class PageCheckTest : public QObject {
    Q_OBJECT
private slots:
    void init() { OscRegistry::instance().resetForTesting(); }
    void cleanup() { setElisionProbe({}); }

    void noTextCut_data();
    void noTextCut();
};

void PageCheckTest::noTextCut_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1200 x 800") << QSize(1200, 800);  // the smallest window
    QTest::newRow("1400 x 1000") << QSize(1400, 1000);
    QTest::newRow("1920 x 1200") << QSize(1920, 1200);
}

void PageCheckTest::noTextCut()
{
    QFETCH(QSize, window);
    test::SimulatedDevice device;
    installEveryFamily(device.sim);
    AppRoot& root = device.root;
    root.resize(window);
    auto* home = new MyHomePage(&root);
    root.setContent(home);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QVERIFY(device.connect(/*echoSets=*/true));

    QStringList faults;
    QString where;
    setElisionProbe([&](const QWidget* by, const QString& text, const QString& shown) {
        if (by && mayCut(by))
            return;
        faults << QStringLiteral("%1: \"%2\" shown as \"%3\" in %4").arg(where, text, shown, nameOf(by));
    });
    const auto& destinations = pageDestinations();
    // Paints the shown page whole, then looks at every text and every menu.
    auto check = [&](QWidget* page, const QString& name) {
        where = name;
        QList<QScrollArea*> scrolls = page->findChildren<QScrollArea*>();
        if (auto* own = qobject_cast<QScrollArea*>(page))
            scrolls.prepend(own);
        // Everything, also what is scrolled away, is painted once.
        QWidget* content = !scrolls.isEmpty() && scrolls.first()->widget() ? scrolls.first()->widget() : page;
        (void)content->grab();
        (void)root.grab();

        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&root) || mayCut(w) || !drawsText(w))
                continue;
            const QString cut = cutOf(w);
            if (!cut.isEmpty())
                faults << QStringLiteral("%1: %2 in %3").arg(name, cut, nameOf(w));
            const QString clipped = clippedByParents(w, page);
            if (!clipped.isEmpty())
                faults << QStringLiteral("%1: %2 %3").arg(name, nameOf(w), clipped);
        }

        // Every menu, opened the way a user opens it.
        struct Opener {
            QPointer<QWidget> widget;
            QWidget* button;
            std::function<NeumorphicMenu*()> menu;
            QString label;
        };
        QList<Opener> openers;
        for (NeumorphicDropdownBase* d : page->findChildren<NeumorphicDropdownBase*>()) {
            if (d->look().enabled)
                openers.append({d, d->button(), [d] { return d->menu(); }, d->look().label});
        }
        for (FontDropdown* d : page->findChildren<FontDropdown*>())
            openers.append({d, d, [d] { return d->menu(); }, d->valueText()});
        for (const Opener& o : std::as_const(openers)) {
            if (!o.widget || !o.widget->isVisibleTo(&root) || mayCut(o.widget))
                continue;
            if (!scrolls.isEmpty())
                scrolls.first()->ensureWidgetVisible(o.widget, 0, 0);
            test::tap(o.button, QPointF(o.button->width() / 2.0, o.button->height() / 2.0));
            QPointer<NeumorphicMenu> menu = o.widget ? o.menu() : nullptr;
            if (!menu) {
                faults << QStringLiteral("%1: no menu opens from %2").arg(name, nameOf(o.widget));
                continue;
            }
            where = name + QStringLiteral(", the menu of \"%1\"").arg(o.label);
            (void)menu->grab();
            if (!QRect(QPoint(0, 0), window).contains(menu->menuGeometry()))
                faults << QStringLiteral("%1: leaves the window at %2").arg(where, QDebug::toString(menu->menuGeometry()));
            QTest::keyClick(menu, Qt::Key_Escape);
            QTRY_VERIFY(menu.isNull());
            where = name;
        }
    };
    for (int i = 0; i < int(destinations.size()); ++i) {
        home->select(i);
        QVERIFY(settle(device, home->page(i)));
        QWidget* page = home->page(i);
        check(page, destinations[i].label);
        // Only a Shape card's shown tab exists, so each tab is shown in turn.
        for (Shape* shape : page->findChildren<Shape*>()) {
            for (int t = 1; t < shape->tabLabels().size(); ++t) {
                shape->selectTab(t);
                QVERIFY(settle(device, page));
                check(page, destinations[i].label + QStringLiteral(", tab ") + shape->tabLabels()[t]);
            }
            shape->selectTab(0);
        }
    }
    setElisionProbe({});
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(PageCheckTest)
#include "tst_page_check.moc"
