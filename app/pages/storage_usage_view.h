#pragma once

// The "Storage" card's body: one bar over the whole 16 MiB flash with a
// segment per region in use and the free rest, and a wrapping legend below.
#include "app/controls/common/palette.h"
#include "app/storage/asset_files.h"

#include <QWidget>

namespace velto {

class StorageUsageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 20;
    static constexpr qreal kBarRadius = 4;
    static constexpr QRgb kFreeColor = 0xFF4A4A50;
    static constexpr QRgb kLegendText = palette::kLabelText;

    explicit StorageUsageView(QWidget* parent = nullptr);

    void setRegions(const QList<RegionUsage>& regions);
    const UsageBar& bar() const { return m_bar; }
    // The legend's items as shown: "fonts 123.4 KB", ..., "free 15.0 MB".
    QStringList legendTexts() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item {
        QColor color;
        QString text;
    };
    QList<Item> legendItems() const;
    // Each legend item's top-left, wrapped to `width`; the last point is the end.
    QList<QPointF> legendLayout(int width, qreal* height) const;

    UsageBar m_bar;
};

} // namespace velto
