/*
 * Checks the text side of the lcdproc protocol without a socket: port names turned into addresses,
 * cells quoted for a command, server text escaped for the log, and reply lines parsed. Most tests
 * run a table of inputs and expected results through one function. The reader tests feed raw
 * chunks to append() and take replies from next(), which gives nullopt when no reply is ready and
 * a default LcdprocReply for an unreadable line.
 */
#include "display/LcdprocProtocol.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Kind = LcdprocReply::Kind;

TEST(LcdprocPortName, ParsesTheAddressAndTheDefaultPort) {
    // A port is plain digits from 1 to 65535. An absent one means 13666, but a colon with nothing
    // after it is refused. Brackets are stripped from an IPv6 address and not accepted around a
    // name. Host names keep their case, while the scheme must be lower case.
    const std::pair<const char*, std::optional<LcdprocAddress>> cases[] = {
        {"lcdproc://127.0.0.1:13666", LcdprocAddress{QStringLiteral("127.0.0.1"), 13666}},
        {"lcdproc://127.0.0.1", LcdprocAddress{QStringLiteral("127.0.0.1"), 13666}},
        {"lcdproc://localhost:2000", LcdprocAddress{QStringLiteral("localhost"), 2000}},
        {"lcdproc://display.example", LcdprocAddress{QStringLiteral("display.example"), 13666}},
        {"lcdproc://Pi-4.lan:13667", LcdprocAddress{QStringLiteral("Pi-4.lan"), 13667}},
        {"lcdproc://[::1]:13667", LcdprocAddress{QStringLiteral("::1"), 13667}},
        {"lcdproc://[::1]", LcdprocAddress{QStringLiteral("::1"), 13666}},
        {"lcdproc://192.168.1.20:65535", LcdprocAddress{QStringLiteral("192.168.1.20"), 65535}},
        {"lcdproc://127.0.0.1:", std::nullopt},
        {"lcdproc://127.0.0.1:0", std::nullopt},
        {"lcdproc://127.0.0.1:65536", std::nullopt},
        {"lcdproc://127.0.0.1:+80", std::nullopt},
        {"lcdproc://127.0.0.1:80x", std::nullopt},
        {"lcdproc://[::1]x", std::nullopt},
        {"lcdproc://[::1", std::nullopt},
        {"lcdproc://", std::nullopt},
        {"lcdproc://-display.example", std::nullopt},
        {"lcdproc://display-.example", std::nullopt},
        {"lcdproc://display..example", std::nullopt},
        {"lcdproc://display_1.example", std::nullopt},
        {"lcdproc://d\xe9j\xe0.example", std::nullopt},
        {"lcdproc://[display.example]", std::nullopt},
        {"lcdproc://user@display.example", std::nullopt},
        {"/dev/ttyUSB0", std::nullopt},
        {"LCDPROC://127.0.0.1", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        // Latin-1 maps each byte to one character, so the name with \xe9 and \xe0 reaches the
        // parser as accented letters and is refused for them.
        EXPECT_EQ(parseLcdprocPortName(QString::fromLatin1(name)), expected) << name;
    }
    EXPECT_TRUE(isLcdprocPortName(QStringLiteral("lcdproc://x")));
    EXPECT_FALSE(isLcdprocPortName(QStringLiteral("/dev/pts/3")));
}

TEST(LcdprocQuoted, NoTitleCanEndTheStringOrTheCommand) {
    // Quotes and backslashes gain a backslash. Control bytes below 0x20 become one space each, so
    // a line break cannot start a second command and the columns stay aligned: 01 1f 00 gives
    // three spaces. Bytes from 0x7f up pass unchanged.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"Artist", "\"Artist\""},
        {"Say \"hi\"", "\"Say \\\"hi\\\"\""},
        {"back\\slash\\", "\"back\\\\slash\\\\\""},
        {"a\nwidget_del x l1\r", "\"a widget_del x l1 \""},
        {QByteArray("\x01\x1f\x00", 3), "\"   \""},
        {"L\xe9g\xe8re \x7f", "\"L\xe9g\xe8re \x7f\""},
        {"", "\"\""},
    };
    for (const auto& [cells, quoted] : cases) {
        EXPECT_EQ(lcdprocQuoted(cells), quoted);
    }
}

TEST(LcdprocLogText, EscapesEverythingButPrintableAscii) {
    // The backslash is escaped too, as \x5c, so a \x1b in the log can only stand for the real
    // byte.
    EXPECT_EQ(lcdprocLogText("huh? bad\x1b[31m\n\\"),
              QStringLiteral("huh? bad\\x1b[31m\\x0a\\x5c"));
    // The limit counts input bytes; the dots that mark the cut come on top.
    EXPECT_EQ(lcdprocLogText(QByteArray(100, 'a'), 4), QStringLiteral("aaaa..."));
}

