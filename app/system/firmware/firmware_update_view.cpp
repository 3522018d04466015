/*
 * Lays out and paints the firmware card's content from the values handed to its setters. The
 * version row stays on top, while a stacked area of fixed height below it switches between the
 * button page and the progress page according to the last stage set. Fonts and colours come from
 * the grid tokens, which are read again whenever the widget is polished or the grid changes. The
 * view starts no upload itself: the button calls the function given at construction, and only
 * while that function is installed.
 */
#include "app/system/firmware/firmware_update_view.h"

#include "app/controls/text/mono_font.h"
#include "app/controls/common/app_button.h"
#include "app/controls/layout/grid_provider.h"
#include "app/system/firmware/firmware_progress_bar.h"
#include "app/controls/text/text_elision.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velto {

// One line of plain text, cut with an ellipsis at the widget's width.
class FirmwareLineText : public QWidget {
public:
    explicit FirmwareLineText(QString text = {})
        : m_text(std::move(text))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString& text)
    {
        // An unchanged text costs neither a new layout pass nor a repaint.
        if (text == m_text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    void setLook(const QFont& font, const QColor& color)
    {
        m_font = font;
        m_color = color;
        // Rounded up so that a fractional font height does not clip the line; this fixed height
        // follows the font and not the text.
        setFixedHeight(int(std::ceil(QFontMetricsF(m_font).height())));
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(m_font);
        // The spare pixel keeps a text that is given exactly its hinted width from being elided:
        // an advance of 80.3 asks for 82.
        return QSize(int(std::ceil(fm.horizontalAdvance(m_text))) + 1, int(std::ceil(fm.height())));
    }
    // With no minimum width a long name cannot force the card wider; paintEvent cuts it instead.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(m_font);
        p.setPen(m_color);
        const QFontMetricsF fm(m_font);
        const QString shown = elideText(fm, m_text, width(), this);
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    QString m_text;
    QFont m_font;
    QColor m_color = Qt::white;
};

FirmwareUpdateView::FirmwareUpdateView(std::function<void()> onUpdate, QWidget* parent)
    : QWidget(parent)
    , m_onUpdate(std::move(onUpdate))
    , m_caption(new FirmwareLineText(kCaption))
    , m_version(new FirmwareLineText(kNoVersion))
    , m_fileName(new FirmwareLineText)
    , m_button(new AppButton({.label = kButtonLabel}))
    , m_bar(new FirmwareProgressBar)
    , m_area(new QStackedLayout)
{
    auto* versionRow = new QHBoxLayout;
    versionRow->setContentsMargins(0, 0, 0, 0);
    versionRow->setSpacing(10);
    // The caption keeps its natural width, so the version gets all the rest of the row.
    m_caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    versionRow->addWidget(m_caption, 0, Qt::AlignVCenter);
    versionRow->addWidget(m_version, 1, Qt::AlignVCenter);

    auto* buttonPage = new QWidget;
    auto* buttonBox = new QHBoxLayout(buttonPage);
    buttonBox->setContentsMargins(0, 0, 0, 0);
    buttonBox->addWidget(m_button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    buttonBox->addStretch(1);

    auto* progressPage = new QWidget;
    auto* progressBox = new QVBoxLayout(progressPage);
    progressBox->setContentsMargins(0, 0, 0, 0);
    progressBox->setSpacing(4);
    progressBox->addWidget(m_fileName);
    progressBox->addWidget(m_bar);
    progressBox->addStretch(1);

    // The order matters: setStage picks index 0 for the button and 1 for the progress.
    m_area->addWidget(buttonPage);
    m_area->addWidget(progressPage);
    auto* area = new QWidget;
    // The same height for both pages keeps the card from jumping when the stage changes.
    area->setFixedHeight(kAreaHeight);
    area->setLayout(m_area);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(versionRow);
    column->addWidget(area);
    column->addStretch(1);

    m_fileName->hide();
    applyTokens();
}

void FirmwareUpdateView::setVersion(const std::optional<QString>& version)
{
    m_version->setText(version && !version->isEmpty() ? *version : kNoVersion);
}

void FirmwareUpdateView::setStage(FirmwareStage stage)
{
    m_stage = stage;
    m_area->setCurrentIndex(showsProgress() ? 1 : 0);
}

void FirmwareUpdateView::setFileName(const std::optional<QString>& name)
{
    m_fileName->setText(name.value_or(QString()));
    m_fileName->setVisible(name.has_value());
}

void FirmwareUpdateView::setFraction(qreal fraction)
{
    m_bar->setFraction(fraction);
}

void FirmwareUpdateView::setButtonEnabled(bool enabled)
{
    // Disabling takes the handler away by installing an empty function, so a press has nothing to
    // run.
    m_button->setOnPressed(enabled ? m_onUpdate : std::function<void()>{});
}

QString FirmwareUpdateView::versionText() const
{
    return m_version->text();
}

QString FirmwareUpdateView::fileNameText() const
{
    // Tests visibility relative to this view, so it works before the window is shown. The stack
    // hides the page that is not current, so the result is also empty while the button page is up,
    // even with a name set.
    return m_fileName->isVisibleTo(this) ? m_fileName->text() : QString();
}

bool FirmwareUpdateView::showsProgress() const
{
    return m_stage == FirmwareStage::uploading || m_stage == FirmwareStage::finalizing
        || m_stage == FirmwareStage::done;
}

bool FirmwareUpdateView::event(QEvent* event)
{
    // By the time of the polish event the widget usually has its final ancestors, so the tokens
    // read in the constructor may be outdated.
    if (event->type() == QEvent::Polish || event->type() == GridProvider::changeEventType())
        applyTokens();
    return QWidget::event(event);
}

void FirmwareUpdateView::applyTokens()
{
    const GridTokens tokens = GridProvider::of(this);
    const TextStyle caption = tokens.textCaption();
    m_caption->setLook(caption.font(), caption.color);

    TextStyle mono;
    // The size follows the grid unit within limits: a unit of 12 gives 13.8, 10 gives 11.5 raised
    // to 13, and 16 gives 18.4 lowered to 17.
    mono.size = std::clamp<qreal>(1.15 * tokens.u(), 13, 17);
    mono.weight = 700;
    mono.letterSpacing = 0.3;
    QFont versionFont = mono.font();
    setMonospaceFamily(versionFont);
    m_version->setLook(versionFont, QColor::fromRgba(kVersionColor));

    const TextStyle label = tokens.textLabel();
    QFont italic = label.font();
    italic.setItalic(true);
    m_fileName->setLook(italic, label.color);
}

} // namespace velto
