#include "app/send/color_field_editor.h"

#include "app/controls/layout/grid_provider.h"
#include "app/send/color_field_inspector.h"
#include "app/send/color_field_painter.h"
#include "app/send/color_field_state.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QTimer>

#include <cmath>

namespace velto {

ColorFieldFrame::ColorFieldFrame(ColorFieldState* state, QWidget* parent)
    : DragArea({}, nullptr, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("colorFieldFrame"));
    auto& cb = gesture().callbacks();
    cb.onDown = [this](const QPointF& local, const QPointF&) {
        m_state->start(inFrame(local), frameRect().size());
    };
    cb.onDragUpdate = [this](const QPointF& local, const QPointF&) {
        m_state->update(inFrame(local), frameRect().size());
    };
    cb.onDragEnd = [this] { m_state->endDrag(); };
    cb.onTap = [this](const QPointF&, const QPointF&) { m_state->endDrag(); };
    connect(m_state, &ColorFieldState::changed, this, qOverload<>(&QWidget::update));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRectF ColorFieldFrame::frameRect() const
{
    double w = width();
    double h = w * 9.0 / 16.0;
    if (h > height()) {
        h = height();
        w = h * 16.0 / 9.0;
    }
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

QPointF ColorFieldFrame::inFrame(QPointF local) const
{
    return local - frameRect().topLeft();
}

int ColorFieldFrame::heightForWidth(int width) const
{
    return int(std::lround(width * 9.0 / 16.0));
}

QSize ColorFieldFrame::sizeHint() const
{
    return {640, 360};
}

void ColorFieldFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF f = frameRect();
    p.fillRect(f, QColor(0x10, 0x10, 0x12));
    p.translate(f.topLeft());
    paintColorFieldMesh(p, f.size(), m_state->model());
}

ColorFieldEditor::ColorFieldEditor(QWidget* parent)
    : QWidget(parent)
    , m_state(new ColorFieldState(this))
    , m_header(new ColorFieldHeader(m_state))
    , m_frame(new ColorFieldFrame(m_state))
    , m_inspector(new ColorFieldInspector(m_state))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const int u = int(std::lround(GridProvider::of(this).u()));
    column->setSpacing(u / 2);
    column->addWidget(m_header);
    column->addWidget(m_frame);
    column->addSpacing(u - u / 2);
    column->addWidget(m_inspector);
    // Bound with the page: on the turn after it is built, in its place.
    QTimer::singleShot(0, m_state, [state = m_state] { state->bind(); });
    connect(m_state, &ColorFieldState::changed, this, [this] { updateGeometry(); });
}

} // namespace velto
