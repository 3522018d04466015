#pragma once

#include <QWidget>

namespace velto {

class GlobalRectTracking;
class LightingSettings;
class TapArea;

// The painted backdrop of the navigation rail: the lit surface, its edge
// shades and sheen, and the grain.
class NeumorphicNavRail : public QWidget {
    Q_OBJECT
public:
    explicit NeumorphicNavRail(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LightingSettings* lighting() const;
    GlobalRectTracking* m_tracking;
};

// The thin divider under the connection field.
class FadedRailDivider : public QWidget {
    Q_OBJECT
public:
    explicit FadedRailDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One destination in the rail: icon, and the label beside it when wide.
class RailDestination : public QWidget {
    Q_OBJECT
public:
    RailDestination(int index, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setExtended(bool extended);

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_index;
    bool m_selected = false;
    bool m_extended = false;
    bool m_hover = false;
};

// The accent band at the rail's foot while demo mode is on; a tap leaves it.
class DemoModeBanner : public QWidget {
    Q_OBJECT
public:
    explicit DemoModeBanner(QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TapArea* m_tap;
};

} // namespace velto
