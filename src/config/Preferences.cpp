/*
 * Holds the settings of one INI file as a snapshot in m_values, and reads the file afresh whenever
 * the watcher reports a change to it or its directory. The setters never touch the snapshot: they
 * hand a change to write(), which stores it in the file and then calls reload(). Edits made here
 * and edits by another program therefore pass through the same parsing and range checks in
 * readValues(). changed() is emitted only when the new snapshot differs from the old one.
 */
#include "config/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {

// The part before the slash is the section in the file: "Audio/Volume" is the line Volume under
// [Audio]. Readers and setters share these constants, so renaming one drops the value users have
// already saved.
const QString kCountClicks = QStringLiteral("Directory/CountClicks");
const QString kOffered = QStringLiteral("Directory/Offered");
const QString kVolume = QStringLiteral("Audio/Volume");
const QString kSleepMinutes = QStringLiteral("Sleep/Minutes");
const QString kAlarmEnabled = QStringLiteral("Alarm/Enabled");
const QString kAlarmTime = QStringLiteral("Alarm/Time");
const QString kAlarmDays = QStringLiteral("Alarm/Days");
const QString kAlarmStation = QStringLiteral("Alarm/Station");
const QString kAlarmVolume = QStringLiteral("Alarm/Volume");
const QString kRecordingFolder = QStringLiteral("Recording/Folder");
const QString kRecordingMinimum = QStringLiteral("Recording/MinimumSeconds");
const QString kTitleEncodings = QStringLiteral("TitleEncodings");
// Relative keys, used only between the begin and end calls of the title encodings array.
const QString kAddress = QStringLiteral("address");
const QString kEncoding = QStringLiteral("encoding");
const QString kGuessed = QStringLiteral("guessed");
const QString kWindowX = QStringLiteral("Window/X");
const QString kWindowY = QStringLiteral("Window/Y");
const QString kWindowWidth = QStringLiteral("Window/Width");
const QString kWindowHeight = QStringLiteral("Window/Height");
const QString kOutputKind = QStringLiteral("Output/Kind");
const QString kSnapcastHost = QStringLiteral("Output/SnapcastHost");
const QString kSnapcastPort = QStringLiteral("Output/SnapcastPort");
const QString kSnapcastFormat = QStringLiteral("Output/SnapcastFormat");
// Bound for the window's stored place and size: positions are read from -100000 to 100000, sizes
// from 1 to 100000.
constexpr int kFarthest = 100000;
const QString kStationLogos = QStringLiteral("StationLogos");
const QString kLogoStation = QStringLiteral("Station");
const QString kLogoAddress = QStringLiteral("Logo");

// Takes true, false, 1 and 0 in any letter case with blanks around them; a missing key or other
// text, such as "yes", gives the fallback.
bool readBool(const QSettings& s, const QString& key, bool fallback) {
    const QVariant v = s.value(key);
    if (!v.isValid()) {
        return fallback;
    }
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    return fallback;
}

// A number outside low to high gives the fallback and is not moved to the nearer bound: a volume
// of 150 reads as the default, not as 100.
int readInt(const QSettings& s, const QString& key, int low, int high, int fallback) {
    const QVariant v = s.value(key);
    if (!v.isValid()) {
        return fallback;
    }
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok && n >= low && n <= high ? n : fallback;
}

QList<int> readDays(const QSettings& s) {
    // A hand-written "Days=1,2,3" reads as a list; so does a single "5".
    QList<int> days;
    for (const QString& entry : s.value(kAlarmDays).toStringList()) {
        // A quoted "1,2" arrives as one entry, so each entry is split at its commas as well.
        for (const QString& item : entry.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int day = item.trimmed().toInt(&ok);
            // One bad item empties the whole list, so "1,9,3" gives no days rather than 1 and 3.
            if (!ok || day < 1 || day > 7) {
                return {};
            }
            if (!days.contains(day)) {
                days.append(day);
            }
        }
    }
    // Sorted and free of duplicates, "5,1,5" and "1,5" give equal lists, so reload() sees no
    // change between them.
    std::sort(days.begin(), days.end());
    return days;
}

