#pragma once

// The log's hover text: a dark rounded box with light text above a cell.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace velto {

// A dark rounded box with light text above a cell, shown once the pointer
// has rested there for 350 ms.
class OscLogTip : public QObject {
    Q_OBJECT
public:
    static constexpr int kRestMs = 350;
    explicit OscLogTip(QWidget* owner);
    // The pointer rests over `cell` (owner coordinates) with this text; an
    // empty text hides the tip.
    void hover(const QRect& cell, const QString& text);
    void hide();
    bool isShown() const;
    // The pointer rests and the tip waits for its time.
    bool isPending() const { return m_rest.isActive(); }
    QString text() const { return m_text; }
    // The text the box draws: the whole text, unless the window is too
    // narrow for it.
    QString shownText() const;
    QWidget* bubble() const;

private:
    void show();

    QWidget* m_owner;
    QPointer<QWidget> m_bubble;
    QTimer m_rest;
    QRect m_cell;
    QString m_text;
};

} // namespace velto
