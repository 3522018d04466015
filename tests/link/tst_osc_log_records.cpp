// The log's entry point: rows reach the current log state only, with the
// arguments' text forms; deferred rows wait for the event loop.
#include "app/link/osc_log_records.h"

#include <QtTest>

#include <bit>

#include <limits>

using namespace velto;

// Test data columns carry OscArgs by type: addColumn<OscArgs>() stores a cell and QFETCH takes it
// out again. The macro specialises a Qt template, so it stays at global scope and names the type
// with its namespace.
Q_DECLARE_METATYPE(velto::OscArgs)

namespace {

// Keeps a copy of each row in order of arrival. It does not attach itself: a test attaches its own
// local log, and cleanup() clears the key once the test has returned.
class RecordingLog : public OscLogSink {
public:
    // Copying an entry shares its strings' data instead of duplicating it, so two stored rows can
    // still be compared by constData() to see whether they were given one text.
    void appendOscLogEntry(const OscLogEntry& entry) override { entries << entry; }
    QList<OscLogEntry> entries;
};

} // namespace

class TestOscLogRecords : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and every data row, also when a failed check
    // returned early. Without it the key would go on naming a log that lived on the finished
    // test's stack.
    void cleanup() { oscLogKey().attach(nullptr); }

    void nothingIsLoggedWithoutALog();
    void rowsCarryTheCallersValues();
    void argumentsTextForms_data();
    void argumentsTextForms();
    void numberRowsShowTheTextForms_data();
    void numberRowsShowTheTextForms();
    void rowsKeepABoundedPreview_data();
    void rowsKeepABoundedPreview();
    void steadyStreamRowsShareOneText_data();
    void steadyStreamRowsShareOneText();
    void returningValuesShareTheirText_data();
    void returningValuesShareTheirText();
    void manyReturningValuesKeepTheirOwnText_data();
    void manyReturningValuesKeepTheirOwnText();
    void pendingRowsAreBounded();
    void detachingAnotherStateKeepsTheCurrent();
    void deferredRowsWaitForTheEventLoop();
    void statusAndDirectionNames();
};

// Covers both ways of having no log: none attached yet, and one attached and taken away again. The
// immediate call is used, so the result can be checked without running the event loop.
void TestOscLogRecords::nothingIsLoggedWithoutALog()
{
    RecordingLog log;
    logOscMessage(QStringLiteral("/x"), OscArgs{1}, {}, Direction::sent, OscStatus::ok);
    QVERIFY(log.entries.isEmpty());
    oscLogKey().attach(&log);
    oscLogKey().detach(&log);
    logOscMessage(QStringLiteral("/x"), OscArgs{1}, {}, Direction::sent, OscStatus::ok);
    QVERIFY(log.entries.isEmpty());
}

void TestOscLogRecords::rowsCarryTheCallersValues()
{
    RecordingLog log;
    oscLogKey().attach(&log);
    // The row is stamped while logging, so its time can't be compared with a fixed value; it has
    // to fall between this moment and the one at which the check runs.
    const QDateTime before = QDateTime::currentDateTime();
    // QByteArray(1, '\0') is one byte of value zero. A plain "\0" literal would give an empty
    // array, because its length is found by looking for the terminator.
    logOscMessage(QStringLiteral("/send/1/x"), OscArgs{0.5, 3}, QByteArray(1, '\0'), Direction::received,
                  OscStatus::error);
    // A value that is not a list is logged as its own text form.
    logOscMessage(QStringLiteral("/y"), OscArg(QStringLiteral("plain")), {}, Direction::sent, OscStatus::fail);
    QCOMPARE(log.entries.size(), 2);
    const OscLogEntry& row = log.entries[0];
    QCOMPARE(row.address, QStringLiteral("/send/1/x"));
    QCOMPARE(row.argsText, QStringLiteral("0.5, 3"));
    QCOMPARE(row.bytes, QByteArray(1, '\0'));
    QCOMPARE(row.direction, Direction::received);
    QCOMPARE(row.status, OscStatus::error);
    QVERIFY(row.time >= before && row.time <= QDateTime::currentDateTime());
    QCOMPARE(log.entries[1].argsText, QStringLiteral("plain"));
    QCOMPARE(log.entries[1].status, OscStatus::fail);
}

