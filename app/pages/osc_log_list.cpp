#include "app/pages/osc_log_list.h"
#include "app/controls/common/palette.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <array>
#include <functional>
#include <memory>

#include <QFontInfo>
#include <QHash>
#include <QPixmap>

namespace velto {

namespace {

const QColor kAccent(palette::kAccent);
const QColor kRowText(palette::kLabelText);
const QColor kHeaderText(palette::kBrightText);
const QColor kRowLine(255, 255, 255, 20);
const QColor kSentArrow(0xFFEE7DA3u);
const QColor kReceivedArrow(0xFF9CCCF3u);
const QColor kTipBox(0xF0202024u);
const QColor kTipText(palette::kBrightText);
constexpr int kCellPad = 6;
constexpr int kToggleAreaHeight = 15;

// Proportions of the six cells.
constexpr std::array<int, 6> kFlex{1, 1, 2, 4, 6, 1};
constexpr int kFlexTotal = 15;

QFont logFont(bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

QFont tipFont()
{
    QFont f(QStringLiteral("DINPro"));
    f.setPixelSize(12);
    return f;
}

void drawArrow(QPainter& p, const QRectF& r, bool pointsLeft, const QColor& color)
{
    const qreal w = r.height() * 1.2;
    const qreal x0 = r.left();
    const qreal y = r.center().y();
    const qreal head = r.height() / 2;
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (pointsLeft) {
        path.moveTo(x0 + w, y);
        path.lineTo(x0, y);
        path.moveTo(x0 + head, y - head);
        path.lineTo(x0, y);
        path.lineTo(x0 + head, y + head);
    } else {
        path.moveTo(x0, y);
        path.lineTo(x0 + w, y);
        path.moveTo(x0 + w - head, y - head);
        path.lineTo(x0 + w, y);
        path.lineTo(x0 + w - head, y + head);
    }
    p.drawPath(path);
}

// Two chevrons, apart (expand) or together (compress), `size` square.
void drawFoldIcon(QPainter& p, const QPointF& centre, qreal size, bool expand)
{
    const qreal h = size / 2;
    const qreal c = size * 0.22;  // chevron height
    p.setPen(QPen(kAccent, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    const qreal x = centre.x();
    const qreal y = centre.y();
    const qreal half = size * 0.34;
    if (expand) {
        path.moveTo(x - half, y - h + c + 1);
        path.lineTo(x, y - h + 1);
        path.lineTo(x + half, y - h + c + 1);
        path.moveTo(x - half, y + h - c - 1);
        path.lineTo(x, y + h - 1);
        path.lineTo(x + half, y + h - c - 1);
    } else {
        path.moveTo(x - half, y - h + 1);
        path.lineTo(x, y - h + c + 1);
        path.lineTo(x + half, y - h + 1);
        path.moveTo(x - half, y + h - 1);
        path.lineTo(x, y + h - c - 1);
        path.lineTo(x + half, y + h - 1);
    }
    p.drawPath(path);
}

void drawDownloadIcon(QPainter& p, const QRectF& r, const QColor& color)
{
    p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal x = r.center().x();
    const qreal s = r.height();
    QPainterPath path;
    path.moveTo(x, r.top());
    path.lineTo(x, r.top() + s * 0.66);
    path.moveTo(x - s * 0.28, r.top() + s * 0.40);
    path.lineTo(x, r.top() + s * 0.66);
    path.lineTo(x + s * 0.28, r.top() + s * 0.40);
    path.moveTo(x - s * 0.42, r.bottom() - s * 0.12);
    path.lineTo(x + s * 0.42, r.bottom() - s * 0.12);
    p.drawPath(path);
}

void drawDropArrow(QPainter& p, const QPointF& at, const QColor& color)
{
    QPainterPath tri;
    tri.moveTo(at + QPointF(-3.5, -1.5));
    tri.lineTo(at + QPointF(3.5, -1.5));
    tri.lineTo(at + QPointF(0, 2.5));
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(tri);
}

bool copies(OscLogColumn c)
{
    return c != OscLogColumn::download;
}

class TipBubble final : public QWidget {
public:
    TipBubble(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(tipFont());
        const QFontMetrics fm(font());
        const int w = std::min(fm.horizontalAdvance(m_text) + 16, std::max(60, parent->width() - 8));
        resize(w, fm.height() + 10);
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kTipBox);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        p.setPen(kTipText);
        const QFontMetrics fm(font());
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
            fm.elidedText(m_text, Qt::ElideRight, width() - 16));
    }

private:
    QString m_text;
};

} // namespace

// The row's small pictures, drawn once per pixel ratio, and text fitting
// that skips shaping where the font's fixed pitch already tells the width.
struct OscLogList::RowGlyphs {
    qreal ratio = 1;
    std::array<QPixmap, 3> dot;
    QPixmap sent, received, download, expand, compress;
    qreal fixedAdvance = 0;  // 0: not a fixed-pitch font

