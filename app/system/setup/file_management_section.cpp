/*
 * Lays out three buttons and runs the coroutines behind them: writing the registry's values to a
 * file, reading a file into the registry, and sending the reset message once the user has
 * confirmed. A successful save or load sets m_rememberedPath, and save() goes to the dialogs in
 * promptSavePath only when that path is unusable or the write is refused. The section may be
 * deleted while a dialog is open, so the coroutines keep a QPointer to it and check that before
 * touching members after a wait.
 */
#include "app/system/setup/file_management_section.h"

#include "app/controls/common/app_button.h"
#include "app/controls/common/icons.h"
#include "app/controls/layout/card_body.h"
#include "app/controls/layout/grid_provider.h"
#include "app/controls/dialogs/app_alert_bar.h"
#include "app/controls/dialogs/dialog_runner.h"
#include "app/controls/dialogs/dialog_style.h"
#include "app/controls/dialogs/file_dialogs.h"
#include "app/link/osc_registry.h"
#include "app/link/osc_binding.h"
#include "app/link/top_level_guard.h"
#include "app/controls/common/palette.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace velto {

namespace {

const QColor kRestoreAccent(palette::kErrorRose);

AppButton* makeButton(QWidget* parent, const QString& label, const QString& name, std::function<void()> action,
    bool compact = false, std::optional<QColor> accent = std::nullopt, QIcon icon = {})
{
    auto* button = new AppButton({.onPressed = std::move(action), .label = label, .icon = std::move(icon),
                                     .accent = accent, .compact = compact},
        parent);
    button->setObjectName(name);
    return button;
}

// The modal question before a restore.
class ConfirmRestoreDialog final : public QDialog {
public:
    // Both buttons end the dialog with a standard result code, which is all that reset() looks at.
    // QDialog itself rejects on Escape or when the window is closed, so those count as a refusal.
    ConfirmRestoreDialog()
    {
        setObjectName(QStringLiteral("ConfirmRestoreDialog"));
        setWindowTitle(QStringLiteral("Confirm Restore"));
        styleDialog(this);
        setDialogDefault(this, [this] { accept(); });
        auto* column = new QVBoxLayout(this);
        auto* text = new QLabel(QStringLiteral("Are you sure you want to restore all settings?"), this);
        text->setTextFormat(Qt::PlainText);
        column->addWidget(text);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->setSpacing(12);
        row->addWidget(makeButton(this, QStringLiteral("Cancel"), QStringLiteral("cancel"), [this] { reject(); }, true));
        row->addWidget(makeButton(
            this, QStringLiteral("Confirm"), QStringLiteral("confirm"), [this] { accept(); }, true, kRestoreAccent));
        column->addLayout(row);
    }
};

bool isDirectory(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

// Whether the registry's values can be written at all; when they can, a
// failed save was the file system's doing.
bool configurationEncodes()
{
    // This encodes in memory and writes nothing. If it fails, another path would not help, so
    // save() then reports the error instead of asking for one.
    return OscConfigFile::encode(OscRegistry::instance().allParams()).ok();
}

} // namespace

// How promptSavePath ended: with a path, with an error, or with neither after a cancel. The two
// are never set together.
struct FileManagementSection::PathChoice {
    std::optional<QString> path;  // none: stop without a word
    QString error;                // set: the save failed with this
};

FileManagementSection::FileManagementSection(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FileManagementSection"));
    // The row starts without a parent; relayout() hands it to a CardBody.
    m_row = new QWidget;
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    m_save = makeButton(m_row, QStringLiteral("Save"), QStringLiteral("save"), [this] { spawn(save()); }, false,
        std::nullopt, drawnIcon(Icon::fileSave));
    m_load = makeButton(m_row, QStringLiteral("Load"), QStringLiteral("load"), [this] { spawn(load()); }, false,
        std::nullopt, drawnIcon(Icon::fileOpen));
    m_restore = makeButton(m_row, QStringLiteral("Restore to Defaults"), QStringLiteral("restore"),
        [this] { spawn(reset()); }, false, kRestoreAccent, drawnIcon(Icon::fileRestore));
    row->addWidget(m_save);
    row->addWidget(m_load);
    row->addStretch(1);
    row->addWidget(m_restore);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // This must come after the column is made, because relayout() adds the body to layout().
    relayout();
    // The address is fixed here, so reset() passes only the arguments.
    m_resetBinding = new OscBinding(this, {}, OscBindingOptions::fixed(kResetAddress, OscFlow::send));
}

FileManagementSection::~FileManagementSection() = default;

void FileManagementSection::relayout()
{
    const GridTokens t = GridProvider::of(this);
    // The spacing is set before the early return below, since u can change while the body's top
    // space stays the same.
    m_row->layout()->setSpacing(int(std::lround(t.u())));
    // The body's top space follows the tokens; a new body takes the row over.
    const qreal top = t.labeledFieldTop();
    if (m_body && m_body->top() == top)
        return;
    // The row must leave the old body first: as its child it would be deleted along with it, and
    // m_save, m_load and m_restore would dangle.
    m_row->setParent(nullptr);
    delete m_body;
    m_body = new CardBody(m_row, top, this);
    layout()->addWidget(m_body);
}

bool FileManagementSection::event(QEvent* event)
{
    // Moving under another parent can bring other grid tokens, so it is treated like a change of
    // them.
    if (event->type() == GridProvider::changeEventType() || event->type() == QEvent::ParentChange)
        relayout();
    return QWidget::event(event);
}

QSize FileManagementSection::sizeHint() const
{
    return layout()->sizeHint();
}

// --- paths -------------------------------------------------------------

QString FileManagementSection::displayNameForPath(const QString& path)
{
    QString p = path;
    // With one separator left, "C:\cfg\my.config" gives "my.config", and "a/b/" gives "b" because
    // empty parts are skipped.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.last().isEmpty())
        return QStringLiteral("configuration");
    return parts.last();
}

bool FileManagementSection::isClearlyBadPath(const QString& path)
{
    return path.trimmed().isEmpty() || path == QLatin1String("/") || path.startsWith(QLatin1String("//"));
}

std::optional<QString> FileManagementSection::fallbackWritableDirectory()
{
    // The order is the preference. The temporary folder comes last and does not depend on HOME.
    QStringList candidates;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) {
        candidates << home + QStringLiteral("/Documents") << home + QStringLiteral("/tmp")
                   << home + QStringLiteral("/Library/Caches") << home;
    }
    candidates << QDir::tempPath();
    for (const QString& dir : candidates) {
        // Only existence is tested; whether the folder accepts a file shows when save() writes to
        // it.
        if (isDirectory(dir))
            return dir;
    }
    return std::nullopt;
}

