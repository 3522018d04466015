/*
 * Keeps a grid unit or a gutter at one point of the widget tree and tells the widgets below when
 * it changes. Values are pulled, not pushed: the change event carries no number, and a receiver
 * climbs its parents through maybeOf to read the current one. A provider therefore stores the new
 * value before it calls notifyDependants.
 */
#include "app/controls/layout/grid_provider.h"

#include <QCoreApplication>
#include <QLayout>
#include <QResizeEvent>

#include <cmath>

namespace velto {
namespace {

bool unitsDiffer(qreal a, qreal b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

GridProvider::GridProvider(QWidget* parent)
    : SingleChildHost(parent)
{
}

void GridProvider::setTokens(const GridTokens& tokens)
{
    // From here on resizes leave the tokens alone.
    m_followsWidth = false;
    apply(tokens);
}

void GridProvider::apply(const GridTokens& tokens)
{
    const bool differ = unitsDiffer(tokens.u(), m_tokens.u());
    m_tokens = tokens;
    // Widths 2000 and 2500 both clamp to u = 20, so going from one to the other stops here.
    if (!differ)
        return;
    notifyDependants(this);
    emit tokensChanged();
}

void GridProvider::resizeEvent(QResizeEvent* event)
{
    // Tokens first, so the child's layout already sees the new unit.
    if (m_followsWidth)
        apply(GridTokens(event->size().width()));
    PlacingWidget::resizeEvent(event);
}

QEvent::Type GridProvider::changeEventType()
{
    // The type number is assigned at run time; the static keeps it the same for every later call.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void GridProvider::notifyDependants(QWidget* root)
{
    QEvent change(changeEventType());
    auto visit = [&change](auto&& self, QWidget* w) -> void {
        // The layout is invalidated before the event goes out, so a handler that measures does not
        // get sizes cached under the old unit.
        if (QLayout* l = w->layout())
            l->invalidate();
        w->updateGeometry();
        w->update();
        QCoreApplication::sendEvent(w, &change);
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            // A nested provider supplies its own tokens.
            if (c && !c->isWindow() && !qobject_cast<GridProvider*>(c))
                self(self, c);
        }
    };
    visit(visit, root);
}

GridTokens GridProvider::of(const QWidget* w, qreal defaultWidth)
{
    if (auto t = maybeOf(w))
        return *t;
    return GridTokens(defaultWidth);
}

std::optional<GridTokens> GridProvider::maybeOf(const QWidget* w)
{
    // The climb starts at the widget itself, so a provider finds its own tokens.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* provider = qobject_cast<const GridProvider*>(p))
            return provider->tokens();
    }
    return std::nullopt;
}

GridGutterProvider::GridGutterProvider(qreal gutter, QWidget* parent)
    : SingleChildHost(parent)
    , m_gutter(gutter)
{
}

void GridGutterProvider::setGutter(qreal gutter)
{
    if (!unitsDiffer(gutter, m_gutter))
        return;
    m_gutter = gutter;
    // Gutter providers further down are not skipped by this walk, so their rows are laid out again
    // although their gutter stays the same.
    GridProvider::notifyDependants(this);
}

std::optional<qreal> GridGutterProvider::maybeOf(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* provider = qobject_cast<const GridGutterProvider*>(p))
            return provider->gutter();
    }
    return std::nullopt;
}

} // namespace velto
