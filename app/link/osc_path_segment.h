#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace velto {

// Contributes one address segment to every OSC-bound control below it. A
// segment may itself hold "/" ("send/2"); segments are joined as they are.
class OscPathSegment : public QWidget {
    Q_OBJECT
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

} // namespace velto