TEST(LcdprocReply, ReadsTheServersLines) {
    // An empty {} expects the line to be unreadable. A greeting needs both wid and hgt as sensible
    // numbers, so -3, x and 99999 fail. Keywords must match as whole words, which rules out
    // "successful", and a trailing carriage return is ignored.
    const std::pair<const char*, LcdprocReply> cases[] = {
        {"connect LCDproc 0.5.9 protocol 0.3 lcd wid 20 hgt 4 cellwid 5 cellhgt 8",
         {Kind::Connect, 20, 4}},
        {"connect LCDproc 0.5.9 protocol 0.3 lcd wid 16 hgt 2 cellwid 5 cellhgt 8\r",
         {Kind::Connect, 16, 2}},
        {"connect LCDproc 0.5.9 lcd wid 16", {}},
        {"connect LCDproc lcd wid x hgt 2", {}},
        {"connect LCDproc lcd wid -3 hgt 2", {}},
        {"connect LCDproc lcd wid 20 hgt 99999", {}},
        {"success", {Kind::Success}},
        {"successful", {}},
        {"listen orvanta", {Kind::Listen}},
        {"ignore orvanta", {Kind::Ignore}},
        {"key Enter", {Kind::Key}},
        {"menuevent select item", {Kind::MenuEvent}},
        {"huh? Invalid command \"x\"", {Kind::Huh}},
        {"bye", {}},
        {"", {}},
    };
    for (const auto& [line, reply] : cases) {
        EXPECT_EQ(parseLcdprocReply(line), reply) << line;
    }
}

TEST(LcdprocReplyReader, SplitsLinesAcrossReads) {
    LcdprocReplyReader reader;
    reader.append("succ");
    EXPECT_EQ(reader.next(), std::nullopt);
    // Completes the "succ" held from the first read and leaves "key A" waiting for its newline.
    reader.append("ess\nlisten orvanta\nkey A");
    EXPECT_EQ(reader.next(), LcdprocReply{Kind::Success});
    EXPECT_EQ(reader.next(), LcdprocReply{Kind::Listen});
    EXPECT_EQ(reader.next(), std::nullopt);
    reader.append("\n");
    EXPECT_EQ(reader.next(), LcdprocReply{Kind::Key});
    EXPECT_EQ(reader.lastLine(), QByteArray("key A"));
}

TEST(LcdprocReplyReader, AnOverlongLineOrANulIsUnreadableOnce) {
    // The third input is 17 bytes long: 9 up to the first newline, NUL included, then 8 for
    // "success" and its newline.
    for (const QByteArray& input :
         {QByteArray(LcdprocReplyReader::kMaxLine + 1, 'x'),
          QByteArray(LcdprocReplyReader::kMaxLine + 1, 'x') + "\nsuccess\n",
          QByteArray("succ\0ess\nsuccess\n", 17)}) {
        LcdprocReplyReader reader;
        reader.append(input);
        // Once a line is unreadable the reader stays stopped: this success is dropped, as are
        // those inside the inputs, until reset() is called. The error itself is reported once,
        // then next() gives nullopt.
        reader.append("success\n");
        EXPECT_EQ(reader.next(), LcdprocReply{}) << input.size();
        EXPECT_EQ(reader.next(), std::nullopt);
        EXPECT_LE(reader.lastLine().size(), LcdprocReplyReader::kMaxLine);
        reader.reset();
        reader.append("success\n");
        EXPECT_EQ(reader.next(), LcdprocReply{Kind::Success});
    }
}

TEST(LcdprocReplyReader, ReadsTheCompleteLinesBeforeAnOverlongOneInTheSameRead) {
    LcdprocReplyReader reader;
    // The bound applies to a line, not to a read: the ten good replies come out in order before
    // the error.
    reader.append(QByteArray("success\n").repeated(10) + QByteArray(600, 'x') + "\n");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(reader.next(), LcdprocReply{Kind::Success});
    }
    EXPECT_EQ(reader.next(), LcdprocReply{});
}

TEST(LcdprocReplyReader, ALineOfTheFullBoundIsRead) {
    LcdprocReplyReader reader;
    // "key " takes 4 bytes, so the line is exactly kMaxLine long without its newline. One byte
    // more is refused in the test with kMaxLine + 1.
    reader.append("key " + QByteArray(LcdprocReplyReader::kMaxLine - 4, 'k') + "\n");
    EXPECT_EQ(reader.next(), LcdprocReply{Kind::Key});
}

}  // namespace
