/*
 * Both entry points log what was opened and then go through answer(), which runs the next scripted
 * answer or returns the caller's fallback.
 */
#include "fakes/FakeModalHost.h"

#include <QDialog>

int FakeModalHost::answer(QDialog* dialog, int fallback) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    int result = fallback;
    if (!m_answers.empty()) {
        // Taken off the queue before it runs, so a box opened from inside the answer gets the
        // following entry.
        Answer next = std::move(m_answers.front());
        m_answers.pop_front();
        result = next(dialog);
    }
    --depth;
    return result;
}

int FakeModalHost::messageBox(QWidget*, const QString& text, const QString& caption, unsigned style,
                              const QString& details, const QString& informative) {
    boxes.push_back({text, caption, style, details, informative});
    return answer(nullptr, (style & 0x0Fu) == MB_YESNO ? IDYES : IDOK);
}

int FakeModalHost::runModal(QDialog& dialog) {
    dialogTitles.push_back(dialog.windowTitle());
    return answer(&dialog, IDCANCEL);
}
