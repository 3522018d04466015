#pragma once

#include "app/controls/surfaces/neumorphic_surface.h"

namespace velto {

// One titled section of the signal-flow diagram: a raised surface tinted
// toward its colour, a faint outline in the tint and a bold white label
// above or below its tiles. Geometry is set by the diagram; the section
// paints in unscaled units.
class OverviewSectionBox : public NeumorphicContainer {
    Q_OBJECT
public:
    enum class LabelPosition { top, bottom };

    struct Options {
        QColor tint = {};
        LabelPosition labelPosition = LabelPosition::top;
        QString label = {};
        std::optional<qreal> contentInset = std::nullopt;
        bool alignLabelRight = false;
        bool hugRight = false;
    };

    static constexpr qreal kLabelHeight = 16;
    static constexpr qreal kLabelGap = 4;

    explicit OverviewSectionBox(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }

    // The unscaled outer margins and inner spacing for this section.
    QMarginsF outerMargins() const;
    QMarginsF innerSpacing() const;
    // The unscaled size of the raised box around content of `content` size.
    QSizeF boxSize(const QSizeF& content) const;
    // Where content of that size begins inside the box, unscaled.
    QPointF contentOffset() const;

    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Options m_options;
    qreal m_scale = 1;
};

} // namespace velto
