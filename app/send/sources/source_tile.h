#pragma once

#include "app/controls/common/palette.h"
#include "app/controls/layout/placing_widget.h"

#include <QString>

namespace velto {

class NeumorphicInset;

// The frame of one tile of an input source selector: a sunken face with the
// tile's title drawn large behind its body, inside a 2-pixel border that is
// white while the tile is the chosen source. A tap anywhere on the tile that
// the body does not take itself reports tapped().
class SourceTile : public PlacingWidget {
    Q_OBJECT
public:
    static constexpr QRgb kFace = palette::kTileFace;
    static constexpr QRgb kTitleBase = palette::kButtonHover;
    static constexpr qreal kTitleSize = 72;

    // `value` is what a tap selects: 1 to 4 for the inputs, 5 for the return.
    SourceTile(int value, QString title, QWidget* body, QWidget* parent = nullptr);

    int value() const { return m_value; }
    const QString& title() const { return m_title; }
    QWidget* body() const { return m_body; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

signals:
    void tapped(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void place() override;

private:
    int m_value;
    QString m_title;
    QWidget* m_body;
    NeumorphicInset* m_inset;
    bool m_selected = false;
};

} // namespace velto
