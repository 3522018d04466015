// The mixer's own rules without the send layer: group membership, weights,
// the guard and its flash, the thumb after a refused move, and the AUTO fade
// on the fake clock.
#include "app/controls/inputs/neumorphic_slider.h"
#include "app/controls/layout/grid_provider.h"
#include "app/system/mixer/ab_toggle.h"
#include "app/system/mixer/crossfader.h"
#include "app/system/mixer/mixer_cell.h"
#include "app/system/mixer/mixer_matrix.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pointer_input.h"

#include <QTest>

#include <cmath>

using namespace velto;
using namespace std::chrono_literals;

namespace {

// Any character other than A or B gives none, so a mistyped letter in a taps string acts as a tap
// on no group instead of failing.
ABGroup groupOf(QChar c)
{
    return c == QLatin1Char('A') ? ABGroup::a : c == QLatin1Char('B') ? ABGroup::b : ABGroup::none;
}

// A row's groups as "-A-B" (layers 1 to 4).
QString groupsOf(const MixerModel& m, int row)
{
    QString out;
    for (int layer = 1; layer <= MixerModel::kLayers; ++layer) {
        const ABGroup g = m.group(row, layer);
        out += g == ABGroup::a ? QLatin1Char('A') : g == ABGroup::b ? QLatin1Char('B') : QLatin1Char('-');
    }
    return out;
}

// Taps like "2A 3B" (layer, letter) on one row.
void tap(MixerModel& m, int row, const QString& taps)
{
    // In "2A 3B" each piece is one layer digit followed by one letter, so a layer number must stay
    // a single digit and a piece needs at least two characters. SkipEmptyParts makes an empty
    // string mean no taps; without it, at(1) would read past the end of an empty piece.
    for (const QString& t : taps.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m.setGroup(row, t.left(1).toInt(), groupOf(t.at(1)));
}

// A matrix of plain cells that records each mix it hands out, with the
// fake clock's time.
struct Recorder {
    // The time comes from the fake clock, so the difference between two entries is simulated time
    // and does not depend on how fast the test runs.
    struct Mix {
        int layer;
        double weight;
        bool inGroup;
        std::chrono::microseconds at;
    };
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    QList<Mix> mixes;
    // Declared after the clock and the list, so it is destroyed before them: the applyMix callback
    // writes to both.
    GridProvider page;
    MixerMatrix* matrix;

    Recorder()
    {
        page.setTokens(GridTokens(1200));
        // applyMix receives only the widget, so the control carries its layer as a property. The
        // row argument is ignored, which means that entries for the same layer in different rows
        // cannot be told apart; tests that use of() work on a single row. The other callback
        // captures this, so a Recorder must not be copied or moved.
        matrix = new MixerMatrix({.makeControl = [](int, int layer, double, bool) -> QWidget* {
                                      auto* w = new QWidget;
                                      w->setProperty("layer", layer);
                                      w->setMinimumSize(60, 120);
                                      return w;
                                  },
                                  .applyMix =
                                      [this](QWidget* control, double weight, bool inGroup) {
                                          mixes << Mix{control->property("layer").toInt(), weight, inGroup,
                                                       clock->now()};
                                      }});
        page.setChild(matrix);
        // The fades must run on the same clock that stamps the mixes, or the recorded times would
        // not line up with run().
        matrix->setClock(clock);
    }

    // The weights the layer got, in order.
    QList<Mix> of(int layer) const
    {
        QList<Mix> out;
        for (const Mix& m : mixes)
            if (m.layer == layer)
                out << m;
        return out;
    }
    // Moves the clock in steps of 1 ms, so a step that falls due is stamped less than 1 ms late;
    // one large jump would give the frames in between the same time. A span that is not a whole
    // number of milliseconds is rounded up: 1500 us advances the clock by 2 ms.
    void run(std::chrono::microseconds span)
    {
        for (auto t = 0us; t < span; t += 1ms)
            clock->advance(1ms);
    }
};

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds, and every run builds its own
// model or Recorder, so no state passes from row to row.
class TestMixerMatrix : public QObject {
    Q_OBJECT
private slots:
    void groupMembership_data();
    void groupMembership();
    void weights_data();
    void weights();
    void rowsAreApart();
    void guardFlashesWithoutBothGroups_data();
    void guardFlashesWithoutBothGroups();
    void thumbReturnsAfterARefusedMove();
    void autoFade_data();
    void autoFade();
    void dragStopsAFade();
    void otherAutoRestartsFromTheCurrentValue();
};

void TestMixerMatrix::groupMembership_data()
{
    QTest::addColumn<QString>("taps");
    QTest::addColumn<QString>("groups");

    QTest::newRow("nothing tapped") << "" << "----";
    QTest::newRow("A on layer 2") << "2A" << "-A--";
    QTest::newRow("A again returns it to none") << "2A 2A" << "----";
    QTest::newRow("A on 3 moves A from 2") << "2A 3A" << "--A-";
    QTest::newRow("B on the A cell moves it to B") << "2A 2B" << "-B--";
    // A letter sits on one layer at most and a layer holds one letter at most, so a single tap can
    // clear two places: after 2A 4B the row is "-A-B", and 2B then replaces the A on layer 2 and
    // takes the B off layer 4.
    QTest::newRow("B on the A cell: the old B goes") << "2A 4B 2B" << "-B--";
    // The test taps on row 0, so layer 1 is the diagonal cell here.
    QTest::newRow("the diagonal can be grouped") << "1A 3B" << "A-B-";
    QTest::newRow("A and B on different cells") << "4B 2A" << "-A-B";
    // The second tap on the same letter clears that letter alone; A stays where it was.
    QTest::newRow("B again after A and B") << "2A 4B 4B" << "-A--";
}

void TestMixerMatrix::groupMembership()
{
    QFETCH(QString, taps);
    QFETCH(QString, groups);

    MixerModel m;
    tap(m, 0, taps);
    QCOMPARE(groupsOf(m, 0), groups);
    // The guard needs to know whether both letters are present, so these flags have to agree with
    // the groups read layer by layer.
    QCOMPARE(m.hasA(0), groups.contains(QLatin1Char('A')));
    QCOMPARE(m.hasB(0), groups.contains(QLatin1Char('B')));
    // Rows never touch each other.
    QCOMPARE(groupsOf(m, 1), QStringLiteral("----"));
    QCOMPARE(groupsOf(m, 2), QStringLiteral("----"));
}

void TestMixerMatrix::weights_data()
{
    QTest::addColumn<double>("x");
    // One weight for each of the layers 1 to 4. The A layer gets 1 - x, the B layer gets x, and a
    // layer in no group stays at 1 whatever x is.
    QTest::addColumn<QList<double>>("weights");

    QTest::newRow("start 0.5") << 0.5 << QList<double>{1.0, 0.5, 1.0, 0.5};
    QTest::newRow("all A at 0") << 0.0 << QList<double>{1.0, 1.0, 1.0, 0.0};
    QTest::newRow("all B at 1") << 1.0 << QList<double>{1.0, 0.0, 1.0, 1.0};
    QTest::newRow("0.25") << 0.25 << QList<double>{1.0, 0.75, 1.0, 0.25};
    // Without the clamp, 1.7 would give the A layer a weight of -0.7 and the B layer 1.7.
    QTest::newRow("past 1 is clamped") << 1.7 << QList<double>{1.0, 0.0, 1.0, 1.0};
    QTest::newRow("below 0 is clamped") << -0.3 << QList<double>{1.0, 1.0, 1.0, 0.0};
}

// Layer 2 in A, layer 4 in B, the others in no group.
void TestMixerMatrix::weights()
{
    QFETCH(double, x);
    QFETCH(QList<double>, weights);

    MixerModel m;
    // A new model starts each row in the middle; the tests of refused moves rely on this value to
    // show that nothing changed.
    QCOMPARE(m.crossfade(1), 0.5);
    tap(m, 1, QStringLiteral("2A 4B"));
    m.setCrossfade(1, x);
    for (int layer = 1; layer <= 4; ++layer)
        QCOMPARE(m.weightFor(1, layer), weights[layer - 1]);
}

void TestMixerMatrix::rowsAreApart()
{
    Recorder r;
    // Both groups are set first so that the guard has no ground to refuse the move.
    r.matrix->setGroup(0, 2, ABGroup::a);
    r.matrix->setGroup(0, 3, ABGroup::b);
    r.matrix->requestCrossfade(0, 0.1);
    QCOMPARE(r.matrix->model().crossfade(0), 0.1);
    QCOMPARE(r.matrix->model().crossfade(1), 0.5);
    QCOMPARE(r.matrix->model().crossfade(2), 0.5);
    // setGroup() and crossfade() count rows from 0, while cell(), crossfader() and flash() count
    // them from 1. cell(1, 2) is therefore the cell that setGroup(0, 2, ...) changed.
    QCOMPARE(r.matrix->cell(1, 2)->toggle()->group(), ABGroup::a);
    QCOMPARE(r.matrix->cell(2, 2)->toggle()->group(), ABGroup::none);
}

void TestMixerMatrix::guardFlashesWithoutBothGroups_data()
{
    QTest::addColumn<QString>("taps");
    QTest::addColumn<QString>("move");
    // One missing group is enough for a refusal, whichever letter it is and whichever way the move
    // is made.
    QTest::addColumn<bool>("refused");

    QTest::newRow("no group, slider") << "" << "slider" << true;
    QTest::newRow("only A, slider") << "2A" << "slider" << true;
    QTest::newRow("only B, AUTO") << "3B" << "auto" << true;
    QTest::newRow("only A, AUTO") << "2A" << "auto" << true;
    QTest::newRow("A and B, slider") << "2A 3B" << "slider" << false;
    QTest::newRow("A and B, AUTO") << "2A 3B" << "auto" << false;
}

// A refused move changes no weight and flashes the unselected buttons of
// every cell of the row, and of that row only.
void TestMixerMatrix::guardFlashesWithoutBothGroups()
{
    QFETCH(QString, taps);
    QFETCH(QString, move);
    QFETCH(bool, refused);

    Recorder r;
    for (const QString& t : taps.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        r.matrix->setGroup(1, t.left(1).toInt(), groupOf(t.at(1)));
    // Drops whatever the set-up recorded, so that the check for an empty list below is about the
    // move alone.
    r.mixes.clear();
    Crossfader* fader = r.matrix->crossfader(2);
    // Calling the slider's callback directly stands in for a drag and needs no shown or laid-out
    // window. Both branches ask for a value other than 0.5, so a move that slipped through would
    // show.
    if (move == QLatin1String("slider"))
        fader->slider()->config().onChanged(0.8);
    else
        fader->startAuto(0.0);

    QCOMPARE(r.matrix->flash(2)->count(), refused ? 1 : 0);
    QCOMPARE(r.matrix->flash(1)->count(), 0);
    QCOMPARE(fader->isFading(), !refused && move == QLatin1String("auto"));
    // All four layers are checked, including the one that already has a group: its other button is
    // still unselected and has to flash too. The levels are read right after the move, before the
    // flash has had time to fade.
    for (int layer = 1; layer <= 4; ++layer) {
        ABToggle* toggle = r.matrix->cell(2, layer)->toggle();
        QCOMPARE(toggle->flashLevel() > 0.01, refused);
        QCOMPARE(toggle->idleOutline() != QColor::fromRgba(ABToggle::kIdleOutline), refused);
        QCOMPARE(r.matrix->cell(1, layer)->toggle()->flashLevel(), 0.0);
    }
    // An accepted AUTO gets no check of its value here, because the fake clock stands still in
    // this test; autoFade() covers its course.
    if (refused) {
        QCOMPARE(r.matrix->model().crossfade(1), 0.5);
        QVERIFY(r.mixes.isEmpty());
        // The flash fades out in 400 ms.
        QTRY_COMPARE(r.matrix->cell(2, 1)->toggle()->idleOutline(), QColor::fromRgba(ABToggle::kIdleOutline));
    } else if (move == QLatin1String("slider")) {
        QCOMPARE(r.matrix->model().crossfade(1), 0.8);
    }
}

// The thumb follows the press while the pointer is down, and shows the
// stored crossfade once it is up.
void TestMixerMatrix::thumbReturnsAfterARefusedMove()
{
    Recorder r;
    // The press needs a slider with a real width, so the page is sized and shown, and the wait
    // below lets the layout settle before the position is worked out.
    r.page.resize(1200, 900);
    r.page.show();
    // With A alone the guard refuses the move, which is what should send the thumb back.
    r.matrix->setGroup(0, 2, ABGroup::a);
    NeumorphicSlider* slider = r.matrix->crossfader(1)->slider();
    QTRY_VERIFY(slider->width() > 100);
    const QPointF at(slider->width() * 0.85, slider->height() / 2.0);
    test::press(slider, at);
    // The bound is loose on purpose of position: a press at 85 % of the width need not map to
    // exactly 0.85, and 0.6 is enough to tell it from the stored 0.5.
    QVERIFY(slider->value() > 0.6);
    QCOMPARE(r.matrix->flash(1)->count(), 1);
    test::release(slider, at);
    QTRY_COMPARE(slider->value(), 0.5);
    QCOMPARE(r.matrix->model().crossfade(0), 0.5);
}

void TestMixerMatrix::autoFade_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("target");

    QTest::newRow("AUTO A from 0.5") << 0.5 << 0.0;
    QTest::newRow("AUTO B from 0.5") << 0.5 << 1.0;
    QTest::newRow("AUTO B from 0.2") << 0.2 << 1.0;
    // A fade with no distance to cover still runs its full second and hands out its steps, all
    // with weight 0.
    QTest::newRow("AUTO A from 0 stays at 0") << 0.0 << 0.0;
}

// Steps no closer than 33 ms on the eased curve, the target twice at the
// end, one second whatever the start.
void TestMixerMatrix::autoFade()
{
    QFETCH(double, start);
    QFETCH(double, target);

    Recorder r;
    r.matrix->setGroup(0, 2, ABGroup::a);
    r.matrix->setGroup(0, 3, ABGroup::b);
    r.matrix->requestCrossfade(0, start);
    // Setting the start value can record mixes of its own; they would otherwise be taken for the
    // first steps of the fade.
    r.mixes.clear();
    const auto begun = r.clock->now();
    test::tap(r.matrix->crossfader(1)->autoButton(target), QPointF(4, 4));
    QVERIFY(r.matrix->crossfader(1)->isFading());
    r.run(1200ms);
    QVERIFY(!r.matrix->crossfader(1)->isFading());

    // Layer 3 is in B: its weight is the crossfade.
    const QList<Recorder::Mix> steps = r.of(3);
    // Steps at least 33 ms apart leave room for about 30 in one second, so 10 is a low floor that
    // still catches a fade that jumps to its target.
    QVERIFY(steps.size() >= 10);
    for (int i = 0; i < steps.size(); ++i) {
        // The count is in microseconds, so dividing by 1e6 gives the fraction of the one-second
        // fade. The last steps can fall just after the end, hence the cap at 1.
        const double t = std::min(1.0, double((steps[i].at - begun).count()) / 1e6);
        const double expected = start + (target - start) * AutoFade::ease(t);
        QVERIFY2(std::abs(steps[i].weight - expected) < 1e-9, qPrintable(QString::number(i)));
        // The first step has no predecessor, and the last one repeats the target at the same
        // instant as the step before it, so neither can meet the spacing rule.
        if (i > 0 && i < steps.size() - 1)
            QVERIFY(steps[i].at - steps[i - 1].at >= 33ms);
    }
    QCOMPARE(steps.last().weight, target);
    QCOMPARE(steps[steps.size() - 2].weight, target);
    QCOMPARE(steps.last().at, steps[steps.size() - 2].at);
    QVERIFY(steps.last().at - begun >= 1000ms);
    // The end may come up to one frame late, and run() adds at most one more millisecond.
    QVERIFY(steps.last().at - begun < 1000ms + Crossfader::kFrame + 1ms);
    QCOMPARE(r.matrix->model().crossfade(0), target);
    QCOMPARE(r.matrix->crossfader(1)->value(), target);
}

void TestMixerMatrix::dragStopsAFade()
{
    Recorder r;
    r.matrix->setGroup(0, 2, ABGroup::a);
    r.matrix->setGroup(0, 3, ABGroup::b);
    r.matrix->crossfader(1)->startAuto(1.0);
    r.run(300ms);
    r.matrix->crossfader(1)->slider()->config().onChanged(0.1);
    QVERIFY(!r.matrix->crossfader(1)->isFading());
    // The drag records its own mixes, so the list is emptied only after it. The next 1000 ms
    // outlast the 700 ms the fade had left, so a fade still running would show up here.
    r.mixes.clear();
    r.run(1000ms);
    QVERIFY(r.mixes.isEmpty());
    QCOMPARE(r.matrix->model().crossfade(0), 0.1);
}

void TestMixerMatrix::otherAutoRestartsFromTheCurrentValue()
{
    Recorder r;
    r.matrix->setGroup(0, 2, ABGroup::a);
    r.matrix->setGroup(0, 3, ABGroup::b);
    r.matrix->crossfader(1)->startAuto(1.0);
    r.run(500ms);
    const double reached = r.matrix->model().crossfade(0);
    // Halfway in time, a curve that is symmetric about its middle gives 0.5 + 0.5 * 0.5 = 0.75.
    // The range leaves room for the last step having come a little before 500 ms.
    QVERIFY(reached > 0.6 && reached < 0.8);
    r.mixes.clear();
    const auto begun = r.clock->now();
    r.matrix->crossfader(1)->startAuto(0.0);
    r.run(1100ms);
    const QList<Recorder::Mix> steps = r.of(3);
    QVERIFY(!steps.isEmpty());
    const double t = double((steps.first().at - begun).count()) / 1e6;
    // This is the fade formula with a target of 0: it starts at the reached value, with its time
    // counted anew from the second AUTO. With reached at 0.7 and an eased fraction of 0.1 the
    // weight is 0.63; a restart from 0.5 or 1.0 would miss it.
    QVERIFY(std::abs(steps.first().weight - reached * (1 - AutoFade::ease(t))) < 1e-9);
    QCOMPARE(steps.last().weight, 0.0);
}

QTEST_MAIN(TestMixerMatrix)
#include "tst_mixer_matrix.moc"