QList<TitleEncodingSetting> readTitleEncodings(QSettings& s) {
    QList<TitleEncodingSetting> entries;
    // The array stays the current group until endArray(); a read of any other key before that
    // would look inside it.
    const int size = s.beginReadArray(kTitleEncodings);
    for (int i = 0; i < size; ++i) {
        s.setArrayIndex(i);
        TitleEncodingSetting entry;
        entry.address = s.value(kAddress).toString();
        entry.encoding = s.value(kEncoding).toString().trimmed().toLatin1();
        entry.guessed = readBool(s, kGuessed, false);
        const bool known = std::any_of(entries.cbegin(), entries.cend(), [&entry](const auto& e) {
            return e.address == entry.address;
        });
        // The first usable entry for an address wins. One without an encoding is dropped before it
        // counts as known, so a later entry for the same address can still be taken.
        if (!entry.encoding.isEmpty() && !known) {
            entries.append(entry);
        }
    }
    s.endArray();
    return entries;
}

// An array of pairs: a station's address, as a key, would be cut into
// groups at its slashes.
QMap<QString, QString> readStationLogos(QSettings& s) {
    QMap<QString, QString> logos;
    const int count = s.beginReadArray(kStationLogos);
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        const QString station = s.value(kLogoStation).toString();
        const QString logo = s.value(kLogoAddress).toString().trimmed();
        if (!station.isEmpty() && !logo.isEmpty()) {
            // Here the last entry for a station wins, since insert() replaces the value already
            // there.
            logos.insert(station, logo);
        }
    }
    s.endArray();
    return logos;
}

// Starts from the defaults in Values and passes them as fallbacks, so a missing file or a damaged
// number or switch leaves the default in place. Nothing is reported to the caller.
Preferences::Values readValues(const QString& path) {
    QSettings s(path, QSettings::IniFormat);
    Preferences::Values v;
    v.countClicks = readBool(s, kCountClicks, v.countClicks);
    v.directoryOffered = readBool(s, kOffered, v.directoryOffered);
    v.volume = readInt(s, kVolume, 0, 100, v.volume);
    v.sleepMinutes = readInt(s, kSleepMinutes, 1, 720, v.sleepMinutes);
    v.alarm.enabled = readBool(s, kAlarmEnabled, v.alarm.enabled);
    const QTime time = QTime::fromString(s.value(kAlarmTime).toString().trimmed(), u"HH:mm");
    // A time that does not parse, such as 25:00, keeps the default alarm time.
    if (time.isValid()) {
        v.alarm.time = time;
    }
    v.alarm.days = readDays(s);
    v.alarm.station = s.value(kAlarmStation).toString();
    v.alarm.volume = readInt(s, kAlarmVolume, 0, 100, v.alarm.volume);
    v.recordingFolder = s.value(kRecordingFolder).toString();
    v.recordingMinimumSeconds =
        readInt(s, kRecordingMinimum, 0, 24 * 3600, v.recordingMinimumSeconds);
    v.titleEncodings = readTitleEncodings(s);
    const int width = readInt(s, kWindowWidth, 1, kFarthest, 0);
    const int height = readInt(s, kWindowHeight, 1, kFarthest, 0);
    // Zero marks a size that is missing or out of range. Without both width and height the stored
    // position is ignored too; with both, a missing x or y counts as 0.
    if (width > 0 && height > 0) {
        v.windowGeometry = QRect(readInt(s, kWindowX, -kFarthest, kFarthest, 0),
                                 readInt(s, kWindowY, -kFarthest, kFarthest, 0), width, height);
    }
    v.stationLogos = readStationLogos(s);
    const QString kind = s.value(kOutputKind).toString().trimmed().toLower();
    // Another word keeps the default kind, so outputKind never takes unknown text from the file.
    if (kind == QLatin1String("local") || kind == QLatin1String("snapcast")) {
        v.outputKind = kind;
    }
    const QString host = s.value(kSnapcastHost).toString().trimmed();
    if (!host.isEmpty()) {
        v.snapcastHost = host;
    }
    v.snapcastPort = readInt(s, kSnapcastPort, 1, 65535, v.snapcastPort);
    const QString format = s.value(kSnapcastFormat).toString().trimmed();
    if (!format.isEmpty()) {
        v.snapcastFormat = format;
    }
    return v;
}

}  // namespace

