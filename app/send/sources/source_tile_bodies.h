#pragma once

// The bodies of the source tiles: an input's name and live format, and the
// return's analog format. Each follows its addresses through the registry
// and removes its listeners when it goes.
#include "app/controls/common/bounded_cache.h"
#include "app/controls/common/palette.h"
#include "app/controls/layout/placing_widget.h"
#include "app/link/osc_subscription.h"
#include "app/send/sources/source_format.h"

#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFontMetricsF;

namespace velto {

class InputLabelField;

// The lines of a format under a tile's name, drawn in green monospace.
class FormatLines : public QWidget {
public:
    // The format's values, and the line that says no signal comes.
    static constexpr QRgb kValueText = palette::kGoodGreen;
    static constexpr QRgb kNoSignalText = 0xFFEF5350;
    static constexpr qreal kFontSize = 11;
    static constexpr qreal kLineHeight = 1.32;

    explicit FormatLines(bool semiBold, QWidget* parent = nullptr);
    void setLines(QStringList lines);
    const QStringList& lines() const { return m_lines; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // How far right a text's ink may reach, each text measured once.
    qreal inkReach(const QString& text);
    // A line's text laid out once, as a stream goes back and forth between
    // a few.
    const QStaticText& laidOut(const QString& text, const QFont& font);
    // Whether a text fits the width uncut, each text measured once a width.
    bool fitsWhole(const QFontMetricsF& metrics, const QString& text);
    // Line i's rows, from the left edge to `right`.
    QRect lineRect(int i, qreal right) const;

    QStringList m_lines;
    bool m_semiBold;
    // Device text may be anything: a handful of each is kept.
    BoundedCache<QString, qreal> m_reach{16};
    BoundedCache<QString, bool> m_fits{16};
    BoundedCache<QString, QStaticText> m_laidOut{16};
    int m_fitsWidth = -1;
    // How far the glyph box reaches past a line, above and below; -1 until
    // measured.
    mutable qreal m_over = -1;
};

// Input i: its editable name and four format lines while connected, else
// "Disconnected".
class InputTileBody : public PlacingWidget {
    Q_OBJECT
public:
    explicit InputTileBody(int input, QWidget* parent = nullptr);

    int input() const { return m_input; }
    const InputFormat& format() const { return m_format; }
    // The lines shown now; {"Disconnected"} while not connected.
    QStringList shownLines() const;
    InputLabelField* nameField() const { return m_name; }

protected:
    void place() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply(const InputFormat& next);
    qreal padding() const;

    int m_input;
    InputFormat m_format;
    InputLabelField* m_name;
    FormatLines* m_lines;
    OscSubscriptions m_listeners;
};

// The return: the analog format, at a bit depth of 12 and 4:4:4.
class ReturnTileBody : public PlacingWidget {
    Q_OBJECT
public:
    explicit ReturnTileBody(QWidget* parent = nullptr);

    const ReturnFormat& format() const { return m_format; }
    QStringList shownLines() const;

protected:
    void place() override;

private:
    void apply(const ReturnFormat& next);

    ReturnFormat m_format;
    FormatLines* m_lines;
    OscSubscriptions m_listeners;
};

} // namespace velto
