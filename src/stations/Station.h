#pragma once

#include <QString>

#include <vector>

// A radio station as the user keeps it: a display name and a playlist address.
struct Station {
    QString name;
    QString address;

    // What the station is shown as: its name, or its address when the name is
    // empty or blank. The stations file keeps the name as the user typed it.
    QString shownName() const { return name.trimmed().isEmpty() ? address : name; }

    bool operator==(const Station&) const = default;
};

using Stations = std::vector<Station>;
