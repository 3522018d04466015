#pragma once

// The OSC log's table parts: the header with the filter menus and the list,
// which paints only the lines in view and carries the "more messages below"
// banner. Both are views of an OscLogModel; the page owns the state.
#include "app/link/osc_log_model.h"
#include "app/controls/common/palette.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QMenu;

namespace velto {

// The cells of a row, left to right, after the 24-pixel toggle column.
enum class OscLogColumn { status, direction, time, address, args, download };

// Widths and positions shared by the header and the rows.
struct OscLogGeometry {
    static constexpr int kToggleWidth = 24;
    static constexpr int kLineHeight = 22;
    static constexpr int kBannerHeight = 26;
    // The cell's left and right edge for a row of the given width.
    static QPair<int, int> columnSpan(OscLogColumn column, int width);
    static QRect cellRect(OscLogColumn column, int width, int top);
};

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
    QString text() const { return m_text; }
    QWidget* bubble() const;

private:
    void show();

    QWidget* m_owner;
    QPointer<QWidget> m_bubble;
    QTimer m_rest;
    QRect m_cell;
    QString m_text;
};

class OscLogHeader : public QWidget {
    Q_OBJECT
public:
    explicit OscLogHeader(QWidget* parent = nullptr);

    // Ticks follow the model's filters each time a menu opens.
    void setModel(const OscLogModel* model) { m_model = model; }
    QMenu* statusMenu() const { return m_statusMenu; }
    QMenu* directionMenu() const { return m_directionMenu; }

    QSize sizeHint() const override;

signals:
    void statusToggled(velto::OscStatus status);
    void directionToggled(velto::Direction direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void syncTicks();

    const OscLogModel* m_model = nullptr;
    QMenu* m_statusMenu;
    QMenu* m_directionMenu;
    OscLogTip m_tip;
};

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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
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
    void updateRange();
    struct RowGlyphs;
    void paintLine(QPainter& p, const QFontMetrics& fm, const RowGlyphs& glyphs, int index, const QRect& rect) const;
    void hoverAt(const QPoint& pos);

    const OscLogModel* m_model;
    int m_banner = 0;
    QColor m_base = QColor(palette::kInset);
    bool m_painting = false;
    Hit m_pressed;
    OscLogTip m_tip;
};

} // namespace velto
