#pragma once

#include "app/controls/common/palette.h"

#include <QString>
#include <QWidget>

namespace velto {

// One region tab of the text card and the sprite panel: the region number
// in a small rounded chip, blue when it is the current region. A blocked
// chip is dimmed, shows the forbidden pointer and its tooltip, and ignores
// taps; a disabled one is dimmed and ignores taps without a tooltip.
class RegionChip : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kSelectedFill = 0xFF4A6A8A;
    static constexpr QRgb kSelectedBorder = 0xFF6A9ACA;
    static constexpr QRgb kFill = palette::kInset;
    static constexpr QRgb kBorder = palette::kMutedBorder;
    static constexpr QRgb kText = palette::kBodyText;
    static constexpr qreal kBlockedOpacity = 0.35;
    static constexpr qreal kDisabledOpacity = 0.4;

    explicit RegionChip(QString text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    bool isSelected() const { return m_selected; }
    bool isBlocked() const { return m_blocked; }
    bool isTappable() const { return !m_blocked && !m_disabled; }
    qreal opacity() const;

    void setSelected(bool selected);
    // `tooltip` is shown while blocked.
    void setBlocked(bool blocked, const QString& tooltip = {});
    void setDisabled(bool disabled);

    // What a tap does; tests tap through here as the release does.
    void tap();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QString m_text;
    bool m_selected = false;
    bool m_blocked = false;
    bool m_disabled = false;
};

} // namespace velto
