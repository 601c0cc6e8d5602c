/*
 * Checks a language file for lines that the loader ignores or reads differently from how they
 * look, and passes each finding to a callback as it arises. LineLinter reads every line with the
 * same readLanguageLine the loader uses. It turns ignored lines into findings, except plain
 * comments, and remembers which line last set each entry so that repeats are flagged. For files
 * detected as Windows-1252, a first pass over the raw bytes finds lines that are valid UTF-8, and
 * each such finding follows the linter's findings for that line. lintLanguageText applies only the
 * per-line checks to text that is already decoded.
 */
#include "texts/LanguageLint.h"

#include "common/FileLimits.h"
#include "texts/LanguageFileFormat.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <vector>

namespace vaduvizu {

namespace {

// Explains the index rule when the character before "=" was a real character, not a blank.
QString droppedNote(const LanguageLine& reading) {
    // A blank or control before "=" is dropped without changing the index, so it needs no note.
    if (isTrimmedAway(reading.droppedBeforeEquals))
        return {};
    return QStringLiteral(" (the character \"%1\" directly before \"=\" is not read as part of "
                          "the index; put a blank before \"=\")")
        .arg(reading.droppedBeforeEquals);
}

// The line number is left at 0 here for the caller to fill in. Applies yields an empty finding,
// but LineLinter never asks for one in that case.
LintFinding ignoredLine(QStringView line, const LanguageLine& reading) {
    switch (reading.outcome) {
    case LineOutcome::NotAnEntry:
        // A lower-case or mixed-case "str" gets its own finding because only upper case is read.
        if (line.startsWith(u"STR", Qt::CaseInsensitive))
            return {0, LintKind::LowerCaseStr,
                    QStringLiteral("ignored: begins with \"%1\"; only upper-case \"STR\" is read")
                        .arg(line.first(3))};
        return {0, LintKind::NotAnEntry, QStringLiteral("ignored: does not begin with \"STR\"")};
    case LineOutcome::NoEquals:
        return {0, LintKind::NoEquals, QStringLiteral("ignored: no \"=\" after the index")};
    case LineOutcome::IndexNotANumber:
        if (reading.indexChars.isEmpty())
            return {0, LintKind::IndexNotANumber,
                    QStringLiteral("ignored: no index between \"STR\" and \"=\"") +
                        droppedNote(reading)};
        return {0, LintKind::IndexNotANumber,
                QStringLiteral("ignored: index \"%1\" is not a decimal number")
                        .arg(reading.indexChars) +
                    droppedNote(reading)};
    case LineOutcome::IndexOutOfRange:
        return {0, LintKind::IndexOutOfRange,
                QStringLiteral("ignored: index %1 lies outside 0 to %2")
                        .arg(reading.indexChars)
                        .arg(TextTable::Size - 1) +
                    droppedNote(reading)};
    case LineOutcome::EmptyText:
        return {0, LintKind::EmptyText, QStringLiteral("ignored: no text after \"=\"")};
    case LineOutcome::OnlyComment:
        return {0, LintKind::OnlyComment,
                QStringLiteral("ignored: the text is only a comment (\"/#/\")")};
    case LineOutcome::TextTooLong:
        return {0, LintKind::TextTooLong,
                QStringLiteral("ignored: the text of entry %1 holds %2 characters, more than "
                               "the %3 a text may hold")
                    .arg(reading.index)
                    .arg(reading.textLength)
                    .arg(MaxLanguageTextLength)};
    case LineOutcome::Applies:
        break;
    }
    return {};
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// In a file read as Windows-1252, lines whose non-ASCII bytes are valid UTF-8 were most likely
// written as UTF-8 and come out garbled ("Ã¤" for "ä").
struct Utf8Lines {
    std::vector<int> numbers; // ascending
    int firstInvalid = 0;
};

// Runs over the raw bytes before decoding. ASCII-only lines are skipped because they read the same
// either way. Only the first non-ASCII line that is not valid UTF-8 is kept, to be cited in each
// finding.
Utf8Lines utf8LinesReadAsWindows1252(QByteArrayView bytes) {
    Utf8Lines result;
    forEachLine(bytes, [&](QByteArrayView line, int number) {
        if (isAscii(line))
            return;
        if (line.isValidUtf8())
            result.numbers.push_back(number);
        else if (result.firstInvalid == 0)
            result.firstInvalid = number;
    });
    return result;
}

LintFinding utf8LineFinding(int number, int firstInvalid) {
    return {number, LintKind::Utf8ReadAsWindows1252,
            QStringLiteral("this line is written in UTF-8, but line %1 is not valid UTF-8, so "
                           "the whole file is read as Windows-1252 and the non-ASCII characters "
                           "of this line come out garbled")
                .arg(firstInvalid)};
}

} // namespace

// LineLinter consults this only for lines that are no entry, so a line starting with "#" or "[" is
// silenced, while a misspelled "str" line still gets reported.
bool isObviousComment(QStringView line) {
    const QStringView trimmed = trimLanguageText(line);
    return trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#') ||
           trimmed.startsWith(u"//") || trimmed.startsWith(u"/#/") || trimmed.startsWith(u'[');
}

namespace {

// Judges the lines of one file, in order.
class LineLinter {
public:
    explicit LineLinter(const LintReport& report) : m_report(report) {}

