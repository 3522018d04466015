#pragma once

// Configuration files: a JSON object tree keyed by address segments, keys in
// registration order, with "__value" for a node that is both a value and a
// parent.
#include "app/formats/osc_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velto {

class OscJsonValue;

// The outcome of saving or loading. A load that succeeds may still have
// skipped values it could not take; each is listed as "<address>: <why>".
struct [[nodiscard]] ConfigFileResult {
    QString error;
    QStringList skipped;
    bool ok() const { return error.isEmpty(); }
};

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
        QString error;         // set when nothing can be loaded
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
        bool add(const QString& address, const OscArgs& args, QString* error);
        bool finish(QByteArray* out, QString* error) const;

    private:
        std::unique_ptr<OscJsonValue> m_root;
    };

    // The file's text for every item of `params` (anything with address()
    // and value(), such as the registry's map), in order.
    template <class Params>
    static bool encode(const Params& params, QByteArray* out, QString* error)
    {
        Writer writer;
        for (const auto& param : params) {
            if (!writer.add(param.address(), param.value(), error))
                return false;
        }
        return writer.finish(out, error);
    }

    // The values of a file, without touching the registry. Accepted values:
    // whole numbers, reals, text and booleans, or an array of them, in which
    // an inner array of whole numbers 0..255 is byte data. Any other value is
    // skipped and listed, and so is a key that is no address part ("", "..",
    // a NUL, a lone surrogate, an empty part as in "/"). Of a key repeated in
    // one object the last counts.
    static Parsed parse(QByteArrayView text);
};

} // namespace velto
