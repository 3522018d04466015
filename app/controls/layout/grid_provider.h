#pragma once

#include "app/controls/layout/grid_tokens.h"
#include "app/controls/layout/single_child_host.h"

#include <QEvent>
#include <QWidget>

#include <optional>

namespace velto {

// Hands one GridTokens down to every widget below it. By default the tokens
// follow the provider's own width (a page root); setTokens fixes them.
// When u changes, every widget below is re-laid out and repainted and gets
// an event of changeEventType(); a new width with the same u changes nothing.
class GridProvider : public SingleChildHost {
    Q_OBJECT
public:
    explicit GridProvider(QWidget* parent = nullptr);

    GridTokens tokens() const { return m_tokens; }
    void setTokens(const GridTokens& tokens);
    bool followsWidth() const { return m_followsWidth; }

    // The tokens of the nearest provider at or above `w`; without one, fresh
    // tokens for `defaultWidth`.
    static GridTokens of(const QWidget* w, qreal defaultWidth = 1200);
    static std::optional<GridTokens> maybeOf(const QWidget* w);

    static QEvent::Type changeEventType();
    // Re-lays out, repaints and sends the change event to `root` and below.
    static void notifyDependants(QWidget* root);

signals:
    void tokensChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(const GridTokens& tokens);

    GridTokens m_tokens{1200};
    bool m_followsWidth = true;
};

// Hands a gutter width down to the rows below it, for rows that have no
// GridProvider above.
class GridGutterProvider : public SingleChildHost {
    Q_OBJECT
public:
    explicit GridGutterProvider(qreal gutter = 0, QWidget* parent = nullptr);

    qreal gutter() const { return m_gutter; }
    void setGutter(qreal gutter);

    static std::optional<qreal> maybeOf(const QWidget* w);

private:
    qreal m_gutter;
};

} // namespace velto