void TestOscLogRecords::argumentsTextForms_data()
{
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty list") << OscArgs{} << "";
    // 4294967295 is 2^32 - 1, too large for a 32-bit int. It has to come out in full rather than
    // wrapped to -1.
    QTest::newRow("whole numbers") << OscArgs{3, -7, qint64(4294967295)} << "3, -7, 4294967295";
    // A whole real gets ".0" so that 60.0 can't be mistaken for the integer 60, and negative zero
    // keeps its sign. 1e21 already looks real through its exponent, so nothing is added.
    QTest::newRow("reals always look real") << OscArgs{60.0, 0.5, -0.0, 1e21} << "60.0, 0.5, -0.0, 1e+21";
    // Widening 0.1f to double doesn't give 0.1 but the nearest float32 value, and its digits are
    // shown as they are, not rounded back to "0.1".
    QTest::newRow("float32 value shows as received") << OscArgs{double(0.1f)} << "0.10000000149011612";
    QTest::newRow("not finite") << OscArgs{qQNaN(), qInf(), -qInf()} << "NaN, Infinity, -Infinity";
    // Text is neither quoted nor escaped, so the single argument "a, b" reads like two. The text
    // form is for display and can't be split back into arguments.
    QTest::newRow("text and booleans") << OscArgs{QStringLiteral("a, b"), true, false} << "a, b, true, false";
    // The length 3 is given because the blob begins with a zero byte. Bytes count as unsigned, so
    // 0xff shows as 255 and not -1, and an empty blob still shows its brackets.
    QTest::newRow("blob as byte values") << OscArgs{QByteArray("\0\x7f\xff", 3), QByteArray()} << "[0, 127, 255], []";
}

void TestOscLogRecords::argumentsTextForms()
{
    QFETCH(OscArgs, args);
    QFETCH(QString, text);
    QCOMPARE(oscArgsText(args), text);
}

// Rows of numbers, booleans and nulls are written straight into their text;
// it is the same text the arguments show anywhere else, up to as many as
// fit the preview and past that.
void TestOscLogRecords::numberRowsShowTheTextForms_data()
{
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<QString>("text");
    QTest::newRow("one real") << OscArgs{0.3} << "0.3";
    QTest::newRow("whole reals keep a fraction") << OscArgs{60.0, -0.0, 1e21, 1e-7} << "60.0, -0.0, 1e+21, 1e-07";
    QTest::newRow("float32 value") << OscArgs{double(0.7f)} << "0.699999988079071";
    QTest::newRow("not finite") << OscArgs{qQNaN(), qInf(), -qInf()} << "NaN, Infinity, -Infinity";
    // The lowest qint64 takes 20 characters with its sign, the longest an integer can get, so both
    // ends check that no digit is lost.
    QTest::newRow("integers at their ends")
        << OscArgs{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0}
        << "-9223372036854775808, 9223372036854775807, 0";
    QTest::newRow("booleans and null") << OscArgs{true, false, OscArg()} << "true, false, null";
    // A sign, 17 digits with their point and a three-digit exponent: 24 characters, as long as a
    // double's shortest exact form gets.
    const QString longest = QStringLiteral("-2.2250738585072014e-308");
    OscArgs eight;
    QStringList eightTexts;
    for (int i = 0; i < 8; ++i) {
        eight << -2.2250738585072014e-308;
        eightTexts << longest;
    }
    // Eight texts of 24 characters and seven separators of two make 206 characters, which must
    // still appear uncut in the preview.
    QTest::newRow("eight of the longest reals") << eight << eightTexts.join(QStringLiteral(", "));
    // The ninth argument adds ", 1" and brings the text to 209 characters. It is still expected
    // whole, so passing eight arguments may not change the result.
    OscArgs nine = eight;
    nine << 1;
    QTest::newRow("nine arguments") << nine << eightTexts.join(QStringLiteral(", ")) + QStringLiteral(", 1");
    QTest::newRow("a number beside a text") << OscArgs{0.25, QStringLiteral("x")} << "0.25, x";
}

