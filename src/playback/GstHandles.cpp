#include "playback/GstHandles.h"

#include <gst/gst.h>

void GstObjectUnref::operator()(void* object) const {
    gst_object_unref(object);
}

void GstMiniObjectUnref::operator()(void* miniObject) const {
    gst_mini_object_unref(static_cast<GstMiniObject*>(miniObject));
}
