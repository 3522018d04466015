#pragma once

// Qt's animations (QVariantAnimation and the rest) on a time that moves only
// in advance(): while it lives, no animation steps on its own, so a test can
// look at an animation between two steps, or check that none runs.
#include <QAbstractAnimation>

#include <chrono>

namespace velto::test {

class FakeAnimationDriver final : public QAnimationDriver {
public:
    FakeAnimationDriver() { install(); }
    ~FakeAnimationDriver() override { uninstall(); }
    FakeAnimationDriver(const FakeAnimationDriver&) = delete;
    FakeAnimationDriver& operator=(const FakeAnimationDriver&) = delete;

    using QAnimationDriver::advance;
    // Moves every running animation on by `step`. isRunning() says whether
    // any runs.
    void advance(std::chrono::milliseconds step)
    {
        m_elapsed += step.count();
        if (isRunning())
            advanceAnimation();
    }
    qint64 elapsed() const override { return m_elapsed; }

protected:
    // Qt starts the driver when an animation starts and measures from then.
    void start() override
    {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};

} // namespace velto::test
