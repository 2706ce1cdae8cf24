#include "playback/GstHandles.h"

#include <QCoreApplication>

#include <gst/gst.h>

void GstObjectUnref::operator()(void* object) const {
    gst_object_unref(object);
}

void GstMiniObjectUnref::operator()(void* miniObject) const {
    gst_mini_object_unref(static_cast<GstMiniObject*>(miniObject));
}

bool initGStreamer(QString& error) {
    g_autoptr(GError) initError = nullptr;
    if (gst_init_check(nullptr, nullptr, &initError)) {
        return true;
    }
    error = QCoreApplication::translate("GstPlayer", "GStreamer could not be started: %1")
                .arg(initError ? QString::fromUtf8(initError->message) : QString());
    return false;
}
