#include "app/link/osc_path_segment.h"

#include <QVBoxLayout>

namespace velto {

OscPathSegment::OscPathSegment(QString segment, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_segment(std::move(segment))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        setChild(child);
}

void OscPathSegment::setSegment(const QString& segment)
{
    if (segment == m_segment)
        return;
    m_segment = segment;
    emit segmentChanged();
}

void OscPathSegment::setChild(QWidget* child)
{
    if (m_child == child)
        return;
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

QStringList OscPathSegment::resolvePath(const QWidget* context)
{
    QStringList segments;
    if (!context)
        return segments;
    for (const QWidget* w = context->parentWidget(); w; w = w->parentWidget()) {
        if (auto* seg = qobject_cast<const OscPathSegment*>(w))
            segments.prepend(seg->segment());
    }
    return segments;
}

QString OscPathSegment::addressFor(const QWidget* context)
{
    const QStringList segments = resolvePath(context);
    if (segments.isEmpty())
        return {};
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

} // namespace velto
