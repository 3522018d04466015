/*
 * Draws the format text inside the source tiles and keeps it in step with the device. A message on
 * a listened address changes one field in a copy of the body's format and hands the copy to
 * apply(), which drops it if nothing differs. Otherwise the format is replaced, and the lines
 * built from it go to the FormatLines child. That child compares old and new text line by line and
 * repaints the strips that changed, with text measurements and layouts cached between paints.
 */
#include "app/send/sources/source_tile_bodies.h"

#include "app/controls/text/mono_font.h"
#include "app/controls/card/input_label_field.h"
#include "app/controls/layout/grid_provider.h"
#include "app/link/osc_registry.h"
#include "app/controls/text/text_elision.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>

#include <cmath>

namespace velto {
namespace {

using namespace source_format;

QFont tileMonoFont(bool semiBold)
{
    QFont f = monoFont(int(FormatLines::kFontSize));
    if (semiBold)
        f.setWeight(QFont::DemiBold);
    return f;
}

// Half a grid unit, or 4 where no grid is above.
qreal bodyPadding(const QWidget* w)
{
    const auto tokens = GridProvider::maybeOf(w);
    return tokens ? 0.5 * tokens->u() : 4.0;
}

} // namespace

FormatLines::FormatLines(bool semiBold, QWidget* parent)
    : QWidget(parent)
    , m_semiBold(semiBold)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The three caches and m_over all depend on the glyphs of the font in use, so a change to the
    // installed fonts voids them together. m_fitsWidth may stay, since an emptied cache holds no
    // answer for a wrong width.
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        m_reach.clear();
        m_fits.clear();
        m_laidOut.clear();
        m_over = -1;
    });
}

void FormatLines::setLines(QStringList lines)
{
    if (lines == m_lines)
        return;
    // The hint counts lines only: new text in as many lines lays out nothing.
    if (lines.size() != m_lines.size()) {
        m_lines = std::move(lines);
        updateGeometry();
        update();
        return;
    }
    // Showing a hidden widget paints it in full, so the text is only stored and nothing is
    // measured.
    if (!isVisible()) {
        m_lines = std::move(lines);
        return;
    }
    // Each line that changed is repainted as far as its longer text reaches.
    QRegion dirty;
    // A different count has returned above, so i is a valid index into both lists.
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == m_lines[i])
            continue;
        // Cut to the width, a text ends within a pixel or two of it.
        const qreal reach = std::min(std::max(inkReach(m_lines[i]), inkReach(lines[i])), qreal(width())) + 2;
        // In a width of 100, texts reaching 40 and 62 give a strip 64 wide, and one reaching 130
        // is held to 102.
        dirty += lineRect(i, reach);
    }
    // The old lines must last until here, because the loop compares and measures them.
    m_lines = std::move(lines);
    update(dirty);
}

// The key is the text alone, so every call has to pass the same font. paintEvent() does: its font
// follows from m_semiBold, which is set once in the constructor.
const QStaticText& FormatLines::laidOut(const QString& text, const QFont& font)
{
    return m_laidOut.findOrMake(text, [&] {
        QStaticText laid(text);
        // By default QStaticText guesses the format, and device text that looks like markup would
        // be drawn as rich text.
        laid.setTextFormat(Qt::PlainText);
        // Drawing lays the text out again if the painter's font differs from the one given here.
        laid.prepare(QTransform(), font);
        return laid;
    });
}

bool FormatLines::fitsWhole(const QFontMetricsF& metrics, const QString& text)
{
    // The stored answers hold for one width only, so a resize from 120 to 90 discards them all.
    if (m_fitsWidth != width()) {
        m_fits.clear();
        m_fitsWidth = width();
    }
    // A text that is cut is cut again at each paint, where a check sees it.
    return m_fits.findOrMake(text, [&] { return elideText(metrics, text, width(), this) == text; });
}

QRect FormatLines::lineRect(int i, qreal right) const
{
    // The glyph box, which may be taller than the line, and a pixel around.
    const qreal line = kFontSize * kLineHeight;
    // A glyph box lower than the line would give a negative overhang, which would shrink the
    // rectangle and also read as not yet measured, so it is held at 0.
    if (m_over < 0)
        m_over = std::max(0.0, (QFontMetricsF(tileMonoFont(m_semiBold)).height() - line) / 2);
    return QRectF(0, i * line - m_over - 1, right, line + 2 * m_over + 2).toAlignedRect();
}

