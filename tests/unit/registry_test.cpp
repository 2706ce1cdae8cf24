/*
 * Checks the settings store from the file up to the typed settings. RegFileHive keeps keys and
 * values in a registry export text file, CRegistry reads and writes strings and booleans under a
 * current key, and ConfigurationManager adds the names and defaults. The first tests use a real
 * file in a temporary directory and cover its text form, hand-written and corrupt content, special
 * files and two writing processes. The later ones put raw values into an in-memory hive, so that
 * the length and type rules of reading can be tried with data the writing side would not produce.
 */
#include "config/CRegistry.h"
#include "config/ConfigurationManager.h"
#include "config/RegFileFormat.h"
#include "config/RegFileHive.h"
#include "fakes/FakeRegistryHive.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Value = RegistryHive::Value;

// Registry strings are held as UTF-16 with the low byte first, so "1" becomes 31 00. A character
// outside the basic plane is two QChars and gives four bytes.
QByteArray utf16(const QString& text) {
    QByteArray data;
    for (const QChar c : text) {
        data += static_cast<char>(c.unicode() & 0xFF);
        data += static_cast<char>(c.unicode() >> 8);
    }
    return data;
}

// The stored form of a string includes its terminating null, two bytes in UTF-16.
QByteArray sz(const QString& text) {
    return utf16(text) + QByteArray(2, '\0');
}

// A file that cannot be opened gives a marker, so it is not mistaken for an empty one in a
// comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates the parent directory first, as the fixture's temporary directory starts out empty. It
// returns void because ASSERT_TRUE needs that; a failed assertion leaves this helper, not the
// calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class StoreFile : public ::testing::Test {
protected:
    QString path() const { return dir.path() + QStringLiteral("/orvanta/registry.reg"); }
    QString text() const { return QString::fromUtf8(readFile(path())); }

    // Must stay declared before hive: members are initialised in this order, and the initialiser
    // of hive calls path(), which reads dir.
    QTemporaryDir dir;
    RegFileHive hive{path()};
    const QString key = QStringLiteral("Software\\Orvanta");
};

struct RoundTrip {
    const char* label;
    Value value;
    // Null where the stored line is too long to state; the round trip is still checked.
    const char* line;  // as stored, when short enough to state
};

std::vector<RoundTrip> roundTrips() {
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i) {
        allBytes += static_cast<char>(i);
    }
    // Text is stored in quotes only if nothing is lost that way: whole, valid UTF-16 with a single
    // null at the end and no line break. Anything else of type REG_SZ is written as raw bytes,
    // hex(1). A REG_DWORD is stored low byte first, so 78 56 34 12 reads dword:12345678, and one
    // that is not 4 bytes long falls back to hex(4). Other types carry their number in
    // hexadecimal, as 11 does in hex(b).
    return {
        {"text", {REG_SZ, sz(QStringLiteral("/dev/ttyUSB0"))}, R"("V"="/dev/ttyUSB0")"},
        {"empty", {REG_SZ, sz(QString())}, R"("V"="")"},
        {"escapes", {REG_SZ, sz(QStringLiteral("C:\\dir \"q\" \\"))}, R"("V"="C:\\dir \"q\" \\")"},
        {"unicode",
         {REG_SZ, sz(QStringLiteral("\u0141\u00F3d\u017A \u6771 \U0001F4FB"))},
         "\"V\"=\"\u0141\u00F3d\u017A \u6771 \U0001F4FB\""},
        {"oddBytes", {REG_SZ, QByteArray("a\0b", 3)}, R"("V"=hex(1):61,00,62)"},
        {"innerNull",
         {REG_SZ, QByteArray("a\0\0\0b\0\0\0", 8)},
         R"("V"=hex(1):61,00,00,00,62,00,00,00)"},
        {"noTerminator", {REG_SZ, utf16(QStringLiteral("ab"))}, R"("V"=hex(1):61,00,62,00)"},
        {"lineBreak",
         {REG_SZ, sz(QStringLiteral("a\nb"))},
         R"("V"=hex(1):61,00,0a,00,62,00,00,00)"},
        {"loneSurrogate", {REG_SZ, QByteArray("\x00\xD8\0\0", 4)}, R"("V"=hex(1):00,d8,00,00)"},
        {"noData", {REG_SZ, QByteArray()}, R"("V"=hex(1):)"},
        {"expand", {REG_EXPAND_SZ, sz(QStringLiteral("%HOME%\\x"))}, nullptr},
        {"dwordZero", {REG_DWORD, QByteArray(4, '\0')}, R"("V"=dword:00000000)"},
        {"dwordMax", {REG_DWORD, QByteArray(4, '\xFF')}, R"("V"=dword:ffffffff)"},
        {"dwordOrder", {REG_DWORD, QByteArray("\x78\x56\x34\x12", 4)}, R"("V"=dword:12345678)"},
        {"shortDword", {REG_DWORD, QByteArray("\x01\x00", 2)}, R"("V"=hex(4):01,00)"},
        {"binary", {REG_BINARY, allBytes}, nullptr},
        {"none", {REG_NONE, QByteArray()}, R"("V"=hex(0):)"},
        {"qword",
         {11, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
         R"("V"=hex(b):01,02,03,04,05,06,07,08)"},
        {"bigType", {0xFFFF0001u, QByteArray("\x2A", 1)}, R"("V"=hex(ffff0001):2a)"},
    };
}

