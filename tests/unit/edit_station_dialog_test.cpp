#include "support/CaseName.h"
#include "ui/CEditStationDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalHost.h"
#include "ui/Resources.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

struct ExpectedControl {
    int id;
    const char* kind;
    const char* text;
    QRect dlu;
};

TEST(EditStationTemplate, MatchesTheResource) {
    CEditStationDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Add/Edit station..."));
    const DialogUnits units(dialogFont());
    EXPECT_EQ(dlg.size(), QSize(units.toPixelsX(224), units.toPixelsY(103)));

    const ExpectedControl addressed[] = {
        {1022, "QLineEdit", "", {64, 9, 153, 14}},
        {1001, "QLineEdit", "", {64, 27, 153, 14}},
        {1045, "QComboBox", "", {64, 45, 153, 14}},
        {1060, "QPushButton", "Logo...", {64, 63, 50, 14}},
        {1, "QPushButton", "OK", {113, 82, 50, 14}},
        {2, "QPushButton", "Cancel", {167, 82, 50, 14}},
    };
    for (const ExpectedControl& expected : addressed) {
        QWidget* control = dialogControl(dlg, expected.id);
        ASSERT_NE(control, nullptr) << expected.id;
        EXPECT_STREQ(control->metaObject()->className(), expected.kind) << expected.id;
        QRect place = units.toPixels(expected.dlu);
        if (qobject_cast<QComboBox*>(control)) {
            // A drop-down list is as high as its font needs.
            place.setHeight(control->sizeHint().height());
        }
        EXPECT_EQ(control->geometry(), place) << expected.id;
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(expected.text));
        }
    }
    EXPECT_TRUE(dialogControlAs<QPushButton>(dlg, 1)->isDefault());
    EXPECT_FALSE(dialogControlAs<QPushButton>(dlg, 2)->isDefault());
    EXPECT_EQ(dlg.m_editName, dialogControl(dlg, 1022));
    EXPECT_EQ(dlg.m_editAddress, dialogControl(dlg, 1001));
    EXPECT_EQ(dlg.m_editName->nextInFocusChain(), dlg.m_editAddress);
    EXPECT_EQ(dlg.m_comboEncoding, dialogControl(dlg, 1045));

    QStringList labels;
    for (const QLabel* label : dlg.findChildren<QLabel*>()) {
        labels << label->text();
    }
    // The template's labels, then the one that says why OK is not offered.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Station name"), QStringLiteral("Address"),
                                   QStringLiteral("Title encoding"),
                                   QStringLiteral("An address is needed.")}));
}

// Runs the editor through the real modal host; act() works it while it is open.
int runEditor(CEditStationDlg& dlg, const std::function<void(CEditStationDlg&)>& act) {
    QTimer::singleShot(0, &dlg, [&dlg, &act] { act(dlg); });
    QtModalHost host;
    return host.runModal(dlg);
}

void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

struct CloseCase {
    const char* name;
    std::function<void(CEditStationDlg&)> close;
    int result;
    bool keepsEdits;
};

class EditStationClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(EditStationClose, OnlyOkCopiesTheFields) {
    CEditStationDlg dlg;
    dlg.m_name = QStringLiteral("Old name");
    dlg.m_address = QStringLiteral("http://127.0.0.1/old.pls");
    QString shownName;
    QString shownAddress;
    const int result = runEditor(dlg, [&](CEditStationDlg& d) {
        shownName = d.m_editName->text();
        shownAddress = d.m_editAddress->text();
        typeInto(d.m_editName, QStringLiteral("New name"));
        typeInto(d.m_editAddress, QStringLiteral("http://127.0.0.1/new.pls"));
        GetParam().close(d);
    });
    EXPECT_EQ(shownName, QStringLiteral("Old name"));
    EXPECT_EQ(shownAddress, QStringLiteral("http://127.0.0.1/old.pls"));
    EXPECT_EQ(result, GetParam().result);
    if (GetParam().keepsEdits) {
        EXPECT_EQ(dlg.getStationName(), QStringLiteral("New name"));
        EXPECT_EQ(dlg.getAddress(), QStringLiteral("http://127.0.0.1/new.pls"));
    } else {
        EXPECT_EQ(dlg.getStationName(), QStringLiteral("Old name"));
        EXPECT_EQ(dlg.getAddress(), QStringLiteral("http://127.0.0.1/old.pls"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EditStationClose,
    ::testing::Values(
        CloseCase{"OkButton",
                  [](CEditStationDlg& d) { dialogControlAs<QPushButton>(d, 1)->click(); }, IDOK,
                  true},
        CloseCase{"EnterInTheAddressField",
                  [](CEditStationDlg& d) { QTest::keyClick(d.m_editAddress, Qt::Key_Return); },
                  IDOK, true},
        CloseCase{"CancelButton",
                  [](CEditStationDlg& d) { dialogControlAs<QPushButton>(d, 2)->click(); }, IDCANCEL,
                  false},
        CloseCase{"Escape", [](CEditStationDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                  IDCANCEL, false},
        CloseCase{"CloseBox", [](CEditStationDlg& d) { d.close(); }, IDCANCEL, false}),
    CaseName());

TEST(EditStationFields, StartEmptyAndFocusTheName) {
    CEditStationDlg dlg;
    QWidget* focused = nullptr;
    const int result = runEditor(dlg, [&focused](CEditStationDlg& d) {
        focused = d.focusWidget();
        d.m_editAddress->setText(QStringLiteral("http://127.0.0.1/a.pls"));
        dialogControlAs<QPushButton>(d, 1)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(focused, dlg.m_editName);
    EXPECT_TRUE(dlg.getStationName().isEmpty());
    EXPECT_EQ(dlg.getAddress(), QStringLiteral("http://127.0.0.1/a.pls"));
}

const char* const kOld = "http://127.0.0.1/old.pls";
const char* const kNew = "http://127.0.0.1/new.pls";

struct AddressCase {
    const char* name;
    const char* address;  // typed over the station's own
    bool offered;         // OK can end the dialog
    const char* kept;     // the address afterwards
};

class EditStationAddress : public ::testing::TestWithParam<AddressCase> {};

// A station without an address could never play: OK is not offered, and the
// dialog says why, until the field holds more than blanks.
TEST_P(EditStationAddress, OkOnlyWithAnAddress) {
    const AddressCase& c = GetParam();
    CEditStationDlg dlg;
    dlg.m_name = QStringLiteral("Old name");
    dlg.m_address = QString::fromUtf8(kOld);
    bool enabled = false;
    QString reason;
    const int result = runEditor(dlg, [&](CEditStationDlg& d) {
        EXPECT_TRUE(d.reasonText().isEmpty());
        typeInto(d.m_editAddress, QString::fromUtf8(c.address));
        if (QString::fromUtf8(c.address).isEmpty()) {
            QTest::keyClick(d.m_editAddress, Qt::Key_Delete);
        }
        auto* ok = dialogControlAs<QPushButton>(d, 1);
        enabled = ok->isEnabled();
        reason = d.reasonText();
        QTest::keyClick(d.m_editAddress, Qt::Key_Return);
        ok->click();
        if (d.isVisible()) {
            d.reject();
        }
    });
    EXPECT_EQ(enabled, c.offered);
    EXPECT_EQ(reason, c.offered ? QString() : QStringLiteral("An address is needed."));
    EXPECT_EQ(result, c.offered ? IDOK : IDCANCEL);
    EXPECT_EQ(dlg.getAddress(), QString::fromUtf8(c.kept));
}

INSTANTIATE_TEST_SUITE_P(Addresses, EditStationAddress,
                         ::testing::Values(AddressCase{"Empty", "", false, kOld},
                                           AddressCase{"OnlyBlanks", "   ", false, kOld},
                                           AddressCase{"Given", kNew, true, kNew},
                                           // Kept as typed, as every text of a station is.
                                           AddressCase{"BlanksAround", " http://127.0.0.1/b ", true,
                                                       " http://127.0.0.1/b "}),
                         CaseName());

TEST(EditStationAddress, AStationWithoutAddressOpensWithOkNotOffered) {
    CEditStationDlg dlg;
    dlg.m_name = QStringLiteral("Half a station");
    bool enabled = true;
    QString reason;
    runEditor(dlg, [&](CEditStationDlg& d) {
        enabled = dialogControlAs<QPushButton>(d, 1)->isEnabled();
        reason = d.reasonText();
        d.reject();
    });
    EXPECT_FALSE(enabled);
    EXPECT_EQ(reason, QStringLiteral("An address is needed."));
}

TEST(EditStationFields, APastedLineBreakKeepsTheFirstLine) {
    CEditStationDlg dlg;
    runEditor(dlg, [](CEditStationDlg& d) {
        QApplication::clipboard()->setText(QStringLiteral("Radio One\r\nhttp://127.0.0.1/1.pls"));
        d.m_editName->paste();
        QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1/2.pls\nmore"));
        d.m_editAddress->paste();
        dialogControlAs<QPushButton>(d, 1)->click();
    });
    EXPECT_EQ(dlg.getStationName(), QStringLiteral("Radio One"));
    EXPECT_EQ(dlg.getAddress(), QStringLiteral("http://127.0.0.1/2.pls"));
}

// "Automatic" shows what it has guessed; OK takes the encoding chosen, and
// Cancel keeps the caller's.
TEST(EditStationFields, TheTitleEncodingIsShownAndChosen) {
    CEditStationDlg dlg;
    dlg.m_address = QStringLiteral("http://127.0.0.1/kino.pls");
    dlg.m_guessedEncoding = "windows-1251";
    QStringList offered;
    runEditor(dlg, [&offered](CEditStationDlg& d) {
        for (int i = 0; i < d.m_comboEncoding->count(); ++i) {
            offered << d.m_comboEncoding->itemText(i);
        }
        d.m_comboEncoding->setCurrentIndex(d.m_comboEncoding->findData(QByteArray("Shift_JIS")));
        dialogControlAs<QPushButton>(d, 1)->click();
    });
    ASSERT_EQ(offered.size(), 16);
    EXPECT_EQ(offered.front(), QStringLiteral("Automatic: Cyrillic (Windows-1251)"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Korean (EUC-KR/CP949)")));
    EXPECT_EQ(dlg.m_encoding, QByteArray("Shift_JIS"));

    QString shown;
    runEditor(dlg, [&shown](CEditStationDlg& d) {
        shown = d.m_comboEncoding->currentText();
        d.m_comboEncoding->setCurrentIndex(0);
        dialogControlAs<QPushButton>(d, 2)->click();
    });
    EXPECT_EQ(shown, QStringLiteral("Japanese (Shift-JIS)"));
    EXPECT_EQ(dlg.m_encoding, QByteArray("Shift_JIS"));
}

TEST(EditStationFields, TextsFromTheCallerAreNotChangedUnlessEdited) {
    CEditStationDlg dlg;
    dlg.m_name = QStringLiteral("Odd\rname");
    dlg.m_address = QStringLiteral("http://127.0.0.1/odd.pls");
    runEditor(dlg, [](CEditStationDlg& d) { dialogControlAs<QPushButton>(d, 1)->click(); });
    EXPECT_EQ(dlg.getStationName(), QStringLiteral("Odd\rname"));
}

}  // namespace
