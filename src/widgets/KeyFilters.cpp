#include "widgets/KeyFilters.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace vaduvizu {

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// The text a key press would type; empty for keys that type nothing (arrows, function keys).
QString typedText(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return {};
    return static_cast<QKeyEvent*>(event)->text();
}

class HexKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        // Shortcuts (Ctrl+V and the like) type nothing; some platforms report their letter.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString text = typedText(event);
        return std::any_of(text.begin(), text.end(), [](QChar c) { return !isHexKey(c); });
    }
};

class ChainKeyFilter : public QObject {
public:
    ChainKeyFilter(QLineEdit* next, QChar key, QObject* parent)
        : QObject(parent), m_next(next), m_key(key) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (typedText(event) != QString(m_key))
            return false;
        if (m_next && m_next->isEnabled() && m_next->isVisible() &&
            (m_next->focusPolicy() & Qt::TabFocus))
            m_next->setFocus(Qt::TabFocusReason); // selects the octet, as Tab would
        return true;
    }

private:
    QLineEdit* m_next;
    QChar m_key;
};

} // namespace

bool isHexKey(QChar character) {
    const char16_t c = character.unicode();
    return c <= 32 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') ||
           (c >= u'a' && c <= u'f');
}

void upperCaseInput(QLineEdit* box) {
    box->setValidator(new UpperCaseValidator(box));
}

void filterHexKeys(QLineEdit* box) {
    box->installEventFilter(new HexKeyFilter(box));
}

void chainOnKey(const std::vector<QLineEdit*>& chain, QChar key) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
        QLineEdit* next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
        chain[i]->installEventFilter(new ChainKeyFilter(next, key, chain[i]));
    }
}

} // namespace vaduvizu
