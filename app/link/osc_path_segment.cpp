/*
 * Builds OSC addresses from the widget tree and reports when that tree is rearranged. An address
 * is read by walking up from a widget and collecting the segments met on the way. One event filter
 * on the application turns a parent change into a call to the followers below the moved widget,
 * which by default emit moved() so that their users can resolve again. A new segment text emits
 * segmentChanged() but reaches no follower.
 */
#include "app/link/osc_path_segment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QVBoxLayout>

namespace velto {

// One filter on the application sees every widget's new parent; only the
// followers in the moved subtree hear of it.
class AncestryWatch : public QObject {
public:
    static void addFollower()
    {
        ++s_followers;
        static QPointer<AncestryWatch> watch;
        // The watch belongs to the application and dies with it; the QPointer then reads null and
        // the next follower installs a new one. Without an application only the count goes up.
        if (!watch && QCoreApplication::instance()) {
            watch = new AncestryWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }
    static void removeFollower() { --s_followers; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ParentChange && s_followers > 0 && watched->isWidgetType())
            notify(watched);
        return false;
    }

private:
    using QObject::QObject;

    static void notify(QObject* moved)
    {
        // A follower's answer may delete others (a control rebuilt).
        QList<QPointer<AncestryFollower>> followers;
        // The search is recursive and a follower is a child of its owner, so the moved widget's
        // own followers are found too.
        for (AncestryFollower* f : moved->findChildren<AncestryFollower*>())
            followers.append(f);
        for (const QPointer<AncestryFollower>& f : std::as_const(followers)) {
            if (f && f->m_owner)
                f->ancestryChanged();
        }
    }

    static inline int s_followers = 0;
};

AncestryFollower::AncestryFollower(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
    AncestryWatch::addFollower();
}

AncestryFollower::~AncestryFollower()
{
    AncestryWatch::removeFollower();
}

void AncestryFollower::ancestryChanged()
{
    emit moved();
}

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
    // Deleted from the event loop, so the old child may still be running code when it is replaced.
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
    // Segments "mix" and, inside it, "send/2" give "/mix/send/2".
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

} // namespace velto
