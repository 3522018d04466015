#pragma once

// What the source tiles know of a picture's format, how they read it from
// the values on the device's addresses and how they print it.
#include "app/formats/osc_types.h"

#include <QString>

namespace velto {

// The live format of one video input, as "/input/<i>/…" reports it.
struct InputFormat {
    bool connected = false;
    QString resolution;
    double framerate = 0;
    int bitDepth = 0;
    QString colorspace;
    QString chromaSubsampling;
    bool interlaced = false;

    bool operator==(const InputFormat&) const = default;
};

// The format the return tile shows: the analog format, whose bit depth and
// chroma subsampling never change.
struct ReturnFormat {
    static constexpr int kBitDepth = 12;
    inline static const QString kChroma = QStringLiteral("4:4:4");

    QString resolution;
    double framerate = 0;
    QString colorspace;
    bool interlaced = false;

    bool operator==(const ReturnFormat&) const = default;
};

namespace source_format {

// The first argument's text; "" for an empty list.
[[nodiscard]] QString textOf(const OscArgs& args);
// The text parsed as a real, or 0.
[[nodiscard]] double realOf(const OscArgs& args);
// The text parsed as a whole number, or 0.
[[nodiscard]] int intOf(const OscArgs& args);
// Only the boolean true.
[[nodiscard]] bool strictTrue(const OscArgs& args);
// The boolean true, or a text that reads "T" upper-cased.
[[nodiscard]] bool looseTrue(const OscArgs& args);

// "59.94p", "50.00i".
[[nodiscard]] QString framerateLine(double framerate, bool interlaced);
// "12 bit".
[[nodiscard]] QString bitDepthLine(int bitDepth);
// "YUV 4:4:4".
[[nodiscard]] QString colourLine(const QString& colorspace, const QString& chroma);

} // namespace source_format

} // namespace velto
