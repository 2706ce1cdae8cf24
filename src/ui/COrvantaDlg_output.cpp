// Where the audio goes: the Output menus, the output named beside the
// station, and the word that this computer stands in for a lost output.
#include "session/OutputRouter.h"
#include "ui/COrvantaDlg.h"
#include "ui/Resources.h"

#include <QAction>
#include <QMenu>

namespace {

// Lets the user choose where the audio goes and shows the result. One table supplies the items for
// the menus; a chosen item leads to a handler, which submits the choice to the session's output
// router. The router answers by signals: a new shown output redraws the station line, and a
// fallback is announced. The check marks are read back from the router.
constexpr unsigned kFellBackSeconds = 10;

struct OutputItem {
    int id;
    OutputKind kind;
    const char* text;
};
constexpr OutputItem kOutputItems[] = {
    {res::ID_OUTPUT_LOCAL, OutputKind::Local, "This computer"},
    {res::ID_OUTPUT_SNAPCAST, OutputKind::Snapcast, "Snapcast server"},
};

}  // namespace

void COrvantaDlg::createOutputView() {
    OutputRouter& output = m_session.output();
    connect(&output, &OutputRouter::shownOutputChanged, this, [this] { showStationPlaying(); });
    connect(&output, &OutputRouter::fellBack, this, [this](const QString& text) {
        // The notification is tried only while the window is hidden with its tray icon shown; if
        // it cannot be shown, the text goes to the state line instead.
        if (isHidden() && m_trayIcon.isIconShown() &&
            m_trayIcon.ShowBalloon(text, QStringLiteral("Orvanta"), NIIF_WARNING,
                                   kFellBackSeconds)) {
            return;
        }
        setStateText(text);
    });
}

void COrvantaDlg::addOutputActions(QMenu& menu, bool withData) {
    for (const OutputItem& item : kOutputItems) {
        QAction* action = menu.addAction(QString::fromLatin1(item.text));
        action->setCheckable(true);
        if (withData) {
            action->setData(item.id);
        } else {
            const int id = item.id;
            connect(action, &QAction::triggered, this,
                    [this, id] { dispatch(Notification::Command, id); });
        }
    }
    updateOutputActions(menu);
    // A click toggles a checkable item by itself, so choosing the current output again would
    // uncheck it; refreshing before the menu opens restores the marks.
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] { updateOutputActions(menu); });
}

void COrvantaDlg::updateOutputActions(QMenu& menu) const {
    const OutputKind chosen = m_session.output().chosen();
    for (QAction* action : menu.actions()) {
        for (const OutputItem& item : kOutputItems) {
            // Items are recognised by their text, so other entries in the menu are left alone, but
            // a label changed outside the table would no longer match.
            if (action->text() == QString::fromLatin1(item.text)) {
                action->setChecked(item.kind == chosen);
            }
        }
    }
}

void COrvantaDlg::Handler_OutputLocal() {
    submitWork([this] { m_session.output().choose(OutputKind::Local); });
}

void COrvantaDlg::Handler_OutputSnapcast() {
    submitWork([this] { m_session.output().choose(OutputKind::Snapcast); });
}

QString COrvantaDlg::outputSuffix() const {
    const QString shown = m_session.output().shownOutput();
    return shown.isEmpty() ? QString() : QStringLiteral(" on ") + shown;
}