std::optional<QString> FileManagementSection::fallbackSavePath()
{
    const auto dir = fallbackWritableDirectory();
    if (!dir)
        return std::nullopt;
    return *dir + QLatin1Char('/') + kSuggestedName;
}

// --- save --------------------------------------------------------------

QCoro::Task<FileManagementSection::PathChoice> FileManagementSection::promptSavePath()
{
    QPointer<FileManagementSection> self(this);
    const SaveFileResult r = co_await fileDialogs().saveFile(this, {QStringLiteral("Save Configuration"), kSuggestedName, {}});
    switch (r.outcome) {
    case DialogOutcome::chosen:
        // A choice with an empty path is treated like a cancel.
        co_return PathChoice{r.path.isEmpty() ? std::nullopt : std::optional(r.path), {}};
    case DialogOutcome::cancelled: co_return PathChoice{};
    case DialogOutcome::failed: co_return PathChoice{std::nullopt, r.error};
    case DialogOutcome::unsupported: break;
    }
    // No save dialog here: the fallback folder, but an existing file there is
    // only replaced when the user says so.
    const auto fallback = fallbackSavePath();
    // With HOME set to "/", the folder can be "//tmp" and the path "//tmp/default.config", which
    // is turned down here and ends the save without an alert.
    if (!fallback || isClearlyBadPath(*fallback))
        co_return PathChoice{};
    if (!QFileInfo::exists(*fallback))
        co_return PathChoice{fallback, {}};
    // After the first wait the section may be gone; self is then null where this would dangle.
    const DialogOutcome answer = co_await fileDialogs().confirmReplace(self, *fallback);
    switch (answer) {
    case DialogOutcome::chosen: co_return PathChoice{fallback, {}};
    case DialogOutcome::cancelled: co_return PathChoice{};
    // When the question could not be asked, the existing file is kept and the save ends with an
    // error.
    case DialogOutcome::unsupported:
    case DialogOutcome::failed: break;
    }
    co_return PathChoice{std::nullopt, QStringLiteral("%1 already exists").arg(*fallback)};
}