    // The line is trimmed here as well, so that ignoredLine's "str" check, its first three
    // characters and the comment test all see the text the loader judged.
    void line(QStringView rawLine, int number) {
        const QStringView line = trimLanguageText(rawLine);
        const LanguageLine reading = readLanguageLine(line);
        if (!reading.applies()) {
            if (reading.outcome == LineOutcome::NotAnEntry && isObviousComment(line))
                return;
            LintFinding finding = ignoredLine(line, reading);
            finding.line = number;
            m_report(finding);
            return;
        }
        if (!isTrimmedAway(reading.droppedBeforeEquals))
            m_report({number, LintKind::DroppedBeforeEquals,
                      QStringLiteral("sets entry %1: the character \"%2\" directly before \"=\" is "
                                     "not read as part of the index; put a blank before \"=\"")
                          .arg(reading.index)
                          .arg(reading.droppedBeforeEquals)});
        if (const QStringView lost = trimLanguageText(reading.cutAfterMark); !lost.isEmpty())
            m_report({number, LintKind::TextCutAtMark,
                      QStringLiteral("the text of entry %1 ends at \"\u00B6\"; \"%2\" "
                                     "after it is dropped")
                          .arg(reading.index)
                          .arg(lost)});
        int& earlier = m_lineOfEntry[reading.index];
        if (earlier != 0)
            m_report({number, LintKind::SetAgain,
                      QStringLiteral("sets entry %1 again and replaces line %2")
                          .arg(reading.index)
                          .arg(earlier)});
        earlier = number;
    }

private:
    const LintReport& m_report;
    std::vector<int> m_lineOfEntry = std::vector<int>(TextTable::Size, 0);
};

} // namespace

void forEachLintFinding(QByteArrayView bytes, const LintReport& report) {
    // In a Windows-1252 file, the lines written in UTF-8 follow the findings of the linter on
    // the same line.
    Utf8Lines utf8Lines;
    // Only a Windows-1252 file can garble lines this way. Both passes number lines alike because
    // no mark is stripped from such a file and both cut at the same break bytes.
    if (detectLanguageFileEncoding(bytes) == LanguageFileEncoding::Windows1252)
        utf8Lines = utf8LinesReadAsWindows1252(bytes);
    auto nextUtf8Line = utf8Lines.numbers.cbegin();
    LineLinter linter(report);
    forEachLanguageLine(bytes, [&](QStringView line, int number) {
        linter.line(line, number);
        // The numbers are ascending and lines arrive in order, so a single iterator that advances
        // on each match reports every UTF-8 line once.
        if (nextUtf8Line != utf8Lines.numbers.cend() && *nextUtf8Line == number) {
            report(utf8LineFinding(number, utf8Lines.firstInvalid));
            ++nextUtf8Line;
        }
    });
}

QList<LintFinding> lintLanguageFile(QByteArrayView bytes) {
    QList<LintFinding> findings;
    forEachLintFinding(bytes,
                       [&findings](const LintFinding& finding) { findings.append(finding); });
    return findings;
}

QList<LintFinding> lintLanguageText(QStringView text) {
    QList<LintFinding> findings;
    // report must outlive the linter, because LineLinter keeps only a reference to it.
    LintReport report = [&findings](const LintFinding& finding) { findings.append(finding); };
    LineLinter linter(report);
    // Decoded text has no bytes left to test, so no UTF-8 findings arise here.
    forEachLine(text, [&linter](QStringView line, int number) { linter.line(line, number); });
    return findings;
}

} // namespace vaduvizu
