// The OSC codec side by side with oscpack and liblo on the same messages:
// encoding one float message, packing 13 messages of about 100 bytes into a
// bundle, and decoding a message in place and into an argument list. After
// the runs it prints our CPU time over each library's; the targets are
// encode, building and packing, and in-place decode no slower than oscpack.
#include "app/formats/osc_bundle.h"
#include "app/formats/osc_codec.h"
#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace velto;

namespace {

// 19 characters and the terminator fill 20 bytes; the type tag ",f" takes 4 and the float 4, so
// the encoded message is 28 bytes and fits well inside the 256-byte buffers below.
const char* const kFloatAddress = "/send/1/shape/pos/x";
constexpr float kFloatValue = 0.5f;
// The addresses number the messages 10 + i, which runs from 10 to 22. Two digits throughout keep
// the addresses, and so the encoded messages, equally long; a count above 90 would break that.
constexpr int kBundleCount = 13;

// Message i of the bundle: 32 bytes of address, ",siif" in 8, a 47-character
// text in 48 and three numbers in 12: exactly 100 bytes.
std::string bundleAddress(int i) { return "/send/1/text/region/" + std::to_string(10 + i) + "/cont"; }
const char* const kBundleText = "The quick brown fox jumps over the lazy dog 123";

// The same messages in the forms the libraries take. Index i means the same message in all four
// lists, so they have to be filled together and in the same order.
struct BundleInput {
    // Held as std::string so that oscpack and liblo get a C string from c_str() without a
    // conversion inside the timed loops.
    std::vector<std::string> addresses;
    QList<QString> qAddresses;
    QList<OscArgs> args;
    // Already encoded, so a run that starts from these times the packing without the encoding.
    QList<OscMessage> messages;
};

const BundleInput& bundleInput()
{
    // Built on the first call and kept until the program ends. Callers fetch it before their timed
    // loop, so building it is not measured, and references into it stay valid.
    static const BundleInput input = [] {
        BundleInput in;
        for (int i = 0; i < kBundleCount; ++i) {
            in.addresses.push_back(bundleAddress(i));
            in.qAddresses << QString::fromStdString(in.addresses.back());
            // Message 5, for example, carries the text, 5, 10 and 1.25. Multiples of 0.25 this
            // small are exact in a float, so the casts to float in the other libraries' runs lose
            // nothing.
            in.args << OscArgs{QString::fromLatin1(kBundleText), i, 2 * i, 0.25 * i};
            in.messages << OscMessage::build(in.qAddresses.back(), in.args.back()).value();
        }
        if (in.messages.first().bytes().size() != 100)
            std::fprintf(stderr, "bundle message is %d bytes, not 100\n", int(in.messages.first().bytes().size()));
        return in;
    }();
    return input;
}

// Feeds all three libraries' float decoding runs, so they read identical bytes.
QByteArray floatMessageBytes() { return OscMessage::build(QString::fromLatin1(kFloatAddress), {kFloatValue}).value().bytes(); }

// ---- encode one float message

// Into a buffer the caller keeps, as oscpack writes into the caller's.
void encodeFloat_velto(benchmark::State& state)
{
    // Converted ahead of the loop: oscpack and liblo take the plain C string, and the QString
    // conversion would otherwise count against our encoder.
    const QString address = QString::fromLatin1(kFloatAddress);
    const OscArgs args{kFloatValue};
    QByteArray buffer;
    for (auto _ : state) {
        auto size = encodeOscMessage(address, args, buffer);
        benchmark::DoNotOptimize(size.value());
        // Handing out the pointer makes the buffer visible to the outside; ClobberMemory then
        // makes the compiler treat its contents as read, so the writes can't be dropped.
        benchmark::DoNotOptimize(buffer.constData());
        benchmark::ClobberMemory();
    }
}

// What the link does: a message that owns its bytes (one allocation more).
void buildFloat_velto(benchmark::State& state)
{
    const QString address = QString::fromLatin1(kFloatAddress);
    const OscArgs args{kFloatValue};
    for (auto _ : state) {
        // The message is also destroyed within the iteration, so freeing its bytes is part of the
        // measured time.
        auto message = OscMessage::build(address, args);
        benchmark::DoNotOptimize(message.value().bytes().constData());
    }
}

void encodeFloat_oscpack(benchmark::State& state)
{
    char buffer[256];
    for (auto _ : state) {
        // A new stream each time starts again at the front of the buffer. One kept across
        // iterations would go on appending until the 256 bytes ran out.
        osc::OutboundPacketStream stream(buffer, sizeof buffer);
        stream << osc::BeginMessage(kFloatAddress) << kFloatValue << osc::EndMessage;
        benchmark::DoNotOptimize(stream.Data());
        benchmark::ClobberMemory();
    }
}

void encodeFloat_liblo(benchmark::State& state)
{
    char buffer[256];
    for (auto _ : state) {
        lo_message m = lo_message_new();
        lo_message_add_float(m, kFloatValue);
        // liblo writes the serialised length back through this. Because a buffer is passed in, the
        // result points into it and there is nothing but the message to free.
        size_t size = sizeof buffer;
        benchmark::DoNotOptimize(lo_message_serialise(m, kFloatAddress, buffer, &size));
        lo_message_free(m);
    }
}

// ---- pack 13 messages of 100 bytes into a bundle

// The link's path: messages are encoded when they are built, the flush packs.
void packBundle_velto(benchmark::State& state)
{
    const BundleInput& in = bundleInput();
    for (auto _ : state) {
        // The returned list and its byte arrays are made and freed inside the loop. Calling
        // first() relies on the input not being empty, as no messages might mean no bundle.
        const QList<QByteArray> bundles = packOscBundles(in.messages);
        benchmark::DoNotOptimize(bundles.first().constData());
    }
}

// Encoding included, as oscpack does both in one stream: each message is
// written straight into the bundle, in one buffer kept across runs.
void buildAndPackBundle_velto(benchmark::State& state)
{
    const BundleInput& in = bundleInput();
    QByteArray buffer;
    for (auto _ : state) {
        // The callback receives bundle bytes as a view and just marks them as used, so no copy is
        // added to the time.
        OscBundleWriter writer(buffer, [](QByteArrayView bundle) { benchmark::DoNotOptimize(bundle.data()); });
        for (int i = 0; i < kBundleCount; ++i)
            benchmark::DoNotOptimize(writer.add(in.qAddresses[i], in.args[i]).ok());
        writer.finish();
        benchmark::ClobberMemory();
    }
}

// The same, a message list owning its bytes first (what a queued flush has).
void buildListAndPackBundle_velto(benchmark::State& state)
{
    const BundleInput& in = bundleInput();
    for (auto _ : state) {
        QList<OscMessage> messages;
        // Reserving up front keeps regrowth of the list out of the measurement; the messages' own
        // allocations stay in.
        messages.reserve(kBundleCount);
        for (int i = 0; i < kBundleCount; ++i)
            messages << OscMessage::build(in.qAddresses[i], in.args[i]).value();
        const QList<QByteArray> bundles = packOscBundles(messages);
        benchmark::DoNotOptimize(bundles.first().constData());
    }
}

void packBundle_oscpack(benchmark::State& state)
{
    const BundleInput& in = bundleInput();
    // A bundle has a 16-byte header and puts a 4-byte size before each message, so 13 messages of
    // about 100 bytes stay below 1.4 kB.
    char buffer[2048];
    for (auto _ : state) {
        osc::OutboundPacketStream stream(buffer, sizeof buffer);
        stream << osc::BeginBundleImmediate;
        for (int i = 0; i < kBundleCount; ++i) {
            // The cast to float matters: oscpack picks the type tag from the C++ type, and a
            // double would go out as an 8-byte "d" argument instead of "f".
            stream << osc::BeginMessage(in.addresses[size_t(i)].c_str()) << kBundleText << i << 2 * i
                   << float(0.25 * i) << osc::EndMessage;
        }
        stream << osc::EndBundle;
        benchmark::DoNotOptimize(stream.Data());
        benchmark::ClobberMemory();
    }
}

void packBundle_liblo(benchmark::State& state)
{
    const BundleInput& in = bundleInput();
    // Made once and reused by every iteration. Their arguments are still serialised inside the
    // loop, with the bundle.
    std::vector<lo_message> messages;
    for (int i = 0; i < kBundleCount; ++i) {
        lo_message m = lo_message_new();
        lo_message_add_string(m, kBundleText);
        lo_message_add_int32(m, i);
        lo_message_add_int32(m, 2 * i);
        lo_message_add_float(m, float(0.25 * i));
        messages.push_back(m);
    }
    char buffer[2048];
    for (auto _ : state) {
        // The same "immediate" time tag that oscpack's BeginBundleImmediate writes.
        lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
        for (int i = 0; i < kBundleCount; ++i)
            lo_bundle_add_message(bundle, in.addresses[size_t(i)].c_str(), messages[size_t(i)]);
        size_t size = sizeof buffer;
        benchmark::DoNotOptimize(lo_bundle_serialise(bundle, buffer, &size));
        // Frees the bundle but not the messages in it, which the next iteration adds again; they
        // are released after the loop.
        lo_bundle_free(bundle);
    }
    for (lo_message m : messages)
        lo_message_free(m);
}

// ---- decode

// What the link's receive path does: a view over the datagram, read in
// place, as oscpack reads.
void decodeFloat_velto(benchmark::State& state)
{
    const QByteArray bytes = floatMessageBytes();
    for (auto _ : state) {
        // The view points into bytes, which therefore has to outlive it unchanged. value() is
        // taken unchecked because the input comes from our own encoder.
        auto view = OscMessageView::parse(bytes);
        benchmark::DoNotOptimize(view.value().addressBytes().data());
        benchmark::DoNotOptimize((*view.value().begin()).toReal());
    }
}

// Decoded into an owning message: address text and an argument list.
void decodeFloatOwned_velto(benchmark::State& state)
{
    const QByteArray bytes = floatMessageBytes();
    for (auto _ : state) {
        auto decoded = decodeOscMessage(bytes);
        benchmark::DoNotOptimize(decoded.value().args().first().toReal());
    }
}

void decodeFloat_liblo(benchmark::State& state)
{
    // Not const, because liblo takes a mutable pointer.
    QByteArray bytes = floatMessageBytes();
    for (auto _ : state) {
        int result = 0;
        lo_message m = lo_message_deserialise(bytes.data(), size_t(bytes.size()), &result);
        // A deserialised lo_message doesn't carry its address, so the path is read from the raw
        // bytes.
        benchmark::DoNotOptimize(lo_get_path(bytes.data(), bytes.size()));
        // The argument is a union read without a type check, so the field has to match the tag. It
        // lies in memory owned by the message and must be read before the free.
        benchmark::DoNotOptimize(lo_message_get_argv(m)[0]->f);
        lo_message_free(m);
    }
}

void decodeFloat_oscpack(benchmark::State& state)
{
    const QByteArray bytes = floatMessageBytes();
    for (auto _ : state) {
        osc::ReceivedMessage message(osc::ReceivedPacket(bytes.constData(), osc::osc_bundle_element_size_t(bytes.size())));
        benchmark::DoNotOptimize(message.AddressPattern());
        // AsFloat checks the type tag and throws on a mismatch, so that check is part of oscpack's
        // time.
        benchmark::DoNotOptimize(message.ArgumentsBegin()->AsFloat());
    }
}

void decodeMixed_velto(benchmark::State& state)
{
    const QByteArray bytes = bundleInput().messages[5].bytes();
    for (auto _ : state) {
        auto view = OscMessageView::parse(bytes);
        // Arguments are read in order, text, two integers and a real: for message 5 the values
        // after the text are 5, 10 and 1.25.
        auto arg = view.value().begin();
        benchmark::DoNotOptimize(view.value().addressBytes().data());
        benchmark::DoNotOptimize((*arg++).text().data());
        benchmark::DoNotOptimize((*arg++).toInt());
        benchmark::DoNotOptimize((*arg++).toInt());
        benchmark::DoNotOptimize((*arg).toReal());
    }
}

void decodeMixedOwned_velto(benchmark::State& state)
{
    const QByteArray bytes = bundleInput().messages[5].bytes();
    for (auto _ : state) {
        auto decoded = decodeOscMessage(bytes);
        // Reading the last argument is enough, since decoding has already filled the whole list.
        benchmark::DoNotOptimize(decoded.value().args().last().toReal());
    }
}

void decodeMixed_liblo(benchmark::State& state)
{
    // Shares its data with the static input until the first non-const data() call detaches it.
    // That one copy falls in the first iteration, and the static message stays untouched.
    QByteArray bytes = bundleInput().messages[5].bytes();
    for (auto _ : state) {
        int result = 0;
        lo_message m = lo_message_deserialise(bytes.data(), size_t(bytes.size()), &result);
        benchmark::DoNotOptimize(lo_get_path(bytes.data(), bytes.size()));
        lo_arg** argv = lo_message_get_argv(m);
        // The text begins at the union's own address, so taking the address of s gives the string
        // without copying it.
        benchmark::DoNotOptimize(&argv[0]->s);
        benchmark::DoNotOptimize(argv[3]->f);
        lo_message_free(m);
    }
}

void decodeMixed_oscpack(benchmark::State& state)
{
    const QByteArray bytes = bundleInput().messages[5].bytes();
    for (auto _ : state) {
        osc::ReceivedMessage message(osc::ReceivedPacket(bytes.constData(), osc::osc_bundle_element_size_t(bytes.size())));
        auto arg = message.ArgumentsBegin();
        benchmark::DoNotOptimize(message.AddressPattern());
        benchmark::DoNotOptimize((arg++)->AsString());
        benchmark::DoNotOptimize((arg++)->AsInt32());
        benchmark::DoNotOptimize((arg++)->AsInt32());
        benchmark::DoNotOptimize(arg->AsFloat());
    }
}

// Each run is registered under its function's name, and printRatios looks results up by those
// strings. After a rename without a matching change there, the row silently drops out of the
// summary.
BENCHMARK(encodeFloat_velto);
BENCHMARK(buildFloat_velto);
BENCHMARK(encodeFloat_oscpack);
BENCHMARK(encodeFloat_liblo);
BENCHMARK(packBundle_velto);
BENCHMARK(buildAndPackBundle_velto);
BENCHMARK(buildListAndPackBundle_velto);
BENCHMARK(packBundle_oscpack);
BENCHMARK(packBundle_liblo);
BENCHMARK(decodeFloat_velto);
BENCHMARK(decodeFloatOwned_velto);
BENCHMARK(decodeFloat_liblo);
BENCHMARK(decodeFloat_oscpack);
BENCHMARK(decodeMixed_velto);
BENCHMARK(decodeMixedOwned_velto);
BENCHMARK(decodeMixed_liblo);
BENCHMARK(decodeMixed_oscpack);

// Our time over each library's, after the runs; false when a target is missed.
bool printRatios(const velto::bench::Results& results)
{
    struct Ratio {
        const char* label;
        const char* ours;
        const char* theirs;
        // Rows with false are printed for information and don't affect the return value.
        bool target;
    };
    const Ratio ratios[] = {
        {"encode one float message    vs oscpack", "encodeFloat_velto", "encodeFloat_oscpack", true},
        {"build it, owning its bytes  vs oscpack", "buildFloat_velto", "encodeFloat_oscpack", false},
        {"encode one float message    vs liblo  ", "encodeFloat_velto", "encodeFloat_liblo", false},
        {"pack 13 x 100 B (encoded)   vs oscpack", "packBundle_velto", "packBundle_oscpack", true},
        {"build 13 and pack them      vs oscpack", "buildAndPackBundle_velto", "packBundle_oscpack", true},
        {"build a list, then pack     vs oscpack", "buildListAndPackBundle_velto", "packBundle_oscpack", false},
        {"pack 13 x 100 B (encoded)   vs liblo  ", "packBundle_velto", "packBundle_liblo", false},
        {"decode float message        vs oscpack", "decodeFloat_velto", "decodeFloat_oscpack", true},
        {"decode 100 B message        vs oscpack", "decodeMixed_velto", "decodeMixed_oscpack", true},
        {"decode float message        vs liblo  ", "decodeFloat_velto", "decodeFloat_liblo", false},
        {"decode 100 B message        vs liblo  ", "decodeMixed_velto", "decodeMixed_liblo", false},
        {"decode float, owned copy    vs liblo  ", "decodeFloatOwned_velto", "decodeFloat_liblo", false},
        {"decode 100 B, owned copy    vs liblo  ", "decodeMixedOwned_velto", "decodeMixed_liblo", false},
    };
    const auto& best = results.bestCpuNs;
    // Stays true if no target row could be compared, for instance when a filter left those runs
    // out.
    bool allMet = true;
    std::printf("\nOur CPU time over theirs (below 1.00 is faster):\n");
    for (const Ratio& r : ratios) {
        const auto ours = best.find(r.ours);
        const auto theirs = best.find(r.theirs);
        // A row needs both results and a positive divisor; otherwise it is skipped and doesn't
        // count as a miss.
        if (ours == best.end() || theirs == best.end() || theirs->second <= 0)
            continue;
        const double ratio = ours->second / theirs->second;
        // 40 ns against 50 ns gives 0.80 and meets the target, as does an exact tie. A ratio of
        // 1.004 prints as 1.00 but still misses, because the unrounded value is compared.
        const bool met = ratio <= 1.0;
        // The loop carries on after a miss so that the remaining rows are still printed.
        if (r.target && !met)
            allMet = false;
        std::printf("  %s  %6.2f  (%.1f ns vs %.1f ns)%s\n", r.label, ratio, ours->second, theirs->second,
                    r.target ? (met ? "  target met" : "  TARGET MISSED") : "");
    }
    return allMet;
}

// The variable exists for its initialiser, which registers the summary during static
// initialisation, ahead of the runs.
const bool kRatiosAdded = velto::bench::addSummary(printRatios);

} // namespace
