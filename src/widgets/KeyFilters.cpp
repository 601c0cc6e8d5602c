/*
 * Adapts line edits through validators and event filters. Each helper creates its filter or
 * validator as a child of the box, so it lives and dies with the box. A filter returns true to eat
 * an event before the box sees it. PasteFilter routes every paste through its cleaner, and
 * pasteFilteredMenu finds that filter by object name so the context menu's paste goes the same
 * way.
 */
#include "widgets/KeyFilters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QValidator>

namespace vaduvizu {

namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Upper-cases the whole text in place and accepts it, so input is only ever changed, never
    // rejected.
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
        // True eats the event: a typed character outside isHexKey drops the whole key. Non-key
        // events type nothing and pass through.
        return std::any_of(text.begin(), text.end(), [](QChar c) { return !isHexKey(c); });
    }
};

class ChainKeyFilter : public QObject {
public:
    ChainKeyFilter(QLineEdit* next, QChar key, QObject* parent)
        : QObject(parent), m_next(next), m_key(key) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // Only a key whose typed text is exactly m_key is handled; everything else passes to the
        // box.
        if (typedText(event) != QString(m_key))
            return false;
        // A disabled, hidden or Tab-unreachable next box leaves the focus where it is.
        if (m_next && m_next->isEnabled() && m_next->isVisible() &&
            (m_next->focusPolicy() & Qt::TabFocus))
            m_next->setFocus(Qt::TabFocusReason); // selects the octet, as Tab would
        return true;
    }

private:
    QLineEdit* m_next;
    QChar m_key;
};

class PasteFilter : public QObject {
public:
    PasteFilter(QLineEdit* box, PasteCleaner clean, std::function<void()> refused)
        : QObject(box), m_box(box), m_clean(std::move(clean)), m_refused(std::move(refused)) {
        setObjectName(QString::fromLatin1(Name));
    }
    // Found by its name: the filters have no meta-object of their own.
    static constexpr char Name[] = "vaduvizu_paste_filter";

    void paste(const QString& text) {
        const std::optional<QString> cleaned = m_clean(text);
        // A paste the box cannot take whole is refused: cut short it would be another value.
        const qsizetype kept = m_box->text().size() - m_box->selectedText().size();
        if (!cleaned || kept + cleaned->size() > m_box->maxLength()) {
            m_refused();
            return;
        }
        m_box->insert(*cleaned);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // Only the events below reach the box as a line edit: the others also come while it is
        // being destroyed, when it is a line edit no more.
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ContextMenu && type != QEvent::Drop &&
             type != QEvent::MouseButtonRelease) ||
            m_box->isReadOnly())
            return false;
        switch (type) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
                paste(QApplication::clipboard()->text());
                return true;
            }
            return false;
        case QEvent::ContextMenu: {
            QMenu* menu = pasteFilteredMenu(m_box);
            // Freed when closed, since popup returns at once and nothing else deletes the menu.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData()->hasText())
                return false;
            // Moves the cursor to the drop point so the text is inserted there.
            m_box->setCursorPosition(m_box->cursorPositionAt(drop->position().toPoint()));
            paste(drop->mimeData()->text());
            drop->acceptProposedAction();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                QApplication::clipboard()->supportsSelection()) {
                paste(QApplication::clipboard()->text(QClipboard::Selection));
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    QLineEdit* m_box;
    PasteCleaner m_clean;
    std::function<void()> m_refused;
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
        // Each filter is a child of its own box; the last filter gets no next box.
        chain[i]->installEventFilter(new ChainKeyFilter(next, key, chain[i]));
    }
}

void filterPastes(QLineEdit* box, PasteCleaner clean, std::function<void()> refused) {
    box->installEventFilter(new PasteFilter(box, std::move(clean), std::move(refused)));
}

QMenu* pasteFilteredMenu(QLineEdit* box) {
    QMenu* menu = box->createStandardContextMenu();
    // Null when filterPastes was never called on box; the standard paste is then left unchanged.
    auto* filter = static_cast<PasteFilter*>(box->findChild<QObject*>(
        QString::fromLatin1(PasteFilter::Name), Qt::FindDirectChildrenOnly));
    for (QAction* action : menu->actions()) {
        // The standard menu's paste, as Qt words it (the shortcut follows a tab).
        if (filter && action->text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste")) {
            action->setObjectName(QStringLiteral("edit-paste"));
            // Drops the standard connection so only the filter's paste runs. The filter is the
            // context of the new connection, so that connection ends with the filter.
            action->disconnect();
            QObject::connect(action, &QAction::triggered, filter,
                             [filter] { filter->paste(QApplication::clipboard()->text()); });
        }
    }
    const QList<QAction*> own = box->actions();
    // The separator is added only when the box has actions of its own.
    if (!own.isEmpty()) {
        menu->addSeparator();
        menu->addActions(own);
    }
    return menu;
}

} // namespace vaduvizu