void TestOscLogRecords::numberRowsShowTheTextForms()
{
    QFETCH(OscArgs, args);
    QFETCH(QString, text);
    QCOMPARE(oscArgsText(args), text);
    QCOMPARE(oscArgsPreview(args), text);
    RecordingLog log;
    oscLogKey().attach(&log);
    logOscMessage(QStringLiteral("/n"), args, {}, Direction::received, OscStatus::ok);
    // The same arguments go through the immediate and the deferred call, because both have to end
    // in the same text.
    logOscMessageAfterFrame(QStringLiteral("/n"), args, {}, Direction::received, OscStatus::ok);
    // The first row is there at once, the second only after the event loop has run; QTRY_COMPARE
    // keeps running it until both have arrived or time is up.
    QTRY_COMPARE(log.entries.size(), 2);
    for (const OscLogEntry& row : std::as_const(log.entries)) {
        QCOMPARE(row.argsText, text);
        // Nothing was cut from these rows, so they must not carry a second, packed copy of their
        // text.
        QVERIFY(row.whole.isEmpty());
    }
}

void TestOscLogRecords::rowsKeepABoundedPreview_data()
{
    QTest::addColumn<OscArgs>("args");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    OscArgs flags;
    for (int i = 0; i < 60000; ++i)
        flags << (i % 2 == 0);
    QByteArray blob(8192, '\0');
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i % 256);
    QTest::newRow("60000 boolean tags") << flags << "true, false, true, " << ", … 60000 arguments";
    // A cut blob still closes its bracket and names its full size, so the reader knows how much is
    // not shown.
    QTest::newRow("8 KB blob") << OscArgs{blob} << "[0, 1, 2, 3, " << ", … 8192 bytes]";
    // The cut falls inside the blob, so the mark counts the blob's bytes and not the two
    // arguments.
    QTest::newRow("blob after a number") << OscArgs{7, blob} << "7, [0, 1, 2, " << ", … 8192 bytes]";
    // Two marks follow each other here: "…" ends the cut text, then ", … 2 arguments" says that
    // more arguments follow. The number counts all arguments, the cut one included.
    QTest::newRow("100 000 characters of text") << OscArgs{QString(100000, u'x'), 1} << "xxxx" << "x…, … 2 arguments";
    // The euro sign lies outside Latin-1, so this text can't be kept at one byte per character;
    // cutting and restoring it must work all the same.
    QTest::newRow("text beyond Latin-1") << OscArgs{QString(400, QChar(0x20AC)), -3, 0.5} << "€€€" << "€…, … 3 arguments";
}

void TestOscLogRecords::rowsKeepABoundedPreview()
{
    QFETCH(OscArgs, args);
    QFETCH(QString, start);
    QFETCH(QString, end);
    RecordingLog log;
    oscLogKey().attach(&log);
    // The slash and 60000 letters make 60001 characters, so the address is cut as well,
    // independently of the arguments.
    const QString longAddress = u'/' + QString(60000, u'a');
    logOscMessage(longAddress, args, {}, Direction::received, OscStatus::ok);
    logOscMessageAfterFrame(longAddress, args, {}, Direction::received, OscStatus::ok);
    QTRY_COMPARE(log.entries.size(), 2);
    for (const OscLogEntry& row : std::as_const(log.entries)) {
        QVERIFY2(row.argsText.startsWith(start), qPrintable(row.argsText.left(80)));
        QVERIFY2(row.argsText.endsWith(end), qPrintable(row.argsText.right(80)));
        // What a row holds, not just what it shows, stays small.
        QVERIFY(row.argsText.size() <= kMaxArgsChars + 40);
        // A string shortened in place may show little and still own its old buffer, so the
        // capacity has the same limit as the length. The 40 leaves room for the closing mark: ", …
        // 60000 arguments" takes 19 characters.
        QVERIFY(row.argsText.capacity() <= kMaxArgsChars + 40);
        // The one extra character is the "…" put after the part that is kept.
        QCOMPARE(row.address.size(), kMaxAddressChars + 1);
        QVERIFY(row.address.endsWith(QStringLiteral("a…")));
        // What the previews cut is kept for a copy, packed.
        QCOMPARE(oscLogWholeArgsText(row), oscArgsText(args));
        QCOMPARE(oscLogWholeAddress(row), longAddress);
    }
}

