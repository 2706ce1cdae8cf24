#pragma once

#include <QString>

#include <memory>

// Owning handles for the GStreamer objects the player keeps. The GStreamer
// headers stay out of this one, so code that only holds a player needs no
// GStreamer include paths.
typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GstTagList GstTagList;

struct GstObjectUnref {
    void operator()(void* object) const;
};

struct GstMiniObjectUnref {
    void operator()(void* miniObject) const;
};

using GstElementHandle = std::unique_ptr<GstElement, GstObjectUnref>;
using GstBusHandle = std::unique_ptr<GstBus, GstObjectUnref>;
using GstMessageHandle = std::unique_ptr<GstMessage, GstMiniObjectUnref>;
using GstTagListHandle = std::unique_ptr<GstTagList, GstMiniObjectUnref>;

// Starts GStreamer once for the process; false, with the reason in error,
// when it cannot be started.
bool initGStreamer(QString& error);
