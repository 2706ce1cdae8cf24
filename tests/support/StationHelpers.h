#pragma once

#include "common/AtomicFile.h"
#include "fakes/FakeDownloader.h"
#include "fakes/FakeModalHost.h"
#include "stations/SettingsFile.h"
#include "stations/Station.h"
#include "stations/StationsFile.h"
#include "stations/TextFile.h"
#include "ui/CEditStationDlg.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>

#include <functional>

// Helpers for tests of the station list and its files, in the test's working directory.

inline void writeStationsFile(const Stations& stations) {
    saveFileAtomically(kStationsFileName, encodeStations(stations));
}

inline QByteArray fileBytes(const QString& name) {
    return readWholeFile(name).value_or(QByteArray());
}

// The stream server that station's playlist names.
inline QString streamOf(const Station& station) {
    return station.address + QStringLiteral("/stream");
}

// Every station's address serves a playlist of one server.
inline void servePlaylists(FakeDownloader& downloader, const Stations& stations) {
    for (const Station& station : stations) {
        downloader.bodies[station.address] =
            QByteArray("[playlist]\r\nNumberOfEntries=1\r\nFile1=") + streamOf(station).toUtf8() +
            QByteArray("\r\n");
    }
}

// Answers the next modal dialog as a station editor: it is shown (so its
// fields are filled), act() works it like a user, and the result is read as
// the real modal host reads it.
inline FakeModalHost::Answer editorAnswer(std::function<void(CEditStationDlg&)> act) {
    return [act = std::move(act)](QDialog* dialog) {
        auto* editor = qobject_cast<CEditStationDlg*>(dialog);
        if (!editor) {
            return 0;
        }
        editor->show();
        act(*editor);
        editor->hide();
        return editor->result() == QDialog::Accepted ? 1 : 2;
    };
}