// Takes the right edge of the bounds and not their width, since the text is drawn from x = 0 and
// its ink may begin a little to either side of that.
qreal FormatLines::inkReach(const QString& text)
{
    return m_reach.findOrMake(text, [&] {
        // The bounds cover every pixel the text touches; a trailing space
        // adds none.
        return QFontMetricsF(tileMonoFont(m_semiBold)).boundingRect(text).right();
    });
}

QSize FormatLines::sizeHint() const
{
    const qreal line = kFontSize * kLineHeight;
    // Rounded up so that the last line is not cut: one line of 14.52 asks for 15, four ask for 59.
    return {60, int(std::ceil(line * m_lines.size()))};
}

void FormatLines::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QFont font = tileMonoFont(m_semiBold);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kValueText));
    const QFontMetricsF metrics(font);
    const qreal line = kFontSize * kLineHeight;
    // Centres the glyph box in its line. The lead is negative when the box is the taller of the
    // two: a box 18 high starts 1.74 above its line.
    const qreal lead = (line - metrics.height()) / 2;
    for (int i = 0; i < m_lines.size(); ++i) {
        // A line the paint does not reach is neither cut nor laid out.
        if (!event->region().intersects(lineRect(i, width())))
            continue;
        // The resolution and colour lines are cut with an ellipsis; the
        // others are short enough to stay whole.
        const QString shown = fitsWhole(metrics, m_lines[i]) ? m_lines[i] : elideText(metrics, m_lines[i], width(), this);
        // drawStaticText() takes the top left corner and not the baseline, so no ascent is added.
        p.drawStaticText(QPointF(0, i * line + lead), laidOut(shown, font));
    }
}

InputTileBody::InputTileBody(int input, QWidget* parent)
    : PlacingWidget(parent, Also::newParent)
    , m_input(input)
    , m_name(new InputLabelField(input, this))
    , m_lines(new FormatLines(false, this))
{
    const QString base = QStringLiteral("/input/%1/").arg(input);
    m_listeners.applyOnFrame(this);
    // Each listener changes one field of a copy and applies the copy, so a
    // redraw happens only when the converted value is new.
    auto field = [this](auto setter) {
        // The setter is captured by value because field() has long returned when a message
        // arrives.
        return OscListener([this, setter](const OscArgs& args) {
            // Starting from the current format keeps the other six fields, as each address carries
            // only one.
            InputFormat next = m_format;
            setter(next, args);
            apply(next);
        });
    };
    // Only a real boolean true connects the input; the text "T" or the number 1 leaves it
    // disconnected.
    m_listeners.addRegistered(base + QLatin1String("connected"),
                              field([](InputFormat& f, const OscArgs& a) { f.connected = strictTrue(a); }));
    m_listeners.addRegistered(base + QLatin1String("resolution"),
                              field([](InputFormat& f, const OscArgs& a) { f.resolution = textOf(a); }));
    m_listeners.addRegistered(base + QLatin1String("framerate"),
                              field([](InputFormat& f, const OscArgs& a) { f.framerate = realOf(a); }));
    m_listeners.addRegistered(base + QLatin1String("bit_depth"),
                              field([](InputFormat& f, const OscArgs& a) { f.bitDepth = intOf(a); }));
    m_listeners.addRegistered(base + QLatin1String("colorspace"),
                              field([](InputFormat& f, const OscArgs& a) { f.colorspace = textOf(a); }));
    m_listeners.addRegistered(base + QLatin1String("chroma_subsampling"),
                              field([](InputFormat& f, const OscArgs& a) { f.chromaSubsampling = textOf(a); }));
    m_listeners.addRegistered(base + QLatin1String("interlaced"),
                              field([](InputFormat& f, const OscArgs& a) { f.interlaced = strictTrue(a); }));
    m_listeners.seed();
    // apply() returns early while the format equals its defaults, so an input still disconnected
    // after seeding would keep its name and lines visible. The first state is therefore set here,
    // without relying on a change.
    m_lines->setLines(shownLines());
    m_name->setVisible(m_format.connected);
    m_lines->setVisible(m_format.connected);
}

