#pragma once

#include <QString>

#include <vector>

// A radio station as the user keeps it: a display name and a playlist address.
struct Station {
    QString name;
    QString address;

    bool operator==(const Station&) const = default;
};

using Stations = std::vector<Station>;
