/*
 * Keeps the ordered stations and answers each operation with a StationChange for the view to carry
 * out; nothing here draws, plays or writes a file itself. Edits alter m_stations first and answer
 * through rebuilt(), which asks for a redraw and a save, while steps and refused operations start
 * from unchanged(). Moving and stepping share neighbour() as their one range check. Where an
 * address is listed twice, lookups by address take the last.
 */
#include "stations/StationList.h"

#include <cstdlib>
#include <utility>

namespace {

StationChange unchanged(int selection) {
    StationChange change;
    change.selection = selection;
    return change;
}

// The default of -1 clears the selection, as after add, replace and remove.
StationChange rebuilt(int selection = -1) {
    StationChange change;
    change.rebuild = true;
    change.selection = selection;
    change.save = true;
    return change;
}

}  // namespace

void StationList::append(const Stations& stations) {
    m_stations.insert(m_stations.end(), stations.begin(), stations.end());
}

int StationList::indexForAddress(const QString& address) const {
    // Searching from the end finds the last duplicate, the same one nameForAddress keeps by
    // overwriting its result.
    for (int i = count() - 1; i >= 0; --i) {
        if (at(i).address == address) {
            return i;
        }
    }
    return -1;
}

int StationList::rowOf(const Station& station, int row) const {
    int found = -1;
    for (int i = 0; i < count(); ++i) {
        // The strict comparison keeps the earlier row on a tie: equal stations at 1 and 5 with row
        // 3 give 1.
        if (at(i) == station && (found < 0 || std::abs(i - row) < std::abs(found - row))) {
            found = i;
        }
    }
    if (found < 0 && contains(row) && at(row).address == station.address) {
        found = row;
    }
    return found;
}

QString StationList::nameForAddress(const QString& address) const {
    QString name = QStringLiteral("User's station");
    for (const Station& station : m_stations) {
        if (station.address == address) {
            name = station.shownName();
        }
    }
    return name;
}

StationChange StationList::add(const Station& station) {
    m_stations.push_back(station);
    return rebuilt();
}

StationChange StationList::addOrSelect(const Station& station) {
    if (const int listed = indexForAddress(station.address); listed != -1) {
        return unchanged(listed);
    }
    m_stations.push_back(station);
    // count() is read after the push, so count() - 1 is the new station's row.
    return rebuilt(count() - 1);
}

StationChange StationList::replace(int index, const Station& station, int selection) {
    if (!contains(index)) {
        return unchanged(selection);
    }
    m_stations[static_cast<std::size_t>(index)] = station;
    return rebuilt();
}

StationChange StationList::remove(int index, int selection) {
    if (!contains(index)) {
        return unchanged(selection);
    }
    m_stations.erase(m_stations.begin() + index);
    return rebuilt();
}

std::optional<int> StationList::neighbour(int selection, int delta) const {
    // Both ends need the check: from -1 a delta of +1 gives row 0, which exists, and would start
    // the first station with nothing selected.
    if (!contains(selection) || !contains(selection + delta)) {
        return std::nullopt;
    }
    return selection + delta;
}

// A move is written at once, so that the selected index saved at quit applies
// to the order the user sees.
StationChange StationList::move(int selection, int delta) {
    const std::optional<int> target = neighbour(selection, delta);
    if (!target) {
        return unchanged(selection);
    }
    std::swap(m_stations[static_cast<std::size_t>(selection)],
              m_stations[static_cast<std::size_t>(*target)]);
    return rebuilt(*target);
}

StationChange StationList::step(int selection, int delta) const {
    const std::optional<int> target = neighbour(selection, delta);
    if (!target) {
        return unchanged(selection);
    }
    StationChange change = unchanged(*target);
    change.play = at(*target).address;
    change.playRow = *target;
    return change;
}

StationChange StationList::moveUp(int selection) {
    return move(selection, -1);
}

StationChange StationList::moveDown(int selection) {
    return move(selection, +1);
}

StationChange StationList::previous(int selection) const {
    return step(selection, -1);
}

StationChange StationList::next(int selection) const {
    return step(selection, +1);
}

StationChange StationList::playSelected(int selection) const {
    // A delta of 0 makes the target the selection itself, so -1 plays nothing here too.
    return step(selection, 0);
}
