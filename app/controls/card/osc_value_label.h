#pragma once

#include "app/formats/osc_types.h"
#include "app/controls/common/palette.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace velto {

class OscBinding;

// A read-only readout of the value the device reports on the address of its
// place in the tree: a caption over a framed box. It never sends.
class OscValueLabel : public QWidget {
    Q_OBJECT
public:
    // Caption and box layout, in logical pixels.
    static constexpr int kGap = 4;
    static constexpr int kPadH = 12;
    static constexpr int kPadV = 8;
    static constexpr qreal kRadius = 4;
    static constexpr QRgb kCaptionColor = palette::kSecondary;
    static constexpr QRgb kBoxColor = 0xFF303030;
    static constexpr QRgb kBorderColor = palette::kIdleOutline;
    static constexpr QRgb kTextColor = palette::kValueText;

    // With a width the control is exactly that wide.
    OscValueLabel(QString caption, QString defaultText, std::optional<qreal> width = std::nullopt,
                  QWidget* parent = nullptr);
    ~OscValueLabel() override;

    const QString& caption() const { return m_caption; }
    const QString& defaultText() const { return m_defaultText; }
    // The text shown now.
    const QString& value() const { return m_value; }
    OscBinding* binding() const { return m_binding; }
    // "" until bound, and without path segments above.
    QString oscAddress() const;

    // The binding's hook: an empty list is refused with error and changes
    // nothing; otherwise the first argument is shown.
    OscStatus onOscMessage(const OscArgs& args);

    // The readout text of one value: the default text for null, a real with
    // two decimals less trailing zeros and point, anything else as its text.
    static QString formatValue(const OscArg& value, const QString& defaultText);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF boxRect() const;
    qreal captionHeight() const;

    QString m_caption;
    QString m_defaultText;
    std::optional<qreal> m_width;
    QString m_value;
    OscBinding* m_binding;
};

} // namespace velto
