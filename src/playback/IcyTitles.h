#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <mutex>
#include <optional>

typedef struct _GstPad GstPad;

// The latest ICY titles' own bytes, read off a source's output on its
// streaming thread, for whoever meets the demuxer's tag for them on another.
// Thread-safe; must outlive every pad it watches.
class RecentIcyTitles {
public:
    // Reads the titles from the bytes leaving pad; a source that announces
    // no metadata interval sends none.
    void watch(GstPad* pad);
    void clear();
    // The bytes the demuxer made tagText of, when they are among the latest;
    // older ones are dropped, as the demuxer tags every block, the same title too.
    std::optional<QByteArray> take(const QString& tagText);
    // The latest title the demuxer makes no tag of at all (see icyTagText()),
    // with those before it dropped: its bytes are all there is of it.
    std::optional<QByteArray> takeUntagged();

private:
    std::mutex m_mutex;
    std::deque<QByteArray> m_recent;
};
