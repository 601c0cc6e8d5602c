#pragma once

#include <QString>

class QWidget;

namespace vaduvizu {

// The three kinds of message box the windows show. Windows reach them only through this
// interface, so that tests record the messages and choose the answers.
class MessageBoxes {
public:
    // The answer of a question's default button, the one Enter presses.
    enum class Answer { Yes, No };

    virtual ~MessageBoxes() = default;
    virtual void error(QWidget* parent, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& text) = 0;
    // Yes/No question; true for Yes. A question whose Yes discards something the user typed or
    // the file holds makes No its default.
    virtual bool confirm(QWidget* parent, const QString& text, Answer defaultAnswer) = 0;
    bool confirm(QWidget* parent, const QString& text) {
        return confirm(parent, text, Answer::Yes);
    }
};

// The real boxes, modal over parent.
class QtMessageBoxes : public MessageBoxes {
public:
    using MessageBoxes::confirm;
    void error(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text, Answer defaultAnswer) override;
};

} // namespace vaduvizu
