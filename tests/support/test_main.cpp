#include "support/TestAudio.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>
#include <cstdlib>

// Every test process runs on the offscreen platform in a private sandbox: its
// own working directory, config home and runtime directory, so parallel tests
// and a running Orvanta never meet.
int main(int argc, char** argv) {
    QTemporaryDir sandbox;
    if (!sandbox.isValid()) {
        return 2;
    }
    const QString root = sandbox.path();
    for (const char* sub : {"run", "config", "work"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/run")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("ORVANTA_AUDIO_SINK", testAudioSink());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::chdir(QFile::encodeName(root + QStringLiteral("/work")).constData()) != 0) {
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
