#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace velto {

class LightingSettings;

// Keeps a widget on the LightingSettings of the root above it. The root may
// change whenever the widget is polished, moves to another parent or is
// shown, so the lighting is looked up again then. `onChange` runs whenever
// the lighting notifies and whenever the widget moves to another one; not
// for the first lookup in the constructor, since the widget sets up its
// first state itself.
class LightingLink : public QObject {
    Q_OBJECT
public:
    LightingLink(QWidget* widget, std::function<void()> onChange);

    LightingSettings* lighting() const { return m_lighting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relink();

    QWidget* m_widget;
    std::function<void()> m_onChange;
    QPointer<LightingSettings> m_lighting;
};

} // namespace velto