void TestOscLogRecords::steadyStreamRowsShareOneText_data()
{
    QTest::addColumn<OscArgs>("first");
    QTest::addColumn<OscArgs>("second");
    QTest::addColumn<bool>("shared");
    QTest::newRow("0.5 twice") << OscArgs{0.5} << OscArgs{0.5} << true;
    QTest::newRow("text and number twice") << OscArgs{QStringLiteral("a"), 3} << OscArgs{QStringLiteral("a"), 3} << true;
    QTest::newRow("0.5 then 0.6") << OscArgs{0.5} << OscArgs{0.6} << false;
    // Equal numbers with different text forms.
    QTest::newRow("0.0 then -0.0") << OscArgs{0.0} << OscArgs{-0.0} << false;
    // Equal as numbers, yet an integer prints "1" and a real "1.0", so sharing has to go by type
    // as well as by value.
    QTest::newRow("1 then 1.0") << OscArgs{1} << OscArgs{1.0} << false;
    // A cut preview is made for each row, with its whole kept.
    QTest::newRow("long text twice") << OscArgs{QString(1000, u'x')} << OscArgs{QString(1000, u'x')} << false;
}

void TestOscLogRecords::steadyStreamRowsShareOneText()
{
    QFETCH(OscArgs, first);
    QFETCH(OscArgs, second);
    QFETCH(bool, shared);
    RecordingLog log;
    oscLogKey().attach(&log);
    logOscMessageAfterFrame(QStringLiteral("/a"), first, {}, Direction::received, OscStatus::ok);
    // The second row has another address, which shows that sharing depends on the arguments alone.
    logOscMessageAfterFrame(QStringLiteral("/b"), second, {}, Direction::received, OscStatus::ok);
    QTRY_COMPARE(log.entries.size(), 2);
    const OscLogEntry& a = log.entries[0];
    const OscLogEntry& b = log.entries[1];
    QCOMPARE(a.argsText, oscArgsPreview(first));
    QCOMPARE(b.argsText, oscArgsPreview(second));
    // Strings that share their data return the same pointer, while equal texts built separately
    // return different ones. This tells sharing from mere equality, which the two comparisons
    // above can't.
    QCOMPARE(a.argsText.constData() == b.argsText.constData(), shared);
    QCOMPARE(oscLogWholeArgsText(b), oscArgsText(second));
}

// A stream goes through the same few values again and again (a sweep, a
// toggle); a value that comes back shares the text it had, and never the
// text of another value that prints differently.
void TestOscLogRecords::returningValuesShareTheirText_data()
{
    QTest::addColumn<OscArgs>("first");
    QTest::addColumn<OscArgs>("between");
    QTest::addColumn<OscArgs>("again");
    QTest::addColumn<bool>("shared");
    QTest::newRow("0.5, 0.6, 0.5") << OscArgs{0.5} << OscArgs{0.6} << OscArgs{0.5} << true;
    QTest::newRow("7, 8, 7") << OscArgs{7} << OscArgs{8} << OscArgs{7} << true;
    QTest::newRow("true, false, true") << OscArgs{true} << OscArgs{false} << OscArgs{true} << true;
    QTest::newRow("0.0, 1, -0.0") << OscArgs{0.0} << OscArgs{1} << OscArgs{-0.0} << false;
    QTest::newRow("1, 0.5, 1.0") << OscArgs{1} << OscArgs{0.5} << OscArgs{1.0} << false;
    // Both could be reduced to the value one, but they print "1.0" and "true".
    QTest::newRow("1.0, 0.5, true") << OscArgs{1.0} << OscArgs{0.5} << OscArgs{true} << false;
    QTest::newRow("0, 0.5, null") << OscArgs{0} << OscArgs{0.5} << OscArgs{OscArg()} << false;
    // NaN compares unequal even to itself, and neither value prints digits, so each must be told
    // apart by more than a numeric comparison.
    QTest::newRow("NaN, 0.5, Infinity") << OscArgs{qQNaN()} << OscArgs{0.5} << OscArgs{qInf()} << false;
}

