// Precompiled for the app's layers and the tests: the Qt headers that most
// files use. The QtCore, QtGui and QtWidgets umbrellas cost every file that
// uses the header (the empty generated ones too) three times as much.
#pragma once
#include <QByteArray>
#include <QColor>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