class ValueRoundTrip : public StoreFile, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ValueRoundTrip, ComesBackExactlyFromTheFile) {
    ASSERT_TRUE(hive.createKey(key));
    ASSERT_TRUE(hive.setValue(key, QStringLiteral("V"), GetParam().value));
    if (GetParam().line) {
        EXPECT_TRUE(text().split(QLatin1Char('\n')).contains(QString::fromUtf8(GetParam().line)))
            << text().toStdString();
    }
    // A second hive on the same path has seen none of the writes, so what it returns must come
    // from the file.
    RegFileHive fresh(path());
    const std::optional<Value> back = fresh.queryValue(key, QStringLiteral("V"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->type, GetParam().value.type);
    EXPECT_EQ(back->data.toHex(), GetParam().value.data.toHex());
}

INSTANTIATE_TEST_SUITE_P(Types, ValueRoundTrip, ::testing::ValuesIn(roundTrips()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(StoreFile, IsTheExportFormatWithOwnerOnlyAccess) {
    ConfigurationManager config(hive);
    config.savePortNameString(QStringLiteral("/dev/ttyUSB0"));
    config.saveAutoConnect(true);
    // Compared as a whole, so the header, the blank lines and the order of the values, here the
    // order of saving, are all fixed.
    EXPECT_EQ(text(), QStringLiteral("Windows Registry Editor Version 5.00\n"
                                     "\n"
                                     "[HKEY_CURRENT_USER\\Software\\Orvanta]\n"
                                     "\"Port Name\"=\"/dev/ttyUSB0\"\n"
                                     "\"Auto Connect\"=dword:00000001\n"
                                     "\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/orvanta")).entryList(QDir::Files),
              QStringList{QStringLiteral("registry.reg")})
        << "no temporary file is left behind";
}

TEST_F(StoreFile, ReadsAFileWrittenByHand) {
    // Takes in what an editor or an export may produce: a byte order mark, CRLF line ends, a
    // comment, names in other letter case, a hex value continued after a backslash and a dword
    // with fewer than eight digits. The hex bytes 31 00 32 00 30 00 30 00 00 00 are the text
    // "1200" with its null.
    writeFile(path(),
              "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
              "\r\n"
              "; written by hand\r\n"
              "[HKEY_CURRENT_USER\\SOFTWARE\\orvanta]\r\n"
              "\"port name\"=\"/dev/serial/by-id/usb-Display\"\r\n"
              "\"Baud Rate\"=hex(1):31,00,32,00,\\\r\n"
              "  30,00,30,00,00,00\r\n"
              "@=\"unnamed\"\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\Other]\r\n"
              "\"Kept\"=dword:2a\r\n");
    ConfigurationManager config(hive);
    EXPECT_EQ(config.getPortNameString(), QStringLiteral("/dev/serial/by-id/usb-Display"));
    EXPECT_EQ(config.getBaudRateString(), QStringLiteral("1200"));
    // The @ line is the unnamed value of the key, reached with an empty name.
    EXPECT_EQ(hive.queryValue(key, QString())->data, sz(QStringLiteral("unnamed")));

    // Saving one setting rewrites the file in its standard form: the other key's 2a comes back as
    // 0000002a, and the CRLF ends as plain line feeds.
    config.saveParityString(QStringLiteral("e"));
    EXPECT_TRUE(
        text().contains(QStringLiteral("[HKEY_LOCAL_MACHINE\\Other]\n\"Kept\"=dword:0000002a")))
        << "other keys survive a write";
    EXPECT_EQ(config.getPortNameString(), QStringLiteral("/dev/serial/by-id/usb-Display"));
    EXPECT_EQ(config.getParityString(), QStringLiteral("e"));
}

TEST_F(StoreFile, KeyIsCreatedByTheFirstRead) {
    EXPECT_FALSE(QFile::exists(path()));
    ConfigurationManager config(hive);
    // Reading a setting that was never saved gives its default and leaves the key behind in the
    // file.
    EXPECT_EQ(config.getStopBitsString(), QStringLiteral("1"));
    EXPECT_TRUE(hive.keyExists(key));
    EXPECT_TRUE(text().contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Orvanta]")));
    // A parent counts as existing though only the longer path was created, and the lookup ignores
    // letter case.
    EXPECT_TRUE(hive.keyExists(QStringLiteral("software")));
    EXPECT_FALSE(hive.keyExists(QStringLiteral("Software\\Other")));
}

TEST_F(StoreFile, ValueOfAMissingKeyIsNotSet) {
    // Setting a value does not create its key; createKey has to come first, and a refused call
    // does not even create the file.
    EXPECT_FALSE(hive.setValue(key, QStringLiteral("V"), {REG_DWORD, QByteArray(4, '\0')}));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(StoreFile, CorruptFileGivesDefaultsAndIsKeptAsideBeforeItIsReplaced) {
    // One bad line spoils the whole file: the port name above it is well formed but is not
    // returned either.
    const QByteArray corrupt =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanta]\n"
        "\"Port Name\"=\"/dev/ttyUSB0\"\n\"Baud Rate\"=garbage\n";
    writeFile(path(), corrupt);
    // Read twice, as the first failed read must not change what the second one finds.
    for (int read = 0; read < 2; ++read) {
        EXPECT_FALSE(hive.queryValue(key, QStringLiteral("Port Name")).has_value());
        EXPECT_FALSE(hive.keyExists(key));
    }
    EXPECT_FALSE(hive.setValue(key, QStringLiteral("Port Name"), {REG_SZ, sz(QString())}));
    EXPECT_EQ(readFile(path()), corrupt) << "a refused write replaces nothing";

    ConfigurationManager config(hive);
    // Reading through the manager creates the missing key, and that is the first write to get
    // through. The bad file must be copied aside by then, since its content is lost from the
    // original path.
    EXPECT_EQ(config.getPortNameString(), QString());
    EXPECT_EQ(readFile(path() + QStringLiteral(".corrupt")), corrupt);
    config.saveBaudRateString(QStringLiteral("19200"));
    EXPECT_EQ(config.getBaudRateString(), QStringLiteral("19200"));

    // A second bad file gets the next free name, so the copy kept from the first one is not
    // overwritten.
    writeFile(path(), "REGEDIT4\n");
    config.saveBaudRateString(QStringLiteral("2400"));
    EXPECT_EQ(readFile(path() + QStringLiteral(".corrupt")), corrupt);
    EXPECT_EQ(readFile(path() + QStringLiteral(".corrupt-2")), QByteArray("REGEDIT4\n"));
    EXPECT_EQ(config.getBaudRateString(), QStringLiteral("2400"));
}

TEST(StoreFormat, RejectsWhatItCannotRead) {
    const char* header = "Windows Registry Editor Version 5.00\n";
    // In turn: an unclosed quote, a value outside any key, the deletion of a key, a digit that is
    // not hexadecimal, nine digits in a dword, the deletion of a value, text after the closing
    // quote and a broken UTF-8 sequence. Each must fail the whole parse, not just lose its line.
    for (const QByteArray& body :
         {QByteArray("[HKEY_CURRENT_USER\\A]\n\"x\"=\"open"),
          QByteArray("\"x\"=\"value before any key\""), QByteArray("[-HKEY_CURRENT_USER\\A]"),
          QByteArray("[HKEY_CURRENT_USER\\A]\n\"x\"=hex:1,2g"),
          QByteArray("[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789"),
          QByteArray("[HKEY_CURRENT_USER\\A]\n\"x\"=-"),
          QByteArray("[HKEY_CURRENT_USER\\A]\n\"x\"=\"a\"b"),
          QByteArray("[HKEY_CURRENT_USER\\A]\n\"x\"=\"\xC3\x28\"")}) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_FALSE(parseRegFile(header + body).has_value());
    }
    // The header alone is a valid store without keys, but an empty file is not, nor is one with
    // another version in its header.
    EXPECT_TRUE(parseRegFile(header).has_value());
    EXPECT_FALSE(parseRegFile("").has_value());
    EXPECT_FALSE(parseRegFile("Windows Registry Editor Version 4.00\n").has_value());
}

TEST_F(StoreFile, FileThatIsNotARegularFileIsNeitherReadNorReplaced) {
    struct Case {
        const char* name;
        // Puts the special file at the store's path; stillThere then tells that reading and saving
        // have left it as it was.
        std::function<bool(const QString&)> make;
        std::function<bool(const QFileInfo&)> stillThere;
    };
    const Case cases[] = {
        {"directory", [](const QString& p) { return QDir().mkpath(p); },
         [](const QFileInfo& info) { return info.isDir(); }},
        // A blocking open of a fifo waits for a writer that never comes.
        {"fifo",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         [](const QFileInfo& info) { return info.exists() && !info.isFile() && !info.isDir(); }},
    };
    QDir().mkpath(QFileInfo(path()).absolutePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make(path()));
        // A hang ends the test run instead of stalling it.
        ::alarm(60);
        ConfigurationManager config(hive);
        // With nothing readable the getter falls back to its default, and the save that follows
        // must not replace what stands at the path.
        EXPECT_EQ(config.getBaudRateString(), QStringLiteral("9600"));
        config.saveBaudRateString(QStringLiteral("1200"));
        ::alarm(0);
        EXPECT_TRUE(c.stillThere(QFileInfo(path())));
        EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".corrupt")));
        // Clears the path for the next case: rmdir removes the directory and fails on the fifo,
        // which remove then deletes.
        ASSERT_TRUE(QDir().rmdir(path()) || QFile::remove(path()));
    }
}