void TestOscLogRecords::returningValuesShareTheirText()
{
    QFETCH(OscArgs, first);
    QFETCH(OscArgs, between);
    QFETCH(OscArgs, again);
    QFETCH(bool, shared);
    RecordingLog log;
    oscLogKey().attach(&log);
    for (const OscArgs& args : {first, between, again})
        logOscMessageAfterFrame(QStringLiteral("/a"), args, {}, Direction::received, OscStatus::ok);
    QTRY_COMPARE(log.entries.size(), 3);
    QCOMPARE(log.entries[0].argsText, oscArgsPreview(first));
    QCOMPARE(log.entries[1].argsText, oscArgsPreview(between));
    QCOMPARE(log.entries[2].argsText, oscArgsPreview(again));
    // Only the first and third rows are compared: the value between them is what makes the third a
    // return and not a plain repeat.
    QCOMPARE(log.entries[0].argsText.constData() == log.entries[2].argsText.constData(), shared);
}

// More values than the texts kept, each coming back: values whose keys
// meet in one place still show their own text.
void TestOscLogRecords::manyReturningValuesKeepTheirOwnText_data()
{
    QTest::addColumn<QList<OscArgs>>("values");
    QList<OscArgs> reals, whole, sameBits;
    // Fewer rows than wait for a frame at most, all of them in one.
    for (int i = 0; i < 1500; ++i) {
        // Dividing by 1499.0 spreads the 1500 values from 0 to 1 with both ends included, most of
        // them with long fractions.
        reals << OscArgs{i / 1499.0};
        whole << OscArgs{i * 7919};
    }
    for (int i = 0; i < 500; ++i) {
        const double real = i * 0.25;
        // One pattern of 64 bits is logged as a real and as an integer, so a key made of the bits
        // alone would mix them up: 0.25 would show a huge whole number or the reverse. Three rows
        // in each of 500 rounds make 1500.
        sameBits << OscArgs{real} << OscArgs{std::bit_cast<qint64>(real)} << OscArgs{i % 2 == 0};
    }
    QTest::newRow("a sweep of 1500 reals") << reals;
    QTest::newRow("1500 whole numbers") << whole;
    QTest::newRow("reals, the whole numbers of their bits, booleans") << sameBits;
}

void TestOscLogRecords::manyReturningValuesKeepTheirOwnText()
{
    QFETCH(QList<OscArgs>, values);
    RecordingLog log;
    oscLogKey().attach(&log);
    // The second pass brings every value back after all the others have gone by, when its kept
    // text may have been replaced by another's.
    for (int pass = 0; pass < 2; ++pass) {
        for (const OscArgs& args : values)
            logOscMessageAfterFrame(QStringLiteral("/a"), args, {}, Direction::received, OscStatus::ok);
    }
    QTRY_COMPARE(log.entries.size(), 2 * values.size());
    // The remainder maps both passes to the same list: with 1500 values, row 1500 is compared with
    // value 0 again.
    for (qsizetype i = 0; i < log.entries.size(); ++i)
        QCOMPARE(log.entries[i].argsText, oscArgsPreview(values[i % values.size()]));
}

