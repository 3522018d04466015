#pragma once

#include "app/controls/common/palette.h"

// The shape canvas's tool buttons: a small rounded box with an icon and a
// bold caption, filled with the accent while its tool is the current one.
#include <QString>
#include <QWidget>

#include <functional>

namespace velto {

class CanvasToolChip : public QWidget {
    Q_OBJECT
public:
    enum class Glyph { move, grid };

    static constexpr QRgb kIdleFill = palette::kToolFill;
    static constexpr QRgb kIdleInk = palette::kIdleInk;

    CanvasToolChip(Glyph glyph, QString label, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // A bold number after the caption ("" for none) and a drop-down arrow.
    void setTrailing(const QString& number, bool dropDown);
    const QString& label() const { return m_label; }
    const QString& trailing() const { return m_number; }

    // Called on a tap.
    std::function<void()> onTap;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    double unit() const;

    Glyph m_glyph;
    QString m_label;
    QString m_number;
    bool m_dropDown = false;
    bool m_selected = false;
};

} // namespace velto
