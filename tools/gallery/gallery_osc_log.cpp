// The OSC log page, the configuration card and the transient alert.
#include "tools/gallery/gallery.h"

#include "app/controls/surfaces/neumorphic_surface.h"
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/system/setup/file_management_section.h"
#include "app/pages/osc_log_table.h"
#include "app/controls/common/palette.h"
#include "app/shell/my_app.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_osc_log {

namespace {

using namespace velto;

// Builds the log table, the configuration card and the alerts on a plain backdrop whose layout
// stretches its content to the picture's size. The log pictures share one path: logPage() shows an
// active table and logTraffic() feeds it through the same logging call for every message, after
// which each entry scrolls, unfolds or logs more. Order matters there, because scroll positions
// depend on the rows already present. The filter picture places its table by hand and pastes in
// images of the menus, which are windows of their own.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QSize size)
    {
        resize(size);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(palette::kSurface));
    }
};

// Logs 72 messages in a fixed order. The first 60 alternate between two address families, so no
// two neighbours share an address. Then come blocks that repeat one address, six gains from 1.0 to
// 1.25 and three glitch switches (0, 1, 0), with an error between them to keep them apart.
void logTraffic()
{
    for (int i = 0; i < 30; ++i) {
        logOscMessage(QStringLiteral("/send/%1/shape/pos/x").arg(i % 3 + 1), OscArgs{0.25 + i * 0.01}, {},
            Direction::sent, OscStatus::ok);
        logOscMessage(QStringLiteral("/input/%1/label").arg(i % 4 + 1), OscArgs{QStringLiteral("Camera %1").arg(i)},
            {}, Direction::received, OscStatus::ok);
    }
    for (int v = 0; v < 6; ++v)
        logOscMessage(QStringLiteral("/send/1/color/gain"), OscArgs{1.0 + v * 0.05}, {}, Direction::received,
            OscStatus::ok);
    logOscMessage(QStringLiteral("/analog_format/mode"), OscArgs{QStringLiteral("bogus")}, {}, Direction::received,
        OscStatus::error);
    for (int v = 0; v < 3; ++v)
        logOscMessage(QStringLiteral("/send/2/glitch/enable"), OscArgs{v % 2}, {}, Direction::sent, OscStatus::ok);
    // Mixes integer, text, decimal and boolean arguments in one row and is the one message here
    // with a non-empty byte array.
    logOscMessage(QStringLiteral("/diag/text"),
        OscArgs{1, QStringLiteral("a long diagnostics line that is cut with an ellipsis when it does not fit "
                                  "into the arguments cell of the row"), 3.5, true},
        QByteArray(1, '\0'), Direction::received, OscStatus::ok);
    logOscMessage(QStringLiteral("/config/reset"), OscArgs{}, {}, Direction::sent, OscStatus::ok);
}

// The table is shown and made active before the traffic starts, so the messages reach a live page.
// Adding it to the layout makes the backdrop its parent; the returned pointer is only for reaching
// its list, header and model.
OscLogTable* logPage(Backdrop* backdrop)
{
    auto* table = new OscLogTable(oscLogKey(), [](const QByteArray&) {});
    backdrop->layout()->addWidget(table);
    backdrop->show();
    table->setActive(true);
    logTraffic();
    return table;
}

} // namespace

VELTO_GALLERY_ENTRY("osc_log_page", 1000, 640, [] {
    auto* backdrop = new Backdrop(QSize(1000, 640));
    OscLogTable* table = logPage(backdrop);
    // Unfold the run of gains (second to last but three) to show the lines.
    const OscLogModel& m = table->model();
    for (int r = 0; r < m.runCount(); ++r) {
        if (m.runEntry(r, 0).address == QLatin1String("/send/1/color/gain"))
            emit table->list()->toggleRequested(r, true);
    }
    QScrollBar* bar = table->list()->verticalScrollBar();
    // The maximum is read after the unfolding, since the extra lines lengthen the list and an
    // earlier value would stop short of its end.
    bar->setValue(bar->maximum());
    return backdrop;
});

VELTO_GALLERY_ENTRY("osc_log_banner", 1000, 420, [] {
    auto* backdrop = new Backdrop(QSize(1000, 420));
    OscLogTable* table = logPage(backdrop);
    QScrollBar* bar = table->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // One page up from the end, so the twelve messages that follow arrive while the list is not
    // resting on its last row. Logging them before the scroll would lose that state.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    for (int i = 0; i < 12; ++i)
        logOscMessage(QStringLiteral("/late/%1").arg(i), OscArgs{i}, {}, Direction::received, OscStatus::ok);
    return backdrop;
});

