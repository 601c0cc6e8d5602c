/*
 * Marks captions with keyboard mnemonics and names inputs for screen readers. withMnemonics asks
 * mnemonicCandidates for each caption's positions, takes the first position whose case-folded
 * character no earlier caption took, and rebuilds the text with "&" before that character.
 * withoutMnemonic strips that marking again, and nameInputsByTheirLabels applies it to label and
 * button texts.
 */
#include "widgets/Accessibility.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QWidget>
#include <optional>
#include <vector>

namespace vaduvizu {

namespace {

// A letter or digit at the start of the text or right after a character that is neither.
bool isWordInitial(const QString& text, qsizetype i) {
    return text[i].isLetterOrNumber() && (i == 0 || !text[i - 1].isLetterOrNumber());
}

// The places a mnemonic may take, best first: the initials of the words, then the other
// letters and digits.
std::vector<qsizetype> mnemonicCandidates(const QString& caption) {
    std::vector<qsizetype> candidates;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (isWordInitial(caption, i))
            candidates.push_back(i);
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i].isLetterOrNumber() && !isWordInitial(caption, i))
            candidates.push_back(i);
    return candidates;
}

} // namespace

QStringList withMnemonics(const QStringList& captions) {
    // Shared across captions so later captions avoid the letters earlier ones took. For {"Save",
    // "Save as"} the result is "&Save" then "Save &as": S is taken, so the next initial, a, is
    // used.
    QSet<QString> taken; // case-folded
    QStringList shown;
    for (const QString& caption : captions) {
        std::optional<qsizetype> chosen;
        for (const qsizetype i : mnemonicCandidates(caption)) {
            const QString letter = QString(caption[i]).toCaseFolded();
            if (!taken.contains(letter)) {
                taken.insert(letter);
                chosen = i;
                break;
            }
        }
        QString text;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (chosen == i)
                text += QLatin1Char('&');
            text += caption[i];
            // A literal "&" is doubled so it shows as itself: "R&D" becomes "&R&&D".
            if (caption[i] == QLatin1Char('&'))
                text += QLatin1Char('&');
        }
        shown << text;
    }
    return shown;
}

QString withoutMnemonic(const QString& caption) {
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the mark and keeps the character after it, so "A&&B" gives "A&B"; a final "&"
        // stays as it is.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

void nameInputsByTheirLabels(QWidget& window) {
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (QWidget* input = label->buddy())
            input->setAccessibleName(withoutMnemonic(label->text()));
    // Runs after the labels, so a check box that is also a label's buddy ends up named by its own
    // caption.
    for (QAbstractButton* box : window.findChildren<QAbstractButton*>())
        if (qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box))
            box->setAccessibleName(withoutMnemonic(box->text()));
}

} // namespace vaduvizu
