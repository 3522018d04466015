#include "app/controls/text/text_elision.h"

namespace velto {
namespace {

ElisionProbe& probe()
{
    static ElisionProbe instance;
    return instance;
}

} // namespace

QString elideText(const QFontMetricsF& metrics, const QString& text, qreal width, const QWidget* by)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    if (shown != text && probe())
        probe()(by, text, shown);
    return shown;
}

void setElisionProbe(ElisionProbe probe_)
{
    probe() = std::move(probe_);
}

} // namespace velto
