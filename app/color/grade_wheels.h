#pragma once

#include <QString>
#include <QWidget>

#include <array>

namespace velto {

class GradeZone;

// The three-zone grade of one video path: shadows, midtones and
// highlights side by side under the segment "color/grade". The wheels send
// below `gradeBase`, an absolute address such as "/send/1/color/grade".
class GradeWheels : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 8;

    explicit GradeWheels(QString gradeBase, QWidget* parent = nullptr);

    const QString& gradeBase() const { return m_gradeBase; }
    const std::array<GradeZone*, 3>& zones() const { return m_zones; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

private:
    QString m_gradeBase;
    std::array<GradeZone*, 3> m_zones{};
};

} // namespace velto
