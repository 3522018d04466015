#pragma once

// The OSC log's list, which paints only the lines in view and carries the
// "more messages below" banner. Like the header it is a view of an
// OscLogModel; the page owns the state.
#include "app/link/osc_log_model.h"
#include "app/controls/common/palette.h"
#include "app/pages/osc_log_glyphs.h"
#include "app/pages/osc_log_header.h"
#include "app/pages/osc_log_tip.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

#include <optional>

namespace velto {

class OscLogList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit OscLogList(const OscLogModel* model, QWidget* parent = nullptr);

    // The model changed: the scroll range follows and the lines in view are
    // painted again.
    void contentChanged();
    // The colour the rows are painted on: that of the surface holding them.
    void setBaseColor(const QColor& color);
    // 0 hides the banner.
    void setBannerCount(int count);
    int bannerCount() const { return m_banner; }
    QString bannerText() const;

    int maxOffset() const;
    // True while a paint of the list runs.
    bool painting() const { return m_painting; }

    // Where things are, in viewport coordinates, for the line at `index`.
    QRect lineRect(int index) const;
    QRect cellRect(int index, OscLogColumn column) const;
    QRect toggleRect(int index) const;
    QRect bannerRect() const;
    // The lines in view.
    QPair<int, int> visibleLines() const;

    OscLogTip& tip() { return m_tip; }

    // The text a click on the cell copies; empty where nothing is copied.
    static QString copyText(const OscLogEntry& entry, OscLogColumn column);
    static QString timeText(const OscLogEntry& entry);

signals:
    void copyRequested(const QString& text);
    void toggleRequested(int runIndex, bool expand);
    void downloadRequested(const QByteArray& bytes);
    void bannerTapped();
    // A paint of the list has ended.
    void framePainted();
    // The list's size changed; the scroll range already follows.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Hit {
        enum class Kind { none, cell, toggle, banner } kind = Kind::none;
        int line = -1;
        OscLogColumn column = OscLogColumn::status;
        bool operator==(const Hit&) const = default;
    };
    Hit hitAt(const QPoint& pos) const;
    // A hit as one non-negative number, -1 for none, and back.
    static int hitKey(const Hit& hit);
    static Hit hitFromKey(int key);
    void tapped(const Hit& hit);
    void updateRange();
    void paintLine(QPainter& p, const QFontMetrics& fm, const OscLogGlyphs& glyphs, int index, const QRect& rect) const;
    void hoverAt(const QPoint& pos);
    // Rows moved under a resting pointer: the tip follows the row now there.
    void rowsMoved();

    const OscLogModel* m_model;
    int m_banner = 0;
    QColor m_base = QColor(palette::kInset);
    bool m_painting = false;
    qint64 frameIntervalMs() const;
    QElapsedTimer m_sincePaint;
    QTimer m_nextPaint;
    OscLogTip m_tip;
    std::optional<QPoint> m_pointer;  // where the pointer rests, in the viewport
};

} // namespace velto
