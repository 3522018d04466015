#pragma once

// Configuration files: a JSON object tree keyed by address segments, keys in
// registration order, with "__value" for a node that is both a value and a
// parent.
#include "app/formats/osc_types.h"
#include "app/formats/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velto {

class OscJsonValue;

enum class ConfigFileError {
    unreadable,   // "Cannot read <path>: <why>"
    tooLarge,     // past kMaxFileBytes
    notJson,      // "Invalid JSON at <line, column>: <why>"
    notAnObject,  // the top level is no object
    unsavable,    // "Cannot save <address>: <why>"
    unwritable,   // "Cannot write <path>: <why>"
};

// The outcome of saving or loading. A load that succeeds may still have
// skipped values it could not take; each is listed as "<address>: <why>"
// in the value (empty for a save).
using ConfigFileResult = Result<QStringList, ConfigFileError>;

class OscConfigFile {
public:
    // No real configuration comes near this; a larger file is refused before
    // it is read.
    static constexpr qint64 kMaxFileBytes = 2 * 1024 * 1024;
    // An address longer than this is skipped, with its subtree.
    static constexpr int kMaxAddressChars = 256;

    struct Entry {
        QString address;
        OscArgs args;
    };
    struct Parsed {
        QList<Entry> entries;  // in file order, depth first
        QStringList skipped;
    };

    // Builds a file's text from values added in order.
    class Writer {
    public:
        Writer();
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // Fails, naming the address, on a real that is not finite or a
        // value of another kind.
        [[nodiscard]] Result<void, ConfigFileError> add(const QString& address, const OscArgs& args);
        [[nodiscard]] Result<QByteArray, ConfigFileError> finish() const;

    private:
        std::unique_ptr<OscJsonValue> m_root;
    };

    // The file's text for every item of `params` (anything with address()
    // and value(), such as the registry's map), in order.
    template <class Params>
    [[nodiscard]] static Result<QByteArray, ConfigFileError> encode(const Params& params)
    {
        Writer writer;
        for (const auto& param : params) {
            Result<void, ConfigFileError> added = writer.add(param.address(), param.value());
            if (!added.ok())
                return added.failure();
        }
        return writer.finish();
    }

    // The values of a file, without touching the registry. Accepted values:
    // whole numbers, reals, text and booleans, or an array of them, in which
    // an inner array of whole numbers 0..255 is byte data. Any other value is
    // skipped and listed, and so is a key that is no address part ("", "..",
    // a NUL, a lone surrogate, an empty part as in "/"). Of a key repeated in
    // one object the last counts.
    // Nothing is loaded from a file that fails.
    [[nodiscard]] static Result<Parsed, ConfigFileError> parse(QByteArrayView text);
};

} // namespace velto
