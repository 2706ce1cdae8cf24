#pragma once

#include "ui/ModalHost.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// Answers message boxes and modal dialogs without a display. Every box is
// recorded; answers come from a script, else IDOK (IDYES for a question).
// onOpen, when set, runs while a box or dialog "is open", with the dialog (or
// null for a message box): a test can spin the event loop there to let ticks
// run inside the modal loop, or fill in the dialog's fields.
class FakeModalHost : public ModalHost {
public:
    struct Box {
        QString text;
        QString caption;
        unsigned style;
        QString details;
        QString informative;
    };
    using Answer = std::function<int(QDialog* dialog)>;

    int messageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                   const QString& details = QString(),
                   const QString& informative = QString()) override;
    int runModal(QDialog& dialog) override;

    // Queues the answer to the next box or dialog.
    void answerNext(Answer answer) { m_answers.push_back(std::move(answer)); }
    void answerNext(int result) {
        m_answers.push_back([result](QDialog*) { return result; });
    }

    std::vector<Box> boxes;
    QStringList dialogTitles;
    int depth = 0;     // boxes and dialogs open right now
    int maxDepth = 0;  // the most that were open at once

private:
    int answer(QDialog* dialog, int fallback);
    std::deque<Answer> m_answers;
};
