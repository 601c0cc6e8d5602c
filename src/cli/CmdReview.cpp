/*
 * Implements the review command: it reads a project folder and options, builds the project's
 * images, computes a RulesReview from the project's parameters and enabled rules, and writes it
 * either as an aligned text report or as one indented JSON object. reviewJson and printReview
 * render the same RulesReview. Each calls figuresJson or printFigures once for the configured data
 * rate, and once more when a slowest-data-rate figure set exists. JSON numbers pass through
 * rounded at fixed scales, and absent figures become JSON null. ReviewCommand registers runReview
 * as the command's entry.
 */
#include "cli/Commands.h"

#include "common/DecimalNumber.h"
#include "common/FileError.h"
#include "image/ImageCompiler.h"
#include "rules/Project.h"
#include "rules/RulesReview.h"
#include "texts/TextTable.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace vaduvizu::cli {

namespace {

// Rounded to 1 / scale; dividing by the scale gives the double that prints as the short decimal.
double rounded(double value, double scale) {
    // Example: 12.345 at scale 10 gives round(123.45) = 123, then 12.3.
    return std::round(value * scale) / scale;
}

// An absent figure becomes JSON null rather than a missing key, so every object carries the same
// keys whether or not a limit or share applies.
QJsonValue optionalNumber(const std::optional<double>& value, double scale) {
    return value ? QJsonValue(rounded(*value, scale)) : QJsonValue(QJsonValue::Null);
}

// Each scale is the inverse of the rounding step: 10 keeps one decimal of milliseconds, 1000 three
// decimals of a percent, 10000 four decimals of seconds.
constexpr double MsScale = 10;         // 0.1 ms
constexpr double PercentScale = 1000;  // 0.001 %
constexpr double SecondsScale = 10000; // 0.1 ms

// Builds an uplinks array with one entry per UplinkAirTime, in the order of figures.uplinks, plus
// the totals. period_s is null unless the rule is sent on a timer; in that case it is the rule's
// time as a double.
QJsonObject figuresJson(const DataRateFigures& figures) {
    QJsonArray uplinks;
    for (const UplinkAirTime& air : figures.uplinks) {
        uplinks.append(QJsonObject{
            {QStringLiteral("row"), air.row},
            {QStringLiteral("start"), air.rule.startByte},
            {QStringLiteral("bytes"), air.rule.numBytes},
            {QStringLiteral("frame_port"), air.rule.framePort},
            {QStringLiteral("on_change"), air.rule.onChange},
            {QStringLiteral("on_command"), air.rule.onCommand},
            {QStringLiteral("period_s"), air.rule.onTimer
                                             ? QJsonValue(static_cast<double>(air.rule.time))
                                             : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("frame_payload"), air.framePayload},
            {QStringLiteral("time_on_air_ms"), rounded(air.timeOnAirMs, MsScale)},
            {QStringLiteral("duty_cycle_percent"),
             optionalNumber(air.dutyCyclePercent, PercentScale)},
            {QStringLiteral("airtime_s_per_day"),
             optionalNumber(air.airtimeSecondsPerDay, SecondsScale)},
        });
    }
    // Totals are rounded like the per-row figures but are never null, because they are plain
    // doubles in DataRateFigures.
    return QJsonObject{
        {QStringLiteral("uplinks"), uplinks},
        {QStringLiteral("totals"),
         QJsonObject{
             {QStringLiteral("duty_cycle_percent"),
              rounded(figures.totalDutyCyclePercent, PercentScale)},
             {QStringLiteral("airtime_s_per_day"),
              rounded(figures.totalAirtimeSecondsPerDay, SecondsScale)},
         }},
    };
}

// Writes band, data rate and limits first. It then lifts uplinks and totals out of figuresJson so
// they sit directly in the root rather than under a nested object.
QString reviewJson(const RulesReview& review, const TextTable& texts) {
    QJsonObject root;
    root[QStringLiteral("band")] = review.band;
    root[QStringLiteral("data_rate")] = review.figures.dataRate;
    root[QStringLiteral("adaptive_data_rate")] = review.adaptiveDataRate;
    root[QStringLiteral("limits")] = QJsonObject{
        {QStringLiteral("duty_cycle_percent"),
         optionalNumber(review.limits.dutyCyclePercent, PercentScale)},
        {QStringLiteral("dwell_ms"), optionalNumber(review.limits.dwellMs, MsScale)},
        {QStringLiteral("fair_use_seconds_per_day"),
         optionalNumber(review.limits.fairUseSecondsPerDay, SecondsScale)},
    };
    const QJsonObject figures = figuresJson(review.figures);
    root[QStringLiteral("uplinks")] = figures[QStringLiteral("uplinks")];
    root[QStringLiteral("totals")] = figures[QStringLiteral("totals")];
    // The slowest set reuses figuresJson and adds its own data_rate key, because its data rate
    // appears nowhere else. Without a slowest set the key is still present, as null.
    if (review.slowest) {
        QJsonObject slowest = figuresJson(*review.slowest);
        slowest[QStringLiteral("data_rate")] = review.slowest->dataRate;
        root[QStringLiteral("slowest_data_rate")] = slowest;
    } else {
        root[QStringLiteral("slowest_data_rate")] = QJsonValue(QJsonValue::Null);
    }
    QJsonArray findings;
    for (const ReviewFinding& finding : review.findings) {
        QJsonArray rows;
        for (int row : finding.rows)
            rows.append(row);
        // Any table other than RuleList::Uplink is labelled downlink. The text is the same one
        // printReview prints, taken from texts.
        findings.append(QJsonObject{
            {QStringLiteral("code"), QLatin1String(findingCodeName(finding.code))},
            {QStringLiteral("table"), finding.table == RuleList::Uplink
                                          ? QStringLiteral("uplink")
                                          : QStringLiteral("downlink")},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("text"), findingText(finding, texts)},
        });
    }
    root[QStringLiteral("findings")] = findings;
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

// Uses up to 10 significant digits with 'g', so 1 gives "1 %" and 0.1 gives "0.1 %". An absent
// limit prints none.
QString limitText(const std::optional<double>& limit, const QString& unit) {
    return limit ? QString::number(*limit, 'g', 10) + unit : QStringLiteral("none");
}

// Prints a header and one line per uplink in fixed-width columns. A positive width in arg
// right-aligns, while the negative width of the sent column left-aligns it in 16 characters.
// Absent figures print as a dash.
void printFigures(const DataRateFigures& figures, QTextStream& out) {
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
               .arg(QStringLiteral("row"), 5)
               .arg(QStringLiteral("start"), 6)
               .arg(QStringLiteral("bytes"), 6)
               .arg(QStringLiteral("port"), 5)
               .arg(QStringLiteral("sent"), -16)
               .arg(QStringLiteral("payload"), 8)
               .arg(QStringLiteral("on air ms"), 10)
               .arg(QStringLiteral("air %"), 8)
               .arg(QStringLiteral("s/day"), 10);
    for (const UplinkAirTime& air : figures.uplinks) {
        // Lists every trigger the rule has, joined by commas, as in "every 60 s,change". A rule
        // with no trigger shows never.
        QStringList sent;
        if (air.rule.onTimer)
            sent << QStringLiteral("every %1 s").arg(air.rule.time);
        if (air.rule.onChange)
            sent << QStringLiteral("change");
        if (air.rule.onCommand)
            sent << QStringLiteral("command");
        QString share = air.dutyCyclePercent ? percentText(*air.dutyCyclePercent) : QString(u'-');
        QString perDay = air.airtimeSecondsPerDay
                             ? QString::number(*air.airtimeSecondsPerDay, 'f', 1)
                             : QString(u'-');
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                   .arg(air.row, 5)
                   .arg(air.rule.startByte, 6)
                   .arg(air.rule.numBytes, 6)
                   .arg(air.rule.framePort, 5)
                   .arg(sent.isEmpty() ? QStringLiteral("never") : sent.join(u','), -16)
                   .arg(air.framePayload, 8)
                   .arg(millisecondsText(air.timeOnAirMs), 10)
                   .arg(share, 8)
                   .arg(perDay, 10);
        // The gap note is added only to rows without a duty-cycle share, and only when the review
        // supplies a least gap.
        if (!air.dutyCyclePercent && air.leastGapSeconds)
            out << QStringLiteral("  at least %1 s apart")
                       .arg(QString::number(*air.leastGapSeconds, 'f', 1));
        out << "\n";
    }
    // The totals line closes every table, including the one for the slowest data rate.
    out << QStringLiteral("Timer rules in total: %1 % of the air, %2 s of air per day\n")
               .arg(percentText(figures.totalDutyCyclePercent),
                    QString::number(figures.totalAirtimeSecondsPerDay, 'f', 1));
}

// Text counterpart of reviewJson. It prints a header of band, data rate and limits, then the
// figures table, then a second table for the slowest data rate when present, then the findings or
// a single no-findings line.
void printReview(const RulesReview& review, const TextTable& texts, QTextStream& out) {
    // section(u':', 1) keeps everything after the first colon of the data-rate text, so "A: B"
    // prints as "B".
    out << "Band " << review.band << ", data rate " << review.figures.dataRate << " ("
        << review.figures.dataRateText.section(u':', 1).trimmed() << "), adaptive data rate "
        << (review.adaptiveDataRate ? "on" : "off") << "\n";
    out << "Limits: duty cycle " << limitText(review.limits.dutyCyclePercent, QStringLiteral(" %"))
        << ", longest frame " << limitText(review.limits.dwellMs, QStringLiteral(" ms"))
        << ", fair use " << limitText(review.limits.fairUseSecondsPerDay, QStringLiteral(" s/day"))
        << "\n\n";
    printFigures(review.figures, out);
    if (review.slowest) {
        out << "\nAt the slowest data rate " << review.slowest->dataRate << " ("
            << review.slowest->dataRateText.section(u':', 1).trimmed()
            << "), where adaptive data rate may move the device:\n";
        printFigures(*review.slowest, out);
    }
    out << "\n";
    if (review.findings.empty())
        out << texts[TextNoFindings] << "\n";
    // Each finding prints as its code name, a colon and its text, in the order review.findings
    // holds them.
    for (const ReviewFinding& finding : review.findings)
        out << findingCodeName(finding.code) << ": " << findingText(finding, texts) << "\n";
}

// Reviews the enabled rules of a project as the device receives them: what each uplink rule
// costs on the air and where rules collide. Exit 0 without findings, 1 with findings, 2 when
// the project cannot be read or would not be built.
int runReview(const QStringList& args, Io& io) {
    QString folder;
    bool json = false;
    double fairUse = DefaultFairUseSecondsPerDay;
    // Options may come before or after the folder. --fair-use consumes the next argument, which
    // must be a whole decimal number of 0 or more; decimalNumber accepts a leading plus, so "+30"
    // reads as 30.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--fair-use")) {
            const std::optional<qint64> seconds =
                i + 1 < args.size() ? decimalNumber(args[i + 1]) : std::nullopt;
            if (!seconds || *seconds < 0)
                throw UsageError{QStringLiteral("--fair-use expects whole SECONDS of 0 or more")};
            fairUse = static_cast<double>(*seconds);
            ++i;
        } else if (arg.startsWith(u'-') || !folder.isEmpty()) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(arg)};
        } else {
            folder = arg;
        }
    }
    if (folder.isEmpty())
        throw UsageError{QStringLiteral("expects one PROJECT_DIR")};
    // A path that is not a folder returns ExitError with its own message, without printing the
    // usage.
    if (!QFileInfo(folder).isDir()) {
        io.err << "vaduvizu-cli review: \"" << QDir::toNativeSeparators(folder)
               << "\" is no project folder\n";
        return ExitError;
    }
    const Project project(folder);
    const TextTable texts; // the English texts
    try {
        // What the compiler refuses, the device never receives.
        image::ImageCompiler compiler;
        // The built images are not used here. Building first means a FileError from the build ends
        // the command with ExitError before any review is printed.
        compiler.Build_Images(project);
        ReviewSettings settings = reviewSettings(project.parameters());
        // The --fair-use value, or DefaultFairUseSecondsPerDay when the option is absent, replaces
        // whatever fair-use budget reviewSettings derived.
        settings.fairUseSecondsPerDay = fairUse;
        const RulesReview review =
            reviewRules(settings, reviewRulesOf(project.rules(), settings.variableFramePort));
        // Without a known data rate nothing is written to out. The message names the band, or its
        // numeric code when the band has no name.
        if (!review.dataRateKnown) {
            io.err << "vaduvizu-cli review: "
                   << texts[TextDataRateUnknown]
                          .arg(review.band.isEmpty() ? QString::number(settings.bandCode)
                                                     : review.band)
                          .arg(settings.dataRate)
                   << "\n";
            return ExitError;
        }
        if (json)
            io.out << reviewJson(review, texts);
        else
            printReview(review, texts, io.out);
        // Only the findings decide between ExitOk and ExitFindings.
        return review.findings.empty() ? ExitOk : ExitFindings;
    } catch (const FileError& error) {
        io.err << "vaduvizu-cli review: " << error.message() << "\n";
        return ExitError;
    }
}

} // namespace

// main's usage prints this summary under the name and usage line; the continuation lines carry
// their own indent to line up with it.
extern const Command ReviewCommand{
    "review", "PROJECT_DIR [--json] [--fair-use SECONDS]",
    "review the enabled LoRaWAN rules as the device receives them: time on air, share of the\n"
    "      air and air per day of each uplink rule against the band's duty cycle, longest frame\n"
    "      and a fair-use budget (30 s a day unless given; 0: none), also at the slowest data\n"
    "      rate while adaptive data rate is on, and where rules collide. A report, or one JSON\n"
    "      object with --json; exit 0 without findings, 1 with findings, 2 when the project\n"
    "      cannot be read",
    &runReview};

} // namespace vaduvizu::cli
