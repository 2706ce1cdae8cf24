#include "app/ApplicationStart.h"

#include <unistd.h>
#include <cstdio>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray text;
};

// The line written on stderr before that exit, from the first message Qt gave.
QByteArray noDisplayLine(const QByteArray& firstMessage) {
    const qsizetype lineEnd = firstMessage.indexOf('\n');
    QByteArray reason = (lineEnd < 0 ? firstMessage : firstMessage.left(lineEnd)).trimmed();
    if (reason.isEmpty()) {
        reason = "no platform could be started";
    }
    return "orvanta: no usable display: " + reason + '\n';
}

// A message handler is a plain function, so what it holds must be reachable
// from one; only the main thread starts the application.
std::vector<HeldMessage> g_held;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        g_held.push_back({type, QByteArray(context.category), text.toLocal8Bit()});
        return;
    }
    const QByteArray first = g_held.empty() ? text.toLocal8Bit() : g_held.front().text;
    const QByteArray line = noDisplayLine(first);
    // No destructors, no abort: the shared slots notice a dead running copy by themselves.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    ::_exit(1);
}

}  // namespace

std::unique_ptr<QApplication> createApplicationOrExit(int& argc, char** argv) {
    g_held.clear();
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : g_held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, QString::fromLocal8Bit(message.text));
    }
    g_held.clear();
    return application;
}