    static QPixmap make(qreal ratio, QSize size, const std::function<void(QPainter&)>& draw)
    {
        QPixmap pm(size * ratio);
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        return pm;
    }

    static const RowGlyphs& forRatio(qreal ratio)
    {
        static QHash<int, std::shared_ptr<RowGlyphs>> cache;
        const int key = int(std::lround(ratio * 100));
        auto& slot = cache[key];
        if (!slot) {
            slot = std::make_shared<RowGlyphs>();
            RowGlyphs& g = *slot;
            g.ratio = ratio;
            for (OscStatus s : {OscStatus::ok, OscStatus::error, OscStatus::fail}) {
                g.dot[size_t(s)] = make(ratio, {8, 8}, [s](QPainter& p) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(oscStatusColor(s));
                    p.drawEllipse(QRectF(0, 0, 8, 8));
                });
            }
            g.sent = make(ratio, {14, 12}, [](QPainter& p) { drawArrow(p, QRectF(1, 1, 12, 10), true, kSentArrow); });
            g.received = make(ratio, {14, 12}, [](QPainter& p) { drawArrow(p, QRectF(1, 1, 12, 10), false, kReceivedArrow); });
            g.download = make(ratio, {14, 14}, [](QPainter& p) { drawDownloadIcon(p, QRectF(1, 1, 12, 12), kRowText); });
            g.expand = make(ratio, {14, 14}, [](QPainter& p) { drawFoldIcon(p, QPointF(7, 7), 12, true); });
            g.compress = make(ratio, {14, 14}, [](QPainter& p) { drawFoldIcon(p, QPointF(7, 7), 12, false); });
            const QFont font = logFont();
            if (QFontInfo(font).fixedPitch()) {
                const QFontMetricsF fm(font);
                g.fixedAdvance = fm.horizontalAdvance(QLatin1Char('M'));
            }
        }
        return *slot;
    }

    // Centred on `centre`.
    void draw(QPainter& p, const QPixmap& pm, const QPointF& centre) const
    {
        const QSizeF size = QSizeF(pm.size()) / pm.devicePixelRatio();
        p.drawPixmap(QPointF(std::round(centre.x() - size.width() / 2), std::round(centre.y() - size.height() / 2)), pm);
    }

    // The text cut with an ellipsis to `width`.
    QString fit(const QString& text, int width, const QFontMetrics& fm) const
    {
        if (fixedAdvance > 0 && isPlainLatin1(text)) {
            const int fits = int(width / fixedAdvance);
            if (text.size() <= fits)
                return text;
            if (fits <= 0)
                return {};
            return text.left(fits - 1) + QChar(0x2026);
        }
        return fm.elidedText(text, Qt::ElideRight, width);
    }

    static bool isPlainLatin1(const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
                return false;
        }
        return true;
    }
};

// --- geometry ------------------------------------------------------------

QPair<int, int> OscLogGeometry::columnSpan(OscLogColumn column, int width)
{
    const int cells = std::max(0, width - kToggleWidth);
    const int index = int(column);
    int before = 0;
    for (int i = 0; i < index; ++i)
        before += kFlex[size_t(i)];
    const int through = before + kFlex[size_t(index)];
    return {kToggleWidth + cells * before / kFlexTotal, kToggleWidth + cells * through / kFlexTotal};
}

QRect OscLogGeometry::cellRect(OscLogColumn column, int width, int top)
{
    const auto [left, right] = columnSpan(column, width);
    return QRect(left, top, right - left, kLineHeight);
}

// --- tip -----------------------------------------------------------------

OscLogTip::OscLogTip(QWidget* owner)
    : QObject(owner)
    , m_owner(owner)
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMs);
    connect(&m_rest, &QTimer::timeout, this, &OscLogTip::show);
}

void OscLogTip::hover(const QRect& cell, const QString& text)
{
    if (text.isEmpty()) {
        hide();
        return;
    }
    if (cell == m_cell && text == m_text && (m_rest.isActive() || isShown()))
        return;
    hide();
    m_cell = cell;
    m_text = text;
    m_rest.start();
}

void OscLogTip::hide()
{
    m_rest.stop();
    if (m_bubble) {
        m_bubble->hide();
        m_bubble->deleteLater();
    }
    m_bubble = nullptr;
    m_cell = {};
    m_text.clear();
}

