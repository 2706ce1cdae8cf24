#pragma once

#include <QString>

// Which servers of a playlist may be handed to the player. Entries of a
// downloaded playlist play only over http and https: any other scheme (file,
// fd, udp, rtsp, v4l2, ...) would let a remote playlist make the player open
// local files, devices or listening ports. A playlist the user named as a
// local file may list local files too. A refused entry stays in the server
// list and counts as a server that failed.
bool isLocalPlaylist(const QString& playlistAddress);
bool isPlayableServer(const QString& server, bool fromLocalPlaylist);
