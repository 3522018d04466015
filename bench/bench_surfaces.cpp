// Painting a 400 x 300 card's two raised shadows, cold (blur and slice the
// masks) and from the shadow cache, and the whole card (shadows, lit fill
// and rim) from the cache. Argument: the device pixel ratio.
#include "app/controls/surfaces/lighting_settings.h"
#include "app/controls/surfaces/shadow_renderer.h"
#include "app/controls/surfaces/surface_painter.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace velto;

const QRectF kCard(20, 20, 400, 300);
const QColor kCardColor(0x32, 0x32, 0x36);

// The 440 x 340 logical canvas leaves 20 units around the card on every side. At ratio 2 the image
// is 880 x 680 pixels, yet painters on it keep logical coordinates, so kCard needs no scaling.
QImage canvas(qreal dpr)
{
    QImage img((QSizeF(440, 340) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(QColor(0x1C, 0x1C, 0x1E));
    return img;
}

void BM_CardShadowsCold(benchmark::State& state)
{
    const qreal dpr = state.range(0);
    LightingSettings lighting;
    const QList<BoxShadow> shadows = lighting.createNeumorphicShadows(4);
    QImage img = canvas(dpr);
    // Declared after the image, so it is destroyed first: a QPainter must end before its paint
    // device goes.
    QPainter p(&img);
    for (auto _ : state) {
        // Clearing inside the loop makes every iteration rebuild the masks; the clear itself is
        // timed too.
        ShadowRenderer::instance().clear();
        ShadowRenderer::instance().drawBoxShadows(p, kCard, 8, shadows, true);
    }
}

void BM_CardShadowsCached(benchmark::State& state)
{
    const qreal dpr = state.range(0);
    LightingSettings lighting;
    const QList<BoxShadow> shadows = lighting.createNeumorphicShadows(4);
    QImage img = canvas(dpr);
    QPainter p(&img);
    // An untimed draw fills the cache with these same arguments, so even the first timed iteration
    // finds its masks there.
    ShadowRenderer::instance().drawBoxShadows(p, kCard, 8, shadows, true);
    for (auto _ : state)
        ShadowRenderer::instance().drawBoxShadows(p, kCard, 8, shadows, true);
}

void BM_WholeCardCached(benchmark::State& state)
{
    const qreal dpr = state.range(0);
    LightingSettings lighting;
    const QList<BoxShadow> shadows = lighting.createNeumorphicShadows(4);
    QImage img = canvas(dpr);
    QPainter p(&img);
    // The same size as kCard but at another origin, (300, 200) instead of (20, 20).
    const QRectF global(300, 200, 400, 300);
    ShadowRenderer::instance().drawBoxShadows(p, kCard, 8, shadows, true);
    for (auto _ : state) {
        ShadowRenderer::instance().drawBoxShadows(p, kCard, 8, shadows, true);
        paintLitSurface(p, kCard, 8, kCardColor, SurfaceKind::raised, lighting, global);
    }
}

} // namespace

// Each benchmark runs at ratios 1 and 2; the second has four times the pixels.
BENCHMARK(BM_CardShadowsCold)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardShadowsCached)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeCardCached)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