// m_values is read through m_filePath, so the class must declare m_filePath first: members are
// initialised in the order of their declaration. This first read emits no changed().
Preferences::Preferences(QString filePath, QString defaultRecordingFolder, QObject* parent)
    : QObject(parent),
      m_filePath(std::move(filePath)),
      m_defaultRecordingFolder(std::move(defaultRecordingFolder)),
      m_values(readValues(m_filePath)),
      m_watcher(std::make_unique<QFileSystemWatcher>()) {
    // The directory signal also comes for other files beside this one; reload() then finds equal
    // values and stays silent.
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &Preferences::reload);
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &Preferences::reload);
    watch();
}

Preferences::~Preferences() = default;

// An empty or relative xdgConfigHome is passed over: with home /home/u the result is
// /home/u/.config/orvanta/orvanta.conf.
QString Preferences::defaultFilePath(const QString& xdgConfigHome, const QString& home) {
    const QString base =
        QDir::isAbsolutePath(xdgConfigHome) ? xdgConfigHome : home + QStringLiteral("/.config");
    return base + QStringLiteral("/orvanta/orvanta.conf");
}

// The default is filled in on reading and not stored, so setting an empty folder returns to it.
QString Preferences::recordingFolder() const {
    return m_values.recordingFolder.isEmpty() ? m_defaultRecordingFolder : m_values.recordingFolder;
}

// Has to run again after every change, because QFileSystemWatcher drops a file that was removed or
// renamed over. Paths that do not exist yet are skipped until a later call finds them.
void Preferences::watch() {
    // The directory too: a rename into place replaces the file the watcher had.
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (QFileInfo::exists(dir) && !m_watcher->directories().contains(dir)) {
        m_watcher->addPath(dir);
    }
    if (QFileInfo::exists(m_filePath) && !m_watcher->files().contains(m_filePath)) {
        m_watcher->addPath(m_filePath);
    }
}

void Preferences::reload() {
    // Watching again before reading means that a change made during the read still brings another
    // signal.
    watch();
    Values fresh = readValues(m_filePath);
    if (fresh == m_values) {
        return;
    }
    // Stored before the signal, so a listener that asks for a value gets the new one.
    m_values = std::move(fresh);
    Q_EMIT changed();
}

// Runs the given function on the open settings, then takes the result back from the file.
// changed() can thus be emitted before a setter returns.
template <typename Write>
void Preferences::write(Write&& write) {
    // QSettings needs the directory to exist, and on a first start it may not.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    {
        // QSettings writes through a temporary file renamed into place.
        QSettings s(m_filePath, QSettings::IniFormat);
        write(s);
        // The new text has to be on disk before reload() opens the file again.
        s.sync();
    }
    watch();
    // Called directly so that the new value holds when the setter returns; the watcher's later
    // signal finds nothing different.
    reload();
}

void Preferences::setCountClicks(bool on) {
    write([&](QSettings& s) { s.setValue(kCountClicks, on); });
}

void Preferences::setDirectoryOffered(bool offered) {
    write([&](QSettings& s) { s.setValue(kOffered, offered); });
}

void Preferences::setVolume(int percent) {
    // Clamped to the range readValues() accepts: 130 is stored as 100, where an unclamped 130
    // would be read back as the default.
    write([&](QSettings& s) { s.setValue(kVolume, std::clamp(percent, 0, 100)); });
}

void Preferences::setWindowGeometry(const QRect& geometry) {
    // An unchanged geometry costs no file write, and one without area is refused because
    // readValues() would not accept its size.
    if (geometry == m_values.windowGeometry || geometry.isEmpty()) {
        return;
    }
    write([&](QSettings& s) {
        s.setValue(kWindowX, geometry.x());
        s.setValue(kWindowY, geometry.y());
        s.setValue(kWindowWidth, geometry.width());
        s.setValue(kWindowHeight, geometry.height());
    });
}

void Preferences::setOutputKind(const QString& kind) {
    write([&](QSettings& s) { s.setValue(kOutputKind, kind); });
}

