#pragma once

// The layer over the page area while no device is connected and demo mode
// is off: the searching view, the device picker when several devices are
// found, or the onboarding guide once the search has timed out.
#include "app/link/discovery.h"
#include "app/controls/common/icons.h"
#include "app/shell/busy_indicator.h"

#include <QPointer>
#include <QWidget>

namespace velto {

enum class ScrimContent { searching, picker, guide };

// Which view the layer shows for this state of discovery.
ScrimContent scrimContentFor(bool needsPicker, DiscoveryPhase phase);

class DisconnectedScrim : public QWidget {
    Q_OBJECT
public:
    explicit DisconnectedScrim(QWidget* parent = nullptr);

    // Follows this discovery instead of the root's.
    void bindTo(VeltoDiscovery* discovery);

    ScrimContent content() const { return m_content; }
    QWidget* contentWidget() const { return m_view; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void follow(VeltoDiscovery* discovery);
    void rebuild();

    QPointer<VeltoDiscovery> m_discovery;
    bool m_boundExplicitly = false;
    ScrimContent m_content = ScrimContent::searching;
    QList<NetworkAddress> m_shownDevices;
    QWidget* m_view = nullptr;
};

// The guide shown when no device was found in time.
class OnboardingGuide : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingGuide(VeltoDiscovery* discovery, QWidget* parent = nullptr);

private:
    static QWidget* step(int number, Icon icon, const QString& title, const QString& body);
    static QWidget* directBox();
};

} // namespace velto