void TestOscLogRecords::pendingRowsAreBounded()
{
    RecordingLog log;
    oscLogKey().attach(&log);
    // Nothing drains the queue until the event loop runs.
    for (int i = 0; i < kMaxPendingRows + 500; ++i)
        logOscMessageAfterFrame(QStringLiteral("/n"), OscArgs{i}, {}, Direction::received, OscStatus::ok);
    // Of the kMaxPendingRows + 500 rows queued, numbered from 0, the first 500 are dropped, so the
    // queue runs from "500" to kMaxPendingRows + 499.
    QCOMPARE(pendingOscLogRows(), kMaxPendingRows);
    QTRY_COMPARE(log.entries.size(), kMaxPendingRows);
    QCOMPARE(pendingOscLogRows(), 0);
    // The oldest went; the log would have dropped them anyway.
    QCOMPARE(log.entries.first().argsText, QStringLiteral("500"));
    QCOMPARE(log.entries.last().argsText, QString::number(kMaxPendingRows + 499));
    // Rows the preview shows whole keep nothing more.
    QVERIFY(log.entries.first().whole.isEmpty());

    // Waiting rows keep what their previews cut within the budget, the
    // newest first.
    log.entries.clear();
    const QByteArray blob(60000, '\x7f');
    // The raw blobs come to about twice kMaxWholeBytes, so the older rows have to give up their
    // whole text. The count must also stay within kMaxPendingRows, or rows would be dropped and
    // the wait below would never see them all.
    const int rows = int(2 * kMaxWholeBytes / blob.size());
    for (int i = 0; i < rows; ++i)
        logOscMessageAfterFrame(QStringLiteral("/blob"), OscArgs{i, blob}, {}, Direction::received, OscStatus::ok);
    QTRY_COMPARE(log.entries.size(), rows);
    qsizetype kept = 0;
    for (const OscLogEntry& row : std::as_const(log.entries))
        kept += row.whole.size();
    QVERIFY2(kept <= kMaxWholeBytes, qPrintable(QString::number(kept)));
    QVERIFY(log.entries.first().whole.isEmpty());
    // The number before the blob differs in each row, so this also proves that the text restored
    // is the last row's own.
    QCOMPARE(oscLogWholeArgsText(log.entries.last()), oscArgsText(OscArgs{rows - 1, blob}));
    // A row whose whole text was given up falls back to its cut preview instead of returning
    // nothing.
    QCOMPARE(oscLogWholeArgsText(log.entries.first()), log.entries.first().argsText);
}

// When one log replaces another, the new one may attach before the old one detaches. Detaching
// must therefore clear the key only if it names that same log.
void TestOscLogRecords::detachingAnotherStateKeepsTheCurrent()
{
    RecordingLog current;
    RecordingLog old;
    oscLogKey().attach(&current);
    oscLogKey().detach(&old);
    QCOMPARE(oscLogKey().currentState(), &current);
}

void TestOscLogRecords::deferredRowsWaitForTheEventLoop()
{
    RecordingLog log;
    oscLogKey().attach(&log);
    logOscMessageAfterFrame(QStringLiteral("/x"), OscArgs{true}, {}, Direction::received, OscStatus::ok);
    QVERIFY(log.entries.isEmpty());
    QTRY_COMPARE(log.entries.size(), 1);
    QCOMPARE(log.entries.first().argsText, QStringLiteral("true"));

    // A log that went away before the callback ran gets nothing.
    logOscMessageAfterFrame(QStringLiteral("/x"), OscArgs{false}, {}, Direction::received, OscStatus::ok);
    oscLogKey().detach(&log);
    // This gives the waiting row its chance to arrive. QTRY_COMPARE would not do here, as it would
    // pass at once on a count that is already 1.
    QCoreApplication::processEvents();
    QCOMPARE(log.entries.size(), 1);
}

void TestOscLogRecords::statusAndDirectionNames()
{
    QCOMPARE(oscStatusName(OscStatus::error), QStringLiteral("ERROR"));
    QCOMPARE(directionName(Direction::received), QStringLiteral("RECEIVED"));
}

// A QCoreApplication is enough, since the deferred rows need an event loop but no windows. The moc
// file included below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOscLogRecords)
#include "tst_osc_log_records.moc"