bool OscLogTip::isShown() const
{
    return m_bubble && m_bubble->isVisible();
}

QWidget* OscLogTip::bubble() const
{
    return m_bubble;
}

void OscLogTip::show()
{
    QWidget* window = m_owner->window();
    auto* bubble = new TipBubble(m_text, window);
    // Above the cell, kept inside the window.
    const QPoint cellTop = m_owner->mapTo(window, m_cell.topLeft());
    int x = std::clamp(cellTop.x(), 4, std::max(4, window->width() - bubble->width() - 4));
    int y = cellTop.y() - bubble->height() - 2;
    if (y < 0)
        y = cellTop.y() + m_cell.height() + 2;
    bubble->move(x, y);
    bubble->show();
    bubble->raise();
    m_bubble = bubble;
}

// --- header --------------------------------------------------------------

OscLogHeader::OscLogHeader(QWidget* parent)
    : QWidget(parent)
    , m_statusMenu(new QMenu(this))
    , m_directionMenu(new QMenu(this))
    , m_tip(this)
{
    setMouseTracking(true);
    for (OscStatus s : {OscStatus::ok, OscStatus::error, OscStatus::fail}) {
        QAction* a = m_statusMenu->addAction(oscStatusName(s));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, s] { emit statusToggled(s); });
    }
    for (Direction d : {Direction::sent, Direction::received}) {
        QAction* a = m_directionMenu->addAction(directionName(d));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, d] { emit directionToggled(d); });
    }
    connect(m_statusMenu, &QMenu::aboutToShow, this, &OscLogHeader::syncTicks);
    connect(m_directionMenu, &QMenu::aboutToShow, this, &OscLogHeader::syncTicks);
}

void OscLogHeader::syncTicks()
{
    if (!m_model)
        return;
    const auto statuses = m_statusMenu->actions();
    const OscStatus s[] = {OscStatus::ok, OscStatus::error, OscStatus::fail};
    for (int i = 0; i < statuses.size(); ++i)
        statuses[i]->setChecked(m_model->statusShown(s[i]));
    const auto directions = m_directionMenu->actions();
    const Direction d[] = {Direction::sent, Direction::received};
    for (int i = 0; i < directions.size(); ++i)
        directions[i]->setChecked(m_model->directionShown(d[i]));
}

QSize OscLogHeader::sizeHint() const
{
    return {600, OscLogGeometry::kLineHeight};
}

void OscLogHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(logFont(true));
    const QFontMetrics fm(p.font());
    static const QString labels[] = {QStringLiteral("Status"), QStringLiteral("Dir"), QStringLiteral("Time"),
        QStringLiteral("Address"), QStringLiteral("Args"), QString()};
    for (int c = 0; c < 6; ++c) {
        const QRect cell = OscLogGeometry::cellRect(OscLogColumn(c), width(), 0);
        p.setPen(kHeaderText);
        const QRect text = cell.adjusted(kCellPad, 0, -kCellPad, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(labels[c], Qt::ElideRight, text.width()));
        if (c <= 1) {
            const int x = text.left() + fm.horizontalAdvance(labels[c]) + 7;
            if (x < cell.right())
                drawDropArrow(p, QPointF(x, cell.center().y() + 0.5), kHeaderText);
        }
        p.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), kAccent);
    }
}

void OscLogHeader::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QRect status = OscLogGeometry::cellRect(OscLogColumn::status, width(), 0);
    const QRect dir = OscLogGeometry::cellRect(OscLogColumn::direction, width(), 0);
    if (status.contains(pos)) {
        setCursor(Qt::PointingHandCursor);
        m_tip.hover(status, QStringLiteral("Filter by status"));
    } else if (dir.contains(pos)) {
        setCursor(Qt::PointingHandCursor);
        m_tip.hover(dir, QStringLiteral("Filter by direction"));
    } else {
        unsetCursor();
        m_tip.hide();
    }
}

void OscLogHeader::leaveEvent(QEvent*)
{
    m_tip.hide();
}

void OscLogHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    for (auto [column, menu] : {std::pair{OscLogColumn::status, m_statusMenu}, std::pair{OscLogColumn::direction, m_directionMenu}}) {
        const QRect cell = OscLogGeometry::cellRect(column, width(), 0);
        if (cell.contains(pos)) {
            m_tip.hide();
            menu->popup(mapToGlobal(cell.bottomLeft()));
            return;
        }
    }
}

// --- list ----------------------------------------------------------------

