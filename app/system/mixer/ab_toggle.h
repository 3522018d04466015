#pragma once

#include "app/controls/common/palette.h"
#include "app/system/mixer/mixer_model.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace velto {

// A row's flash: every increment makes the unselected A/B buttons of the
// row flash once.
class FlashCounter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int count() const { return m_count; }
    void increment()
    {
        ++m_count;
        emit incremented();
    }

signals:
    void incremented();

private:
    int m_count = 0;
};

// The two small buttons of a mixer cell, "A" in blue and "B" in orange: the
// cell's group filled in its accent, the other dark with a grey outline
// that flashes light yellow when the row refuses a crossfade.
class ABToggle : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kIdleFill = palette::kInset;
    static constexpr QRgb kIdleOutline = palette::kIdleOutline;
    static constexpr QRgb kFlashOutline = palette::kPrimary;
    static constexpr QRgb kIdleText = palette::kDimText;
    static constexpr int kFlashMs = 400;

    explicit ABToggle(FlashCounter* flash = nullptr, QWidget* parent = nullptr);
    ~ABToggle() override;

    ABGroup group() const { return m_group; }
    void setGroup(ABGroup group);
    // Moves the subscription to another row's counter.
    void setFlash(FlashCounter* flash);
    FlashCounter* flash() const { return m_flash; }

    // The eased flash, 1 right after an increment, 0 at rest.
    double flashLevel() const { return m_level; }
    // The outline of an unselected button now.
    QColor idleOutline() const;
    // The buttons, in the toggle's coordinates.
    QRectF buttonRect(ABGroup group) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // "A" or "B" was tapped.
    void tapped(ABGroup group);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onFlash();
    QSizeF buttonSize() const;

    ABGroup m_group = ABGroup::none;
    QPointer<FlashCounter> m_flash;
    QMetaObject::Connection m_subscription;
    QVariantAnimation* m_animation;
    double m_level = 0;
};

} // namespace velto