QStringList InputTileBody::shownLines() const
{
    // The other fields keep their last values while disconnected, so they must not be printed
    // here.
    if (!m_format.connected)
        return {QStringLiteral("Disconnected")};
    return {m_format.resolution, framerateLine(m_format.framerate, m_format.interlaced),
            bitDepthLine(m_format.bitDepth), colourLine(m_format.colorspace, m_format.chromaSubsampling)};
}

void InputTileBody::apply(const InputFormat& next)
{
    if (next == m_format)
        return;
    // Has to be worked out before m_format is overwritten, or the two states would always be
    // equal.
    const bool switched = next.connected != m_format.connected;
    m_format = next;
    // shownLines() reads m_format, so this follows the assignment. While disconnected the hidden
    // lines keep their old text; on connecting they are renewed here before they are shown below.
    if (m_format.connected)
        m_lines->setLines(shownLines());
    // The children keep their places, which the format does not change; a
    // new format repaints its lines alone.
    if (!switched)
        return;
    m_name->setVisible(m_format.connected);
    m_lines->setVisible(m_format.connected);
    // "Disconnected" is painted by this widget and not by a child, so it needs its own repaint to
    // appear or vanish.
    update();
}

qreal InputTileBody::padding() const
{
    return bodyPadding(this);
}

void InputTileBody::place()
{
    // Rounded to whole pixels: a grid unit of 9 gives 4.5, which becomes 5.
    const int pad = int(std::lround(padding()));
    const QRect inner = rect().adjusted(pad, pad, -pad, -pad);
    const int nameHeight = m_name->sizeHint().height();
    m_name->setGeometry(inner.left(), inner.top(), inner.width(), nameHeight);
    // The lines get what the name leaves: in a body 40 high with a padding of 4 and a name 24
    // high, that is 32 - 24 = 8. A body too low for the name gives 0 and not a negative height.
    m_lines->setGeometry(inner.left(), inner.top() + nameHeight, inner.width(),
                         std::max(0, inner.height() - nameHeight));
}

void InputTileBody::paintEvent(QPaintEvent*)
{
    // While connected, the two children do all the drawing.
    if (m_format.connected)
        return;
    QPainter p(this);
    p.setFont(tileMonoFont(true));
    p.setPen(QColor::fromRgba(FormatLines::kNoSignalText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Disconnected"));
}

ReturnTileBody::ReturnTileBody(QWidget* parent)
    : PlacingWidget(parent, Also::newParent)
    , m_lines(new FormatLines(true, this))
{
    auto field = [this](auto setter) {
        return OscListener([this, setter](const OscArgs& args) {
            ReturnFormat next = m_format;
            setter(next, args);
            apply(next);
        });
    };
    m_listeners.applyOnFrame(this);
    m_listeners.addRegistered(QStringLiteral("/analog_format/resolution"),
                              field([](ReturnFormat& f, const OscArgs& a) { f.resolution = textOf(a); }));
    m_listeners.addRegistered(QStringLiteral("/analog_format/framerate"),
                              field([](ReturnFormat& f, const OscArgs& a) { f.framerate = realOf(a); }));
    m_listeners.addRegistered(QStringLiteral("/analog_format/colorspace"),
                              field([](ReturnFormat& f, const OscArgs& a) { f.colorspace = textOf(a); }));
    // Unlike the inputs' flag, this one also accepts the text "T" or "t".
    m_listeners.addRegistered(QStringLiteral("/analog_format/interlaced"),
                              field([](ReturnFormat& f, const OscArgs& a) { f.interlaced = looseTrue(a); }));
    m_listeners.seed();
    // Needed even if seeding brings nothing, as apply() sets lines only on a change. The default
    // format gives an empty line, "0.00p", "12 bit" and " 4:4:4".
    m_lines->setLines(shownLines());
}

QStringList ReturnTileBody::shownLines() const
{
    return {m_format.resolution, framerateLine(m_format.framerate, m_format.interlaced),
            bitDepthLine(ReturnFormat::kBitDepth), colourLine(m_format.colorspace, ReturnFormat::kChroma)};
}

void ReturnTileBody::apply(const ReturnFormat& next)
{
    if (next == m_format)
        return;
    // Assigned first, because shownLines() builds its text from m_format.
    m_format = next;
    m_lines->setLines(shownLines());
}

void ReturnTileBody::place()
{
    const int pad = int(std::lround(bodyPadding(this)));
    m_lines->setGeometry(rect().adjusted(pad, pad, -pad, -pad));
}

} // namespace velto
