#pragma once

#include "app/link/paints_nothing.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace velto {

// Contributes one address segment to every OSC-bound control below it. A
// segment may itself hold "/" ("send/2"); segments are joined as they are.
class OscPathSegment : public QWidget {
    Q_OBJECT
    VELTO_PAINTS_NOTHING
public:
    explicit OscPathSegment(QString segment, QWidget* child = nullptr, QWidget* parent = nullptr);

    const QString& segment() const { return m_segment; }
    // Controls already bound keep their address.
    void setSegment(const QString& segment);

    // The subtree, laid out to fill the segment.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    // The segments of all OscPathSegment ancestors of `context`, outermost
    // first; `context` itself does not count.
    static QStringList resolvePath(const QWidget* context);
    // "/" and the resolved segments joined with "/", or "" when there are none.
    static QString addressFor(const QWidget* context);

signals:
    void segmentChanged();

private:
    QString m_segment;
    QPointer<QWidget> m_child;
};

// Told whenever its owner, or any widget above it, is given a new parent:
// what was resolved from the tree (an address, a shared object) can then
// follow where the owner has really ended up, however the tree was built.
// A child object of the owner.
class AncestryFollower : public QObject {
    Q_OBJECT
public:
    explicit AncestryFollower(QWidget* owner);
    ~AncestryFollower() override;

    QWidget* owner() const { return m_owner; }

signals:
    void moved();

protected:
    // Emits moved(); a subclass may follow the tree itself instead.
    virtual void ancestryChanged();

private:
    friend class AncestryWatch;
    QPointer<QWidget> m_owner;
};

} // namespace velto