void Preferences::setSleepMinutes(int minutes) {
    write([&](QSettings& s) { s.setValue(kSleepMinutes, std::clamp(minutes, 1, 720)); });
}

void Preferences::setAlarm(const AlarmSettings& alarm) {
    // All alarm fields go into one write, so listeners get a single changed() and never see half
    // of a new alarm.
    write([&](QSettings& s) {
        s.setValue(kAlarmEnabled, alarm.enabled);
        // Seconds are dropped: 07:30:45 is stored as 07:30.
        s.setValue(kAlarmTime, alarm.time.toString(u"HH:mm"));
        QStringList days;
        for (const int day : alarm.days) {
            days.append(QString::number(day));
        }
        // Days 2 and 4 are stored as a list, a single day as plain text; readDays() takes both
        // forms.
        if (days.size() > 1) {
            s.setValue(kAlarmDays, days);
        } else {
            s.setValue(kAlarmDays, days.isEmpty() ? QString() : days.front());
        }
        s.setValue(kAlarmStation, alarm.station);
        s.setValue(kAlarmVolume, std::clamp(alarm.volume, 0, 100));
    });
}

void Preferences::setRecordingFolder(const QString& folder) {
    write([&](QSettings& s) { s.setValue(kRecordingFolder, folder); });
}

// Addresses are compared exactly, letter case included.
std::optional<TitleEncodingSetting> Preferences::titleEncoding(const QString& address) const {
    for (const TitleEncodingSetting& entry : m_values.titleEncodings) {
        if (entry.address == address) {
            return entry;
        }
    }
    return std::nullopt;
}

// Replaces the entry for address, or removes it when encoding is empty. The new entry goes to the
// end of the list.
void Preferences::setTitleEncoding(const QString& address, const QByteArray& encoding,
                                   bool guessed) {
    QList<TitleEncodingSetting> entries = m_values.titleEncodings;
    entries.removeIf([&address](const TitleEncodingSetting& e) { return e.address == address; });
    if (!encoding.isEmpty()) {
        entries.append({address, encoding, guessed});
    }
    // Removing an address that has no entry, or repeating the last entry unchanged, ends here
    // without touching the file.
    if (entries == m_values.titleEncodings) {
        return;
    }
    write([&](QSettings& s) {
        // Writing an array replaces only the indexes it visits. Going from three entries to two
        // would otherwise leave the keys of the third in the file.
        s.remove(kTitleEncodings);
        s.beginWriteArray(kTitleEncodings, static_cast<int>(entries.size()));
        for (int i = 0; i < entries.size(); ++i) {
            s.setArrayIndex(i);
            s.setValue(kAddress, entries.at(i).address);
            s.setValue(kEncoding, QString::fromLatin1(entries.at(i).encoding));
            s.setValue(kGuessed, entries.at(i).guessed);
        }
        s.endArray();
    });
}

void Preferences::setRecordingMinimumSeconds(int seconds) {
    write([&](QSettings& s) { s.setValue(kRecordingMinimum, std::max(seconds, 0)); });
}

// A blank logo removes the station's entry. An empty address is refused, as readStationLogos()
// would drop it anyway.
void Preferences::setStationLogo(const QString& address, const QString& logo) {
    if (address.isEmpty() || stationLogo(address) == logo.trimmed()) {
        return;
    }
    write([&](QSettings& s) {
        // Taken from the file being written and not from m_values, so logos another program has
        // added since the last reload are kept.
        QMap<QString, QString> logos = readStationLogos(s);
        if (logo.trimmed().isEmpty()) {
            logos.remove(address);
        } else {
            logos.insert(address, logo.trimmed());
        }
        // Cleared first so that a shorter list leaves no old rows behind; the map then writes its
        // rows in address order.
        s.remove(kStationLogos);
        s.beginWriteArray(kStationLogos, static_cast<int>(logos.size()));
        int i = 0;
        for (auto it = logos.cbegin(); it != logos.cend(); ++it, ++i) {
            s.setArrayIndex(i);
            s.setValue(kLogoStation, it.key());
            s.setValue(kLogoAddress, it.value());
        }
        s.endArray();
    });
}
