#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

namespace velto {

class LightingLink;
class SurfaceShadow;

// One picture tile of the sync card: a raised, rounded face with the
// mode's picture over its two-line label. A tap anywhere calls onTap; it
// is always enabled. Without cable colours the picture is the padlock.
class SyncTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 147;

    struct Options {
        QString label = {};
        QList<QColor> cables = {};
        QList<int> highlighted = {};
        std::function<void()> onTap = {};
    };

    explicit SyncTile(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override { return {120, kHeight}; }
    QSize minimumSizeHint() const override { return {40, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshShadows();

    Options m_options;
    bool m_selected = false;
    SurfaceShadow* m_shadow;
    LightingLink* m_lighting;
};

} // namespace velto