QCoro::Task<std::optional<QString>> FileManagementSection::chooseSavePath()
{
    QPointer<FileManagementSection> self(this);
    const PathChoice choice = co_await promptSavePath();
    if (!self)
        co_return std::nullopt;
    // The failure is reported here, so the caller sees the same empty result as for a cancel and
    // only has to stop.
    if (!choice.error.isEmpty()) {
        saveFailed(choice.error);
        co_return std::nullopt;
    }
    co_return choice.path;
}

QCoro::Task<> FileManagementSection::save()
{
    QPointer<FileManagementSection> self(this);
    QString path = m_rememberedPath;
    // After one successful save or load, later saves write to that same file without asking.
    if (path.isEmpty() || isClearlyBadPath(path)) {
        const std::optional<QString> chosen = co_await chooseSavePath();
        if (!self || !chosen)
            co_return;
        path = *chosen;
    }

    ConfigFileResult result = OscRegistry::instance().saveToFile(path);
    if (!result.ok() && configurationEncodes()) {
        // The file system refused the path: let the user pick another one
        // rather than writing somewhere they did not choose.
        const std::optional<QString> chosen = co_await chooseSavePath();
        if (!self || !chosen)
            co_return;
        path = *chosen;
        // There is one retry only. If it fails as well, its own error is the one shown.
        result = OscRegistry::instance().saveToFile(path);
    }
    if (!result.ok()) {
        saveFailed(result.error());
        co_return;
    }
    saved(path);
}

void FileManagementSection::saved(const QString& path)
{
    // Reached only after a successful write, so a refused path is never remembered; an earlier
    // remembered path stays and is tried again on the next save.
    m_rememberedPath = path;
    update();
    showAppAlert(this, QStringLiteral("Configuration saved: ") + displayNameForPath(path));
}

void FileManagementSection::saveFailed(const QString& error)
{
    showAppAlert(this, QStringLiteral("Save failed: ") + error, AppAlertTone::error);
}

// --- load --------------------------------------------------------------

QCoro::Task<> FileManagementSection::load()
{
    QPointer<FileManagementSection> self(this);
    OpenFileRequest request;
    request.title = QStringLiteral("Load Configuration");
    request.readContents = false;  // the registry reads the file itself
    const OpenFileResult r = co_await fileDialogs().openFile(this, request);
    // Unlike save(), this has no fallback for a missing dialog: both cases end the task with an
    // exception, which whoever awaits or spawns it receives.
    if (r.outcome == DialogOutcome::failed || r.outcome == DialogOutcome::unsupported)
        throw std::runtime_error(r.error.toStdString());
    if (!r.chosen() || r.path.isEmpty())
        co_return;
    // The registry does not belong to this section, so the file is loaded even if the section has
    // gone; only the alerts and the remembered path need self.
    const ConfigFileResult result = OscRegistry::instance().loadFromFile(r.path);
    if (!self)
        co_return;
    // A refused file is the user's to know about, with what is wrong with it.
    if (!result.ok()) {
        const QString name = displayNameForPath(r.path);
        QString why = result.error();
        // The alert has room for the file's name, not for its whole path.
        const bool named = why.contains(r.path);
        why.replace(r.path, name);
        // The flag was taken before the replacement removed the path. For "/x/a.config", the error
        // "cannot open /x/a.config" becomes "cannot open a.config", while "bad value" becomes
        // "a.config: bad value".
        showAppAlert(this, QStringLiteral("Load failed: ") + (named ? why : name + QStringLiteral(": ") + why),
                     AppAlertTone::error);
        co_return;
    }
    // The next save() will therefore overwrite the file just loaded.
    m_rememberedPath = r.path;
    update();
    showAppAlert(this, QStringLiteral("Configuration loaded: ") + displayNameForPath(r.path));
}

// --- reset -------------------------------------------------------------

QCoro::Task<> FileManagementSection::reset()
{
    QPointer<FileManagementSection> self(this);

    const int code = co_await runDialog(new ConfirmRestoreDialog, this);
    // Both conditions are needed: the binding used below is a child of the section and goes with
    // it.
    if (code != QDialog::Accepted || !self)
        co_return;

    // Queued like any other message; refused while no device is connected,
    // and echoed to the listeners of the address either way.
    (void)m_resetBinding->sendOsc(OscArgs{});
}

} // namespace velto