TEST_F(StoreFile, DefaultLocationFollowsTheConfigHome) {
    const QString home = QStringLiteral("/home/someone");
    EXPECT_EQ(RegFileHive::defaultPath(dir.path(), home), path());
    // Only an absolute configuration directory is used; a relative or empty one gives way to
    // .config under the home directory.
    EXPECT_EQ(RegFileHive::defaultPath(QStringLiteral("relative/dir"), home),
              home + QStringLiteral("/.config/orvanta/registry.reg"));
    EXPECT_EQ(RegFileHive::defaultPath({}, home),
              home + QStringLiteral("/.config/orvanta/registry.reg"));
}

TEST_F(StoreFile, TwoProcessesWritingLoseNothing) {
    constexpr int kWrites = 40;
    ASSERT_TRUE(hive.createKey(key));
    const auto writeAll = [this](char who) {
        CRegistry registry(hive);
        registry.SetKey(key, true);
        bool ok = true;
        for (int i = 0; i < kWrites; ++i) {
            // The write stands before && ok, so a failed write does not keep the later ones from
            // being tried.
            ok = registry.WriteString(QStringLiteral("%1%2").arg(QLatin1Char(who)).arg(i),
                                      QString::number(i)) &&
                 ok;
        }
        return ok;
    };
    // After the fork each process has its own copy of the hive and they share just the file. A
    // writer that put back its old view of the whole file would wipe out values the other had
    // added in between.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves with _exit so that no destructor runs: the temporary directory it inherited
    // would otherwise be removed while the parent is still writing. Its exit status carries the
    // result back.
    if (child == 0) {
        ::_exit(writeAll('B') ? 0 : 1);
    }
    const bool parentOk = writeAll('A');
    int status = 0;
    // Waiting comes before the values are read, so that the child's last writes are in the file.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parentOk);

    CRegistry registry(hive);
    registry.SetKey(key, true);
    // All 80 values must be there; one that was overwritten shows up as "lost".
    for (const char who : {'A', 'B'}) {
        for (int i = 0; i < kWrites; ++i) {
            const QString name = QStringLiteral("%1%2").arg(QLatin1Char(who)).arg(i);
            EXPECT_EQ(registry.ReadString(name, QStringLiteral("lost")), QString::number(i))
                << name.toStdString();
        }
    }
}