// The two filter menus under the header, opened as a tap opens them, with
// ERROR and RECEIVED taken out of the filter: ticked boxes for the values
// shown, empty ones for the others.
VELTO_GALLERY_ENTRY("osc_log_filter_menus", 1000, 220, [] {
    auto* backdrop = new Backdrop(QSize(1000, 220));
    auto* table = new OscLogTable(oscLogKey(), [](const QByteArray&) {});
    // Done before the backdrop is shown, so the table appears together with it; a child added to a
    // visible parent needs its own show().
    table->setParent(backdrop);
    table->setGeometry(0, 0, 1000, 220);
    table->toggleStatus(OscStatus::error);
    table->toggleDirection(Direction::received);
    backdrop->show();
    // The menus are drawn by the platform's style, in the program's palette.
    const QPalette before = QApplication::palette();
    applyAppTheme();
    // popup() returns at once, where exec() would block until a choice is made. Processing the
    // events lets the menu settle before it is grabbed, and hiding it clears the way for the next
    // one.
    const auto opened = [&](QMenu* menu) {
        menu->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        const QPixmap shot = menu->grab();
        menu->hide();
        return shot;
    };
    const QPixmap status = opened(table->header()->statusMenu());
    const QPixmap direction = opened(table->header()->directionMenu());
    // The palette belongs to the whole application, so it is put back for the other pictures once
    // both menus have been grabbed.
    QApplication::setPalette(before);
    const QPoint below = table->header()->mapTo(backdrop, QPoint(0, table->header()->height()));
    auto* shots = new QLabel(backdrop);
    // Sized in device pixels but painted in logical ones: at a ratio of 2, an area of 1000 × 180
    // needs a pixmap of 2000 × 360.
    QPixmap both(QSize(1000, 220 - below.y()) * status.devicePixelRatio());
    both.setDevicePixelRatio(status.devicePixelRatio());
    both.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the label.
        QPainter p(&both);
        const int statusX = OscLogGeometry::cellRect(OscLogColumn::status, table->header()->width(), 0).left();
        const int dirX = OscLogGeometry::cellRect(OscLogColumn::direction, table->header()->width(), 0).left();
        p.drawPixmap(QPoint(below.x() + statusX, 0), status);
        // Keeps the menus from overlapping: the second starts at its own column or 12 px after the
        // first, whichever is further right. With the status menu at 100, 240 device pixels wide
        // at a ratio of 2, that is 100 + 120 + 12 = 232, even if the column starts at 180.
        p.drawPixmap(QPoint(below.x() + std::max(dirX, statusX + status.width() / int(status.devicePixelRatio()) + 12), 0),
                     direction);
    }
    shots->setPixmap(both);
    shots->setGeometry(0, below.y(), 1000, 220 - below.y());
    // Needed because the label was created after its parent became visible.
    shots->show();
    return backdrop;
});

VELTO_GALLERY_ENTRY("configuration_card", 900, 110, [] {
    auto* backdrop = new Backdrop(QSize(900, 110));
    auto* card = new NeumorphicCard(new FileManagementSection);
    // Replaces the backdrop's zero margins, leaving the card 852 × 74 of the 900 × 110 picture.
    backdrop->layout()->setContentsMargins(24, 12, 24, 24);
    backdrop->layout()->addWidget(card);
    return backdrop;
});

VELTO_GALLERY_ENTRY("app_alert_success", 700, 120, [] {
    auto* backdrop = new Backdrop(QSize(700, 120));
    backdrop->show();
    showAppAlert(backdrop, QStringLiteral("Configuration saved: default.config"));
    return backdrop;
});

VELTO_GALLERY_ENTRY("app_alert_error", 700, 140, [] {
    auto* backdrop = new Backdrop(QSize(700, 140));
    backdrop->show();
    showAppAlert(backdrop,
        QStringLiteral("Save failed: Cannot write /media/usb/show.config: Permission denied. "
                       "The file system refused the path; pick another folder and try again, or check the "
                       "permissions of the drive this configuration lives on before saving once more, "
                       "since this text runs past three lines."),
        AppAlertTone::error);
    return backdrop;
});

} // namespace gallery_osc_log
