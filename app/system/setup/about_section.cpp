/*
 * Builds the About card from wrapping labels and a licences button, and sizes text and gaps from
 * the page's grid unit. The version line starts with an ellipsis and is filled in by a lookup that
 * answers on a later turn of the event loop; the button repeats that lookup before it opens the
 * licences page. Show, reparent and grid change events lead to followUnit(), which does nothing
 * while the unit is unchanged.
 */
#include "app/system/setup/about_section.h"

#include "app/controls/common/palette.h"

#include "app/controls/common/app_button.h"
#include "app/controls/layout/card_body.h"
#include "app/controls/layout/grid_provider.h"
#include "app/system/setup/licences_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace velto {
namespace {

const QString kLegal1 = QStringLiteral("\u00A9 2026 The VELTO Controller authors. All rights reserved.");
const QString kLegal2 = QStringLiteral(
    "VELTO and the VELTO mark are trademarks of their owners; other names are marks of their respective holders.");
const QString kNotice = QStringLiteral(
    "This program drives a VELTO device on your local network. It is provided as is, without warranty of any "
    "kind; settings it sends take effect on the device at once.");
const QString kToolkit = QStringLiteral("Built with Qt 6; includes QCoro, zlib, Avahi and Roboto.");

// A wrapping line of plain text; its size follows the page (setPixelSize).
QLabel* line(const QString& text, QRgb colour, int weight = QFont::Normal)
{
    // Made without a parent; the layout it is added to places it under a widget, which then owns
    // it.
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f(QStringLiteral("DINPro"));
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
    return l;
}

void setPixelSize(QLabel* label, qreal size)
{
    QFont f = label->font();
    f.setPixelSize(int(std::lround(size)));
    label->setFont(f);
}

} // namespace

// Splits at the first plus: "1.2.3+45" gives "1.2.3  (build 45)", and "1.2.3+45+6" has the build
// "45+6". "1.2.3+" drops the empty build, while "+45" has no version and gives "unknown version".
QString versionLabelFrom(const QString& productVersion)
{
    const QString v = productVersion.trimmed();
    if (v.isEmpty())
        return QStringLiteral("unknown version");
    const qsizetype plus = v.indexOf(u'+');
    const QString version = plus < 0 ? v : v.left(plus);
    const QString build = plus < 0 ? QString() : v.mid(plus + 1);
    if (version.isEmpty())
        return QStringLiteral("unknown version");
    return build.isEmpty() ? version : version + QStringLiteral("  (build ") + build + u')';
}

void appVersionLabel(QObject* context, std::function<void(const QString&)> done)
{
#ifdef VELTO_VERSION
    const QString product = QStringLiteral(VELTO_VERSION);
#else
    const QString product;
#endif
    // Even though the text is known already, `done` never runs inside this call, so a constructor
    // may call it. Without VELTO_VERSION the label is "unknown version".
    QTimer::singleShot(0, context, [done = std::move(done), product] { done(versionLabelFrom(product)); });
}

QString AboutSection::versionLineFor(const QString& label)
{
    return kAppName + QStringLiteral("  ") + label + QStringLiteral("  \u2022  beta");
}

QString AboutSection::legalText()
{
    return kLegal1 + QStringLiteral("\n\n") + kLegal2;
}

AboutSection::AboutSection(QWidget* parent)
    : LabeledCard(QStringLiteral("About"), new QWidget, {.cardColor = QColor::fromRgba(0xFF2B2B2F)}, parent)
{
    setObjectName(QStringLiteral("AboutSection"));
    m_version = line(versionLineFor(QStringLiteral("\u2026")), 0xFFFFFFFF, QFont::Normal);
    m_licences = new AppButton({.onPressed = [this] { openLicences(); }, .label = QStringLiteral("Third-Party Licences")});
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    m_row = rl;
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(m_licences);
    m_toolkit = line(kToolkit, palette::kNoteText);
    rl->addWidget(m_toolkit, 1);

    auto* lines = new QWidget;
    auto* column = new QVBoxLayout(lines);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_version);
    // m_toolkit is listed so that it is sized with the body lines, but it already sits beside the
    // button. The loop stops at three because adding it to the column would take it out of that
    // row.
    m_body = {line(kLegal1, palette::kBodyText), line(kLegal2, palette::kNoteText), line(kNotice, palette::kNoteText), m_toolkit};
    for (int i = 0; i < 3; ++i)
        column->addWidget(m_body[i]);
    column->addWidget(row);
    auto* outer = new QVBoxLayout(content());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CardBody(lines));
    // Uses the labels and both layouts, so it has to come after they are made.
    followUnit();
    appVersionLabel(this, [this](const QString& label) { m_version->setText(versionLineFor(label)); });
}

// The page's u can change after the card is made (a wider window, or the
// first time the card lands under the page), so the sizes follow it.
void AboutSection::followUnit()
{
    const qreal u = GridProvider::of(this, 1000).u();
    // m_unit starts at 0, so the first call with a real unit sets the sizes.
    if (u == m_unit)
        return;
    m_unit = u;
    setPixelSize(m_version, 1.3 * u);
    for (QLabel* l : std::as_const(m_body))
        setPixelSize(l, std::max(12.0, 1.2 * u));
    m_row->setSpacing(int(std::lround(u)));
    m_column->setSpacing(int(std::lround(0.5 * u)));
}

bool AboutSection::event(QEvent* e)
{
    // The event is only observed; the base class handles it in each case.
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange || e->type() == GridProvider::changeEventType())
        followUnit();
    return LabeledCard::event(e);
}

QString AboutSection::versionLine() const
{
    return m_version->text();
}

void AboutSection::openLicences()
{
    // The lookup answers later, when the card may be gone. The context argument drops the call
    // then, and the guarded pointer is tested again before the page is opened on it.
    QPointer<AboutSection> self(this);
    appVersionLabel(this, [self](const QString& label) {
        if (self)
            LicencesPage::open(self, kAppName, label, legalText());
    });
}

} // namespace velto