OscLogList::OscLogList(const OscLogModel* model, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_tip(viewport())
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // The list paints its own flat base: letting the lit surface beneath
    // repaint with every new row costs several times the rows themselves.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(OscLogGeometry::kLineHeight);
    // A thin bar that sits on the dark surface instead of the platform's.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 56); border-radius: 3px; min-height: 24px;"
        " margin: 0 1px 0 1px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 90); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

int OscLogList::maxOffset() const
{
    return std::max(0, m_model->lineCount() * OscLogGeometry::kLineHeight - viewport()->height());
}

void OscLogList::updateRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setRange(0, maxOffset());
}

void OscLogList::setBaseColor(const QColor& color)
{
    m_base = color;
    viewport()->update();
}

void OscLogList::contentChanged()
{
    updateRange();
    viewport()->update();
}

void OscLogList::setBannerCount(int count)
{
    if (count == m_banner)
        return;
    m_banner = count;
    viewport()->update();
}

QString OscLogList::bannerText() const
{
    return m_banner > 0 ? QString::number(m_banner) + QStringLiteral(" more messages below") : QString();
}

QRect OscLogList::lineRect(int index) const
{
    const int top = index * OscLogGeometry::kLineHeight - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), OscLogGeometry::kLineHeight);
}

QRect OscLogList::cellRect(int index, OscLogColumn column) const
{
    return OscLogGeometry::cellRect(column, viewport()->width(), lineRect(index).top());
}

QRect OscLogList::toggleRect(int index) const
{
    const QRect line = lineRect(index);
    return QRect(0, line.top() + (line.height() - kToggleAreaHeight) / 2, OscLogGeometry::kToggleWidth, kToggleAreaHeight);
}

QRect OscLogList::bannerRect() const
{
    const QRect v = viewport()->rect();
    return QRect(0, v.height() - OscLogGeometry::kBannerHeight, v.width(), OscLogGeometry::kBannerHeight);
}

QPair<int, int> OscLogList::visibleLines() const
{
    const int lines = m_model->lineCount();
    if (lines == 0)
        return {0, 0};
    const int offset = verticalScrollBar()->value();
    const int first = std::clamp(offset / OscLogGeometry::kLineHeight, 0, lines);
    const int last = std::clamp((offset + viewport()->height() + OscLogGeometry::kLineHeight - 1) / OscLogGeometry::kLineHeight, first, lines);
    return {first, last};
}

QString OscLogList::timeText(const OscLogEntry& entry)
{
    return entry.time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString OscLogList::copyText(const OscLogEntry& entry, OscLogColumn column)
{
    switch (column) {
    case OscLogColumn::status: return oscStatusName(entry.status);
    case OscLogColumn::direction: return directionName(entry.direction);
    case OscLogColumn::time: return timeText(entry);
    case OscLogColumn::address: return entry.address;
    case OscLogColumn::args: return entry.argsText;
    case OscLogColumn::download: break;
    }
    return {};
}

void OscLogList::paintLine(
    QPainter& p, const QFontMetrics& fm, const RowGlyphs& glyphs, int index, const QRect& rect) const
{
    const OscLogLine line = m_model->line(index);
    const OscLogEntry& e = m_model->lineEntry(line);
    const int width = rect.width();

    // The toggle column.
    const QRect toggle = toggleRect(index);
    if (line.kind == OscLogLine::Kind::collapsed) {
        glyphs.draw(p, glyphs.expand, QRectF(toggle).center());
    } else if (line.kind != OscLogLine::Kind::single) {
        p.fillRect(QRect(toggle.right(), toggle.top(), 1, toggle.height()), kAccent);
        if (line.kind == OscLogLine::Kind::expandedFirst)
            glyphs.draw(p, glyphs.compress, QRectF(toggle).center() - QPointF(0.5, 0));
    }

    const auto cell = [&](OscLogColumn c) { return OscLogGeometry::cellRect(c, width, rect.top()); };
    const qreal midY = rect.top() + rect.height() / 2.0;

    const QRect status = cell(OscLogColumn::status);
    glyphs.draw(p, glyphs.dot[size_t(e.status)], QPointF(status.left() + kCellPad + 4, midY));
    const QRect dir = cell(OscLogColumn::direction);
    glyphs.draw(p, e.direction == Direction::sent ? glyphs.sent : glyphs.received, QPointF(dir.left() + kCellPad + 6, midY));

    p.setPen(kRowText);
    const int baseline = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
    for (OscLogColumn c : {OscLogColumn::time, OscLogColumn::address, OscLogColumn::args}) {
        const QRect r = cell(c).adjusted(kCellPad, 0, -kCellPad, 0);
        const QString& text = c == OscLogColumn::time ? timeText(e) : c == OscLogColumn::address ? e.address : e.argsText;
        p.drawText(QPoint(r.left(), baseline), glyphs.fit(text, r.width(), fm));
    }

    const QRect download = cell(OscLogColumn::download);
    glyphs.draw(p, glyphs.download, QPointF(download.left() + kCellPad + 6, midY));

    p.fillRect(QRect(OscLogGeometry::kToggleWidth, rect.bottom(), width - OscLogGeometry::kToggleWidth, 1), kRowLine);
}

void OscLogList::paintEvent(QPaintEvent*)
{
    m_painting = true;
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), m_base);
        p.setFont(logFont());
        const QFontMetrics fm(p.font());
        const RowGlyphs& glyphs = RowGlyphs::forRatio(viewport()->devicePixelRatioF());
        const auto [first, last] = visibleLines();
        for (int i = first; i < last; ++i)
            paintLine(p, fm, glyphs, i, lineRect(i));
        p.setRenderHint(QPainter::Antialiasing);

        if (m_banner > 0) {
            const QRect banner = bannerRect();
            p.fillRect(banner, kAccent);
            QFont bold = logFont(true);
            bold.setFamily(QStringLiteral("DINPro"));
            bold.setPixelSize(12);
            p.setFont(bold);
            p.setPen(Qt::black);
            p.drawText(banner, Qt::AlignCenter, bannerText());
        }
    }
    m_painting = false;
    emit framePainted();
}