// The read rules, on the in-memory hive.
struct StringRead {
    const char* label;
    std::optional<Value> stored;
    QString expected;
};

// Differs from the stored texts in the table, so a fallback cannot pass for a successful read.
const QString kDefault = QStringLiteral("default");

// Only the two string types are read as text. The data may fill 255 UTF-16 units, null included:
// 254 characters with a null just fit, 255 with one do not and give the default, and 255 without
// one fit again. The text ends at the first null, and an odd last byte is dropped. Empty data is
// an empty string, not a missing value.
std::vector<StringRead> stringReads() {
    const QString c254(254, QLatin1Char('x'));
    const QString c255(255, QLatin1Char('y'));
    return {
        {"text", Value{REG_SZ, sz(QStringLiteral("19200"))}, QStringLiteral("19200")},
        {"expandNotExpanded", Value{REG_EXPAND_SZ, sz(QStringLiteral("%HOME%"))},
         QStringLiteral("%HOME%")},
        {"missing", std::nullopt, kDefault},
        {"number", Value{REG_DWORD, QByteArray(4, '\0')}, kDefault},
        {"binaryText", Value{REG_BINARY, sz(QStringLiteral("1200"))}, kDefault},
        {"chars254", Value{REG_SZ, sz(c254)}, c254},
        {"chars255", Value{REG_SZ, sz(c255)}, kDefault},
        {"chars255NoNull", Value{REG_SZ, utf16(c255)}, c255},
        {"endsAtFirstNull", Value{REG_SZ, sz(QStringLiteral("ab")) + sz(QStringLiteral("cd"))},
         QStringLiteral("ab")},
        {"oddByteIgnored", Value{REG_SZ, QByteArray("a\0b", 3)}, QStringLiteral("a")},
        {"noData", Value{REG_SZ, QByteArray()}, QString()},
    };
}

