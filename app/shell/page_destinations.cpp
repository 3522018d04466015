#include "app/shell/page_destinations.h"

#include "app/link/osc_log_records.h"
#include "app/pages/osc_log_table.h"
#include "app/controls/layout/placeholder_page.h"
#include "app/pages/send_page.h"
#include "app/pages/mixer_page.h"
#include "app/pages/return_page.h"
#include "app/pages/setup_page.h"
#include "app/pages/system_page.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace velto {
namespace {

const QColor kSendColour(0xC9, 0xB0, 0x66);
const QColor kReturnColour(0x83, 0xA6, 0xC9);

// A page whose active flag is kept until it has its own use for it.
class ActivePlaceholderPage : public PlaceholderPage {
public:
    using PlaceholderPage::PlaceholderPage;
    bool active = false;
};

} // namespace

const std::vector<PageDestination>& pageDestinations()
{
    static const std::vector<PageDestination> all = {
        {QStringLiteral("System"), DestinationIcon::chip, std::nullopt,
         [](QWidget* parent) -> QWidget* { return new SystemPage(parent); }},
        {QStringLiteral("Send 1"), DestinationIcon::outputArrow, kSendColour,
         [](QWidget* parent) -> QWidget* { return new SendPage(1, parent); }},
        {QStringLiteral("Send 2"), DestinationIcon::outputArrow, kSendColour,
         [](QWidget* parent) -> QWidget* { return new SendPage(2, parent); }},
        {QStringLiteral("Send 3"), DestinationIcon::outputArrow, kSendColour,
         [](QWidget* parent) -> QWidget* { return new SendPage(3, parent); }},
        {QStringLiteral("Mixer"), DestinationIcon::tuningSliders, std::nullopt,
         [](QWidget* parent) -> QWidget* { return new MixerPage(parent); }},
        {QStringLiteral("Return"), DestinationIcon::inputArrow, kReturnColour,
         [](QWidget* parent) -> QWidget* { return new ReturnPage(parent); }},
        {QStringLiteral("Setup"), DestinationIcon::gear, std::nullopt,
         [](QWidget* parent) -> QWidget* { return new SetupPage(parent); }},
        {QStringLiteral("Files"), DestinationIcon::openFolder, std::nullopt,
         [](QWidget* parent) -> QWidget* { return new ActivePlaceholderPage(QStringLiteral("Files"), parent); }},
        {QStringLiteral("OSC Log"), DestinationIcon::list, std::nullopt,
         // The row download action does nothing here.
         [](QWidget* parent) -> QWidget* { return new OscLogTable(oscLogKey(), [](const QByteArray&) {}, parent); }},
    };
    return all;
}

void setPageActive(QWidget* page, bool active)
{
    if (auto* setup = qobject_cast<SetupPage*>(page))
        setup->setActive(active);
    else if (auto* log = qobject_cast<OscLogTable*>(page))
        log->setActive(active);
    else if (auto* placeholder = dynamic_cast<ActivePlaceholderPage*>(page))
        placeholder->active = active;
}

void paintDestinationIcon(QPainter& p, DestinationIcon icon, const QRectF& box, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Icons are drawn on a 24-unit grid.
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case DestinationIcon::chip: {
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
        p.drawRect(QRectF(9.5, 9.5, 5, 5));
        for (int i = 0; i < 3; ++i) {
            const qreal c = 8.5 + i * 3.5;
            p.drawLine(QPointF(c, 2.5), QPointF(c, 6));
            p.drawLine(QPointF(c, 18), QPointF(c, 21.5));
            p.drawLine(QPointF(2.5, c), QPointF(6, c));
            p.drawLine(QPointF(18, c), QPointF(21.5, c));
        }
        break;
    }
    case DestinationIcon::outputArrow: {
        QPainterPath box3;
        box3.moveTo(10, 4);
        box3.lineTo(5, 4);
        box3.quadTo(4, 4, 4, 5);
        box3.lineTo(4, 19);
        box3.quadTo(4, 20, 5, 20);
        box3.lineTo(10, 20);
        p.drawPath(box3);
        p.drawLine(QPointF(9, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
        break;
    }
    case DestinationIcon::inputArrow: {
        QPainterPath box3;
        box3.moveTo(14, 4);
        box3.lineTo(19, 4);
        box3.quadTo(20, 4, 20, 5);
        box3.lineTo(20, 19);
        box3.quadTo(20, 20, 19, 20);
        box3.lineTo(14, 20);
        p.drawPath(box3);
        p.drawLine(QPointF(3, 12), QPointF(14, 12));
        p.drawPolyline(QPolygonF({QPointF(10, 8), QPointF(14, 12), QPointF(10, 16)}));
        break;
    }
    case DestinationIcon::tuningSliders: {
        const qreal knobs[3] = {9, 15, 7};
        for (int i = 0; i < 3; ++i) {
            const qreal y = 6 + i * 6;
            p.drawLine(QPointF(3, y), QPointF(21, y));
            p.setBrush(colour);
            p.drawEllipse(QPointF(knobs[i], y), 2.2, 2.2);
            p.setBrush(Qt::NoBrush);
        }
        break;
    }
    case DestinationIcon::gear: {
        QPainterPath gear;
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a0 = (i - 0.35) * std::numbers::pi / teeth, a1 = (i + 0.35) * std::numbers::pi / teeth;
            const qreal r = (i % 2 == 0) ? 9.5 : 7.2;
            const QPointF p0(12 + r * std::cos(a0), 12 + r * std::sin(a0));
            const QPointF p1(12 + r * std::cos(a1), 12 + r * std::sin(a1));
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case DestinationIcon::openFolder: {
        QPainterPath back;
        back.moveTo(3, 18);
        back.lineTo(3, 6);
        back.lineTo(9, 6);
        back.lineTo(11, 8);
        back.lineTo(18, 8);
        back.lineTo(18, 11);
        p.drawPath(back);
        QPainterPath front;
        front.moveTo(3, 18);
        front.lineTo(6, 11);
        front.lineTo(21, 11);
        front.lineTo(18, 18);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case DestinationIcon::list: {
        for (int i = 0; i < 4; ++i) {
            const qreal y = 5.5 + i * 4.3;
            p.setBrush(colour);
            p.drawEllipse(QPointF(4.5, y), 1.1, 1.1);
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(8, y), QPointF(20.5, y));
        }
        break;
    }
    }
    p.restore();
}

} // namespace velto