void OscLogList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    emit resized();
}

OscLogList::Hit OscLogList::hitAt(const QPoint& pos) const
{
    Hit hit;
    if (m_banner > 0 && bannerRect().contains(pos)) {
        hit.kind = Hit::Kind::banner;
        return hit;
    }
    const int offset = verticalScrollBar()->value();
    if (pos.y() < 0 || pos.x() < 0)
        return hit;
    const int index = (pos.y() + offset) / OscLogGeometry::kLineHeight;
    if (index >= m_model->lineCount())
        return hit;
    hit.line = index;
    if (pos.x() < OscLogGeometry::kToggleWidth) {
        if (toggleRect(index).contains(pos) && m_model->line(index).kind != OscLogLine::Kind::single)
            hit.kind = Hit::Kind::toggle;
        return hit;
    }
    for (int c = 0; c < 6; ++c) {
        if (cellRect(index, OscLogColumn(c)).contains(pos)) {
            hit.kind = Hit::Kind::cell;
            hit.column = OscLogColumn(c);
            break;
        }
    }
    return hit;
}

void OscLogList::hoverAt(const QPoint& pos)
{
    const Hit hit = hitAt(pos);
    const bool clickable = hit.kind == Hit::Kind::banner || hit.kind == Hit::Kind::toggle
        || (hit.kind == Hit::Kind::cell && (copies(hit.column) || hit.column == OscLogColumn::download));
    if (clickable)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    if (hit.kind == Hit::Kind::cell && (hit.column == OscLogColumn::address || hit.column == OscLogColumn::args)) {
        const OscLogEntry& e = m_model->lineEntry(m_model->line(hit.line));
        m_tip.hover(cellRect(hit.line, hit.column), hit.column == OscLogColumn::address ? e.address : e.argsText);
    } else {
        m_tip.hide();
    }
}

void OscLogList::mouseMoveEvent(QMouseEvent* event)
{
    hoverAt(event->position().toPoint());
}

void OscLogList::leaveEvent(QEvent*)
{
    m_tip.hide();
}

bool OscLogList::viewportEvent(QEvent* event)
{
    // Rows move under a resting pointer as the list scrolls or grows.
    if (event->type() == QEvent::Leave)
        m_tip.hide();
    return QAbstractScrollArea::viewportEvent(event);
}

void OscLogList::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
}

void OscLogList::mouseReleaseEvent(QMouseEvent* event)
{
    const Hit pressed = m_pressed;
    m_pressed = {};
    if (event->button() != Qt::LeftButton || pressed.kind == Hit::Kind::none)
        return;
    if (!(hitAt(event->position().toPoint()) == pressed))
        return;
    switch (pressed.kind) {
    case Hit::Kind::banner: emit bannerTapped(); break;
    case Hit::Kind::toggle: {
        const OscLogLine line = m_model->line(pressed.line);
        emit toggleRequested(line.run, line.kind == OscLogLine::Kind::collapsed);
        break;
    }
    case Hit::Kind::cell: {
        const OscLogEntry& e = m_model->lineEntry(m_model->line(pressed.line));
        if (pressed.column == OscLogColumn::download)
            emit downloadRequested(e.bytes);
        else
            emit copyRequested(copyText(e, pressed.column));
        break;
    }
    case Hit::Kind::none: break;
    }
}

} // namespace velto
