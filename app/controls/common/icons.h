#pragma once

// The program's one icon set: line icons drawn with the painter on a
// 24-unit grid and scaled to their box, so that they take any size, colour
// and pixel density.
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace velto {

enum class Icon {
    // The rail's destinations.
    chip,
    outputArrow,
    tuningSliders,
    inputArrow,
    gear,
    openFolder,
    list,
    // Discovery, the connection field and the disconnected overlay.
    refresh,
    lan,  // network symbol: a box above three linked boxes
    circuitBoard,
    chevronRight,
    playCircle,
    ethernet,
    hub,
    bolt,
    window,
    // The configuration card's buttons.
    fileSave,
    fileOpen,
    fileRestore,
    // The small buttons in a card's title line.
    presetSave,
    presetHistory,
    presetRestart,
    // The Setup page's buttons: two overlapping sheets, a padlock.
    copy,
    lockClosed,
    lockOpen,
    // The Files page: the kinds of file, then the actions on a row.
    assetFont,
    assetSprite,
    assetPreset,
    assetLoad,
    assetRename,
    assetDownload,
    assetRemove,
    // The overlay controls.
    uploadFile,
    eye,
    eyeOff,
    gradient,
    // The curves editor.
    curvesReset,
    curvesLinked,
    curvesUnlinked,
    columns,
    triangleUp,
    // The colour card's LUT actions: export (three linked dots), import (an
    // arrow down to a line) and the posterize chip's grain.
    lutExport,
    lutImport,
    grain,
};

// Draws `icon` into `box` (a square) in `colour`.
void paintIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& colour);

// The icon drawn in white, for buttons that tint their icon. Every size,
// pixel ratio, mode and state is drawn afresh from the same lines.
[[nodiscard]] QIcon drawnIcon(Icon icon);

// An icon as a fixed-size widget that lets the pointer through.
class IconWidget : public QWidget {
    Q_OBJECT
public:
    IconWidget(Icon icon, QColor colour, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Icon m_icon;
    QColor m_colour;
};

} // namespace velto
