/*
 * Checks what a screen reader would be told about the windows, by asking Qt's accessibility
 * interfaces instead of the widgets. One helper shows a window, the other walks its accessible
 * tree and reports visible focusable nodes that cannot be found by name. Dialogs built from
 * templates are tested first as control specs and then as built widgets, while dialogs laid out in
 * code go through the walk alone.
 */
#include "support/QtPrinters.h"
#include "support/WindowFixture.h"
#include "ui/Accessibility.h"
#include "ui/CAlarmDlg.h"
#include "ui/CSleepTimerDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>

namespace {

// Every control that takes the focus can be found by name, walking the tree a
// screen reader is given: a drop-down list, whose name is the value it shows,
// through its label.
void expectNamed(QAccessibleInterface* node, const QString& window) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr) {
            continue;
        }
        const QAccessible::State state = child->state();
        if (state.focusable && !state.invisible) {
            const std::string where = window.toStdString() + ": role " +
                                      std::to_string(child->role()) + " in " +
                                      node->text(QAccessible::Name).toStdString();
            if (child->role() == QAccessible::ComboBox) {
                EXPECT_FALSE(child->relations(QAccessible::Label).isEmpty()) << where;
            } else {
                EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << where;
            }
        }
        // Goes below a child even if it was not checked itself, so a button inside an unfocusable
        // group is still reached.
        expectNamed(child, window);
    }
}

void expectEveryFocusableControlNamed(QWidget& window) {
    // Hidden widgets report themselves invisible and the walk passes over those, so without this
    // the test would succeed having checked nothing.
    window.show();
    expectNamed(QAccessible::queryAccessibleInterface(&window), window.windowTitle());
}

}  // namespace

TEST(AccessibleNamesTest, WordsOfALabelLeaveOutMnemonicsAndTheColon) {
    // A doubled ampersand stands for one real character, so "Rock && Roll:" gives "Rock & Roll",
    // while a single one goes. Blanks go on both sides of the removed colon, turning " Time : "
    // into "Time"; the dots of "New..." stay.
    const struct {
        const char* label;
        const char* words;
    } cases[] = {
        {"Address:", "Address"},
        {"&Search", "Search"},
        {"Stop playing after:", "Stop playing after"},
        {"Rock && Roll:", "Rock & Roll"},
        {"New...", "New..."},
        {" Time : ", "Time"},
        {"", ""},
        {"&", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accessibleWords(QString::fromUtf8(c.label)), QString::fromUtf8(c.words))
            << c.label;
    }
}

TEST(AccessibleNamesTest, EveryControlOfEveryTemplateIsNamedAfterWordsItShows) {
    for (const int id : res::dialogIds()) {
        const DialogSpec& dialogTemplate = res::dialog(id);
        // Collected from the whole template before any check, so the order of label and control in
        // it does not matter.
        QStringList shown;
        for (const ControlSpec& control : dialogTemplate.controls) {
            shown << accessibleWords(control.text);
        }
        for (const ControlSpec& control : dialogTemplate.controls) {
            const bool focusable = (control.style & ws::kTabStop) != 0;
            if (focusable && control.accessibleName.isEmpty()) {
                // The control speaks its own text, as buttons do.
                EXPECT_FALSE(accessibleWords(control.text).isEmpty())
                    << dialogTemplate.caption.toStdString() << " " << control.id;
            }
            // An explicit name must equal the words of some text in the same dialog, so rewording
            // a label without its control's name fails here.
            if (focusable && !control.accessibleName.isEmpty()) {
                EXPECT_TRUE(shown.contains(control.accessibleName))
                    << dialogTemplate.caption.toStdString() << ": "
                    << control.accessibleName.toStdString() << " is no label's words";
            }
        }

        QDialog dialog;
        buildDialog(dialog, dialogTemplate);
        expectEveryFocusableControlNamed(dialog);
    }
}

TEST(AccessibleNamesTest, ALabelBesideAControlLabelsIt) {
    QDialog dialog;
    buildDialog(dialog, res::dialog(res::IDD_CONFIGURATION));
    auto* baudRate = dialogControlAs<QComboBox>(dialog, res::IDC_BAUDRATE);
    ASSERT_NE(baudRate, nullptr);
    const auto labels =
        QAccessible::queryAccessibleInterface(baudRate)->relations(QAccessible::Label);
    // Fatal on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), QStringLiteral("Baudrate"));
}

TEST(AccessibleNamesTest, DialogsLaidOutInCodeNameTheirControls) {
    CSleepTimerDlg sleep(30, 5);
    expectEveryFocusableControlNamed(sleep);
    Stations stations = {{QStringLiteral("First FM"), QStringLiteral("http://127.0.0.1/1")}};
    CAlarmDlg alarm(AlarmSettings{}, stations);
    expectEveryFocusableControlNamed(alarm);
}

TEST(AccessibleNamesTest, MainWindowPresentsItselfAsAWindowAndTheOthersAsDialogs) {
    WindowFixture f;
    COrvantaDlg& window = f.init();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name),
              QStringLiteral("Orvanta"));
    // Declared after the fixture, so it is destroyed before the window it was given.
    CSleepTimerDlg sleep(30, 0, &window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&sleep)->role(), QAccessible::Dialog);
}