class ReadString : public ::testing::TestWithParam<StringRead> {};

TEST_P(ReadString, FollowsTheBufferAndTypeRules) {
    FakeRegistryHive hive;
    // Naming the key creates it without values, so the "missing" case lacks the value and not the
    // key.
    hive.keys[QStringLiteral("K")];
    if (GetParam().stored) {
        hive.put(QStringLiteral("K"), QStringLiteral("V"), *GetParam().stored);
    }
    CRegistry registry(hive);
    ASSERT_TRUE(registry.SetKey(QStringLiteral("K"), true));
    EXPECT_EQ(registry.ReadString(QStringLiteral("V"), kDefault), GetParam().expected);
    // The type is reported even where the text was refused; 0 stands for a missing value.
    EXPECT_EQ(registry.GetDataType(QStringLiteral("V")),
              GetParam().stored ? GetParam().stored->type : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rules, ReadString, ::testing::ValuesIn(stringReads()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ReadBool, TakesUpToFourBytesWhateverTheType) {
    struct Case {
        std::optional<Value> stored;
        bool fallback;
        bool expected;
    };
    // The bytes count, not the type: any nonzero byte among up to four gives true. The string "1"
    // with its null is 31 00 00 00, four bytes, hence true; "10" needs six and gives the fallback,
    // which is why it appears with both fallbacks.
    const std::vector<Case> cases = {
        {Value{REG_DWORD, QByteArray(4, '\0')}, true, false},
        {Value{REG_DWORD, QByteArray("\x01\0\0\0", 4)}, false, true},
        {Value{REG_DWORD, QByteArray("\0\0\0\x80", 4)}, false, true},
        {Value{REG_SZ, QByteArray("1\0\0\0", 4)}, false, true},
        {Value{REG_BINARY, QByteArray("\x05\x00", 2)}, false, true},
        {Value{REG_SZ, sz(QStringLiteral("1"))}, false, true},
        {Value{REG_SZ, sz(QStringLiteral("10"))}, false, false},
        {Value{REG_SZ, sz(QStringLiteral("10"))}, true, true},
        {std::nullopt, true, true},
        {std::nullopt, false, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        FakeRegistryHive hive;
        hive.keys[QStringLiteral("K")];
        if (cases[i].stored) {
            hive.put(QStringLiteral("K"), QStringLiteral("V"), *cases[i].stored);
        }
        CRegistry registry(hive);
        registry.SetKey(QStringLiteral("K"), true);
        EXPECT_EQ(registry.ReadBool(QStringLiteral("V"), cases[i].fallback), cases[i].expected);
    }
}

TEST(WriteString, RefusesMoreThan254CharactersAndKeepsTheOldValue) {
    FakeRegistryHive hive;
    CRegistry registry(hive);
    ASSERT_TRUE(registry.SetKey(QStringLiteral("K"), true));
    // With its null this is 255 units, the most a read accepts. One character more could be stored
    // but not read back, so the write is refused and the old value stays.
    const QString c254(254, QLatin1Char('x'));
    EXPECT_TRUE(registry.WriteString(QStringLiteral("V"), c254));
    EXPECT_EQ(hive.keys[QStringLiteral("K")][QStringLiteral("V")], (Value{REG_SZ, sz(c254)}));
    EXPECT_FALSE(registry.WriteString(QStringLiteral("V"), QString(255, QLatin1Char('y'))));
    EXPECT_EQ(registry.ReadString(QStringLiteral("V"), kDefault), c254);
}

TEST(WriteBool, StoresAFourByteNumber) {
    FakeRegistryHive hive;
    CRegistry registry(hive);
    ASSERT_TRUE(registry.SetKey(QStringLiteral("K"), true));
    EXPECT_TRUE(registry.WriteBool(QStringLiteral("V"), true));
    EXPECT_EQ(hive.keys[QStringLiteral("K")][QStringLiteral("V")],
              (Value{REG_DWORD, QByteArray("\x01\0\0\0", 4)}));
    // A failure in the hive must reach the caller as the return value.
    hive.failWrites = true;
    EXPECT_FALSE(registry.WriteBool(QStringLiteral("V"), false));
}

TEST(SetKey, LeavesThePathWhenTheKeyCannotBeCreated) {
    FakeRegistryHive hive;
    hive.put(QString(), QStringLiteral("V"), FakeRegistryHive::text(QStringLiteral("root")));
    hive.put(QStringLiteral("A"), QStringLiteral("V"), FakeRegistryHive::text(QStringLiteral("a")));
    // Switched on after the two keys were put in place, so only the creation of further keys
    // fails.
    hive.failCreate = true;
    CRegistry registry(hive);
    EXPECT_FALSE(registry.SetKey(QStringLiteral("Missing"), true));
    // A new CRegistry stands at the root, and the failed SetKey has not moved it from there.
    EXPECT_EQ(registry.ReadString(QStringLiteral("V"), kDefault), QStringLiteral("root"));
    EXPECT_TRUE(registry.SetKey(QStringLiteral("A"), false));
    // Without permission to create, a missing key is refused as well, and the path stays on A.
    EXPECT_FALSE(registry.SetKey(QStringLiteral("Missing"), false));
    EXPECT_EQ(registry.ReadString(QStringLiteral("V"), kDefault), QStringLiteral("a"));
    // The empty path is the root, which needs no creating and so succeeds while creation is
    // failing.
    EXPECT_TRUE(registry.SetKey(QString(), true));
    EXPECT_EQ(registry.ReadString(QStringLiteral("V"), kDefault), QStringLiteral("root"));
}

TEST(ConfigurationManagerTest, SettingsHaveTheirNamesTypesAndDefaults) {
    FakeRegistryHive hive;
    ConfigurationManager config(hive);
    EXPECT_EQ(config.getPortNameString(), QString());
    EXPECT_EQ(config.getBaudRateString(), QStringLiteral("9600"));
    EXPECT_EQ(config.getDataBitsString(), QStringLiteral("8"));
    EXPECT_EQ(config.getStopBitsString(), QStringLiteral("1"));
    EXPECT_EQ(config.getParityString(), QStringLiteral("n"));
    EXPECT_FALSE(config.getAutoConnect());
    // The key is created before anything else is asked of the hive.
    EXPECT_EQ(hive.calls.first(), QStringLiteral("createKey Software\\Orvanta"));

    config.savePortNameString(QStringLiteral("/dev/ttyACM0"));
    config.saveBaudRateString(QStringLiteral("115200"));
    config.saveDataBitsString(QStringLiteral("7"));
    config.saveStopBitsString(QStringLiteral("1.5"));
    config.saveParityString(QStringLiteral("o"));
    config.saveAutoConnect(true);
    const auto& values = hive.keys.at(QStringLiteral("Software\\Orvanta"));
    EXPECT_EQ(values.at(QStringLiteral("Port Name")),
              FakeRegistryHive::text(QStringLiteral("/dev/ttyACM0")));
    EXPECT_EQ(values.at(QStringLiteral("Baud Rate")),
              FakeRegistryHive::text(QStringLiteral("115200")));
    EXPECT_EQ(values.at(QStringLiteral("Data Bits")), FakeRegistryHive::text(QStringLiteral("7")));
    EXPECT_EQ(values.at(QStringLiteral("Stop Bits")),
              FakeRegistryHive::text(QStringLiteral("1.5")));
    EXPECT_EQ(values.at(QStringLiteral("Parity")), FakeRegistryHive::text(QStringLiteral("o")));
    EXPECT_EQ(values.at(QStringLiteral("Auto Connect")), FakeRegistryHive::number(1));

    // Raw values under the settings' names: any nonzero number turns the switch on, but a baud
    // rate stored as a number is not converted to text and gives the default.
    hive.put(QStringLiteral("Software\\Orvanta"), QStringLiteral("Auto Connect"),
             FakeRegistryHive::number(7));
    hive.put(QStringLiteral("Software\\Orvanta"), QStringLiteral("Baud Rate"),
             FakeRegistryHive::number(19200));
    EXPECT_TRUE(config.getAutoConnect());
    EXPECT_EQ(config.getBaudRateString(), QStringLiteral("9600")) << "a number is not a string";
}

}  // namespace
