// The OKLCH picker at several colours and mid-drag, the three grade wheels
// at different shifts and lifts, and the colour card of send 1 as a whole.
#include "tools/gallery/gallery.h"

#include "app/color/color_wheel_arc.h"
#include "app/color/grade_wheel.h"
#include "app/color/grade_wheels.h"
#include "app/color/grade_zone.h"
#include "app/color/oklch_color_picker.h"
#include "app/color/send_color.h"
#include "app/controls/card/labeled_card.h"
#include "app/controls/layout/card_column.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_path_segment.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

// Each picture file keeps its helpers to itself when the files compile together.
namespace gallery_send_color {

namespace {

using namespace velto;

// Gives the content the full width less the margins and the height it asks
// for at that width, as a page's scrolling column does.
class Margins : public QWidget {
public:
    Margins(QWidget* content, int margin) : m_content(content), m_margin(margin) { content->setParent(this); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int w = std::max(0, width() - 2 * m_margin);
        const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
        m_content->setGeometry(m_margin, m_margin, w, h);
    }

private:
    QWidget* m_content;
    int m_margin;
};

class Page : public GridProvider {
public:
    explicit Page(QWidget* content, int margin = 24)
    {
        setTokens(GridTokens(1200));
        setChild(new Margins(content, margin));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1C, 0x1C, 0x1E));
    }
};

QWidget* pickerSheet()
{
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(20);
    const QColor colours[] = {QColor(0xF0, 0xB8, 0x30), QColor(255, 0, 0), QColor(12, 200, 180),
                              QColor(40, 30, 90), QColor(128, 128, 128)};
    int i = 0;
    for (const QColor& c : colours)
        grid->addWidget(new OklchColorPicker({c, {}, 200}), 0, i++, Qt::AlignCenter);
    // Held mid-drag on the rim.
    auto* held = new OklchColorPicker({QColor(90, 200, 90), {}, 200});
    const QPointF at(170, 60);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(held->control(), &press);
    grid->addWidget(held, 0, i, Qt::AlignCenter);
    return sheet;
}

// A grade a colourist might leave: warm highlights, cool lifted-down shadows.
void grade(GradeWheels* wheels)
{
    const double shifts[3][3] = {{-0.35, 0.25, -0.6}, {0.05, -0.1, 0.0}, {0.3, -0.35, 0.55}};
    for (int i = 0; i < 3; ++i) {
        GradeWheel* w = wheels->zones()[size_t(i)]->wheel();
        (void)w->onShiftX({shifts[i][0]});
        (void)w->onShiftY({shifts[i][1]});
        (void)w->onLift({shifts[i][2]});
    }
}

} // namespace

VELTO_GALLERY_ENTRY("oklch_color_picker", 1400, 250, [] { return new Page(pickerSheet()); });

VELTO_GALLERY_ENTRY("grade_wheels", 760, 420, [] {
    auto* wheels = new GradeWheels(QStringLiteral("/send/1/color/grade"));
    grade(wheels);
    return new Page(new OscPathSegment(QStringLiteral("send/1"), wheels));
});

VELTO_GALLERY_ENTRY("send_color", 1248, 740, [] {
    auto* color = new SendColor(true, QStringLiteral("/send/1/color/grade"));
    grade(color->gradeWheels());
    auto* card = new LabeledCard(QStringLiteral("Color"), color);
    return new Page(new CardColumn({card}));
});

VELTO_GALLERY_ENTRY("send_color_plain", 1248, 700, [] {
    auto* card = new LabeledCard(QStringLiteral("Color"), new SendColor(false));
    return new Page(new CardColumn({card}));
});

} // namespace gallery_send_color
