#pragma once

#include "stations/Station.h"

#include <QString>

#include <optional>

// What a station operation asks of the view that shows the list.
struct StationChange {
    bool rebuild = false;         // the list changed: show it anew (with no selection)
    int selection = -1;           // the selection afterwards, -1 for none
    std::optional<QString> play;  // the address to start, once the selection is set
    int playRow = -1;             // the row whose station that is: it names the request
    bool save = false;            // the stations file must be written
};

// The user's ordered radio stations and the operations on them. Each
// operation takes the selection the view shows (-1 for none) and answers what
// the view has to do; an operation that does nothing answers the selection it
// was given and nothing else. There is no wrap-around at either end.
class StationList {
public:
    StationList() = default;
    StationList(Stations stations) : m_stations(std::move(stations)) {}
    StationList(std::initializer_list<Station> stations) : m_stations(stations) {}

    const Stations& stations() const { return m_stations; }
    int count() const { return static_cast<int>(m_stations.size()); }
    bool contains(int index) const { return index >= 0 && index < count(); }
    const Station& at(int index) const { return m_stations.at(static_cast<std::size_t>(index)); }
    void append(const Stations& stations);

    // The name a request for address is shown under: the shown name of the
    // last station with exactly that address, else "User's station".
    QString nameForAddress(const QString& address) const;
    // The station a request for address plays as, by the same rule: the last
    // one with that address; -1 when none has it.
    int indexForAddress(const QString& address) const;
    // Where a station played from row now is, after moves, removals and
    // edits: the row nearest to row holding exactly that station, else row
    // itself when it still has the station's address (its name was edited);
    // -1 when it is gone.
    int rowOf(const Station& station, int row) const;

    StationChange add(const Station& station);
    // Adds the station and selects it, unless a station with its address is
    // listed already: then that one (the last, as for a request) is selected
    // and nothing is added or saved.
    StationChange addOrSelect(const Station& station);
    // Edit and Remove take the index noted when the user began, which may no
    // longer be the selection.
    StationChange replace(int index, const Station& station, int selection);
    StationChange remove(int index, int selection);
    StationChange moveUp(int selection);
    StationChange moveDown(int selection);
    StationChange previous(int selection) const;
    StationChange next(int selection) const;
    StationChange playSelected(int selection) const;

    bool operator==(const StationList&) const = default;

private:
    // The index delta places from selection, when both are stations.
    std::optional<int> neighbour(int selection, int delta) const;
    StationChange step(int selection, int delta) const;
    StationChange move(int selection, int delta);

    Stations m_stations;
};
