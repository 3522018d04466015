// The kit's icon set: every icon draws inside its box in the colour asked
// for, leaves the painter as it found it, and looks the same as a QIcon.
#include "app/controls/common/icons.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace velto;

// Lets QTest carry an Icon in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(velto::Icon)

namespace {

// Paints one icon on a transparent picture, so that any pixel with alpha is the icon's own ink.
// The tests below also use the result as the reference that the QIcon must match.
QImage render(Icon icon, const QRectF& box, const QColor& colour, QSize size = {64, 64})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would otherwise be counted as ink.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintIcon(p, icon, box, colour);
    return image;
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void everyIcon_data()
    {
        QTest::addColumn<Icon>("icon");
        // The other data functions reuse these rows, so an icon added here gets every test in the
        // class, and one left out gets none. The name is what a failing row reports.
        const std::pair<const char*, Icon> all[] = {
            {"chip", Icon::chip}, {"output arrow", Icon::outputArrow}, {"tuning sliders", Icon::tuningSliders},
            {"input arrow", Icon::inputArrow}, {"gear", Icon::gear}, {"open folder", Icon::openFolder},
            {"list", Icon::list}, {"refresh", Icon::refresh}, {"lan", Icon::lan},
            {"circuit board", Icon::circuitBoard}, {"chevron right", Icon::chevronRight},
            {"play circle", Icon::playCircle}, {"ethernet", Icon::ethernet}, {"hub", Icon::hub},
            {"bolt", Icon::bolt}, {"window", Icon::window}, {"file save", Icon::fileSave},
            {"file open", Icon::fileOpen}, {"file restore", Icon::fileRestore},
            {"preset save", Icon::presetSave}, {"preset history", Icon::presetHistory},
            {"preset restart", Icon::presetRestart}, {"copy", Icon::copy}, {"lock closed", Icon::lockClosed},
            {"lock open", Icon::lockOpen}, {"asset font", Icon::assetFont}, {"asset sprite", Icon::assetSprite},
            {"asset preset", Icon::assetPreset}, {"asset load", Icon::assetLoad},
            {"asset rename", Icon::assetRename}, {"asset download", Icon::assetDownload},
            {"asset remove", Icon::assetRemove}, {"upload file", Icon::uploadFile}, {"eye", Icon::eye},
            {"eye off", Icon::eyeOff}, {"gradient", Icon::gradient}, {"curves reset", Icon::curvesReset},
            {"curves linked", Icon::curvesLinked}, {"curves unlinked", Icon::curvesUnlinked},
            {"columns", Icon::columns}, {"triangle up", Icon::triangleUp}, {"lut export", Icon::lutExport},
            {"lut import", Icon::lutImport}, {"grain", Icon::grain},
        };
        for (const auto& [name, icon] : all)
            QTest::newRow(name) << icon;
    }

    void everyIcon()
    {
        QFETCH(Icon, icon);
        // A 48-px box in the middle of a 64-px picture: a 24-unit drawing
        // with its strokes stays within a unit of the box.
        const QRectF box(8, 8, 48, 48);
        // The three channels differ, so a drawing that swaps any two of them is caught.
        const QColor colour(0xFF2080C0u);
        const QImage image = render(icon, box, colour);
        int inked = 0;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) == 0)
                    continue;
                ++inked;
                // The box spans 8 to 56. A unit is 48 / 24 = 2 px here, so ink may reach from 6 to
                // 58, which by pixel centres means pixels 6 to 57.
                QVERIFY2(box.adjusted(-2, -2, 2, 2).contains(QPointF(x + 0.5, y + 0.5)),
                         qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                // Only fully opaque pixels are compared. On the soft edges the colour is stored
                // multiplied by its alpha and comes back rounded, so it need not match exactly.
                if (qAlpha(px) == 255) {
                    ++opaque;
                    QCOMPARE(QColor(px).rgb(), colour.rgb());
                }
            }
        }
        // An icon that draws nothing would pass the loop above untouched; these floors make it
        // fail.
        QVERIFY(inked > 100);
        QVERIFY(opaque > 20);
    }

    void painterLeftAsFound_data() { everyIcon_data(); }
    void painterLeftAsFound()
    {
        QFETCH(Icon, icon);
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        const QPen pen(Qt::red, 3);
        p.setPen(pen);
        p.setBrush(Qt::green);
        // Pen, brush and transform all differ from a new painter's. An icon that reset the
        // transform to the identity, instead of restoring the one it was given, would fail here.
        p.translate(3, 4);
        paintIcon(p, icon, QRectF(0, 0, 24, 24), Qt::white);
        QCOMPARE(p.pen(), pen);
        QCOMPARE(p.brush().color(), QColor(Qt::green));
        QCOMPARE(p.transform(), QTransform::fromTranslate(3, 4));
        // The hint is off on a new painter over an image, so finding it on means the icon left it
        // set.
        QVERIFY(!p.testRenderHint(QPainter::Antialiasing));
    }

    // Buttons that tint their icon get the same drawing in white.
    void asQIcon_data() { everyIcon_data(); }
    void asQIcon()
    {
        QFETCH(Icon, icon);
        // Images of different formats compare unequal even when they look alike, so the pixmap is
        // brought to the format render() uses.
        const QImage drawn = drawnIcon(icon).pixmap(QSize(24, 24)).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(drawn, render(icon, QRectF(0, 0, 24, 24), Qt::white, QSize(24, 24)));
    }

    // On a dense screen the QIcon is drawn at the device pixels, not blown
    // up from a smaller picture, and a disabled button's icon is the same
    // drawing: the button tints it.
    void asQIconOnDenseScreens_data() { everyIcon_data(); }
    void asQIconOnDenseScreens()
    {
        QFETCH(Icon, icon);
        // 18 logical pixels at a ratio of 2 make 36 device pixels, so the reference below is drawn
        // straight at 36.
        const QPixmap dense = drawnIcon(icon).pixmap(QSize(18, 18), 2.0);
        QCOMPARE(dense.size(), QSize(36, 36));
        QCOMPARE(dense.devicePixelRatio(), 2.0);
        QImage sharp = render(icon, QRectF(0, 0, 36, 36), Qt::white, QSize(36, 36));
        QImage drawn = dense.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The reference has a ratio of 1; with the same ratio the two pictures are compared pixel
        // for pixel.
        drawn.setDevicePixelRatio(1);
        QCOMPARE(drawn, sharp);
        // QIcon's stock handling of a plain pixmap greys it for the disabled mode. Here the
        // disabled, switched-on icon must equal the white reference instead.
        const QPixmap disabled = drawnIcon(icon).pixmap(QSize(36, 36), QIcon::Disabled, QIcon::On);
        QCOMPARE(disabled.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), sharp);
    }
};

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"
