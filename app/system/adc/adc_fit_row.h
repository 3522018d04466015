#pragma once

#include "app/controls/layout/token_layout.h"

#include <QList>

namespace velto {

// Its widgets in one row, the given gaps (in u) between them, centred both
// ways in the owner, and scaled down together when the row is wider than
// the owner; never grown.
class AdcFitRow : public TokenLayout {
public:
    // gapUnits[i] lies between widget i and i + 1; a missing entry is u.
    AdcFitRow(QWidget* owner, const QList<QWidget*>& widgets, QList<double> gapUnits);

    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }

private:
    // The natural width and height, and the sizes of the items.
    QSize natural(QList<QSize>* sizes = nullptr) const;
    double gapAfter(int index) const;

    QList<double> m_gapUnits;
};

} // namespace velto
